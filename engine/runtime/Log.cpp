/*
 * Sends log lines to stderr and to registered sinks under one process-wide mutex. Log::Write drops
 * lines below the minimum level and cuts long ones, then gives the same text to both outputs; only
 * the console copy has its colour tags turned into terminal codes or removed. RepeatedLog thins
 * out recurring messages before they get there, and LogCapture is a sink that stores lines for
 * later queries. Sinks run with the mutex held, so a sink must not call back into Log functions
 * that lock it.
 */
#include "engine/runtime/Log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    // Ordered by id, so sinks are called in the order they were added.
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

bool StderrIsTerminal() {
    // Asked once and remembered, so redirecting stderr later does not change the answer.
    static const bool terminal = ::isatty(::fileno(stderr)) == 1;
    return terminal;
}

// Terminal colour of a rich-text colour value: a name or #RGB / #RRGGBB (#RRGGBBAA); empty
// when it is neither.
std::string ColourCode(std::string_view value) {
    static const std::pair<std::string_view, std::string_view> kNames[] = {
        {"black", "30"},   {"red", "31"},     {"green", "32"},     {"lime", "92"}, {"yellow", "33"},
        {"orange", "33"},  {"olive", "33"},   {"blue", "34"},      {"navy", "34"}, {"darkblue", "34"},
        {"magenta", "35"}, {"fuchsia", "35"}, {"purple", "35"},    {"cyan", "36"}, {"aqua", "36"},
        {"teal", "36"},    {"white", "97"},   {"silver", "37"},    {"grey", "90"}, {"gray", "90"},
        {"brown", "33"},   {"maroon", "31"},  {"lightblue", "94"},
    };
    // Names match in lower case only; the hex digits below may be in either case.
    for (const auto& [name, code] : kNames)
        if (value == name) return "\x1b[" + std::string(code) + "m";
    if (value.empty() || value.front() != '#') return {};
    std::string_view hex = value.substr(1);
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Every digit is checked before the length, so the arithmetic below never sees the -1.
    for (char c : hex)
        if (digit(c) < 0) return {};
    int rgb[3];
    if (hex.size() == 3 || hex.size() == 4) {
        // Times 17 doubles the digit: 8 gives 136, the same as "88", and f gives 255. A fourth
        // digit, the alpha, is ignored.
        for (int i = 0; i < 3; ++i) rgb[i] = digit(hex[i]) * 17;
    } else if (hex.size() == 6 || hex.size() == 8) {
        // "#FF8000" gives 255, 128, 0; the alpha pair of an eight-digit value is ignored.
        for (int i = 0; i < 3; ++i) rgb[i] = digit(hex[2 * i]) * 16 + digit(hex[2 * i + 1]);
    } else {
        return {};
    }
    return "\x1b[38;2;" + std::to_string(rgb[0]) + ";" + std::to_string(rgb[1]) + ";" +
           std::to_string(rgb[2]) + "m";
}

}  // namespace

// Copies the text from one '<' to the next and treats only colour tags specially. Other tags pass
// through unchanged, and without a terminal the colour tags are dropped while the text between
// them stays.
std::string Log::ForConsole(std::string_view text, bool terminal) {
    constexpr std::string_view kOpen = "<color=", kClose = "</color>", kReset = "\x1b[0m";
    std::string out;
    out.reserve(text.size());
    std::vector<std::string> open;  // colours of the tags still open, innermost last
    while (!text.empty()) {
        const std::size_t at = text.find('<');
        out.append(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at);
        if (text.substr(0, kClose.size()) == kClose) {
            text.remove_prefix(kClose.size());
            if (open.empty()) {
                out.append(kClose);  // no tag to close: plain text
                continue;
            }
            open.pop_back();
            if (terminal) {
                // A reset clears every colour, so the enclosing one must be sent again: in
                // "<color=red>a<color=blue>b</color>c" the c needs red restored.
                out.append(kReset);
                if (!open.empty()) out.append(open.back());
            }
            continue;
        }
        const std::size_t end = text.find('>');
        if (text.substr(0, kOpen.size()) == kOpen && end != std::string_view::npos) {
            std::string_view value = text.substr(kOpen.size(), end - kOpen.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            // Pushed even when the colour is unknown and the code empty, so that its closing tag
            // removes this entry and not the one outside it.
            open.push_back(ColourCode(value));
            if (terminal) out.append(open.back());
            text.remove_prefix(end + 1);
            continue;
        }
        // Passing over this one character keeps the loop moving; the rest is scanned as ordinary
        // text.
        out.push_back('<');
        text.remove_prefix(1);
    }
    if (terminal && !open.empty()) out.append(kReset);  // never leave the terminal coloured
    return out;
}

// Keeps printable ASCII and well-formed multi-byte characters and writes other bytes as \x
// escapes, so a newline becomes "\x0a".
std::string Log::Printable(std::string_view bytes, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;  // of a valid, printable character at i
        if (c >= 0x20 && c < 0x7F) {
            length = 1;
        } else if (c >= 0xC2 && c <= 0xF4) {
            // The lead byte tells the length: 0xE2 announces 3 bytes. The character counts only if
            // all of them are present and the rest are continuation bytes, 0x80 to 0xBF.
            const std::size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            bool valid = i + need <= bytes.size();
            for (std::size_t k = 1; valid && k < need; ++k)
                valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
            if (valid) length = need;
        }
        std::string piece;
        if (length > 0) {
            piece.assign(bytes.substr(i, length));
        } else {
            static const char kHex[] = "0123456789abcdef";
            piece = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
            // Only the one bad byte is used up, so a good character right after it is still
            // recognised.
            length = 1;
        }
        // Stops before a piece that does not fit, so neither an escape nor a character is split
        // and the result may end a few bytes short of the limit.
        if (out.size() + piece.size() > maxBytes) break;
        out += piece;
        i += length;
    }
    return out;
}

std::string Log::Bounded(std::string_view text) {
    if (text.size() <= kMaxLineBytes) return std::string(text);
    // text[cut] is the first byte to be dropped. While it is a continuation byte the cut moves
    // back, so a character across the limit is dropped whole. The note is added after the cut, so
    // the result can exceed kMaxLineBytes.
    std::size_t cut = kMaxLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "… (line cut, " + std::to_string(text.size()) + " bytes)";
}

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (level < s.minLevel) return;
    const std::string line = Bounded(text);
    if (s.console)
        std::fprintf(stderr, "[%s] %s\n", LevelName(level), ForConsole(line, StderrIsTerminal()).c_str());
    // Sinks get the cut line with its colour tags and without the level prefix.
    for (auto& [id, sink] : s.sinks) sink(level, line);
}

// Passes on the 1st, 10th, 100th and so on message of a cause, with the text of the current call.
// True means that the line went to Log::Write, even if the minimum level drops it there.
bool RepeatedLog::Write(LogLevel level, const std::string& cause, std::string_view text) {
    const long long n = ++counts_[cause];
    if (n == 1) {
        Log::Write(level, text);
        return true;
    }
    // Finds the smallest power of ten, from 10 up, that is not below n: 10 gives 10 and is
    // written, 11 gives 100 and is not.
    long long decade = 10;
    while (decade < n) decade *= 10;
    if (decade != n) return false;
    Log::Write(level, std::string(text) + " (" + std::to_string(n) + " times)");
    return true;
}

int RepeatedLog::Count(const std::string& cause) const {
    auto it = counts_.find(cause);
    return it == counts_.end() ? 0 : static_cast<int>(it->second);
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
    // Write holds the same mutex while it calls sinks, so once this returns the sink is neither
    // running nor called again.
    State().sinks.erase(id);
}

// Has its own mutex because the readers do not hold the log's lock while the sink appends.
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
    // The sink must go first: it writes through this pointer, and removal waits for a Write in
    // progress.
    Log::RemoveSink(sink_);
    delete state_;
}

// Returns a copy, so Count and Contains search a snapshot without holding up threads that log.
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
        // The third character's start is where the head ends: "abcdef" gives length 6 and starts
        // "ab".
        if (++characters == 3) cut = i;
    }
    // With two characters or fewer the head would be the whole secret, so it is left empty.
    const std::string head = characters > 2 ? std::string(secret.substr(0, cut)) : std::string();
    return "length " + std::to_string(characters) + ", starts \"" + head + "\"";
}

}  // namespace engine
