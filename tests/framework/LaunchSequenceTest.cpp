// The launch from "config.ini" to LaunchComplete, driven over frames with the package the build
// made: the first scene's launch manager makes the entry object from its template, which reads
// its configuration, registers and initialises the modules, opens the first loading panel and
// runs the cache states and the launch loader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VEntry.h"
#include "framework/core/VGameState.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLaunchVideo.h"
#include "framework/core/VLoadModule.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VArchiveModule.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "framework/ui_data/VSceneComponents.h"
#include "framework/ui_data/VSceneLoadModule.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VSheetDataText.h"
#include "framework/ui_data/VUIModule.h"
#include "tests/support/TestServer.h"

namespace fs = std::filesystem;
using namespace framework;
using engine::LogCapture;
using engine::LogLevel;
using engine::World;

namespace {

// The build's own output. Tests only read it and work on a copy under their own root.
const fs::path kBuiltPackage = fs::path(BOUNCE_BINARY_DIR) / "package";

// Replaces a file that is already there, which is how a test swaps the copied config.ini for its
// own. Binary mode keeps the line ends as written.
void WriteText(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Counts lines, not occurrences: a line that holds the fragment twice adds one. The level is
// ignored, so a message is found whether it was logged as information or as an error.
int Count(const LogCapture& log, const std::string& fragment) {
    int n = 0;
    for (const auto& line : log.Lines()) n += line.text.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

class LaunchSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so a package that was not built is
        // reported here and not as a launch that never ends.
        ASSERT_TRUE(fs::exists(kBuiltPackage / "android" / "bundle_resources")) << "the asset_package target builds it";
        ASSERT_TRUE(fs::exists(kBuiltPackage / "config.ini")) << "the package_config target copies it";
        // Process id and test name together keep tests apart, also when several run at the same
        // time.
        root = fs::temp_directory_path() / ("bounce_launch_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // A copy of the built package whose config.ini each test writes.
        fs::create_directories(root / "package");
        fs::copy(kBuiltPackage / "android", root / "package" / "android", fs::copy_options::recursive);
        fs::copy_file(kBuiltPackage / "config.ini", root / "package" / "config.ini");

        // World, clock, assets, paths and preferences belong to the whole process, so each launch
        // has to start by putting them back to a first run.
        World::Reset();
        engine::Time::Reset();
        engine::AssetSystem::Reset();
        engine::Application::setPersistentDataPath((root / "data").string());
        engine::Application::setPackagePath((root / "package").string());
        engine::PlayerPrefs::Open(root / "data" / "prefs.json");
        engine::PlayerPrefs::DeleteAll();
        // These two are remembered outside any entry object. Without forgetting them a later test
        // would not behave like a first launch, and the launch time line, expected exactly once,
        // depends on that.
        VAssetsCacheState::ForgetPreFullAssetsIsRemote();
        VFirstLoadingPanel::ForgetLaunchTimeRecord();
        // Has to come before OpenFirstScene, which builds the scene's objects from their stored
        // components.
        RegisterFirstSceneComponents();
    }
    void TearDown() override {
        // The entry is destroyed first, while the world and the assets its modules use are still
        // there. Requests under way are then aborted before the asset system is reset.
        if (VEntry::instance()) VEntry::instance()->VDestroy();
        VLaunchManager::ResetWaiting();
        engine::WebRequests::AbortAll();
        engine::AssetSystem::Reset();
        World::Reset();
        // The fixture lets go of its own handles, then whatever is still loaded is unloaded. The
        // world was reset before this, so no object is left that uses the assets.
        bundles.clear();
        for (auto& b : engine::AssetBundle::GetAllLoadedAssetBundles()) b->Unload(true);
        engine::PlayerPrefs::Open(fs::path());
        engine::Application::setPersistentDataPath("");
        engine::Application::setPackagePath(".");
        // Reachability is a setting of the whole process, so it goes back to the local network for
        // the next test.
        engine::Application::setInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        SetShowLog(true);
        engine::Log::SetMinLevel(LogLevel::Info);
        fs::remove_all(root);
    }

    // Opens the first scene as the executable does: the scene bundle and its dependencies.
    void OpenFirstScene() {
        const fs::path dir = root / "package" / "android" / "bundle_resources";
        // The list of dependencies is itself kept in a bundle, so that one has to be loaded before
        // the scene's bundles can be named.
        auto manifestBundle = engine::AssetBundle::LoadFromFile((dir / engine::kManifestBundleName).string());
        ASSERT_TRUE(manifestBundle);
        bundles.push_back(manifestBundle);
        auto manifest = manifestBundle->LoadAsset<engine::BundleManifest>(engine::kManifestAssetName);
        ASSERT_TRUE(manifest);
        const std::string scene = "assets/scenes/launch.scene";
        std::vector<std::string> names = manifest->GetAllDependencies(scene);
        // The scene goes in after its dependencies. They are therefore loaded before it, and the
        // scene's bundle ends up last, which is what bundles.back() below relies on.
        names.push_back(scene);
        for (const auto& name : names) {
            auto b = engine::AssetBundle::LoadFromFile((dir / name).string());
            ASSERT_TRUE(b) << name;
            bundles.push_back(b);
        }
        auto asset = bundles.back()->LoadAsset<engine::SceneAsset>("launch");
        ASSERT_TRUE(asset);
        asset->InstantiateRoots();
        // The manager is there as soon as the roots are made, before any frame has run; the entry
        // object is not.
        ASSERT_TRUE(VLaunchManager::instance());
    }

    void Frame() { loop.RunFrame(1.f / 60.f); }

    // Frames until LaunchComplete, recording the bar's target (the machine's current state).
    bool RunLaunch(const LogCapture& log, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            Frame();
            // There is no machine until the entry has read its configuration, and the trunk state
            // may be missing or of another kind, so such frames add no sample. The sample is taken
            // before the log is searched, which lets the finishing frame still count.
            if (auto machine = V::GameMachine())
                if (auto state = LogicCast<VGameState>(machine->trunkState())) bar.push_back(state->progress());
            if (Count(log, "启动流程完成 LaunchComplete") > 0) return true;
        }
        return false;
    }

    template <class... Tables>
    static void ExpectTablesLoaded() {
        // The fold calls the lambda once for each table type. It uses an expectation and not an
        // assertion, so one run names every table that is missing.
        auto pool = V::Pool<VSheetDataPool>();
        ASSERT_TRUE(pool);
        (
            [&] {
                auto sheet = pool->GetSheet<Tables>();
                EXPECT_TRUE(sheet && sheet->rowCount() > 0) << Tables::StaticType()->name;
            }(),
            ...);
    }

    fs::path root;
    std::vector<std::shared_ptr<engine::AssetBundle>> bundles;
    std::vector<float> bar;
    engine::Loop loop;
};

TEST_F(LaunchSequenceTest, PackagedConfigurationLaunchesWithoutServerAssets) {
    LogCapture log;
    OpenFirstScene();
    engine::GameObject* startUI = World::Find("StartUI");
    ASSERT_TRUE(startUI);
    EXPECT_EQ(VEntry::instance(), nullptr) << "made late in the first frame";
    // The entry is made within this single frame, so the checks on either side of it pin down the
    // moment.
    Frame();
    ASSERT_TRUE(VEntry::instance());
    EXPECT_TRUE(VEntry::instance()->gameObject()->keepAcrossScenes());

    ASSERT_TRUE(RunLaunch(log));
    VEntry* entry = VEntry::instance();
    EXPECT_EQ(entry->config().assets_update_mode, EUpdateMode::Off);
    // Exactly one line: the packaged file is read once, and its mode switches the server assets
    // off.
    EXPECT_EQ(Count(log, "读取本地游戏配置 key: UPDATE_MODE value: off"), 1);
    EXPECT_EQ(Count(log, "服务器配置文件"), 0) << "no server configuration is asked for";
    EXPECT_EQ(Count(log, "VPackAssetsCacheState"), 0);
    EXPECT_EQ(Count(log, "当前采用运行时缓存资源策略……"), 1);

    // Every framework module, in the order they were registered.
    EXPECT_TRUE(V::ArchiveModule() && V::LoadModule() && V::CallBackModule() && V::PoolModule() &&
                V::AudioModule() && V::UIModule() && V::SceneLoaderModule() && V::SceneMudule());

    // Without server assets the bar starts at 0.6; it never falls and ends at 1.
    ASSERT_FALSE(bar.empty());
    // The first 0.6 of the bar belongs to the two cache states. With server assets off the launch
    // loader starts at its own share and does not stretch over the whole bar.
    EXPECT_FLOAT_EQ(bar.front(), 0.6f);
    // Equal neighbours pass, since the bar may stand still for some frames; only a step back
    // fails.
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    EXPECT_FLOAT_EQ(bar.back(), 1.f);

    // The launch loader brought in every table; the archive reads its values back.
    ExpectTablesLoaded<AddBallSheetData, AdjustidsSheetData, AdvideoSheetData, AudioSheetData, BallSheetData,
                       BlockSheetData, ColorSheetData, EffectSheetData, LevelInfoSheetData, LoginFreeGiftSheetData,
                       ProductSheetData, PromotionSheetData, PropbtnSheetData, SceneSheetData, StagesplitSheetData,
                       TaskSheetData, TextSheetData>();
    EXPECT_TRUE(V::ArchiveModule()->readAll());

    // The first loading panel is open over the hidden start picture and catches up to full.
    auto panel = V::Panel<VFirstLoadingPanel>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isOpened());
    EXPECT_FALSE(startUI->activeSelf());
    // The panel's shown value trails the real progress, so it may still be climbing when the
    // launch is complete. It gets up to 120 frames, two simulated seconds, and the loop stops as
    // soon as it is full.
    for (int i = 0; i < 120 && panel->showRate() < 1; ++i) Frame();
    EXPECT_FLOAT_EQ(panel->showRate(), 1.f);
    EXPECT_EQ(Count(log, " 首次启动耗时 "), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

// A content server reached over file URLs: the server configuration is read, both cache states
// fill the cache, and the bar runs 0 to 0.3, 0.3 to 0.6 and 0.6 to 1.
TEST_F(LaunchSequenceTest, ServerAssetsRunBothCacheStatesAcrossTheWholeBar) {
    const fs::path cdn = root / "cdn";
    fs::create_directories(cdn);
    // Only the android directory is copied, so the two configurations stay separate files: the
    // package's beside that directory and the server's inside it.
    fs::copy(root / "package" / "android", cdn / "android", fs::copy_options::recursive);
    const std::string cdnUrl = engine::WebRequest::FileUrl(cdn);
    WriteText(root / "package" / "config.ini", "UPDATE_MODE=request\nCDN=" + cdnUrl + "\nFORCE_LANGUAGE=chinesesimplified");
    // One setting the server may change and one it may not: 12 must reach www_max_num, while "off"
    // must leave the packaged request mode as it is.
    WriteText(cdn / "android" / "config.ini", "WWW_SYNC_NUM=12\nUPDATE_MODE=off");

    LogCapture log;
    OpenFirstScene();
    // Both cache states have work to do here, so the limit is three times the usual one.
    ASSERT_TRUE(RunLaunch(log, 6000));
    VConfig& config = VEntry::instance()->config();
    EXPECT_EQ(config.www_max_num, 12) << "the server's copy was applied";
    EXPECT_EQ(config.assets_update_mode, EUpdateMode::Request) << "the server cannot change the mode";
    EXPECT_EQ(Count(log, "服务器配置文件"), 0) << "its read did not fail";

    // Only Chinese and English have text columns.
    EXPECT_EQ(config.currentLanguage, engine::SystemLanguage::English);
    EXPECT_EQ(Count(log, "当前语言配置表不包含,ChineseSimplified游戏使用English运行"), 1);

    ASSERT_FALSE(bar.empty());
    EXPECT_FLOAT_EQ(bar.front(), 0.f);
    EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
    // Both bounds are left out, so resting at 0.3 or 0.6 proves nothing; a stage has to be seen
    // part of the way through its own share.
    auto within = [&](float low, float high) {
        return std::any_of(bar.begin(), bar.end(), [&](float v) { return v > low && v < high; });
    };
    EXPECT_TRUE(within(0.f, 0.3f)) << "packaged assets";
    EXPECT_TRUE(within(0.3f, 0.6f)) << "server assets";
    EXPECT_TRUE(within(0.6f, 1.f)) << "launch loader";
    EXPECT_FLOAT_EQ(bar.back(), 1.f);
    // The second caching's set; only http roots count as the server's.
    EXPECT_EQ(Count(log, "游戏使用的有效资源本本号,2,是服务器资源吗? False"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(LaunchSequenceTest, AServerThatDoesNotAnswerIsLoggedAndTheLaunchGoesOn) {
    // Nothing listens there: the request fails and the packaged file alone counts.
    WriteText(root / "package" / "config.ini", "UPDATE_MODE=auto\nCDN=http://127.0.0.1:9");
    LogCapture log;
    OpenFirstScene();
    // In auto mode a server that cannot be reached does not hold the launch up, in contrast to the
    // request mode of the next test.
    ASSERT_TRUE(RunLaunch(log, 6000));
    // The address is the configured root with the platform directory and the file name added, and
    // one failed read is reported once.
    EXPECT_EQ(Count(log, "服务器配置文件 http://127.0.0.1:9/android/config.ini 加载失败,error "), 1);
    EXPECT_EQ(Count(log, "CDN服务器没有更新到一套完整的资源……"), 1);
    EXPECT_EQ(Count(log, "是服务器资源吗? False"), 1) << "the package's set is the valid one";
}

// A content server that keeps failing in update mode request is tried again and again, with a
// growing wait; after the first failed rounds the loading panel says, in the player's language,
// that it waits for the network. Once the server answers the line goes and the launch ends.
TEST_F(LaunchSequenceTest, AFailingServerInRequestModeIsWaitedForAndThePanelSaysSo) {
    const fs::path cdn = root / "cdn";
    fs::create_directories(cdn);
    fs::copy(root / "package" / "android", cdn / "android", fs::copy_options::recursive);
    // Starts by answering with status 503 and can be switched over while it runs, so the same
    // launch sees the server fail and then recover.
    testsupport::TestServer server({"--fail", "503"}, cdn);
    ASSERT_TRUE(server.ok());
    WriteText(root / "package" / "config.ini",
              "UPDATE_MODE=request\nCDN=" + server.Url("/") + "\nFORCE_LANGUAGE=english\n");

    LogCapture log;
    OpenFirstScene();
    // Runs frames until the condition holds, or gives up after the given number. The server works
    // in real time while Frame only moves the simulated clock, so a pause of one millisecond per
    // frame gives the answers time to arrive.
    auto frames = [&](int most, const std::function<bool()>& until) {
        for (int i = 0; i < most; ++i) {
            Frame();
            if (until()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    };
    // Declared outside the lambda, which looks it up again each frame until the panel exists. The
    // same panel is asked again after the server has recovered.
    std::shared_ptr<VFirstLoadingPanel> panel;
    ASSERT_TRUE(frames(3000, [&] {
        panel = V::Panel<VFirstLoadingPanel>();
        return panel && panel->showsNetworkNotice();
    }));
    // Each round asks for this file once, so its hits count the rounds. The notice must appear
    // after exactly the set number of failures, and the count is kept to show later that the
    // attempts went on.
    const long triedBeforeNotice = server.Hits("/android/bundle_resources/bundle_resources");
    EXPECT_EQ(triedBeforeNotice, VAssetsCacheState::kFailuresBeforeWaitingNotice);
    auto* view = panel->GetView<VBaseLoadingPanelView>();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->notice_text());
    EXPECT_TRUE(view->notice_text()->gameObject()->activeInHierarchy());
    EXPECT_EQ(view->notice_text()->text, "Waiting for the network…");
    EXPECT_EQ(Count(log, "网络不通,等待服务器响应……"), 1);
    EXPECT_EQ(Count(log, "启动流程完成 LaunchComplete"), 0);
    // Both languages have the line.
    EXPECT_EQ(VSheetDataText::PackagedText((root / "package" / "android").string() + "/",
                                           VBaseLoadingPanel::WAITING_NETWORK_TEXT,
                                           engine::SystemLanguage::Chinese),
              "正在等待网络……");

    ASSERT_TRUE(server.Control("fail=0"));
    ASSERT_TRUE(RunLaunch(log, 6000));
    // More hits than before the notice mean that showing it did not end the attempts.
    EXPECT_GT(server.Hits("/android/bundle_resources/bundle_resources"), triedBeforeNotice);
    EXPECT_FALSE(panel->showsNetworkNotice());
    EXPECT_FALSE(view->notice_text()->gameObject()->activeInHierarchy());
    // The root is an http address this time, so the set fetched from it counts as the server's,
    // unlike the file URL case above.
    EXPECT_EQ(Count(log, "游戏使用的有效资源本本号,2,是服务器资源吗? True"), 1);
}

// The entry object waits for its launch video; without a clip the video ends at once.
TEST_F(LaunchSequenceTest, TheConfigurationReadWaitsForTheLaunchVideo) {
    struct VideoCase {
        const char* label;
        float clipSeconds;  // < 0: no clip
        int minFrames;
    };
    // A clip of half a second at 60 frames a second needs at least 30 frames. Without a clip one
    // frame is the least, and a negative length marks that case.
    for (const VideoCase& c : {VideoCase{"half a second", 0.5f, 30}, VideoCase{"no clip", -1.f, 1}}) {
        SCOPED_TRACE(c.label);
        World::Reset();
        auto entryObject = engine::GameObject::Create("entry");
        // Kept inactive while it is put together, so the entry does not start before its video
        // child and the player are in place.
        entryObject->SetActive(false);
        auto* entry = entryObject->AddComponent<VEntry>();
        auto videoObject = engine::GameObject::Create("video");
        videoObject->transform().SetParent(&entryObject->transform(), false);
        auto* video = videoObject->AddComponent<VLaunchVideo>();
        auto* player = videoObject->AddComponent<VVideoPlayer>();
        player->setEnabled(false);
        // Without a clip the video gets no player reference either, so it has nothing to wait for.
        if (c.clipSeconds >= 0) {
            player->clip = std::make_shared<VVideoClip>(540, 960, c.clipSeconds);
            video->_videoPlayer = engine::Ref<VVideoPlayer>(player);
        }
        entryObject->SetActive(true);
        // The test never sets this member; it is filled once the object is switched on with the
        // video below it.
        ASSERT_TRUE(entry->_playLaunchVideo);

        int frames = 0;
        // The machine appearing is taken as the sign that the entry has moved past the video. The
        // limit of 600 frames keeps a video that never ends from hanging the test.
        while (!entry->gameMachine() && frames < 600) {
            Frame();
            ++frames;
        }
        ASSERT_TRUE(entry->gameMachine());
        EXPECT_GE(frames, c.minFrames);
        EXPECT_FALSE(World::Find("video")) << "the video's object is gone first";
        // Destroys the entry while its world still exists, so the next case begins with no
        // instance left over.
        entry->VDestroy();
        World::Reset();
    }
}

}  // namespace
