#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// Date and time as saved; time_point::min() is the "no date" value callers test for.
using SaveDateTime = std::chrono::system_clock::time_point;
using SaveIntArray = std::vector<int>;
using SaveUIntArray = std::vector<unsigned int>;
// An int list is saved under its own type, apart from an int array of the same values.
struct SaveIntList : std::vector<int> {
    using std::vector<int>::vector;
};
using SaveIntArrayMap = std::map<std::string, std::vector<int>>;

template <class T>
concept SaveValue = std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, SaveDateTime> || std::is_same_v<T, SaveIntArray> ||
    std::is_same_v<T, SaveUIntArray> || std::is_same_v<T, SaveIntList> || std::is_same_v<T, SaveIntArrayMap>;

// Outcome of a save-file operation. Failures are logged where they happen as well.
struct SaveStatus {
    enum class Code {
        Ok,
        NotFound,    // the file (or the backup) does not exist
        Unreadable,  // the file exists but is not a save file this package can parse
        WrongType,   // the key holds a value of another type; the default was answered
        IoError,     // reading, writing, renaming or deleting failed
        BadValue,    // the key or a text is not valid UTF-8; nothing was written
    };
    Code code = Code::Ok;
    std::string message;

    bool ok() const { return code == Code::Ok; }
    explicit operator bool() const { return ok(); }
};

// Values saved together by SaveFile::Save(const SaveBatch&): the file holds all of them or none.
class SaveBatch {
  public:
    using Value = std::variant<bool, int, float, std::string, SaveDateTime, SaveIntArray, SaveUIntArray,
                               SaveIntList, SaveIntArrayMap>;
    template <SaveValue T>
    SaveBatch& Set(std::string_view key, const T& value) {
        entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key),
                              std::forward_as_tuple(std::in_place_type<T>, value));
        return *this;
    }
    const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }

  private:
    std::vector<std::pair<std::string, Value>> entries_;
};

// The typed key-value save file: one value per key, each stored with its type. A value is
// read back only as the type it was saved with.
//
// A SaveFile is just a path; the parsed content is cached per path and checked against the
// file on disk at every use, so several SaveFile values on one path agree. Every change is
// written through at once, atomically (temporary file, flush, rename), so a crash leaves the
// old file or the new one. A missing file reads as empty and is created by the first save; a
// file that cannot be parsed is reported (Unreadable) and never overwritten by a save.
// Thread-safe.
class SaveFile {
  public:
    static constexpr std::string_view kDefaultFileName = "save.json";
    static constexpr std::string_view kBackupSuffix = ".bac";
    // Suffix of temporary copies, e.g. a download waiting to become a save file.
    static constexpr std::string_view kTempSuffix = ".tmp";
    // A save file above this size is damaged (Unreadable) and never read into memory.
    static constexpr std::size_t kMaxFileBytes = std::size_t(16) << 20;
    // A longer text is refused by Save (BadValue, logged); no real value comes near it.
    static constexpr std::size_t kMaxStringBytes = std::size_t(1) << 20;

    // The default save file: kDefaultFileName in the application's persistent data folder.
    static SaveFile Default();
    explicit SaveFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path backupPath() const;

    // Saves `value` under `key`, replacing whatever the key held. A text above kMaxStringBytes
    // is refused.
    template <SaveValue T>
    SaveStatus Save(std::string_view key, const T& value) const;
    SaveStatus Save(std::string_view key, const char* value) const { return Save(key, std::string(value)); }
    // Saves every value of `batch` in one write; when it fails the file keeps all its old values.
    SaveStatus Save(const SaveBatch& batch) const;

    // The value under `key`, or `defaultValue` when the file or the key is missing, the key holds
    // another type (WrongType, logged as a warning) or the file cannot be read (Unreadable).
    template <SaveValue T>
    T Load(std::string_view key, const T& defaultValue, SaveStatus* status = nullptr) const;
    std::string Load(std::string_view key, const char* defaultValue, SaveStatus* status = nullptr) const {
        return Load(key, std::string(defaultValue), status);
    }

    // False for a missing file; false with Unreadable in `status` for a file that cannot be parsed.
    bool KeyExists(std::string_view key, SaveStatus* status = nullptr) const;
    std::vector<std::string> Keys(SaveStatus* status = nullptr) const;
    SaveStatus DeleteKey(std::string_view key) const;

    // Ok when the file exists and parses as a save file.
    SaveStatus Check() const;
    bool Exists() const { return FileExists(path_); }
    SaveStatus Delete() const { return DeleteFile(path_); }

    // Copies the file to path + ".bac". Refused when the file is missing or unreadable, so a
    // good backup is never replaced by a broken file.
    SaveStatus Backup() const;
    // Copies the backup back over the file. NotFound without a backup; Unreadable (nothing
    // changed) when the backup itself cannot be parsed.
    SaveStatus RestoreBackup() const;

    // The file's bytes as they are on disk; empty with NotFound when there is no file.
    std::string LoadRaw(SaveStatus* status = nullptr) const;
    // Replaces the whole file with `bytes`, unchecked (the caller checks what it received).
    SaveStatus SaveRaw(std::string_view bytes) const;

    static bool FileExists(const std::filesystem::path& path);
    // Deleting a missing file is Ok.
    static SaveStatus DeleteFile(const std::filesystem::path& path);
    // Moves `from` to `to`, replacing `to`.
    static SaveStatus RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);

    // Test seam: the next write through this package stops after `bytes` bytes of its
    // temporary file and fails, as if the process had died mid-write.
    static void InjectWriteFault(std::size_t bytes);

  private:
    std::filesystem::path path_;
};

}  // namespace engine
