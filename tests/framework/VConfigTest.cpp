/*
 * Feeds configuration text to VConfig through AttachConfigs, or a file through AttachConfigFile,
 * then reads back its public fields, its derived paths and the captured log. VConfig depends on
 * process-wide state: the locale, the stored preferences, the package path and the network
 * reachability, and a TIME_SCALE line writes to the engine clock. The fixture therefore sets these
 * to known values before a test and restores them afterwards. Where a test opens its LogCapture
 * matters, because that decides whether messages from construction or from an earlier
 * AttachConfigs are counted. The closing tests need no fixture and pin the names and numbers that
 * key parsing and stored preferences rely on.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VConfig.h"

namespace fs = std::filesystem;
using namespace framework;
using engine::Application;
using engine::LogCapture;
using engine::LogLevel;
using engine::NetworkReachability;
using engine::PlayerPrefs;
using engine::SystemLanguage;

namespace {

class VConfigTest : public ::testing::Test {
  protected:
    // Must finish before a test constructs a VConfig, because the constructor already reads the
    // locale and the stored language.
    void SetUp() override {
        // The process id keeps two test processes running side by side out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("vconfig_test_" + std::to_string(::getpid()));
        // A directory left by an earlier run with the same process id would bring back its stored
        // language, so it goes before the preferences are opened.
        fs::remove_all(dir_);
        PlayerPrefs::Open(dir_ / "prefs.json");
        savedPackage_ = Application::packagePath();
        savedReach_ = Application::internetReachability();
        // The value is copied because a later setenv can invalidate the pointer getenv returned.
        // An unset variable leaves the optional empty, which tells TearDown to unset it again
        // instead of setting it to an empty value.
        if (const char* v = std::getenv("LC_ALL")) savedLcAll_ = v;
        Application::setPackagePath("/pkg");
        // Tests that choose no locale themselves rely on this one making currentLanguage English.
        SetSystemLocale("en_US.UTF-8");
        engine::Time::Reset();
    }
    void TearDown() override {
        // The store is pointed away from the temporary directory before that directory is deleted.
        PlayerPrefs::Open(fs::path());
        fs::remove_all(dir_);
        Application::setPackagePath(savedPackage_);
        Application::setInternetReachability(savedReach_);
        if (savedLcAll_) {
            ::setenv("LC_ALL", savedLcAll_->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
        // A test may have left its own scale in the engine clock, which outlives the VConfig that
        // set it.
        engine::Time::Reset();
    }
    // Call it before constructing the VConfig under test: the language is settled in the
    // constructor, so a later change does not reach currentLanguage by itself.
    static void SetSystemLocale(const char* locale) { ::setenv("LC_ALL", locale, 1); }

    fs::path dir_;
    std::string savedPackage_;
    NetworkReachability savedReach_{};
    std::optional<std::string> savedLcAll_;
};

TEST_F(VConfigTest, DefaultsBeforeAnyFile) {
    // Opened before the VConfig so that path messages are caught whether they come from
    // construction or from the calls below.
    LogCapture log;
    VConfig c;
    EXPECT_EQ(c.separator, "=");
    EXPECT_EQ(c.cdn_url, "");
    EXPECT_EQ(c.assets_update_mode, EUpdateMode::Wifi);
    EXPECT_EQ(c.www_max_num, 20);
    EXPECT_TRUE(c.show_log);
    EXPECT_FALSE(c.show_gui);
    EXPECT_EQ(c.time_scale, 1.0f);
    EXPECT_FALSE(c.clean_cache);
    EXPECT_EQ(c.currentLanguage, SystemLanguage::English);
    EXPECT_EQ(c.local_config_file_path(), "/pkg/config.ini");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "本机config.ini文件地址:/pkg/config.ini"));
    // The root is the package path plus the platform folder with a closing slash: "/pkg" gives
    // "/pkg/android/".
    EXPECT_EQ(c.pack_asset_root_path(), "/pkg/android/");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "安装包自带资源目录:/pkg/android/"));
    // The names are lower case, while a FORCE_LANGUAGE value may use capitals, as ForcedLanguage
    // shows with ChineseSimplified.
    EXPECT_EQ(c.systemLanguage2StringDict.at(SystemLanguage::ChineseSimplified), "chinesesimplified");
    EXPECT_EQ(c.systemLanguage2StringDict.at(SystemLanguage::English), "english");
    EXPECT_EQ(c.systemLanguage2StringDict.at(SystemLanguage::Chinese), "chinese");
}

// The text holds 13 different keys, as many as the EConfig numbers 0 to 12, so a new key needs a
// line here as well. Lines end in CRLF to prove that the carriage return does not stay in a value:
// otherwise the CDN address would end in "\r" and the comparison would fail.
TEST_F(VConfigTest, EveryKeyOfAFullFileIsApplied) {
    VConfig c;
    LogCapture log;
    c.AttachConfigs(
        "// run configuration\r\n"
        "CDN=http://cdn.example/game\r\n"
        "UPDATE_MODE=Request\r\n"
        "WWW_SYNC_NUM=42\r\n"
        "SHOW_LOG=false\r\n"
        "SHOW_GUI=True\r\n"
        "TIME_SCALE=1.5\r\n"
        "CLEAN_CACHE=TRUE\r\n"
        "CLEAN_ARCHIVE=true\r\n"
        "FORCE_LANGUAGE=Chinese\r\n"
        "REQUEST_MIN_ASSET_VERSION_INFO=3\r\n"
        "ARCHIVE_URL=https://save.example/zv\r\n"
        "PRODUCT_NAME=bounce\r\n"
        "NONE=x",
        false);
    // No warnings also means that the leading comment line is skipped silently and that NONE=x
    // passes as a known key.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(c.cdn_url, "http://cdn.example/game");
    EXPECT_EQ(c.assets_update_mode, EUpdateMode::Request);
    EXPECT_EQ(c.www_max_num, 42);
    EXPECT_FALSE(c.show_log);
    EXPECT_TRUE(c.show_gui);
    EXPECT_EQ(c.time_scale, 1.5f);
    // The scale must reach the engine clock as well as the field, since the field alone changes
    // nothing in play.
    EXPECT_EQ(engine::Time::timeScale(), 1.5f);
    EXPECT_TRUE(c.clean_cache);
    // The forced language takes effect because the fixture's store holds no language choice; a
    // stored one would win.
    EXPECT_EQ(c.currentLanguage, SystemLanguage::Chinese);
    // The server root is built from the CDN line, not from the package path.
    EXPECT_EQ(c.server_asset_root_path(), "http://cdn.example/game/android/");
    EXPECT_EQ(c.archive_url, "https://save.example/zv");
    EXPECT_EQ(c.product_name, "bounce");
    EXPECT_TRUE(log.Contains(LogLevel::Info, "读取本地游戏配置 key: WWW_SYNC_NUM value: 42"));
}

struct ValueCase {
    // Doubles as the trace label, so a failure names the line that caused it.
    const char* line;
    // Checks one field only; the checks shared by the whole table sit in the loop.
    std::function<void(const VConfig&)> check;
};

// Each line meets a VConfig with untouched defaults, so an expected value equal to the default,
// such as www_max_num 20 after FOO=1 or 99=1, means that the line changed nothing.
TEST_F(VConfigTest, ValuesAreParsedClampedOrFallBack) {
    // WWW_SYNC_NUM is clamped to 10..100: 5 becomes 10 and 500 becomes 100. Text, or a number too
    // large for an int such as 99999999999, gives 10, the lower bound, and not the default 20. A
    // switch is on only for "true" in any letter case, so SHOW_LOG=yes turns off a switch that is
    // on by default. A TIME_SCALE that is no finite number gives 1. Keys match in any case or by
    // number, where 1 stands for CDN, and spaces, tabs and a leading UTF-8 byte order mark are
    // dropped.
    const ValueCase cases[] = {
        {"WWW_SYNC_NUM=5", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 10); }},
        {"WWW_SYNC_NUM=3", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 10); }},
        {"WWW_SYNC_NUM=500", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 100); }},
        {"WWW_SYNC_NUM=abc", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 10); }},
        {"WWW_SYNC_NUM=99999999999", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 10); }},
        {"WWW_SYNC_NUM=10", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 10); }},
        {"WWW_SYNC_NUM=100", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 100); }},
        {"WWW_SYNC_NUM=+64", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 64); }},
        {"SHOW_LOG=0", [](const VConfig& c) { EXPECT_FALSE(c.show_log); }},
        {"SHOW_LOG=yes", [](const VConfig& c) { EXPECT_FALSE(c.show_log); }},
        {"SHOW_LOG=tRuE", [](const VConfig& c) { EXPECT_TRUE(c.show_log); }},
        {"SHOW_GUI=1", [](const VConfig& c) { EXPECT_FALSE(c.show_gui); }},
        {"SHOW_GUI=TRUE", [](const VConfig& c) { EXPECT_TRUE(c.show_gui); }},
        {"CLEAN_CACHE=true", [](const VConfig& c) { EXPECT_TRUE(c.clean_cache); }},
        {"CLEAN_CACHE=on", [](const VConfig& c) { EXPECT_FALSE(c.clean_cache); }},
        {"TIME_SCALE=2.5", [](const VConfig& c) { EXPECT_EQ(c.time_scale, 2.5f); }},
        {"TIME_SCALE=0.25", [](const VConfig& c) { EXPECT_EQ(c.time_scale, 0.25f); }},
        {"TIME_SCALE=fast", [](const VConfig& c) { EXPECT_EQ(c.time_scale, 1.0f); }},
        {"TIME_SCALE=inf", [](const VConfig& c) { EXPECT_EQ(c.time_scale, 1.0f); }},
        {"TIME_SCALE=nan", [](const VConfig& c) { EXPECT_EQ(c.time_scale, 1.0f); }},
        {"TIME_SCALE=2,5", [](const VConfig& c) { EXPECT_EQ(c.time_scale, 1.0f); }},
        {"UPDATE_MODE=auto", [](const VConfig& c) { EXPECT_EQ(c.assets_update_mode, EUpdateMode::Auto); }},
        {"UPDATE_MODE=OFF", [](const VConfig& c) { EXPECT_EQ(c.assets_update_mode, EUpdateMode::Off); }},
        {"UPDATE_MODE=request",
         [](const VConfig& c) { EXPECT_EQ(c.assets_update_mode, EUpdateMode::Request); }},
        {"UPDATE_MODE=WiFi", [](const VConfig& c) { EXPECT_EQ(c.assets_update_mode, EUpdateMode::Wifi); }},
        {"cdn=http://lower", [](const VConfig& c) { EXPECT_EQ(c.cdn_url, "http://lower"); }},
        {"Cdn=http://mixed", [](const VConfig& c) { EXPECT_EQ(c.cdn_url, "http://mixed"); }},
        {"1=http://by-number", [](const VConfig& c) { EXPECT_EQ(c.cdn_url, "http://by-number"); }},
        {"   CDN   =   http://spaced   ", [](const VConfig& c) { EXPECT_EQ(c.cdn_url, "http://spaced"); }},
        {"\tCDN\t=\thttp://tabs\t", [](const VConfig& c) { EXPECT_EQ(c.cdn_url, "http://tabs"); }},
        {"\xEF\xBB\xBF"
         "CDN=http://bom",
         [](const VConfig& c) { EXPECT_EQ(c.cdn_url, "http://bom"); }},
        {"CDN=", [](const VConfig& c) { EXPECT_EQ(c.cdn_url, ""); }},
        {"FOO=1", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 20); }},
        {"99=1", [](const VConfig& c) { EXPECT_EQ(c.www_max_num, 20); }},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.line);
        // The previous line may have changed the clock, which a new VConfig does not own.
        engine::Time::Reset();
        VConfig c;
        LogCapture log;
        c.AttachConfigs(tc.line, false);
        tc.check(c);
        // The values in this table that cannot be parsed fall back without a message. A finite
        // time scale outside its range does warn, which is why those values have a table of their
        // own.
        EXPECT_EQ(log.Count(LogLevel::Warning), 0);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
    }
}

TEST_F(VConfigTest, TimeScaleLineSetsTheEngineClockAtOnce) {
    VConfig c;
    c.AttachConfigs("TIME_SCALE=3", false);
    EXPECT_EQ(engine::Time::timeScale(), 3.0f);
    // An unreadable scale is written through too: the clock goes back to 1 and does not stay at
    // the 3 set by the earlier line.
    c.AttachConfigs("TIME_SCALE=junk", true);
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

// Outside its range a time scale freezes play (0, negative) or races it: refused with the parse
// warning, and the default is used.
TEST_F(VConfigTest, TimeScaleOutsideItsRangeIsRefusedAndTheDefaultUsed) {
    struct Case {
        const char* value;
        float expected;
        // Whether the parse warning is expected; "junk" gives the default without one.
        bool warned;
    };
    // Both ends of the range 0.1 to 10 are allowed. The nearest refused values are 0.05 and 10.5,
    // which give 1 with a warning, while 0.1 and 10 pass unchanged.
    const Case cases[] = {
        {"0", 1, true},       {"-2", 1, true},   {"1e30", 1, true},    {"0.05", 1, true},  {"10.5", 1, true},
        {"0.1", 0.1f, false}, {"10", 10, false}, {"2.5", 2.5f, false}, {"junk", 1, false},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.value);
        // No case expects 3, so a clock that reads 1 afterwards proves that even a refused line
        // wrote the default to it.
        engine::Time::setTimeScale(3);
        VConfig c;
        LogCapture log;
        c.AttachConfigs(std::string("TIME_SCALE=") + tc.value, false);
        EXPECT_EQ(c.time_scale, tc.expected);
        EXPECT_EQ(engine::Time::timeScale(), tc.expected);
        // Comparing with the flag checks both directions: the warning must appear for refused
        // values and be absent for the others.
        EXPECT_EQ(log.Contains(LogLevel::Warning, std::string("解析配置失败,TIME_SCALE=") + tc.value),
                  tc.warned);
    }
}

// The newline that ends a file's last line starts no empty entry: the shipped file, and any file
// saved by an ordinary editor, reads without a warning.
TEST_F(VConfigTest, TheFinalNewlineEndsTheLastLine) {
    for (const char* text : {"CDN=http://x\n", "CDN=http://x\r\n", "CDN=http://x"}) {
        VConfig c;
        LogCapture log;
        c.AttachConfigs(text, false);
        EXPECT_EQ(c.cdn_url, "http://x");
        EXPECT_EQ(log.Count(LogLevel::Warning), 0) << text;
    }
    // BOUNCE_SOURCE_DIR has to be defined by the build as the source root, otherwise this test
    // does not compile.
    const fs::path shipped = fs::path(BOUNCE_SOURCE_DIR) / "assets" / "config" / "config.ini";
    VConfig c;
    LogCapture log;
    std::string error;
    // Must stop the test on failure: a file that was not read gives no warnings, and the next
    // check would pass for the wrong reason.
    ASSERT_TRUE(c.AttachConfigFile(shipped.string(), false, error)) << error;
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    // An empty line inside a file is still an entry without "=".
    c.AttachConfigs("CDN=a\n\nSHOW_GUI=true\n", false);
    // The same capture still runs, so this is the shipped file's 0 plus 1 for the blank line; the
    // newline after SHOW_GUI=true adds nothing.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

// A line of megabytes is damage, not a setting: refused whole, and its warning stays short.
TEST_F(VConfigTest, ALineAboveTheBoundIsRefusedWithItsLength) {
    VConfig c;
    LogCapture log;
    const std::string huge = "CDN=http://" + std::string(1 << 20, 'a');
    c.AttachConfigs("CDN=http://kept\n" + huge + "\nWWW_SYNC_NUM=30\n", false);
    // The long line comes after a valid CDN line and would override it if it were cut short and
    // applied instead of refused. The line after it is still read.
    EXPECT_EQ(c.cdn_url, "http://kept");
    EXPECT_EQ(c.www_max_num, 30);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, std::to_string(huge.size()) + " bytes"));
    // Applies to captured messages of every level, since the information lines repeat values too.
    // The failure text is cut to 80 characters for the same reason.
    for (const auto& line : log.Lines()) EXPECT_LT(line.text.size(), 300u) << line.text.substr(0, 80);
}

// Of the eight lines two are applied, one is a silent comment and five are refused, each with its
// own warning that repeats the line.
TEST_F(VConfigTest, BadLinesAreLoggedOneByOneAndSkipped) {
    VConfig c;
    LogCapture log;
    c.AttachConfigs(
        "CDN=http://first\n"
        "no separator here\n"
        "   // indented comment\n"
        "CDN=http://a/b?x=1\n"
        "A=B=C\n"
        "\n"
        "WWW_SYNC_NUM=50\n"
        "//CDN=http://commented",
        false);
    EXPECT_EQ(c.cdn_url, "http://first");
    EXPECT_EQ(c.www_max_num, 50);
    // The five are the line without a separator, the indented comment, the two lines with more
    // than one "=" and the blank line.
    EXPECT_EQ(log.Count(LogLevel::Warning), 5);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "无效配置,no separator here"));
    // Only "//" in the first column starts a comment. After spaces it is an ordinary entry without
    // "=", and the warning shows it untrimmed.
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "无效配置,   // indented comment"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "无效配置,CDN=http://a/b?x=1"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "无效配置,A=B=C"));
    // Searches all levels: a comment in the first column leaves no message of any kind. The
    // indented comment does not match, because its text ends in "comment".
    EXPECT_FALSE(log.Contains("commented"));
}

TEST_F(VConfigTest, EmptyFileGivesOneWarningAndChangesNothing) {
    VConfig c;
    LogCapture log;
    c.AttachConfigs("", false);
    // Empty text counts as one empty entry, just like a blank line inside a file.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "无效配置,"));
    EXPECT_EQ(c.www_max_num, 20);
    EXPECT_EQ(c.assets_update_mode, EUpdateMode::Wifi);
}

TEST_F(VConfigTest, LaterLinesAndTheServerFileOverrideExceptUpdateMode) {
    VConfig c;
    LogCapture log;
    c.AttachConfigs("CDN=http://one\nCDN=http://two\nUPDATE_MODE=auto\nWWW_SYNC_NUM=30", false);
    EXPECT_EQ(c.cdn_url, "http://two");
    // The second text plays the downloaded file: its CDN and WWW_SYNC_NUM replace the local
    // values, while UPDATE_MODE stays at the local auto.
    c.AttachConfigs("UPDATE_MODE=off\nWWW_SYNC_NUM=40\nCDN=http://three", true, true);
    EXPECT_EQ(c.assets_update_mode, EUpdateMode::Auto);
    EXPECT_EQ(c.www_max_num, 40);
    EXPECT_EQ(c.cdn_url, "http://three");
    // The ignored line is still logged as read, so the log alone does not prove that a value was
    // applied. The wording tells the server file from the local one.
    EXPECT_TRUE(log.Contains(LogLevel::Info, "读取服务器游戏配置 key: UPDATE_MODE value: off"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "读取本地游戏配置 key: CDN value: http://one"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "CDN changed by the downloaded configuration"));
}

TEST_F(VConfigTest, InvalidUpdateModeWarnsAndMeansNoDownloads) {
    // Without an earlier line the mode starts at the default Wifi, with one at Request. Both must
    // end at Off, so an invalid mode replaces what was there and does not keep it.
    for (const char* earlier : {"", "UPDATE_MODE=request\n"}) {
        SCOPED_TRACE(earlier);
        VConfig c;
        LogCapture log;
        c.AttachConfigs(std::string("CDN=http://h\n") + earlier + "UPDATE_MODE=sometimes", false);
        EXPECT_EQ(c.assets_update_mode, EUpdateMode::Off);
        // On a local network with a CDN set, request, auto and wifi would all allow downloads, so
        // a false answer can only come from Off.
        Application::setInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
        EXPECT_FALSE(c.canGetServerAssets());
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "无效的资源更新模式配置 sometimes"));
    }
}

TEST_F(VConfigTest, ServerRootsFollowTheCdnAddress) {
    LogCapture log;
    {
        // No content server: no root, and no path at the root of the file system.
        VConfig c;
        // The request mode ignores reachability, so only the empty address can make
        // canGetServerAssets answer false here.
        c.AttachConfigs("CDN=\nUPDATE_MODE=request", false);
        EXPECT_EQ(c.server_asset_root_path(), "");
        EXPECT_EQ(c.server_config_file_path(), "");
        EXPECT_FALSE(c.canGetServerAssets());
        // The package root /pkg/android/ would match as well, so pack_asset_root_path(), which
        // logs it, must not be called before this check.
        EXPECT_FALSE(log.Contains("/android/"));
    }
    {
        VConfig c;
        c.AttachConfigs("CDN=http://h/", false);
        // A slash at the end of the address is not doubled.
        EXPECT_EQ(c.server_asset_root_path(), "http://h/android/");
    }
    {
        VConfig c;
        c.AttachConfigs("CDN=http://h/base", false);
        EXPECT_EQ(c.server_config_file_path(), "http://h/base/android/config.ini");
        // A server-side CDN line moves the root but not the server file's own address.
        c.AttachConfigs("CDN=http://other", true, true);
        EXPECT_EQ(c.server_asset_root_path(), "http://other/android/");
        EXPECT_EQ(c.server_config_file_path(), "http://h/base/android/config.ini");
    }
}

TEST_F(VConfigTest, ServerAssetsDependOnModeAndReachability) {
    struct Case {
        const char* mode;
        NetworkReachability reach;
        bool expected;
    };
    // Request ignores the network state, auto needs a network of either kind, wifi needs the local
    // area network, and off refuses even there.
    const Case cases[] = {
        {"request", NetworkReachability::NotReachable, true},
        {"auto", NetworkReachability::NotReachable, false},
        {"auto", NetworkReachability::ReachableViaCarrierDataNetwork, true},
        {"auto", NetworkReachability::ReachableViaLocalAreaNetwork, true},
        {"wifi", NetworkReachability::ReachableViaCarrierDataNetwork, false},
        {"wifi", NetworkReachability::ReachableViaLocalAreaNetwork, true},
        {"off", NetworkReachability::ReachableViaLocalAreaNetwork, false},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.mode) + " " + std::to_string(static_cast<int>(tc.reach)));
        VConfig c;
        // The address is needed in each case: with an empty one the answer would be false whatever
        // the mode.
        c.AttachConfigs(std::string("CDN=http://h\nUPDATE_MODE=") + tc.mode, false);
        Application::setInternetReachability(tc.reach);
        EXPECT_EQ(c.canGetServerAssets(), tc.expected);
    }
    // Read on every call.
    VConfig c;
    // Without an UPDATE_MODE line the default Wifi applies, so the same object must change its
    // answer when the local network goes away.
    c.AttachConfigs("CDN=http://h", false);
    Application::setInternetReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_TRUE(c.canGetServerAssets());
    Application::setInternetReachability(NetworkReachability::NotReachable);
    EXPECT_FALSE(c.canGetServerAssets());
}

TEST_F(VConfigTest, LanguageAtConstruction) {
    const std::string key = EPlayerPrefsKey(EPlayerPrefs::Pre_language);
    SetSystemLocale("zh_CN.UTF-8");
    // Each VConfig() in this test is a new temporary, because the language is chosen only while
    // constructing.
    EXPECT_EQ(VConfig().currentLanguage, SystemLanguage::Chinese);  // simplified Chinese reads as Chinese
    SetSystemLocale("en_GB.UTF-8");
    EXPECT_EQ(VConfig().currentLanguage, SystemLanguage::English);

    // 6 is the code of Chinese. The locale is still en_GB here, so the result can only come from
    // the store.
    PlayerPrefs::SetInt(key, 6);
    EXPECT_EQ(VConfig().currentLanguage, SystemLanguage::Chinese);  // a stored choice wins
    // The reverse of the step before: 10 is English, now against a Chinese locale.
    PlayerPrefs::SetInt(key, 10);
    SetSystemLocale("zh_CN.UTF-8");
    EXPECT_EQ(VConfig().currentLanguage, SystemLanguage::English);
    PlayerPrefs::SetInt(key, 12345);  // no such language: as if nothing were stored
    EXPECT_EQ(VConfig().currentLanguage, SystemLanguage::Chinese);
}

TEST_F(VConfigTest, ForcedLanguage) {
    SetSystemLocale("zh_CN.UTF-8");
    {
        VConfig c;
        c.AttachConfigs("FORCE_LANGUAGE=english", false);
        EXPECT_EQ(c.currentLanguage, SystemLanguage::English);
        // A server file may force a language too. The forced value stays ChineseSimplified,
        // whereas the same language taken from the locale is turned into Chinese at construction.
        c.AttachConfigs("FORCE_LANGUAGE=ChineseSimplified", true);
        EXPECT_EQ(c.currentLanguage, SystemLanguage::ChineseSimplified);
    }
    {
        VConfig c;
        LogCapture log;
        c.AttachConfigs("FORCE_LANGUAGE=French", false);
        // The fallback takes the system language as it is, so it differs from the Chinese that the
        // constructor chose for the same locale.
        EXPECT_EQ(c.currentLanguage, SystemLanguage::ChineseSimplified);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "配置的语言 french 无效,将使用系统语言 ChineseSimplified"));
    }
    {
        // The player's stored choice has to be in place before the VConfig is built; it then
        // outranks the forced language.
        PlayerPrefs::SetInt(EPlayerPrefsKey(EPlayerPrefs::Pre_language), 6);
        VConfig c;
        c.AttachConfigs("FORCE_LANGUAGE=english", false);
        EXPECT_EQ(c.currentLanguage, SystemLanguage::Chinese);
    }
}

TEST_F(VConfigTest, ChangeLanguageStoresTheCode) {
    const std::string key = EPlayerPrefsKey(EPlayerPrefs::Pre_language);
    VConfig c;
    // Choosing the current language writes nothing, so no stored choice appears that would later
    // outrank the locale or a forced language.
    c.ChangeLanguage(SystemLanguage::English);  // already current
    EXPECT_FALSE(PlayerPrefs::HasKey(key));
    c.ChangeLanguage(SystemLanguage::Chinese);
    EXPECT_EQ(c.currentLanguage, SystemLanguage::Chinese);
    EXPECT_EQ(PlayerPrefs::GetInt(key), 6);
    // A new VConfig reads the stored 6 although the locale is still English, so the choice
    // survives a restart.
    EXPECT_EQ(VConfig().currentLanguage, SystemLanguage::Chinese);
}

// A game configuration adding a key, and one whose handler fails on a line.
struct GameConfig : VConfig {
    ENGINE_TYPE(GameConfig, VConfig)
  public:
    // Holds "KEY=value" and the remote flag for the keys that VConfig did not take itself.
    std::vector<std::pair<std::string, bool>> extra;

  protected:
    // Asks VConfig first, so framework keys keep their normal handling and do not land in extra.
    // Returning true claims the key. EXPLODE throws before either happens, to show what
    // AttachConfigs does with a failing handler.
    bool OnGetOneConfig(const std::string& key, const std::string& value, bool fromRemote) override {
        if (key == "EXPLODE") throw std::runtime_error("bad");
        if (VConfig::OnGetOneConfig(key, value, fromRemote)) return true;
        extra.emplace_back(key + "=" + value, fromRemote);
        return true;
    }
};

TEST_F(VConfigTest, DerivedConfigurationAddsKeysAndFailuresAreContained) {
    GameConfig c;
    LogCapture log;
    c.AttachConfigs("AD_KEY=abc\nEXPLODE=1\nWWW_SYNC_NUM=70", true);
    // Only AD_KEY arrives: EXPLODE threw before the append and WWW_SYNC_NUM was taken by VConfig.
    ASSERT_EQ(c.extra.size(), 1u);
    EXPECT_EQ(c.extra[0].first, "AD_KEY=abc");
    EXPECT_TRUE(c.extra[0].second);
    // The line after the failing one is still applied, so an exception costs one line and not the
    // rest of the file.
    EXPECT_EQ(c.www_max_num, 70);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "解析配置失败,EXPLODE=1"));
}

TEST_F(VConfigTest, ReadsAConfigFile) {
    // SetUp only removes the directory, so it has to exist before the stream can create a file in
    // it.
    fs::create_directories(dir_);
    const fs::path file = dir_ / "config.ini";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(file) << "CDN=http://file\nSHOW_GUI=true\n";
    VConfig c;
    std::string error;
    ASSERT_TRUE(c.AttachConfigFile(file.string(), false, error));
    EXPECT_EQ(c.cdn_url, "http://file");
    EXPECT_TRUE(c.show_gui);

    // A failed read reports the path in error and leaves the values from the earlier file in
    // place.
    EXPECT_FALSE(c.AttachConfigFile((dir_ / "missing.ini").string(), false, error));
    EXPECT_NE(error.find("missing.ini"), std::string::npos);
    EXPECT_EQ(c.cdn_url, "http://file");
}

// Something else in the file's place fails like a missing file: an error, the defaults stay, and
// a FIFO is never waited on.
TEST_F(VConfigTest, AConfigFileThatIsNoRegularFileFailsLikeAMissingOne) {
    fs::create_directories(dir_ / "folder.ini" / "inside");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.ini").c_str(), 0644), 0);
    // The first line takes 16 bytes, so with the closing newline the file is 17 bytes above the
    // limit. That line is valid on purpose: an empty cdn_url then proves that nothing was read
    // before the refusal.
    std::ofstream(dir_ / "huge.ini") << "CDN=http://huge\n"
                                     << std::string(VConfig::kMaxFileBytes, '/') << "\n";
    for (const char* name : {"folder.ini", "fifo.ini", "huge.ini"}) {
        SCOPED_TRACE(name);
        VConfig c;
        LogCapture log;
        std::string error;
        EXPECT_FALSE(c.AttachConfigFile((dir_ / name).string(), false, error));
        EXPECT_NE(error.find(name), std::string::npos) << error;
        EXPECT_EQ(c.cdn_url, "");
        EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "no line of it was read";
    }
}

TEST(EConfigTest, NamesAndNumbersParse) {
    // The bound 12 is the last EConfig number and must grow with the enum; 13 is tested below as
    // the first invalid one.
    for (int i = 0; i <= 12; ++i) {
        auto key = static_cast<EConfig>(i);
        ASSERT_FALSE(EConfigName(key).empty());
        EXPECT_EQ(ParseEConfig(EConfigName(key)), key);
        // The number form is what lets a file write 1=... in place of CDN=....
        EXPECT_EQ(ParseEConfig(std::to_string(i)), key);
    }
    EXPECT_EQ(ParseEConfig("REQUEST_MIN_ASSET_VERSION_INFO"), EConfig::REQUEST_MIN_ASSET_VERSION_INFO);
    EXPECT_EQ(ParseEConfig("13"), std::nullopt);
    EXPECT_EQ(ParseEConfig("-1"), std::nullopt);
    EXPECT_EQ(ParseEConfig("cdn"), std::nullopt);  // callers upper-case first
    EXPECT_EQ(ParseEConfig(""), std::nullopt);
}

TEST(EPlayerPrefsTest, MemberNamesAreTheKeys) {
    const std::pair<EPlayerPrefs, const char*> names[] = {
        {EPlayerPrefs::Global_volume, "Global_volume"},
        {EPlayerPrefs::Music_volume, "Music_volume"},
        {EPlayerPrefs::Effect_volume, "Effect_volume"},
        {EPlayerPrefs::Pre_manifest_version_code, "Pre_manifest_version_code"},
        {EPlayerPrefs::Valid_full_manifest_version_code, "Valid_full_manifest_version_code"},
        {EPlayerPrefs::Valid_full_asset_from_remote, "Valid_full_asset_from_remote"},
        {EPlayerPrefs::Pre_language, "Pre_language"},
        {EPlayerPrefs::Archive_bind_platform, "Archive_bind_platform"},
        {EPlayerPrefs::Archive_bind_id, "Archive_bind_id"},
        {EPlayerPrefs::CurrentVersionCompleteLaunchTime, "CurrentVersionCompleteLaunchTime"},
    };
    // The bound must match the table's length. Comparing the number with the position catches a
    // member that was inserted or moved, and the name check catches a renamed one.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(static_cast<int>(names[i].first), i);
        EXPECT_EQ(EPlayerPrefsName(names[i].first), names[i].second);
    }
    // The version comes first, so each version has a key of its own.
    EXPECT_EQ(CurrentVersionCompleteLaunchTimeKey("1.2.0"), "1.2.0CurrentVersionCompleteLaunchTime");
}

// ChangeLanguage stores these codes, so renumbering a language would make saved choices mean
// another one.
TEST(SystemLanguageTest, CodesAreFixed) {
    EXPECT_EQ(SystemLanguageCode(SystemLanguage::Chinese), 6);
    EXPECT_EQ(SystemLanguageCode(SystemLanguage::English), 10);
    EXPECT_EQ(SystemLanguageCode(SystemLanguage::ChineseSimplified), 40);
    EXPECT_EQ(SystemLanguageCode(SystemLanguage::Unknown), 42);
    for (SystemLanguage l : {SystemLanguage::Chinese, SystemLanguage::English,
                             SystemLanguage::ChineseSimplified, SystemLanguage::Unknown}) {
        EXPECT_EQ(SystemLanguageFromCode(SystemLanguageCode(l)), l);
    }
    // An unassigned code gives no language, which lets a stored value such as 12345 be treated as
    // if nothing were stored.
    EXPECT_EQ(SystemLanguageFromCode(7), std::nullopt);
}

}  // namespace
