#include "engine/runtime/Log.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    LogLevel minLevel = LogLevel::Info;
    bool console = true;
};

LogState& State() {
    static LogState* state = new LogState();  // never destroyed: logging may run during static teardown
    return *state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (level < s.minLevel) return;
    std::string line(text);
    if (s.console) std::fprintf(stderr, "[%s] %s\n", LevelName(level), line.c_str());
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

void Log::SetMinLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().minLevel = level;
}

LogLevel Log::MinLevel() {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().minLevel;
}

void Log::SetConsole(bool on) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().console = on;
}

int Log::AddSink(Sink sink) {
    std::lock_guard<std::mutex> lock(State().mutex);
    int id = State().nextId++;
    State().sinks[id] = std::move(sink);
    return id;
}

void Log::RemoveSink(int id) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().sinks.erase(id);
}

struct LogCapture::State {
    std::mutex mutex;
    std::vector<Line> lines;
};

LogCapture::LogCapture() : state_(new State()) {
    State* st = state_;
    sink_ = Log::AddSink([st](LogLevel level, const std::string& text) {
        std::lock_guard<std::mutex> lock(st->mutex);
        st->lines.push_back({level, text});
    });
}

LogCapture::~LogCapture() {
    Log::RemoveSink(sink_);
    delete state_;
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->lines;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    for (const auto& l : Lines()) n += l.level == level ? 1 : 0;
    return n;
}

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& l : Lines())
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    for (const auto& l : Lines())
        if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->lines.clear();
}

std::string Log::Masked(std::string_view secret) {
    // Counted in characters, so that the cut never splits a multi-byte character.
    size_t characters = 0, cut = 0;
    for (size_t i = 0; i < secret.size(); ++i) {
        if ((static_cast<unsigned char>(secret[i]) & 0xC0) == 0x80) continue;
        if (++characters == 3) cut = i;
    }
    const std::string head = characters > 2 ? std::string(secret.substr(0, cut)) : std::string();
    return "length " + std::to_string(characters) + ", starts \"" + head + "\"";
}

}  // namespace engine
