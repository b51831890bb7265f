#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// The preference store: ints, floats and strings by key, one value per key. Setting a key
// replaces whatever it held, of any type. Values are kept in memory; Save writes them to the
// file chosen by Open, atomically, so a crash leaves either the old file or the new one.
// Thread-safe.
class PlayerPrefs {
  public:
    // The backup beside the file: the last copy that read back whole, refreshed by Open.
    static constexpr std::string_view kBackupSuffix = ".bac";
    // A larger file is damaged and never read into memory.
    static constexpr std::size_t kMaxFileBytes = std::size_t(16) << 20;
    // A longer text is refused by SetString (logged); the key keeps its value.
    static constexpr std::size_t kMaxStringBytes = std::size_t(1) << 20;

    // Chooses the backing file and loads it, replacing everything in memory (Save first to keep
    // pending changes). Entries are read one by one: a bad one is logged and skipped. A file that
    // reads back whole refreshes the backup; what a missing, damaged or oversized file lost is
    // taken from the backup (and written back by the next Save); without one the store starts
    // empty. Returns false when the file could not be used as it was. An empty path detaches the
    // store from any file.
    static bool Open(const std::filesystem::path& file);
    static std::filesystem::path Path();

    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);

    // A missing key, or one holding another type, answers the default.
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");

    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();

    // Writes the store when it changed since the last write; cheap otherwise, so it can run
    // every frame. False when the write failed (logged; the changes stay pending) or no file
    // was opened.
    static bool Save();
    static bool HasUnsavedChanges();

    // Test seam: the next write stops after `bytes` bytes of the temporary file, as if the
    // process died there, and reports failure.
    static void InjectWriteFault(std::size_t bytes);
};

}  // namespace engine
