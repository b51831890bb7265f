#include "engine/runtime/RunOptions.h"

#include <cstdlib>

#include "engine/runtime/Application.h"

namespace engine {
namespace {

bool ToInt(const std::string& s, int64_t& out) {
    try {
        size_t used = 0;
        long long v = std::stoll(s, &used);
        if (used != s.size()) return false;
        out = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool RunOptions::Parse(const std::vector<std::string>& args, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto number = [&](int64_t& out, int64_t min) {
            std::string v;
            if (!value(v)) return false;
            if (!ToInt(v, out) || out < min) {
                error = a + ": bad number '" + v + "'";
                return false;
            }
            return true;
        };
        if (a == "--headless") {
            headless = true;
        } else if (a == "--help" || a == "-h") {
            help = true;
        } else if (a == "--frames") {
            if (!number(frames, 1)) return false;
        } else if (a == "--screenshot") {
            if (!value(screenshot)) return false;
        } else if (a == "--screenshot-at") {
            if (!number(screenshotAt, 1)) return false;
        } else if (a == "--data-dir") {
            if (!value(dataDir)) return false;
        } else if (a == "--package") {
            if (!value(packageDir)) return false;
        } else if (a == "--input") {
            if (!value(inputFile)) return false;
        } else if (a == "--platform-script") {
            if (!value(platformScript)) return false;
        } else if (a == "--record") {
            if (!value(recordFile)) return false;
        } else if (a == "--seed") {
            int64_t s = 0;
            if (!number(s, 0)) return false;
            seed = static_cast<uint64_t>(s);
        } else if (a == "--screen") {
            std::string v;
            if (!value(v)) return false;
            const size_t x = v.find('x');
            int64_t w = 0, h = 0;
            if (x == std::string::npos || !ToInt(v.substr(0, x), w) || !ToInt(v.substr(x + 1), h) || w < 1 ||
                h < 1 || w > 16384 || h > 16384) {
                error = "--screen: expected WxH in pixels, got '" + v + "'";
                return false;
            }
            screenWidth = static_cast<int>(w);
            screenHeight = static_cast<int>(h);
        } else if (a == "--clock") {
            if (!value(clock)) return false;
            WallClock::TimePoint t;
            if (!WallClock::ParseLocal(clock, t)) {
                error = "--clock: expected \"YYYY-MM-DD HH:MM:SS\", got '" + clock + "'";
                return false;
            }
        } else {
            error = "unknown argument '" + a + "'";
            return false;
        }
    }
    return true;
}

std::string RunOptions::Usage() {
    return "usage: bounce [--headless] [--frames N] [--screenshot FILE [--screenshot-at N]]\n"
           "              [--data-dir DIR] [--package DIR] [--input FILE] [--record FILE]\n"
           "              [--seed N] [--clock \"YYYY-MM-DD HH:MM:SS\"] [--platform-script FILE]\n"
           "              [--screen WxH]\n";
}

std::string RunOptions::DefaultDataDir(const std::string& game) {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/" + game;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/" + game;
    return "./" + game + "-data";
}

}  // namespace engine
