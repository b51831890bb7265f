/*
 * Stores bundle bytes on disk under name and version hash, and checks them both on the way in and
 * on the way out. Put verifies first and then writes through a temporary file; Read repeats the
 * checks on what it finds and deletes a copy that fails them; Load hands the bytes that pass to
 * AssetBundle. The folder tree is the only state, with no index kept in memory, so each call works
 * out its paths afresh from the current data path.
 */
#include "engine/assets/BundleCache.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleFile.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Digest.h"
#include "engine/runtime/Log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

// One folder per bundle name: every character outside [a-z0-9._-] is escaped, so a name can
// neither leave the cache nor collide with another.
std::string FolderName(const std::string& bundleName) {
    std::string out;
    for (unsigned char c : bundleName) {
        // A dot is kept only after the first character, so ".." becomes "%2E." and cannot act as a
        // parent folder. Upper-case letters are escaped too: "UI/a" becomes "%55%49%2Fa", distinct
        // from "ui/a" even where the file system ignores case. "%" itself is escaped, which keeps
        // the mapping one-to-one.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || (c == '.' && !out.empty())) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

fs::path DataFile(const std::string& bundleName, const Hash128& hash) {
    return fs::path(BundleCache::Root()) / FolderName(bundleName) / hash.ToString() / "data";
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

std::string BundleCache::Root() {
    const std::string& data = Application::persistentDataPath();
    return (fs::path(data.empty() ? "." : data) / "bundle_cache").string();
}

bool BundleCache::IsCached(const std::string& bundleName, const Hash128& hash) {
    // An empty name is refused because its folder name would be empty too, dropping one level from
    // the path.
    if (!hash.isValid() || bundleName.empty()) return false;
    std::error_code ec;
    // Tests presence only, not content; a file system error counts as not cached.
    return fs::is_regular_file(DataFile(bundleName, hash), ec);
}

bool BundleCache::Verify(const std::string& bundleName, std::string_view bytes,
                         std::string_view expectedDigest, std::string* error) {
    if (!expectedDigest.empty()) {
        std::string actual = Md5Hex(bytes);
        if (!EqualsIgnoreCase(actual, expectedDigest))
            return Fail(error, "digest mismatch for " + bundleName + ": got " + actual + ", expected " +
                                   std::string(expectedDigest));
    }
    std::string why;
    if (!BundleReader::Parse(bytes, &why)) return Fail(error, bundleName + " is not a whole bundle: " + why);
    return true;
}

bool BundleCache::Put(const std::string& bundleName, const Hash128& hash, std::string_view bytes,
                      std::string_view expectedDigest, std::string* error) {
    if (bundleName.empty()) return Fail(error, "no bundle name");
    if (!hash.isValid()) return Fail(error, "no version hash for " + bundleName);
    if (!Verify(bundleName, bytes, expectedDigest, error)) return false;

    fs::path file = DataFile(bundleName, hash);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) return Fail(error, "cannot make " + file.parent_path().string() + ": " + ec.message());
    // The temporary file sits in the same folder as its target, so the rename stays within one
    // file system and readers never find a half-written "data".
    fs::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Buffered bytes may fail only when they reach the disk, so flush before testing the
        // stream.
        out.flush();
        if (!out) {
            // Some platforms refuse to delete an open file, so close it first.
            out.close();
            fs::remove(tmp, ec);
            return Fail(error, "cannot write " + tmp.string());
        }
    }
    // The stream was closed at the end of the block above. An existing copy of the same version is
    // replaced.
    fs::rename(tmp, file, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return Fail(error, "cannot move " + tmp.string() + " into place");
    }
    return true;
}

std::optional<std::string> BundleCache::Read(const std::string& bundleName, const Hash128& hash,
                                             std::string_view expectedDigest) {
    if (!IsCached(bundleName, hash)) return std::nullopt;
    fs::path file = DataFile(bundleName, hash);
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    std::string why;
    if (in && !expectedDigest.empty()) {
        // A copy that still parses may have changed since it was checked in.
        if (const std::string actual = Md5Hex(bytes); !EqualsIgnoreCase(actual, expectedDigest))
            why = "digest " + actual + ", expected " + std::string(expectedDigest);
    }
    // The order matters: Parse runs only if the file opened and the digest did not already fail,
    // so `why` keeps the first reason found.
    if (!in || !why.empty() || !BundleReader::Parse(bytes, &why)) {
        // Damaged after it was written: drop it so the next attempt downloads it again.
        Log::Warning("cached bundle " + bundleName + " " + hash.ToString() + " is damaged (" + why + "); removed");
        std::error_code ec;
        fs::remove(file, ec);
        return std::nullopt;
    }
    return bytes;
}

std::shared_ptr<AssetBundle> BundleCache::Load(const std::string& bundleName, const Hash128& hash,
                                                std::string_view expectedDigest) {
    auto bytes = Read(bundleName, hash, expectedDigest);
    if (!bytes) return nullptr;
    return AssetBundle::LoadFromMemory(std::move(*bytes));
}

bool BundleCache::ClearCache() {
    std::error_code ec;
    // A cache folder that does not exist is no error here, so clearing an empty cache succeeds.
    fs::remove_all(Root(), ec);
    if (ec) Log::Error("cannot clear the bundle cache " + Root() + ": " + ec.message());
    return !ec;
}

std::string BundleCache::NameFromUrl(std::string_view url) {
    // The query goes first, so that a slash inside it cannot be taken for a path separator.
    if (size_t q = url.find_first_of("?#"); q != std::string_view::npos) url = url.substr(0, q);
    constexpr std::string_view kFolder = "bundle_resources/";
    // Folders after the marker stay in the name: "x/bundle_resources/ui/a?v=3" gives "ui/a", while
    // "x/ui/a?v=3" falls through to the last segment, "a".
    if (size_t at = url.rfind(kFolder); at != std::string_view::npos) return std::string(url.substr(at + kFolder.size()));
    size_t slash = url.find_last_of('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace engine
