/*
 * Writes and reads the bundle container: a fixed header, a JSON index and the joined asset bytes.
 * Serialize lays entries out in the order they were added and records where each one lies; Parse
 * checks the header, then the index, then each entry's range, and copies bytes out only after the
 * check that covers them. Both sides share the header constants and the little-endian helpers, so
 * a layout change must be made in both.
 */
#include "engine/assets/BundleFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace engine {
namespace {

constexpr char kMagic[4] = {'B', 'N', 'D', 'L'};
constexpr uint32_t kFormatVersion = 1;
// Magic, version and index size, four bytes each.
constexpr size_t kHeaderSize = 12;

void PutU32(std::string& out, uint32_t v) {
    // Lowest byte first whatever the machine's own order: 300 (0x12C) is written as 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(std::string_view in, size_t at) {
    uint32_t v = 0;
    // Without the cast to unsigned char, a byte such as 0x80 could be sign-extended and set all
    // the higher bits. The caller must make sure that four bytes exist from `at`.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because this form of std::equal reads as many characters
    // from `b` as `a` has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ToLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string BundleWriter::Serialize() const {
    nlohmann::json index;
    index["bundle"] = bundleName_;
    nlohmann::json assets = nlohmann::json::array();
    // Offsets count from the start of the data, not of the file, so they do not depend on the
    // index's length. Entries of 5, 0 and 7 bytes get offsets 0, 5 and 5, and dataSize is 12.
    uint64_t offset = 0;
    for (const BundleEntry& e : entries_) {
        assets.push_back({{"name", e.name}, {"kind", e.kind}, {"offset", offset}, {"size", e.bytes.size()},
                          {"meta", e.meta}});
        offset += e.bytes.size();
    }
    index["assets"] = std::move(assets);
    index["dataSize"] = offset;
    std::string text = index.dump();

    std::string out(kMagic, 4);
    PutU32(out, kFormatVersion);
    PutU32(out, static_cast<uint32_t>(text.size()));
    out += text;
    // Must follow the same order as the loop that assigned the offsets.
    for (const BundleEntry& e : entries_) out += e.bytes;
    return out;
}

std::optional<BundleContents> BundleReader::Parse(std::string_view bytes, std::string* error) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, 4) != 0) {
        Fail(error, "not a bundle file");
        return std::nullopt;
    }
    if (GetU32(bytes, 4) != kFormatVersion) {
        Fail(error, "unsupported bundle format version " + std::to_string(GetU32(bytes, 4)));
        return std::nullopt;
    }
    // Held in 64 bits so that adding the header size to a very large 32-bit value cannot wrap past
    // the check.
    uint64_t indexSize = GetU32(bytes, 8);
    if (kHeaderSize + indexSize > bytes.size()) {
        Fail(error, "bundle index cut short");
        return std::nullopt;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // catches.
    nlohmann::json index = nlohmann::json::parse(bytes.substr(kHeaderSize, indexSize), nullptr, false);
    if (index.is_discarded() || !index.is_object() || !index.contains("assets") || !index["assets"].is_array() ||
        !index.contains("dataSize") || !index["dataSize"].is_number_unsigned() || !index.contains("bundle") ||
        !index["bundle"].is_string()) {
        Fail(error, "bundle index malformed");
        return std::nullopt;
    }
    std::string_view data = bytes.substr(kHeaderSize + indexSize);
    uint64_t dataSize = index["dataSize"].get<uint64_t>();
    if (data.size() != dataSize) {
        Fail(error, "bundle data is " + std::to_string(data.size()) + " bytes, index says " +
                        std::to_string(dataSize));
        return std::nullopt;
    }
    BundleContents out;
    out.bundleName = index["bundle"].get<std::string>();
    for (const auto& a : index["assets"]) {
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string() || !a.contains("kind") ||
            !a["kind"].is_string() || !a.contains("offset") || !a["offset"].is_number_unsigned() ||
            !a.contains("size") || !a["size"].is_number_unsigned()) {
            Fail(error, "bundle index entry malformed");
            return std::nullopt;
        }
        uint64_t off = a["offset"].get<uint64_t>(), size = a["size"].get<uint64_t>();
        // Written as a subtraction because off + size could wrap around. With dataSize 100 and off
        // 90, size 10 passes and 11 fails; testing `off` first keeps the difference from going
        // below zero.
        if (off > dataSize || size > dataSize - off) {
            Fail(error, "asset " + a["name"].get<std::string>() + " lies outside the bundle data");
            return std::nullopt;
        }
        BundleEntry e;
        e.name = a["name"].get<std::string>();
        e.kind = a["kind"].get<std::string>();
        if (a.contains("meta")) e.meta = a["meta"];
        // Copies the bytes, so the result does not depend on the input buffer staying alive.
        e.bytes.assign(data.substr(off, size));
        out.entries.push_back(std::move(e));
    }
    return out;
}

}  // namespace engine
