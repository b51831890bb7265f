/*
 * Turns the command line into option fields through one table, whose rows hold a flag's name,
 * alias, value placeholder, help text and a function that stores the value. Parse finds the row
 * for an argument and hands the value to its function, which writes straight into the options
 * object. Usage and Help print from the same rows, so a new row is both accepted and listed. The
 * first failure ends the parse with its message in `error`.
 */
#include "engine/runtime/RunOptions.h"

#include <algorithm>
#include <cstdlib>

#include "engine/runtime/Application.h"

namespace engine {
namespace {

// Accepts a string only if the whole of it is one decimal number that fits 64 bits; `out` keeps
// its old value on failure.
bool ToInt(const std::string& s, int64_t& out) {
    try {
        size_t used = 0;
        long long v = std::stoll(s, &used);
        // stoll stops at the first character it cannot use: for "12x" it returns 12 with `used` 2,
        // and the size of 3 shows the leftover.
        if (used != s.size()) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        // stoll throws both for text without digits, the empty string included, and for a number
        // out of range.
        return false;
    }
}

// `min` is inclusive. A number below it is already in `out` when this returns false ("--frames 0"
// leaves 0 there), so the options are not to be used after a failure.
bool Number(const char* flag, const std::string& v, int64_t min, int64_t& out, std::string& error) {
    if (!ToInt(v, out) || out < min) {
        error = std::string(flag) + ": bad number '" + v + "'";
        return false;
    }
    return true;
}

using O = RunOptions;
// Every flag of the command line, in the order --help lists them.
constexpr O::Flag kFlags[] = {
    {"--headless", nullptr, nullptr, "no window and no sound device; frames advance by a fixed step",
     [](O& o, const std::string&, std::string&) { return o.headless = true; }},
    {"--draw-every-frame", nullptr, nullptr,
     "headless: draw every frame (by default only the frames a screenshot captures are drawn)",
     [](O& o, const std::string&, std::string&) { return o.drawEveryFrame = true; }},
    {"--frames", nullptr, "N", "quit after N frames (default: run until the window is closed)",
     [](O& o, const std::string& v, std::string& e) { return Number("--frames", v, 1, o.frames, e); }},
    {"--screenshot", nullptr, "FILE", "write a PNG of the frame given by --screenshot-at (default: the last)",
     [](O& o, const std::string& v, std::string&) { return o.screenshot = v, true; }},
    {"--screenshot-at", nullptr, "N", "the frame --screenshot writes",
     [](O& o, const std::string& v, std::string& e) {
         // The minimum of 1 matches frames counting from 1, and keeps the -1 that means "not
         // given" from being typed in.
         return Number("--screenshot-at", v, 1, o.screenshotAt, e);
     }},
    {"--data-dir", nullptr, "DIR", "save file, its backup, preferences and download cache (default below)",
     [](O& o, const std::string& v, std::string&) { return o.dataDir = v, true; }},
    {"--package", nullptr, "DIR", "the packaged assets (default: <build>/package beside the executable)",
     [](O& o, const std::string& v, std::string&) { return o.packageDir = v, true; }},
    {"--input", nullptr, "FILE", "play a script of timed pointer and key events (format below)",
     [](O& o, const std::string& v, std::string&) { return o.inputFile = v, true; }},
    {"--record", nullptr, "FILE", "write what the player does in the window as an input script that replays it",
     [](O& o, const std::string& v, std::string&) { return o.recordFile = v, true; }},
    {"--seed", nullptr, "N", "seed of the game's random numbers, for a replay that repeats exactly",
     [](O& o, const std::string& v, std::string& e) {
         // Read as a signed number first, so seeds run from 0 to 2^63 - 1. The local keeps `seed`
         // unset when the value is refused.
         int64_t s = 0;
         if (!Number("--seed", v, 0, s, e)) return false;
         o.seed = static_cast<uint64_t>(s);
         return true;
     }},
    {"--clock", nullptr, "\"YYYY-MM-DD HH:MM:SS\"", "the local wall clock at start (default: the real one)",
     [](O& o, const std::string& v, std::string& e) {
         // Parsed here only to refuse a bad value early; the options keep the text, not the time
         // point.
         WallClock::TimePoint t;
         if (!WallClock::ParseLocal(v, t)) {
             e = "--clock: expected \"YYYY-MM-DD HH:MM:SS\", got '" + v + "'";
             return false;
         }
         o.clock = v;
         return true;
     }},
    {"--platform-script", nullptr, "FILE",
     "a stand-in for the phone's SDKs answering as the JSON script says; wins over PLATFORM_SCRIPT",
     [](O& o, const std::string& v, std::string&) { return o.platformScript = v, true; }},
    {"--screen", nullptr, "WxH", "the simulated device screen in pixels (default 540x960)",
     [](O& o, const std::string& v, std::string& e) {
         const size_t x = v.find('x');
         int64_t w = 0, h = 0;
         // The npos test has to come first: npos + 1 wraps to 0, and the height would be read from
         // the start of the string. "540x960" splits at index 3 into 540 and 960; "800x600x2"
         // fails because "600x2" is not a whole number.
         if (x == std::string::npos || !ToInt(v.substr(0, x), w) || !ToInt(v.substr(x + 1), h) || w < 1 ||
             h < 1 || w > 16384 || h > 16384) {
             e = "--screen: expected WxH in pixels, got '" + v + "'";
             return false;
         }
         // Both values are within 1 to 16384 here, so the casts to int lose nothing.
         o.screenWidth = static_cast<int>(w);
         o.screenHeight = static_cast<int>(h);
         return true;
     }},
    {"--splash-seconds", nullptr, "N", "each launch splash stays at least N seconds (default 3; test runs shorten it)",
     [](O& o, const std::string& v, std::string& e) { return Number("--splash-seconds", v, 0, o.splashSeconds, e); }},
    {"--version", nullptr, nullptr, "print the version and quit",
     [](O& o, const std::string&, std::string&) { return o.version = true; }},
    {"--help", "-h", nullptr, "print this help and quit",
     [](O& o, const std::string&, std::string&) { return o.help = true; }},
};

// The flag as the help shows it: "-h, --help" with an alias, "--frames N" with a value.
std::string FlagText(const O::Flag& f) {
    std::string text = f.name;
    if (f.alias) text = std::string(f.alias) + ", " + text;
    if (f.value) text += std::string(" ") + f.value;
    return text;
}

}  // namespace

std::span<const RunOptions::Flag> RunOptions::Flags() { return kFlags; }

// Flags take effect from left to right, so a repeated one keeps its last value. After a false
// return, the flags before the bad one remain applied.
bool RunOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const Flag* flag = nullptr;
        // Names and aliases match only in full, so "--frames=300" is an unknown argument.
        for (const Flag& f : Flags())
            if (a == f.name || (f.alias && a == f.alias)) flag = &f;
        if (!flag) {
            error = "unknown argument '" + a + "'";
            return false;
        }
        std::string value;
        if (flag->value) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            // Takes the next argument as it stands, even if it starts with a dash, and steps past
            // it so that it is not looked up as a flag. "--frames -5" therefore reaches the range
            // check and is reported as a bad number.
            value = args[++i];
        }
        if (!flag->apply(*this, value, error)) return false;
    }
    return true;
}

std::string RunOptions::Usage() {
    std::string out = "usage: bounce";
    for (const Flag& f : Flags()) out += " [" + FlagText(f) + "]";
    return out + "\n(bounce --help says more)\n";
}

std::string RunOptions::Help(const std::string& game) {
    std::string out = game + " " + Application::version() +
                      ": aim, fire a stream of balls, clear the blocks before they reach the line.\n\n"
                      "usage: " +
                      game + " [flags]\n\nflags:\n";
    // The first pass finds the widest flag text so that the second can line up the descriptions.
    // The widest is the --clock row with 29 characters, so "-h, --help" with 10 gets 21 spaces
    // after it.
    size_t width = 0;
    for (const Flag& f : Flags()) width = std::max(width, FlagText(f).size());
    for (const Flag& f : Flags()) {
        std::string text = FlagText(f);
        out += "  " + text + std::string(width - text.size() + 2, ' ') + f.help + "\n";
    }
    // The "now:" line shows the folder that the current environment gives, not one chosen with
    // --data-dir.
    out +=
        "\ndata folder (--data-dir): $XDG_DATA_HOME/" + game + ", else $HOME/.local/share/" + game +
        "\n  now: " + DefaultDataDir(game) +
        "\n  holds save.json (the progress), prefs.json, their backups (.bac) and bundle_cache/\n"
        "\nkeys: mouse = touch; Escape = back (the back key, for the panel on top)\n"
        "\ninput script (--input FILE): one event per line, \"<frame> <action> ...\", frames count from 1;\n"
        "blank lines and lines starting with # are ignored. Positions are window pixels.\n"
        "  120 down 270 800      pointer pressed at (270, 800)\n"
        "  125 move 270 700      pointer moved\n"
        "  130 up 270 700        pointer released\n"
        "  200 key escape down   a key pressed (201 key escape up: released)\n"
        "  300 focus 0           the game loses focus (310 focus 1: gains it)\n"
        "  350 text ABC123       the rest of the line typed into the focused text field\n"
        "  400 quit              the game quits\n"
        "\nexample: " +
        game + " --headless --frames 300 --screenshot shot.png --input play.txt --seed 7\n";
    return out;
}

// Only builds the path; no folder is created or checked here.
std::string RunOptions::DefaultDataDir(const std::string& game) {
    // A variable that is set but empty counts as unset; otherwise the path would become "/<game>"
    // at the root of the file system.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/" + game;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/" + game;
    // With neither variable usable, the folder is relative to the working directory, so it changes
    // with where the program is started.
    return "./" + game + "-data";
}

}  // namespace engine
