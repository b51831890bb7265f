#pragma once
#include <cstddef>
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

    // Largest file Read takes in: anything bigger is damage, not data, and is never loaded.
    static constexpr std::size_t kMaxReadBytes = std::size_t(16) << 20;

    // The whole file; nullopt when it cannot be opened or read, is not a regular file (a FIFO,
    // a device, a folder: never waited on) or holds more than `maxBytes` (`error` says why).
    static std::optional<std::string> Read(const std::filesystem::path& file, std::string& error,
                                           std::size_t maxBytes = kMaxReadBytes);

    static std::filesystem::path TempPathFor(const std::filesystem::path& file);
    static std::string TooLargeMessage(const std::filesystem::path& file, std::size_t maxBytes);
    static std::string NotRegularMessage(const std::filesystem::path& file);
    // False for something that exists but is not a regular file.
    static bool IsRegularOrMissing(const std::filesystem::path& file);
};

}  // namespace engine
