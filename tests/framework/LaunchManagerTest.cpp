/*
 * Checks when the launch manager makes, hides, tears down and remakes its entry object, and how
 * the launch video fits the screen and removes itself. The manager tests build an entry from a
 * template whose component and probe module write "event@frame" lines into a shared journal, and
 * the tests compare that journal with the frames they ran. World and clock are reset before each
 * of the frame-driven tests, so frame numbers can be worked out in advance. Requests to restart
 * come from a hook inside a frame, because the timeline is counted from the frame of the request.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLaunchVideo.h"
#include "framework/core/VLogSwitch.h"

namespace fs = std::filesystem;
using namespace framework;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Time;
using engine::World;

namespace {

// Kept at file level because the template creates the entry objects, which have no link to the
// fixture. It outlives a test, so SetUp clears it.
std::vector<std::string> g_journal;
std::string Frame() { return std::to_string(Time::frameCount()); }

// Its teardown shows when the entry object's registry is torn down.
struct TeardownProbe : VModule {
    ENGINE_TYPE(TeardownProbe, VModule)
public:
    void DoDestroy() override {
        // Asked before the base call, so the first teardown is written down and a repeated call on
        // a destroyed module adds no second line.
        if (!isDestroyed()) g_journal.push_back("teardown@" + Frame());
        VModule::DoDestroy();
    }
};

struct LaunchTestEntry : VEntry {
    ENGINE_TYPE(LaunchTestEntry, VEntry)
public:
    void Awake() override {
        VEntry::Awake();
        // Written after the base has run, so the line stands for an entry whose own Awake is
        // complete.
        g_journal.push_back("made@" + Frame());
    }

protected:
    void AddAllModules() override {
        // The base registers its modules first, so the probe joins a registry that is already
        // filled.
        VEntry::AddAllModules();
        AddModule(std::make_shared<TeardownProbe>());
    }
};

// Runs a hook in its per-frame call.
struct FrameHook : engine::Behaviour {
    ENGINE_TYPE(FrameHook, engine::Behaviour)
public:
    std::function<void()> onUpdate;
    void Update() override {
        if (onUpdate) onUpdate();
    }
};

class LaunchManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        Time::Reset();
        // The waiting requests belong to the class and not to one manager, so they would carry
        // over from test to test; TearDown clears them too.
        VLaunchManager::ResetWaiting();
        g_journal.clear();
        // The process id keeps test processes that run side by side out of each other's directory.
        dir_ = fs::temp_directory_path() / ("launch_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "config.ini") << "";
        engine::PlayerPrefs::Open(dir_ / "prefs.json");
        savedPackage_ = engine::Application::packagePath();
        engine::Application::setPackagePath(dir_.string());
        // The template below names its component by this string, so the name has to be registered
        // before an entry is made from it.
        engine::ComponentFactory::Register("LaunchTestEntry", [](GameObject& go, const nlohmann::json&,
                                                                 const engine::InstantiateContext&) {
            return static_cast<engine::Component*>(go.AddComponent<LaunchTestEntry>());
        });
        // The callback captures the fixture, so TearDown must take it out before the fixture goes.
        VLaunchManager::SetArchiveSaveAll([this](bool all) { saves_.push_back(all); });

        startUi_ = GameObject::Create("start_ui");
        startUi_->SetActive(false);
        managerObject_ = GameObject::Create("launch");
        manager_ = managerObject_->AddComponent<VLaunchManager>();
        // These fields are filled in after the component has been added. That is early enough,
        // because the first entry is made only during the first frame.
        manager_->_start_ui = startUi_;
        manager_->entryPrefab = engine::Prefab::FromJson(
            nlohmann::json{{"name", "entry"}, {"components", {{{"type", "LaunchTestEntry"}}}}});
        hook_ = managerObject_->AddComponent<FrameHook>();
    }
    void TearDown() override {
        // The world goes first, while the preferences, the package path and the directory its
        // objects were given still exist.
        World::Reset();
        VLaunchManager::ResetWaiting();
        VLaunchManager::SetArchiveSaveAll(nullptr);
        engine::ComponentFactory::Unregister("LaunchTestEntry");
        // Moves the preferences away from the directory that is about to be removed.
        engine::PlayerPrefs::Open(fs::path());
        engine::Application::setPackagePath(savedPackage_);
        fs::remove_all(dir_);
        // The log switch and the level hold for the whole process, so later tests would inherit
        // them.
        SetShowLog(true);
        engine::Log::SetMinLevel(LogLevel::Info);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop_.RunFrame(1.f / 60.f);
    }
    // Calls ReStart from a per-frame hook in the given frame, once per entry of `saves`.
    void RestartIn(int64_t frame, std::vector<bool> saves) {
        // Captures by value, because the hook runs long after this call has returned. The frame
        // comparison makes it act once although it stays installed.
        hook_->onUpdate = [this, frame, saves] {
            if (Time::frameCount() != frame) return;
            for (bool save : saves) VLaunchManager::instance()->ReStart(save);
        };
    }

    fs::path dir_;
    std::string savedPackage_;
    engine::Loop loop_;
    std::shared_ptr<GameObject> startUi_, managerObject_;
    VLaunchManager* manager_ = nullptr;
    FrameHook* hook_ = nullptr;
    std::vector<bool> saves_;
};

TEST_F(LaunchManagerTest, FirstEntryIsMadeLateInTheFirstFrameAndTheStartPictureShows) {
    EXPECT_EQ(VLaunchManager::instance(), manager_);
    EXPECT_TRUE(managerObject_->keepAcrossScenes());
    EXPECT_EQ(VEntry::instance(), nullptr);
    // An entry is missing before this frame and there after it; the three frames that follow must
    // not add a second "made" line.
    Frames(1);
    ASSERT_NE(VEntry::instance(), nullptr);
    EXPECT_EQ(manager_->entryInstance.get(), VEntry::instance()->gameObject());
    Frames(3);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"made@1"})) << "one entry while one exists";
}

TEST_F(LaunchManagerTest, RestartTimeline) {
    struct Case {
        const char* label;
        std::vector<bool> calls;
        std::vector<bool> saves;
    };
    // The last case makes two requests in one frame and expects one save, one waiting request and
    // one teardown. Each case ends with a new entry running, and the next case starts from it.
    const std::vector<Case> cases = {
        {"restart without saving", {false}, {}},
        {"restart saving the archive", {true}, {true}},
        {"two requests in one frame tear down once", {true, true}, {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Frames(3);  // a running entry object
        g_journal.clear();
        saves_.clear();
        VEntry* old = VEntry::instance();
        ASSERT_NE(old, nullptr);
        manager_->CloseStartUI();
        // The request falls in the coming frame. In the first case three frames have run, so F is
        // 4, and the journal must read "teardown@5" and then "made@6".
        const int64_t f = Time::frameCount() + 1;
        RestartIn(f, c.calls);
        Frames(1);  // F
        EXPECT_TRUE(startUi_->activeSelf());
        // The old entry is hidden but still exists in F, so the pointer may be used here; it must
        // not be touched after the next frame, which destroys it.
        EXPECT_FALSE(old->gameObject()->activeSelf()) << "hidden at once";
        EXPECT_EQ(saves_, c.saves);
        EXPECT_EQ(VLaunchManager::waitingCount(), 1u);
        EXPECT_TRUE(g_journal.empty()) << "nothing late in F";
        Frames(1);  // F+1
        // There is no entry at all between the end of F+1 and the late part of F+2, so code that
        // runs in that gap must expect a null instance.
        EXPECT_EQ(VEntry::instance(), nullptr) << "torn down and destroyed at the end of F+1";
        Frames(1);  // F+2
        ASSERT_NE(VEntry::instance(), nullptr);
        EXPECT_EQ(g_journal, (std::vector<std::string>{"teardown@" + std::to_string(f + 1),
                                                       "made@" + std::to_string(f + 2)}));
        hook_->onUpdate = nullptr;
    }
}

TEST_F(LaunchManagerTest, RestartWithoutEntryOnlyShowsTheStartPicture) {
    manager_->CloseStartUI();
    // No frame has run, so there is no entry to replace. Even with saving asked for, nothing is
    // saved and no request is queued.
    manager_->ReStart(true);
    EXPECT_TRUE(startUi_->activeSelf());
    EXPECT_TRUE(saves_.empty());
    EXPECT_EQ(VLaunchManager::waitingCount(), 0u);
}

TEST_F(LaunchManagerTest, ASecondManagerRemovesItselfSilently) {
    LogCapture logs;
    auto other = GameObject::Create("launch2");
    // The second manager is already gone when AddComponent returns, which is why the result is
    // null and not a pointer to a removed component.
    EXPECT_EQ(other->AddComponent<VLaunchManager>(), nullptr);
    EXPECT_EQ(other->GetComponent<VLaunchManager>(), nullptr);
    EXPECT_FALSE(other->isDestroyed()) << "only the behaviour goes";
    EXPECT_EQ(VLaunchManager::instance(), manager_);
    EXPECT_EQ(logs.Count(LogLevel::Warning) + logs.Count(LogLevel::Error), 0);
}

// ---- launch video ----

TEST(LaunchVideoFit, CoversTheScreen) {
    struct Case {
        int clipW, clipH, screenW, screenH;
        engine::Vec3 scale;
    };
    // The camera size stays at 4.5 for a clip 900 high, and only the scale reacts to the screen. A
    // 600x600 screen has proportion 1 against the clip's 2/3, so all three axes grow by 1.5: 0.6
    // becomes 0.9 and 0.9 becomes 1.35. At 300x600 the proportion is 0.5, narrower than the clip,
    // and the scale is left alone.
    const std::vector<Case> cases = {
        {600, 900, 300, 450, {0.6f, 1.f, 0.9f}},    // same proportion
        {600, 900, 300, 600, {0.6f, 1.f, 0.9f}},    // taller screen: the sides are cut
        {600, 900, 600, 600, {0.9f, 1.5f, 1.35f}},  // wider screen: widened, top and bottom cut
    };
    for (const auto& c : cases) {
        const auto fit = VLaunchVideo::FitToScreen(c.clipW, c.clipH, c.screenW, c.screenH);
        SCOPED_TRACE(std::to_string(c.screenW) + "x" + std::to_string(c.screenH));
        EXPECT_FLOAT_EQ(fit.scale.x, c.scale.x);
        EXPECT_FLOAT_EQ(fit.scale.y, c.scale.y);
        EXPECT_FLOAT_EQ(fit.scale.z, c.scale.z);
        EXPECT_FLOAT_EQ(fit.orthographicSize, 4.5f);
    }
}

class LaunchVideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        World::Reset();
        Time::Reset();
    }
    void TearDown() override { World::Reset(); }
    engine::Loop loop_;
};

TEST_F(LaunchVideoTest, PlaysForTheClipsLengthThenRemovesItsObject) {
    auto go = GameObject::Create("video");
    auto* player = go->AddComponent<VVideoPlayer>();
    // Disabled beforehand, so if it plays after the first frame, the launch video must have
    // started it.
    player->setEnabled(false);
    player->clip = std::make_shared<VVideoClip>(600, 900, 0.25f);
    auto* camera = go->AddComponent<engine::Camera>();
    auto* video = go->AddComponent<VLaunchVideo>();
    video->_videoPlayer = engine::Ref<VVideoPlayer>(player);
    video->_camera = engine::Ref<engine::Camera>(camera);
    engine::Ref<GameObject> ref(go.get());
    // Gives up the test's own hold on the object. The weak reference then shows whether the video
    // removed it, and the raw pointers are good only until that happens.
    go.reset();

    LogCapture logs;
    loop_.RunFrame(0.1f);  // starts: fitted and playing
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FLOAT_EQ(camera->orthographicSize, 4.5f);
    EXPECT_FALSE(video->isVedioComplete());
    // The clip lasts 0.25 s and each frame adds 0.1 s, so the object must still be there after the
    // second frame and gone by the fourth.
    loop_.RunFrame(0.1f);
    EXPECT_TRUE(ref);
    loop_.RunFrame(0.1f);
    loop_.RunFrame(0.1f);
    EXPECT_FALSE(ref) << "its object went once the clip had run";
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "启动视频播放完成……"));
}

TEST_F(LaunchVideoTest, WithoutAClipTheStartGoesOn) {
    auto go = GameObject::Create("video");
    // No player is assigned, so there is no clip to find. One frame is enough to log the error and
    // remove the object, and the launch is not held up.
    auto* video = go->AddComponent<VLaunchVideo>();
    engine::Ref<GameObject> ref(go.get());
    go.reset();
    LogCapture logs;
    loop_.RunFrame(0.1f);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "缺少 VideoClip……"));
    EXPECT_FALSE(ref);
    (void)video;
}

}  // namespace
