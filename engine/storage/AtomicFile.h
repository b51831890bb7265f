#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Whole-file reads and crash-safe whole-file writes.
class AtomicFile {
  public:
    // Suffix of the temporary file a write goes through, beside the target.
    static constexpr std::string_view kTempSuffix = ".tmp";

    // Writes `data` to a temporary file in the target's folder, flushes it to disk and renames
    // it over `file`, so a reader (or the next run after a crash) sees either the old file or
    // the new one, never a mix. Creates missing folders. On failure `error` says why and the
    // target is untouched. `stopAfter` cuts the temporary file short and fails, as if the
    // process had died mid-write (tests only).
    static bool Write(const std::filesystem::path& file, std::string_view data, std::string& error,
                      std::optional<std::size_t> stopAfter = std::nullopt);

    // The whole file; nullopt when it cannot be opened or read (`error` says why).
    static std::optional<std::string> Read(const std::filesystem::path& file, std::string& error);

    static std::filesystem::path TempPathFor(const std::filesystem::path& file);
};

}  // namespace engine
