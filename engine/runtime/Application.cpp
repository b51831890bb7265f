/*
 * Keeps the run's settings in one static struct that the Application setters write and the getters
 * read, and answers questions about platform, language and device from the build, the environment
 * and uname. The same struct holds the optional start of the wall clock: while it is set,
 * WallClock::Now adds the unscaled time passed since SetStart, and otherwise it reads the system
 * clock. Quit raises a flag that stays up until ClearQuitRequest. No lock guards the struct.
 */
#include "engine/runtime/Application.h"

#include <SDL.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine {
namespace {

struct AppState {
    NetworkReachability reach = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string dataPath = ".";
    std::string packagePath = ".";
    bool headless = false;
    bool quit = false;
    // Empty means that WallClock::Now reads the system clock.
    std::optional<WallClock::TimePoint> clockStart;
    // The unscaled time when clockStart was set; it has a meaning only while clockStart holds a
    // value.
    double clockStartUnscaled = 0;
};

// Built on the first call, so the settings can be used during static initialisation too. The path
// getters return references into it, which show the new text after a later set.
AppState& S() {
    static AppState s;
    return s;
}

}  // namespace

#ifndef BOUNCE_APP_ID
#define BOUNCE_APP_ID "com.tolvic.kestrune"
#endif
#ifndef BOUNCE_VERSION
#define BOUNCE_VERSION "0.0.0"
#endif

std::string Application::version() { return BOUNCE_VERSION; }
std::string Application::identifier() { return BOUNCE_APP_ID; }

std::string Application::engineVersion() {
    SDL_version v;
    // Asks for the SDL library loaded at run time, which can differ from the headers this was
    // compiled against.
    SDL_GetVersion(&v);
    return std::string(BOUNCE_VERSION) + " (SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) +
           "." + std::to_string(v.patch) + ")";
}

std::string Application::installerName() { return "none"; }
std::string Application::installMode() { return "Unknown"; }

RuntimePlatform Application::platform() {
#ifdef __ANDROID__
    return RuntimePlatform::Android;
#else
    return RuntimePlatform::LinuxPlayer;
#endif
}

bool Application::isMobilePlatform() { return platform() == RuntimePlatform::Android; }

SystemLanguage Application::systemLanguage() {
    // The first variable that is not empty decides and the later ones are not read: LC_ALL=en_US
    // with LANG=zh_CN gives English.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v == nullptr || *v == '\0') continue;
        std::string lang(v);
        // Only the start is compared, so "zh_CN.UTF-8" and "zh_TW" both give ChineseSimplified.
        if (lang.rfind("zh", 0) == 0) return SystemLanguage::ChineseSimplified;
        return SystemLanguage::English;
    }
    return SystemLanguage::English;
}

NetworkReachability Application::internetReachability() { return S().reach; }
void Application::setInternetReachability(NetworkReachability r) { S().reach = r; }
const std::string& Application::persistentDataPath() { return S().dataPath; }
void Application::setPersistentDataPath(std::string path) { S().dataPath = std::move(path); }
const std::string& Application::packagePath() { return S().packagePath; }
void Application::setPackagePath(std::string path) { S().packagePath = std::move(path); }
bool Application::isHeadless() { return S().headless; }
void Application::setHeadless(bool on) { S().headless = on; }
std::string Application::deviceModel() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string Application::operatingSystem() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release + " " + u.version;
}

bool Application::OpenURL(const std::string& url) {
    if (S().headless) return false;
    if (SDL_OpenURL(url.c_str()) != 0) {
        Log::Warning(std::string("cannot open a link: ") + SDL_GetError());
        return false;
    }
    return true;
}

void Application::Quit() { S().quit = true; }
bool Application::quitRequested() { return S().quit; }
void Application::ClearQuitRequest() { S().quit = false; }

WallClock::TimePoint WallClock::Now() {
    if (!S().clockStart) return std::chrono::system_clock::now();
    // With the start at 23:59:50 and unscaled time 5 at SetStart, a reading at unscaled time 20
    // adds 15 seconds and lands on 00:00:05 of the next day.
    double elapsed = Time::unscaledTime() - S().clockStartUnscaled;
    return *S().clockStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::duration<double>(elapsed));
}

void WallClock::SetStart(TimePoint start) {
    S().clockStart = start;
    S().clockStartUnscaled = Time::unscaledTime();
}

void WallClock::UseSystemClock() { S().clockStart.reset(); }

bool WallClock::ParseLocal(const std::string& text, TimePoint& out) {
    std::tm tm{};
    int consumed = 0;
    // %n stores the number of characters read and does not count towards the 6. Comparing it with
    // the text's size rejects anything after the seconds.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                    &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        consumed != static_cast<int>(text.size()))
        return false;
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 ||
        tm.tm_min > 59 || tm.tm_sec > 60)
        return false;
    // std::tm counts years from 1900 and months from 0, so 2024-03 becomes 124 and 2.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // A negative value lets mktime work out whether daylight saving applies on that date; 0 would
    // shift summer times by an hour.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == -1) return false;
    out = std::chrono::system_clock::from_time_t(t);
    return true;
}

std::string WallClock::FormatLocal(TimePoint t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // The _r form fills the caller's struct instead of a static buffer shared between threads.
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

int64_t WallClock::UnixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
}

}  // namespace engine
