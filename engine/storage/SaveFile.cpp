/*
 * Stores typed values in JSON files and writes a change to disk before reporting success. Access
 * by key passes through Current, which keeps one parsed document per path and loads it again when
 * the file's signature changes, while the codecs check and convert the values. A save alters the
 * cached document, writes it whole through AtomicFile and undoes the alteration if that fails. Raw
 * writes, backup, restore, deletion and renaming work on the file itself and drop the cache
 * entries they make stale. All SaveFile objects share one cache and one mutex, which the helpers
 * taking a Package expect to be held already.
 */
#include "engine/storage/SaveFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/storage/AtomicFile.h"

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;
using Code = SaveStatus::Code;

namespace {

// ---- value codecs: the type tag stored beside each value, and its JSON form ----

bool IsInt32(const json& j) {
    // The unsigned case comes first because is_number_integer is also true for unsigned numbers,
    // and one above INT64_MAX would turn negative when read as signed.
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    if (j.is_number_integer()) {
        const std::int64_t v = j.get<std::int64_t>();
        return v >= INT_MIN && v <= INT_MAX;
    }
    return false;
}
// The parser marks non-negative integers as unsigned, so -1 fails by its kind and 4294967296 by
// its size.
bool IsUInt32(const json& j) { return j.is_number_unsigned() && j.get<std::uint64_t>() <= UINT_MAX; }
bool IsInt64(const json& j) {
    return j.is_number_integer() &&
           (!j.is_number_unsigned() || j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX));
}
bool IsArrayOf(const json& j, bool (*item)(const json&)) {
    if (!j.is_array()) return false;
    for (const json& e : j)
        if (!item(e)) return false;
    return true;
}

// Each specialisation gives the tag stored in the file, the conversion both ways and a shape test.
// Decode relies on Valid having passed, which ParseDocument ensures for loaded entries. Tags are
// part of the file format: changing one makes files that hold the old tag unreadable.
template <class T>
struct Codec;

template <>
struct Codec<bool> {
    static constexpr const char* kTag = "bool";
    static json Encode(bool v) { return v; }
    static bool Valid(const json& j) { return j.is_boolean(); }
    static bool Decode(const json& j) { return j.get<bool>(); }
};
template <>
struct Codec<int> {
    static constexpr const char* kTag = "int";
    static json Encode(int v) { return v; }
    static bool Valid(const json& j) { return IsInt32(j); }
    static int Decode(const json& j) { return static_cast<int>(j.get<std::int64_t>()); }
};
// JSON has no NaN or infinity; those are kept as text so that saving one never breaks the file.
template <>
struct Codec<float> {
    static constexpr const char* kTag = "float";
    static json Encode(float v) {
        if (std::isnan(v)) return "nan";
        if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
        return v;
    }
    static bool Valid(const json& j) {
        if (j.is_string()) {
            const auto& s = j.get_ref<const std::string&>();
            return s == "nan" || s == "inf" || s == "-inf";
        }
        return j.is_number();
    }
    static float Decode(const json& j) {
        if (j.is_string()) {
            const auto& s = j.get_ref<const std::string&>();
            if (s == "nan") return std::nanf("");
            // Whatever is left must be "-inf", because Valid admits only the three texts.
            return s == "inf" ? INFINITY : -INFINITY;
        }
        return j.get<float>();
    }
};
template <>
struct Codec<std::string> {
    static constexpr const char* kTag = "string";
    static json Encode(const std::string& v) { return v; }
    static bool Valid(const json& j) { return j.is_string(); }
    static std::string Decode(const json& j) { return j.get<std::string>(); }
};
// Ticks of the system clock since 1970, so the smallest date survives exactly.
template <>
struct Codec<SaveDateTime> {
    // Ensures the tick count goes into the JSON integer without narrowing. The file holds the bare
    // count, so its meaning depends on the duration type of SaveDateTime staying the same.
    static_assert(std::is_same_v<SaveDateTime::rep, std::int64_t>);
    static constexpr const char* kTag = "datetime";
    static json Encode(SaveDateTime v) { return static_cast<std::int64_t>(v.time_since_epoch().count()); }
    static bool Valid(const json& j) { return IsInt64(j); }
    static SaveDateTime Decode(const json& j) {
        return SaveDateTime(SaveDateTime::duration(j.get<std::int64_t>()));
    }
};
template <>
struct Codec<SaveIntArray> {
    static constexpr const char* kTag = "int_array";
    static json Encode(const SaveIntArray& v) { return json(v); }
    static bool Valid(const json& j) { return IsArrayOf(j, IsInt32); }
    static SaveIntArray Decode(const json& j) { return j.get<SaveIntArray>(); }
};
template <>
struct Codec<SaveUIntArray> {
    static constexpr const char* kTag = "uint_array";
    static json Encode(const SaveUIntArray& v) { return json(v); }
    static bool Valid(const json& j) { return IsArrayOf(j, IsUInt32); }
    static SaveUIntArray Decode(const json& j) { return j.get<SaveUIntArray>(); }
};
// Has the same JSON form as SaveIntArray; the tag alone tells them apart, so a list asked for as
// an array gives WrongType. The cast to the base hands the library a plain vector.
template <>
struct Codec<SaveIntList> {
    static constexpr const char* kTag = "int_list";
    static json Encode(const SaveIntList& v) { return json(static_cast<const std::vector<int>&>(v)); }
    static bool Valid(const json& j) { return IsArrayOf(j, IsInt32); }
    static SaveIntList Decode(const json& j) {
        auto items = j.get<std::vector<int>>();
        return SaveIntList(items.begin(), items.end());
    }
};
template <>
struct Codec<SaveIntArrayMap> {
    static constexpr const char* kTag = "string_int_array_map";
    static json Encode(const SaveIntArrayMap& v) { return json(v); }
    static bool Valid(const json& j) {
        if (!j.is_object()) return false;
        for (const auto& [k, e] : j.items())
            if (!IsArrayOf(e, IsInt32)) return false;
        return true;
    }
    static SaveIntArrayMap Decode(const json& j) { return j.get<SaveIntArrayMap>(); }
};

template <class... T>
struct CodecList {
    static bool ValidEntry(const std::string& tag, const json& value) {
        // The fold below compares the tag with each codec's and runs Valid on the one that
        // matches. An unknown tag leaves `known` false, so an entry of an unlisted type is
        // refused, not passed over.
        bool known = false, valid = false;
        ((tag == Codec<T>::kTag ? (known = true, valid = Codec<T>::Valid(value)) : false), ...);
        return known && valid;
    }
};
using AllCodecs = CodecList<bool, int, float, std::string, SaveDateTime, SaveIntArray, SaveUIntArray,
                            SaveIntList, SaveIntArrayMap>;

// The file is one JSON object: key -> {"type": tag, "value": value}. Anything else, down to a
// single malformed entry, makes the whole file unreadable, so callers never act on half a file.
std::optional<json> ParseDocument(const std::string& text, std::string& error) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        error = "not a key-value object";
        return std::nullopt;
    }
    for (const auto& [key, entry] : doc.items()) {
        // The order matters: an entry is indexed only once it is known to be an object holding
        // that key.
        const bool shaped = entry.is_object() && entry.size() == 2 && entry.contains("type") &&
                            entry["type"].is_string() && entry.contains("value");
        if (!shaped || !AllCodecs::ValidEntry(entry["type"].get<std::string>(), entry["value"])) {
            error = "malformed value under key \"" + key + "\"";
            return std::nullopt;
        }
    }
    return doc;
}

// ---- the per-path cache ----

struct Signature {
    // Together these tell whether the file on disk is still the one cached: a replacement by
    // rename normally brings a new inode, an edit in place a new size or time. A missing file
    // leaves the defaults, so two looks at a missing file compare equal.
    bool exists = false;
    bool regular = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Signature&) const = default;
};

Signature Stat(const fs::path& p) {
    struct stat st {};
    Signature s;
    if (::stat(p.c_str(), &st) != 0) return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    // Joins seconds and nanoseconds into one count, so 2 s and 5 ns give 2000000005 and two writes
    // within one second can still differ.
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

struct Entry {
    Signature sig;
    bool loaded = false;
    SaveStatus status;  // Ok (also for a missing file), Unreadable or IoError
    json doc = json::object();
};

// One instance serves the whole process. The mutex also covers the file work done under it, so two
// saves cannot interleave their steps of reading, changing and writing.
struct Package {
    std::mutex mutex;
    std::map<std::string, Entry> cache;
    std::optional<std::size_t> writeFault;
};

Package& P() {
    static Package* p = new Package();  // never destroyed: saves may run during static teardown
    return *p;
}

// Lets different spellings of a path share an entry: with /game as the working folder,
// "saves/../a.json" and "a.json" both give /game/a.json. Only the text is worked on, so a symbolic
// link has an entry apart from its target's. If no absolute path can be formed, the path is used
// as given.
std::string CacheKey(const fs::path& p) {
    std::error_code ec;
    fs::path abs = fs::absolute(p, ec);
    return (ec ? p : abs).lexically_normal().string();
}

SaveStatus Fail(Code code, std::string message, LogLevel level = LogLevel::Error) {
    Log::Write(level, "SaveFile: " + message);
    return SaveStatus{code, std::move(message)};
}

std::string TooLarge(const fs::path& path) {
    return AtomicFile::TooLargeMessage(path, SaveFile::kMaxFileBytes);
}

// The current content of `path`, re-read when the file changed on disk since it was cached.
Entry& Current(Package& pkg, const fs::path& path) {
    Entry& e = pkg.cache[CacheKey(path)];
    // Taken before the file is read: if the file changes in between, the stored signature is the
    // older one and the next call loads again.
    const Signature sig = Stat(path);
    // An unreadable file is answered from the cache too, so its error is logged once and not again
    // until the file changes.
    if (e.loaded && e.sig == sig) return e;
    // Field by field: assigning a fresh Entry trips a false uninitialised warning in GCC 12.
    e.status = SaveStatus{};
    e.doc = json::object();
    e.sig = sig;
    e.loaded = true;
    // A missing file is an empty document with status Ok, which is what lets the first Save create
    // it.
    if (!sig.exists) return e;
    // A FIFO, device or folder in the file's place is damage like any other: unreadable,
    // remembered until it changes, never opened.
    if (!sig.regular) {
        e.status = Fail(Code::Unreadable, AtomicFile::NotRegularMessage(path));
        return e;
    }
    if (static_cast<std::uint64_t>(sig.size) > SaveFile::kMaxFileBytes) {
        e.status = Fail(Code::Unreadable, "cannot parse " + TooLarge(path));
        return e;
    }
    std::string error;
    std::optional<std::string> text = AtomicFile::Read(path, error, SaveFile::kMaxFileBytes);
    if (!text) {
        e.status = Fail(Code::IoError, error);
        e.loaded = false;  // a failed read is tried again next time, not remembered
        return e;
    }
    std::optional<json> doc = ParseDocument(*text, error);
    if (!doc) {
        e.status = Fail(Code::Unreadable, "cannot parse " + path.string() + ": " + error);
        return e;
    }
    e.doc = std::move(*doc);
    return e;
}

void Forget(Package& pkg, const fs::path& path) { pkg.cache.erase(CacheKey(path)); }

// Documents, raw bytes and copies all go to disk through here, so an injected fault hits whichever
// comes next. It is cleared before the write and so affects just one.
bool WriteBytes(Package& pkg, const fs::path& path, std::string_view bytes, std::string& error) {
    std::optional<std::size_t> fault = pkg.writeFault;
    pkg.writeFault.reset();
    return AtomicFile::Write(path, bytes, error, fault);
}

// Writes the entry's document through to disk; the cache follows only a write that happened.
SaveStatus WriteDocument(Package& pkg, const fs::path& path, Entry& e) {
    std::string text;
    try {
        // This strict dump throws on invalid UTF-8. It runs before any writing, so a bad text
        // leaves the file as it was and comes back as BadValue.
        text = e.doc.dump(1, '\t');
    } catch (const json::type_error& ex) {
        return Fail(Code::BadValue, "not saving to " + path.string() + ": " + ex.what());
    }
    std::string error;
    if (!WriteBytes(pkg, path, text, error))
        return Fail(Code::IoError, "cannot write " + path.string() + ": " + error);
    // Records the file just written; without this the next Current would see a changed signature
    // and parse again what memory already holds.
    e.sig = Stat(path);
    return {};
}

}  // namespace

// ---- SaveFile ----

SaveFile SaveFile::Default() {
    return SaveFile(fs::path(Application::persistentDataPath()) / std::string(kDefaultFileName));
}

fs::path SaveFile::backupPath() const {
    fs::path p = path_;
    p += std::string(kBackupSuffix);
    return p;
}

namespace {

template <class T>
SaveStatus CheckValue(const fs::path& path, std::string_view key, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (value.size() > SaveFile::kMaxStringBytes) {
            return Fail(Code::BadValue, "not saving \"" + std::string(key) + "\" to " + path.string() + ": " +
                                            std::to_string(value.size()) + " bytes of text, more than " +
                                            std::to_string(SaveFile::kMaxStringBytes));
        }
    }
    return {};
}

template <class T>
json EncodeEntry(const T& value) {
    return json{{"type", Codec<T>::kTag}, {"value", Codec<T>::Encode(value)}};
}

// Puts the encoded entries into the file's document and writes it through; when the write
// fails the document is put back as it was, so memory never holds what the disk does not.
SaveStatus WriteEntries(const fs::path& path, std::vector<std::pair<std::string, json>> entries) {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    Entry& e = Current(pkg, path);
    // Refusing here keeps a damaged or unread file from being replaced by a document that holds
    // just the new entries.
    if (!e.status.ok()) {
        // Not logged again: the read that found the file unusable said so already.
        const std::string what = entries.size() == 1 ? "\"" + entries.front().first + "\"" : "values";
        return SaveStatus{e.status.code,
                          "not saving " + what + " over " + path.string() + ": " + e.status.message};
    }
    // Holds what each step replaced, with nullopt for a key that was absent. With a=1 stored and a
    // batch setting a to 2 and then 3, it holds 1 and 2, and undoing backwards gives 2, then 1.
    std::vector<std::pair<std::string, std::optional<json>>> previous;
    for (auto& [key, value] : entries) {
        auto it = e.doc.find(key);
        previous.emplace_back(key, it == e.doc.end() ? std::nullopt : std::optional<json>(std::move(*it)));
        e.doc[key] = std::move(value);
    }
    SaveStatus st = WriteDocument(pkg, path, e);
    if (!st.ok()) {
        // Backwards, so a key given twice ends with the value it had before the batch.
        for (auto it = previous.rbegin(); it != previous.rend(); ++it) {
            if (it->second) {
                e.doc[it->first] = std::move(*it->second);
            } else {
                e.doc.erase(it->first);
            }
        }
    }
    return st;
}

}  // namespace

template <SaveValue T>
SaveStatus SaveFile::Save(std::string_view key, const T& value) const {
    if (SaveStatus refused = CheckValue(path_, key, value); !refused.ok()) return refused;
    std::vector<std::pair<std::string, json>> entries;
    entries.emplace_back(std::string(key), EncodeEntry(value));
    return WriteEntries(path_, std::move(entries));
}

// Every value is checked and encoded before the document is touched, so one refused text rejects
// the whole batch. The entries then go out in a single write: all of them reach the file or none
// does. An empty batch succeeds without touching the file.
SaveStatus SaveFile::Save(const SaveBatch& batch) const {
    std::vector<std::pair<std::string, json>> entries;
    for (const auto& [key, value] : batch.entries()) {
        SaveStatus refused = std::visit([&](const auto& v) { return CheckValue(path_, key, v); }, value);
        if (!refused.ok()) return refused;
        entries.emplace_back(key, std::visit([](const auto& v) { return EncodeEntry(v); }, value));
    }
    if (entries.empty()) return {};
    return WriteEntries(path_, std::move(entries));
}

// A missing key or missing file answers the default with status Ok. An unusable file or a value of
// another type also answers the default, and `status` then says why.
template <SaveValue T>
T SaveFile::Load(std::string_view key, const T& defaultValue, SaveStatus* status) const {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    Entry& e = Current(pkg, path_);
    SaveStatus st = e.status;
    T result = defaultValue;
    if (st.ok()) {
        auto it = e.doc.find(std::string(key));
        if (it != e.doc.end()) {
            // Both members are sure to be there: the entry comes from ParseDocument, which checked
            // it, or from EncodeEntry.
            const std::string& tag = (*it)["type"].template get_ref<const std::string&>();
            if (tag == Codec<T>::kTag) {
                result = Codec<T>::Decode((*it)["value"]);
            } else {
                st = Fail(Code::WrongType,
                          "key \"" + std::string(key) + "\" in " + path_.string() + " holds " + tag +
                              ", not " + Codec<T>::kTag + "; answering the default",
                          LogLevel::Warning);
            }
        }
    }
    if (status) *status = st;
    return result;
}

// The template bodies live here, so each supported type is instantiated for other files to link
// against. A new type also needs a Codec and a place in AllCodecs, or ParseDocument would reject a
// file holding it.
#define ENGINE_SAVEFILE_TYPE(T)                                              \
    template SaveStatus SaveFile::Save<T>(std::string_view, const T&) const; \
    template T SaveFile::Load<T>(std::string_view, const T&, SaveStatus*) const;
ENGINE_SAVEFILE_TYPE(bool)
ENGINE_SAVEFILE_TYPE(int)
ENGINE_SAVEFILE_TYPE(float)
ENGINE_SAVEFILE_TYPE(std::string)
ENGINE_SAVEFILE_TYPE(SaveDateTime)
ENGINE_SAVEFILE_TYPE(SaveIntArray)
ENGINE_SAVEFILE_TYPE(SaveUIntArray)
ENGINE_SAVEFILE_TYPE(SaveIntList)
ENGINE_SAVEFILE_TYPE(SaveIntArrayMap)
#undef ENGINE_SAVEFILE_TYPE

bool SaveFile::KeyExists(std::string_view key, SaveStatus* status) const {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    Entry& e = Current(pkg, path_);
    if (status) *status = e.status;
    return e.status.ok() && e.doc.contains(std::string(key));
}

std::vector<std::string> SaveFile::Keys(SaveStatus* status) const {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    Entry& e = Current(pkg, path_);
    if (status) *status = e.status;
    // Stays empty when the file is unusable; otherwise the keys come sorted, as the library keeps
    // objects in an ordered map.
    std::vector<std::string> keys;
    if (e.status.ok())
        for (const auto& [k, v] : e.doc.items()) keys.push_back(k);
    return keys;
}

SaveStatus SaveFile::DeleteKey(std::string_view key) const {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    Entry& e = Current(pkg, path_);
    if (!e.status.ok()) return e.status;
    const std::string k(key);
    auto it = e.doc.find(k);
    // An absent key counts as deleted: success without a write.
    if (it == e.doc.end()) return {};
    json previous = *it;
    e.doc.erase(it);
    SaveStatus st = WriteDocument(pkg, path_, e);
    // Puts the key back after a failed write, so memory still matches the file.
    if (!st.ok()) e.doc[k] = std::move(previous);
    return st;
}

SaveStatus SaveFile::Check() const {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    Entry& e = Current(pkg, path_);
    // Current reports a missing file as Ok, so absence has to be told apart here.
    if (e.status.ok() && !e.sig.exists) return SaveStatus{Code::NotFound, path_.string() + " does not exist"};
    return e.status;
}

// Copies a save file that parses from `from` to `to`; shared by backup and restore.
static SaveStatus CopyCheckedFile(const fs::path& from, const fs::path& to, const char* what) {
    // Works from the disk, not the cache, and holds the lock throughout, so no save made through
    // this class falls between check and copy.
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    const Signature sig = Stat(from);
    if (!sig.exists) return SaveStatus{Code::NotFound, from.string() + " does not exist"};
    if (!sig.regular)
        return Fail(Code::Unreadable, std::string("no ") + what + ": " + AtomicFile::NotRegularMessage(from));
    if (static_cast<std::uint64_t>(sig.size) > SaveFile::kMaxFileBytes)
        return Fail(Code::Unreadable, std::string("no ") + what + ": " + TooLarge(from));
    std::string error;
    std::optional<std::string> bytes = AtomicFile::Read(from, error, SaveFile::kMaxFileBytes);
    if (!bytes) return Fail(Code::IoError, error);
    // The parse is only a check. The bytes written are those just read, so the copy keeps the
    // source's exact formatting.
    if (!ParseDocument(*bytes, error)) {
        return Fail(Code::Unreadable,
                    std::string("no ") + what + ": cannot parse " + from.string() + ": " + error);
    }
    // Dropped before the write, so the next access reads the target from disk whether the write
    // succeeds or not.
    Forget(pkg, to);
    if (!WriteBytes(pkg, to, *bytes, error)) {
        return Fail(Code::IoError,
                    std::string("no ") + what + ": cannot write " + to.string() + ": " + error);
    }
    return {};
}

// The same checked copy runs in both directions: a malformed save cannot replace a good backup,
// nor a malformed backup the save.
SaveStatus SaveFile::Backup() const { return CopyCheckedFile(path_, backupPath(), "backup"); }
SaveStatus SaveFile::RestoreBackup() const { return CopyCheckedFile(backupPath(), path_, "restore"); }

// Gives the bytes as they are on disk without parsing, so it also works on a file that Load finds
// malformed. An empty result can mean an empty file or a failure; `status` tells which.
std::string SaveFile::LoadRaw(SaveStatus* status) const {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    SaveStatus st;
    std::string bytes;
    const Signature sig = Stat(path_);
    if (!sig.exists) {
        st = SaveStatus{Code::NotFound, path_.string() + " does not exist"};
    } else if (!sig.regular) {
        st = Fail(Code::Unreadable, AtomicFile::NotRegularMessage(path_));
    } else if (static_cast<std::uint64_t>(sig.size) > kMaxFileBytes) {
        st = Fail(Code::Unreadable, TooLarge(path_));
    } else {
        std::string error;
        if (std::optional<std::string> read = AtomicFile::Read(path_, error, kMaxFileBytes)) {
            bytes = std::move(*read);
        } else {
            st = Fail(Code::IoError, error);
        }
    }
    if (status) *status = st;
    return bytes;
}

SaveStatus SaveFile::SaveRaw(std::string_view bytes) const {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    // The bytes are not parsed here; if they are not a save document, the next access by key
    // reports Unreadable.
    Forget(pkg, path_);
    std::string error;
    if (!WriteBytes(pkg, path_, bytes, error))
        return Fail(Code::IoError, "cannot write " + path_.string() + ": " + error);
    return {};
}

// Anything at the path counts, even a folder. No shared state is used, so no lock is needed.
bool SaveFile::FileExists(const fs::path& path) { return Stat(path).exists; }

SaveStatus SaveFile::DeleteFile(const fs::path& path) {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    Forget(pkg, path);
    std::error_code ec;
    // Removing a file that is not there sets no error, so deleting twice succeeds both times.
    fs::remove(path, ec);
    if (ec) return Fail(Code::IoError, "cannot delete " + path.string() + ": " + ec.message());
    return {};
}

SaveStatus SaveFile::RenameFile(const fs::path& from, const fs::path& to) {
    Package& pkg = P();
    std::lock_guard<std::mutex> lock(pkg.mutex);
    // Both paths are about to change content, so neither cached document may be kept.
    Forget(pkg, from);
    Forget(pkg, to);
    if (!Stat(from).exists)
        return Fail(Code::NotFound, "cannot rename " + from.string() + ": it does not exist");
    std::error_code ec;
    // An error here is not tested on its own: rename sets `ec` anew and itself fails if the folder
    // is still missing.
    if (!to.parent_path().empty()) fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    if (ec == std::errc::cross_device_link) {
        // Another file system: copy atomically, then drop the source.
        std::string error;
        std::optional<std::string> bytes = AtomicFile::Read(from, error);
        if (!bytes || !WriteBytes(pkg, to, *bytes, error)) {
            return Fail(Code::IoError, "cannot move " + from.string() + " to " + to.string() + ": " + error);
        }
        // The source goes only after the target has been written, so a failed copy leaves it in
        // place.
        fs::remove(from, ec);
        return {};
    }
    if (ec)
        return Fail(Code::IoError,
                    "cannot rename " + from.string() + " to " + to.string() + ": " + ec.message());
    return {};
}

void SaveFile::InjectWriteFault(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(P().mutex);
    P().writeFault = bytes;
}

}  // namespace engine
