// Puts back, after every test, what the game keeps for the whole process (the scene objects, the
// services, the platform host, the clocks, the data folder, shared flags, ...), so that a test
// binary passes run whole, in any order and repeated, as it does with one test per process.
// Linked into every test binary; the layers a binary does not link are left out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/android/PlatformHost.h"
#include "engine/anim/Tween.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Display.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Screen.h"
#if BOUNCE_TESTS_FRAMEWORK
#include "framework/core/TolvicSingleton.h"
#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLoadModule.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIFitTool.h"
#endif
#if BOUNCE_TESTS_GAME
#include "bridges/AdjustRecord.h"
#include "bridges/MFBEvent.h"
#include "bridges/MPandrelADModule.h"
#include "bridges/TolvicAndroidSDK.h"
#include "bridges/TolvicSdk.h"
#include "game/data/DataRecord.h"
#include "game/data/MEntry.h"
#include "game/data/MGetServerTime.h"
#include "game/data/MNewDayLogin.h"
#include "game/play/aim/IAimStrategy.h"
#include "game/screens/MFirstLoadingPanel.h"
#include "game/screens/MGamePanel.h"
#include "game/store/MPromotionModule.h"
#endif

namespace {

// Snapshots process-wide values once, before the first test, and after each test resets the
// services and writes those values back. Each Keep call stores a restoring closure in restores_;
// OnTestEnd calls the reset functions first and runs the closures last. The time zone and display
// size have fields of their own, because putting them back takes more than one assignment. A
// further static that tests change needs a Keep line or a reset call here, or its value leaks into
// the next test.
class ProcessReset : public ::testing::EmptyTestEventListener {
    // Values the process starts with, put back after every test.
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        // One argument keeps a variable itself, two keep a getter and setter pair. Settings() fits
        // the first form because it gives a reference to the live object, which is later
        // overwritten in place.
        Keep(engine::WebRequests::Settings());
        Keep(engine::Application::persistentDataPath, engine::Application::setPersistentDataPath);
        Keep(engine::Application::packagePath, engine::Application::setPackagePath);
        Keep(engine::Application::internetReachability, engine::Application::setInternetReachability);
        Keep(engine::Application::isHeadless, engine::Application::setHeadless);
        Keep(engine::Log::MinLevel, engine::Log::SetMinLevel);
        Keep(engine::Screen::orientation, engine::Screen::SetOrientation);
        Keep(engine::SystemInfo::deviceModel, engine::SystemInfo::SetDeviceModel);
        // Copied, since the pointer from getenv may go stale once a test calls setenv. With TZ
        // unset tz_ stays empty, which differs from TZ set to an empty string.
        if (const char* tz = std::getenv("TZ")) tz_ = tz;
        displayWidth_ = engine::Display::width();
        displayHeight_ = engine::Display::height();
#if BOUNCE_TESTS_FRAMEWORK
        Keep(framework::IsShowLog, framework::SetShowLog);
#endif
#if BOUNCE_TESTS_GAME
        Keep(DataRecord::IsCloseBannerAD);
        Keep(DataRecord::CloseBannerCount);
        Keep(DataRecord::NativeAdUrl);
        Keep(DataRecord::IsFirstOpenHome);
        Keep(MEntry::IsRestart);
        Keep(MNewPlayerGiftPromotion::IsColloctNewPlayerGift);
        Keep(MGamePanel::enterGamingScene);
        Keep(MFirstLoadingPanel::splashTime, MFirstLoadingPanel::setSplashTime);
        Keep(MGetServerTime::onUpdateServerTimeCallBack);
        Keep(MGetServerTime::londunurl);
        Keep(MGetServerTime::requestTimeoutSeconds);
        Keep(IAimStrategy::onOpenGuideAnim);
        Keep(IAimStrategy::onCloseGuideAnim);
        Keep(MFBEvent::InTerstitialParams);
        Keep(MFBEvent::VideoParams);
        Keep(MFBEvent::_InterIsReady2Send);
        Keep(MFBEvent::_VideoIsReady2Send);
        Keep(MFBEvent::_preLoginDay);
        Keep(MFBEvent::PurchaseMSGPos);
        Keep(MFBEvent::PurchaseMSGstate);
        Keep(MPandrelADModule::Urange01);
        Keep(MPandrelADModule::Urange02);
        Keep(MPandrelADModule::Urange03);
        Keep(MPandrelADModule::_inited);
        Keep(MPandrelADModule::_initSucceed);
        Keep(TolvicSdk::_isInitPlanformAD);
        Keep(TolvicAndroidSDK::OnClickInterstitialADCallBack);
        Keep(TolvicAndroidSDK::OnCloseInterstitialADCallBack);
        Keep(TolvicAndroidSDK::OnClickVideoADCallBack);
        Keep(TolvicAndroidSDK::OnRewardVideoADCallBack);
        Keep(TolvicAndroidSDK::OnCloseVideoADCallBack);
#endif
    }

    // Googletest calls this after TearDown and the fixture's destructor. It also runs between the
    // tests of one suite, so state reset here that SetUpTestSuite prepared lasts only until the
    // first test ends.
    void OnTestEnd(const ::testing::TestInfo&) override {
        engine::WebRequests::AbortAll();
        engine::World::Reset();
        engine::AssetSystem::Reset();
        engine::AssetSystem::SetResolver(nullptr);
        for (auto& bundle : engine::AssetBundle::GetAllLoadedAssetBundles()) bundle->Unload(true);
        engine::Tweens::Reset();
        engine::Display::Close();
        if (engine::Display::width() != displayWidth_ || engine::Display::height() != displayHeight_) {
            // A closed display keeps the size it was last opened at, which canvases take.
            engine::DisplayConfig start;
            // With a start size of 720 by 1280 and a test that opened 1080 by 1920, opening at 720
            // by 1280 and closing again brings the first size back.
            start.headless = true;
            start.width = displayWidth_;
            start.height = displayHeight_;
            if (engine::Display::Open(start)) engine::Display::Close();
        }
        engine::Screen::SetSize(0, 0);
        // A fresh no-activity host, without the callbacks a run registered on the platform.
        engine::PlatformHost::Install(nullptr);
        // Has to follow Install, so that Current() is the host the next test starts with.
        engine::PlatformHost::Current().SetAdCallBack(nullptr);
        engine::PlatformHost::Current().SetSocialLoginListener(nullptr);
        engine::Time::Reset();
        engine::Input::Reset();
        engine::WallClock::UseSystemClock();
        engine::PlayerPrefs::Open({});
        engine::Application::ClearQuitRequest();
        if (tz_)
            setenv("TZ", tz_->c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library reread TZ; changing the variable alone need not affect local time
        // conversions.
        tzset();
#if BOUNCE_TESTS_FRAMEWORK
        framework::ForgetAllSingletonsForTests();
        framework::VLoadModule::ForgetRegistryForTests();
        framework::VLaunchManager::ResetWaiting();
        framework::VLaunchManager::SetArchiveSaveAll(nullptr);
        framework::VAssetsCacheState::ForgetPreFullAssetsIsRemote();
        framework::VTools::SetLanguageTextSource({});
        framework::VUIFitTool::ResetDeviceDetection();
#endif
#if BOUNCE_TESTS_GAME
        MNewDayLogin::ForgetHooksForTests();
        AdjustRecord::ForgetForTests();
#endif
        // Runs last, so a kept value that a call above changes still ends at its start value. The
        // closures stay in the list for the next test.
        for (auto& restore : restores_) restore();
    }

    template <class T>
    void Keep(T& value) {
        // Holds the variable by reference and its start value by copy, so the variable must live
        // as long as the listener, as statics do.
        restores_.push_back([&value, start = value] { value = start; });
    }
    template <class Get, class Set>
    void Keep(Get get, Set set) {
        // The getter runs now, at registration; calling it at restore time would only read back
        // what the test left.
        restores_.push_back([set, start = get()] { set(start); });
    }

    std::vector<std::function<void()>> restores_;
    std::optional<std::string> tz_;
    int displayWidth_ = 0, displayHeight_ = 0;
};

// The initializer registers the listener before main runs, and googletest then owns and deletes
// it. Nothing here has a name other files can refer to, so link it as an object file: a linker
// skips unreferenced members of a static library.
const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessReset);
    return true;
}();

}  // namespace
