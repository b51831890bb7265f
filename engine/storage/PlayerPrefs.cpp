/*
 * Keeps typed values in one process-wide map behind a mutex and moves them to and from a JSON file
 * with one section per type. Open replaces the map from the file and fills gaps from the backup;
 * setters and deletions change only memory and raise the dirty flag; Save writes the whole map
 * when that flag is up. The mutex is not recursive, so code that already holds it must not call a
 * public method, Set or Get.
 */
#include "engine/storage/PlayerPrefs.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/storage/AtomicFile.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;

// The mutex guards the other fields. `dirty` means memory holds changes the file lacks.
// `writeFault` is used up by the next write SaveLocked makes, not by the backup write in Open.
struct Store {
    std::mutex mutex;
    std::map<std::string, Value, std::less<>> values;
    fs::path file;
    bool dirty = false;
    std::optional<std::size_t> writeFault;
};

Store& S() {
    static Store* store = new Store();  // never destroyed: a save may run during static teardown
    return *store;
}

// Sorts the map into one object per type, so the section itself records the type: int a=1 and
// float b=0.5 give "a" under ints and "b" under floats. The library writes NaN and infinity as
// null, and ParseFloat turns null into NaN.
std::string Serialize(const std::map<std::string, Value, std::less<>>& values) {
    nlohmann::json ints = nlohmann::json::object();
    nlohmann::json floats = nlohmann::json::object();
    nlohmann::json strings = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        if (const int* i = std::get_if<int>(&value)) {
            ints[key] = *i;
        } else if (const float* f = std::get_if<float>(&value)) {
            floats[key] = *f;
        } else {
            strings[key] = std::get<std::string>(value);
        }
    }
    nlohmann::json root = {{"ints", ints}, {"floats", floats}, {"strings", strings}};
    // Invalid UTF-8 in a key or text would make the whole save throw; replace it instead.
    return root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
}

using Values = std::map<std::string, Value, std::less<>>;

// What one read of a store file gave: the entries that read, and why others did not.
struct ParsedFile {
    bool usable = false;               // the file is a store at all (an object of sections)
    std::string error;                 // why it is not
    std::vector<std::string> skipped;  // "key (reason)" of each entry left out
    Values values;
};

std::optional<Value> ParseInt(const nlohmann::json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    // The library keeps parsed non-negative integers as unsigned, so those are compared unsigned:
    // 18446744073709551615 read as signed would become -1 and seem to fit. 3000000000 is refused,
    // -2147483648 accepted.
    const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)
                                             : v.get<std::int64_t>() >= kMin && v.get<std::int64_t>() <= kMax;
    if (!fits) return std::nullopt;
    return static_cast<int>(v.get<std::int64_t>());
}
std::optional<Value> ParseFloat(const nlohmann::json& v) {
    if (v.is_null()) return std::nanf("");  // a non-finite float is written as null
    // Whole numbers count too: 3 in the floats section loads as 3.0f.
    if (!v.is_number()) return std::nullopt;
    return v.get<float>();
}
std::optional<Value> ParseString(const nlohmann::json& v) {
    if (!v.is_string() || v.get_ref<const std::string&>().size() > PlayerPrefs::kMaxStringBytes)
        return std::nullopt;
    return v.get<std::string>();
}

// Reads entry by entry: one bad entry is left out, the others still count.
ParsedFile Parse(const std::string& text) {
    ParsedFile out;
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        out.error = root.is_discarded() ? "not valid JSON" : "not an object";
        return out;
    }
    out.usable = true;
    struct Section {
        const char* name;
        const char* expected;
        std::optional<Value> (*parse)(const nlohmann::json&);
    };
    // The sections are read in this order into one map, so a key found in two of them ends with
    // the later value: an int and a text under the same key leave the text.
    static constexpr Section kSections[] = {
        {"ints", "int", ParseInt}, {"floats", "number", ParseFloat}, {"strings", "text", ParseString}};
    for (const Section& section : kSections) {
        auto it = root.find(section.name);
        // An absent section is not counted as skipped, so a file holding just {} still reads back
        // whole.
        if (it == root.end()) continue;
        if (!it->is_object()) {
            out.skipped.push_back(std::string(section.name) + " (not an object)");
            continue;
        }
        for (const auto& [key, v] : it->items()) {
            if (std::optional<Value> value = section.parse(v)) {
                out.values[key] = std::move(*value);
            } else {
                out.skipped.push_back(key + " (" + section.expected + " expected)");
            }
        }
    }
    return out;
}

fs::path BackupPath(const fs::path& file) {
    fs::path p = file;
    p += std::string(PlayerPrefs::kBackupSuffix);
    return p;
}

// Reads a store file; a missing file is usable and empty.
ParsedFile ReadFile(const fs::path& file, bool& exists) {
    std::error_code ec;
    exists = fs::exists(file, ec);
    if (!exists) {
        ParsedFile empty;
        // A plain missing file leaves `ec` clear. When the lookup itself fails, `exists` is false
        // as well, and only `usable` lets Open tell the two apart.
        empty.usable = !ec;
        if (ec) empty.error = ec.message();
        return empty;
    }
    std::string error;
    std::optional<std::string> text = AtomicFile::Read(file, error, PlayerPrefs::kMaxFileBytes);
    if (!text) {
        ParsedFile unread;
        unread.error = error;
        return unread;
    }
    return Parse(*text);
}

// The caller holds the mutex. A failed write leaves `dirty` up, so a later Save tries again. The
// fault is taken out before writing and so hits one write; a call with nothing to write leaves it
// armed.
bool SaveLocked(Store& s) {
    if (s.file.empty()) return false;
    if (!s.dirty) return true;
    std::optional<std::size_t> fault = s.writeFault;
    s.writeFault.reset();
    std::string error;
    if (!AtomicFile::Write(s.file, Serialize(s.values), error, fault)) {
        Log::Error("PlayerPrefs: cannot write " + s.file.string() + ": " + error);
        return false;
    }
    s.dirty = false;
    return true;
}

// Replaces the whole variant, so the key takes the new type too. The store becomes dirty even when
// the new value equals the old one.
void Set(std::string_view key, Value value) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) {
        s.values.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    s.dirty = true;
}

// Answers only when the stored type is exactly T: a key set as int 3 gives nothing for float. The
// copy is made under the lock, so no reference into the map gets out.
template <class T>
std::optional<T> Get(std::string_view key) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.values.find(key);
    if (it == s.values.end()) return std::nullopt;
    if (const T* v = std::get_if<T>(&it->second)) return *v;
    return std::nullopt;
}

}  // namespace

// A file that reads back whole returns true early. One that cannot even be looked up returns false
// with an empty store, without trying the backup. A missing or damaged one goes on to the merge
// with the backup.
bool PlayerPrefs::Open(const fs::path& file) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.file = file;
    s.values.clear();
    s.dirty = false;
    if (file.empty()) return true;

    bool exists = false;
    ParsedFile main = ReadFile(file, exists);
    if (exists && main.usable && main.skipped.empty()) {
        // Only a file that read back whole becomes the backup.
        std::string error;
        // The backup is written from the parsed values, not from the file's bytes. A failure is
        // only logged, since the main file has loaded.
        if (!AtomicFile::Write(BackupPath(file), Serialize(main.values), error))
            Log::Warning("PlayerPrefs: cannot back up " + file.string() + ": " + error);
        s.values = std::move(main.values);
        return true;
    }
    if (!exists && !main.usable) {
        Log::Warning("PlayerPrefs: cannot read " + file.string() + " (" + main.error + "), starting empty");
        return false;
    }
    if (exists && !main.usable) {
        Log::Warning("PlayerPrefs: corrupt file " + file.string() + " (" + main.error + ")");
    }
    for (const std::string& entry : main.skipped)
        Log::Warning("PlayerPrefs: corrupt file " + file.string() + ", entry " + entry + " skipped");

    // What the main file lost comes from the backup; what it still holds wins.
    bool backupExists = false;
    ParsedFile backup = ReadFile(BackupPath(file), backupExists);
    if (backupExists && backup.usable) {
        std::size_t restored = 0;
        for (auto& [key, value] : backup.values) {
            // Matched by key alone, whatever the type. With a=1 and an unreadable b in the main
            // file, and a=0, b=2 in the backup, the result is a=1, b=2 with one entry restored.
            if (main.values.count(key)) continue;
            main.values[key] = std::move(value);
            ++restored;
        }
        if (restored > 0) {
            Log::Warning("PlayerPrefs: " + std::to_string(restored) + " entries restored from " +
                         BackupPath(file).string());
            s.dirty = true;  // the next Save writes the repaired store
        }
    } else if (exists && !main.usable) {
        Log::Warning("PlayerPrefs: no usable backup of " + file.string() + ", starting empty");
    }
    s.values = std::move(main.values);
    // Here `dirty` is up only if entries were restored. A missing file with nothing to restore is
    // a normal first start and gives true; one rebuilt from the backup, or a damaged one, gives
    // false.
    return !exists ? !s.dirty : false;
}

fs::path PlayerPrefs::Path() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().file;
}

void PlayerPrefs::SetInt(std::string_view key, int value) { Set(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { Set(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
    if (value.size() > kMaxStringBytes) {
        Log::Error("PlayerPrefs: not storing \"" + std::string(key) + "\": " + std::to_string(value.size()) +
                   " bytes of text, more than " + std::to_string(kMaxStringBytes));
        return;
    }
    Set(key, std::string(value));
}

int PlayerPrefs::GetInt(std::string_view key, int defaultValue) {
    return Get<int>(key).value_or(defaultValue);
}
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
    return Get<float>(key).value_or(defaultValue);
}
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    auto v = Get<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

bool PlayerPrefs::HasKey(std::string_view key) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.values.find(key) != s.values.end();
}

void PlayerPrefs::DeleteKey(std::string_view key) {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.values.find(key);
    // Deleting an absent key leaves the store clean, so it causes no write.
    if (it == s.values.end()) return;
    s.values.erase(it);
    s.dirty = true;
}

void PlayerPrefs::DeleteAll() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.values.empty()) return;
    s.values.clear();
    s.dirty = true;
}

bool PlayerPrefs::Save() {
    Store& s = S();
    std::lock_guard<std::mutex> lock(s.mutex);
    return SaveLocked(s);
}

bool PlayerPrefs::HasUnsavedChanges() {
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().dirty;
}

void PlayerPrefs::InjectWriteFault(std::size_t bytes) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().writeFault = bytes;
}

}  // namespace engine
