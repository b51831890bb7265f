#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace engine {

enum class RuntimePlatform { LinuxPlayer, Android };
enum class SystemLanguage { English, Chinese, ChineseSimplified, Unknown };
enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// Facts about the running application and the run's settings (data folder, package folder).
class Application {
  public:
    static std::string version();
    // The application's identifier on the store ("com.maker.game").
    static std::string identifier();
    // Version of this engine layer and of the media library under it.
    static std::string engineVersion();
    // Who installed the app and how; a desktop build has no installer.
    static std::string installerName();
    static std::string installMode();
    static RuntimePlatform platform();
    static bool isMobilePlatform();
    static SystemLanguage systemLanguage();
    static NetworkReachability internetReachability();
    static void setInternetReachability(NetworkReachability r);

    // Folder of the save file, preferences and the download cache.
    static const std::string& persistentDataPath();
    static void setPersistentDataPath(std::string path);
    // Folder of the packaged assets (the parent of "bundle_resources/").
    static const std::string& packagePath();
    static void setPackagePath(std::string path);

    static bool isHeadless();
    static void setHeadless(bool on);

    // "<system> <release> <machine>" of this device, for support mails.
    static std::string deviceModel();
    // The operating system's description ("Linux 6.1.0 #1 SMP ..."), for support mails.
    static std::string operatingSystem();
    // Hands a link (web page, "mailto:") to the desktop's default handler. Headless runs open
    // nothing and answer false.
    static bool OpenURL(const std::string& url);

    static void Quit();
    static bool quitRequested();
    static void ClearQuitRequest();
};

// The local wall clock. A run may start it at a fixed time (--clock); it then advances with
// the engine's unscaled time, so day changes are testable.
class WallClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint Now();
    // Fixes the start; later readings add the unscaled time since this call.
    static void SetStart(TimePoint start);
    static void UseSystemClock();
    // Parses "YYYY-MM-DD HH:MM:SS" as local time; false on a malformed text.
    static bool ParseLocal(const std::string& text, TimePoint& out);
    static std::string FormatLocal(TimePoint t);
    // Seconds since 1970 of Now().
    static int64_t UnixSeconds();
};

}  // namespace engine
