#pragma once
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

// Process-wide log with a level filter and attachable sinks. Thread-safe.
class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Lines below this level are dropped before any sink sees them.
    static void SetMinLevel(LogLevel level);
    static LogLevel MinLevel();
    static void SetConsole(bool on);

    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    // Longer lines are cut there (on a character boundary) and end with their length.
    static constexpr std::size_t kMaxLineBytes = 4096;
    static std::string Bounded(std::string_view text);

    // At most `maxBytes` of `bytes` as text fit for a line: printable UTF-8 characters stay,
    // every other byte is written \xNN, and nothing is cut inside a character.
    static std::string Printable(std::string_view bytes, std::size_t maxBytes);

    // A line as the console shows it: rich-text colour tags ("<color=green>...</color>",
    // "<color=#RRGGBB>") become terminal colours on a terminal and are stripped elsewhere.
    static std::string ForConsole(std::string_view text, bool terminal);

    // How a secret may appear in a line: its length in characters and its first two characters
    // (none of a secret of two characters or fewer, which they would give away whole).
    static std::string Masked(std::string_view secret);
};

// Logs a cause the first time it comes up; repeats are counted, and logged with their count
// when it reaches 10, 100, 1000 ...: a fault met every frame cannot flood the log.
class RepeatedLog {
  public:
    // True when the line was written.
    bool Write(LogLevel level, const std::string& cause, std::string_view text);
    int Count(const std::string& cause) const;

  private:
    std::map<std::string, long long> counts_;
};

// Collects every line written while it lives; tests read what was logged.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const;
    int Count(LogLevel level) const;
    bool Contains(std::string_view fragment) const;
    bool Contains(LogLevel level, std::string_view fragment) const;
    void Clear();

private:
    int sink_ = 0;
    struct State;
    State* state_;
};

}  // namespace engine
