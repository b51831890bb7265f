/*
 * Drives the first loading panel from its shipped JSON template and checks how the bar, the text
 * and the launch-time record follow a progress value. A test opens the panel, enters ProgressState
 * in the game machine with a target, steps frames and reads the result from the panel and its
 * view. Two things outlive a fixture: a flag held by the process and a count per version in the
 * preferences file. The restart test keeps or clears them separately, so the order of teardown,
 * world reset and setup matters there.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/PackageBuilder.h"
#include "engine/render/Display.h"
#include "engine/runtime/Application.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "tests/framework/UIModuleTestSupport.h"

using namespace ui_test;
using engine::LogCapture;
using engine::LogLevel;
namespace fs = std::filesystem;

namespace {

// The shipped template of a loading panel.
std::shared_ptr<engine::Prefab> ShippedTemplate(const std::string& name) {
    // Parsing runs without exceptions, so a missing or malformed file gives a discarded value and
    // then nullptr, which SetUp reports as a failed assertion.
    std::ifstream in(std::string(BOUNCE_SOURCE_DIR) + "/assets/vpanels/" + name + ".json");
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return nullptr;
    return engine::Prefab::FromJson(j["root"]);
}

class LoadingPanelTest : public UiFixture {
  protected:
    std::shared_ptr<VFirstLoadingPanel> panel;
    std::shared_ptr<ProgressState> state;
    fs::path prefsFile;

    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time off each
        // other's file.
        prefsFile =
            fs::temp_directory_path() / ("bounce_loading_panel_" + std::to_string(::getpid()) + ".json");
        // Preferences and launch record are put in order before the fixture starts, because the
        // launch count is read at start.
        engine::PlayerPrefs::Open(prefsFile);
        engine::PlayerPrefs::DeleteAll();
        VFirstLoadingPanel::ForgetLaunchTimeRecord();
        UiFixture::SetUp();
        const std::string path = VUIModule::UIAssetShortPath(VDefine::FIRST_LOADING_PANEL, EUIAsset::Panel);
        // The shipped tree without its pictures, which need the packaged atlas.
        auto tree = ShippedTemplate(VDefine::FIRST_LOADING_PANEL);
        ASSERT_NE(tree, nullptr);
        assets[path] = tree;
        panel = ui->GetPanel<VFirstLoadingPanel>();
        state = V::GameMachine()->GetState<ProgressState>();
    }
    void TearDown() override {
        UiFixture::TearDown();
        // The preferences are switched to an empty path before the file is removed, so they no
        // longer refer to it.
        engine::PlayerPrefs::Open(fs::path());
        fs::remove(prefsFile);
    }
    void OpenPanel() {
        ui->OpenPanel<VFirstLoadingPanel>(true, nullptr);
        // A failed assertion here leaves just this helper, not the test that called it.
        ASSERT_GT(FramesUntil([&] { return panel->isOpened(); }), 0);
    }
    // Runs the frame's asset answers and the pool update by hand, so the panel has opened but
    // the UI module has not driven it yet.
    void OpenBeforeItsFirstUpdate() {
        autoDeliver = false;
        ui->OpenPanel<VFirstLoadingPanel>(true, nullptr);
        Frame();
        DeliverAll();
        // Delivered assets reach the panel in the pool's own update, so DeliverAll alone would not
        // open it.
        V::Module<VPoolModule>()->DoUpdate();
        autoDeliver = true;
        ASSERT_TRUE(panel->requestOpened());
    }
    void EnterState(float progress) {
        // The value is set before the state is entered, so the first update already sees the new
        // target.
        state->value = progress;
        V::GameMachine()->Enter<ProgressState>(std::make_shared<VGameStateArgs>(nullptr, 0.f, 1.f));
    }
    VBaseLoadingPanelView* View() const { return panel->GetView<VBaseLoadingPanelView>(); }
    std::string Text() const { return View()->progress_text()->text; }
    float Bar() const { return View()->progress_bar()->value(); }
};

TEST_F(LoadingPanelTest, TheShippedTemplateBindsItsBarAndText) {
    OpenPanel();
    ASSERT_NE(View(), nullptr);
    ASSERT_NE(View()->progress_bar(), nullptr);
    ASSERT_NE(View()->progress_text(), nullptr);
    EXPECT_EQ(
        View()->progress_bar()->fillRect(),
        View()->transform().Find("Bar/FillArea/Fill")->gameObject()->GetComponent<engine::RectTransform>());
    EXPECT_EQ(panel->fixDepth(), 1000);
}

TEST_F(LoadingPanelTest, ShownProgressRisesByAHundredthTowardsTheStateAndNeverPassesIt) {
    struct Case {
        float target;
        int updates;
        float shown;
        std::string text;
    };
    // With target 0.333, 33 updates reach 0.33 and the next stops at 0.333 instead of 0.34. With
    // 0.5, the last 30 of 80 updates change nothing.
    const Case cases[] = {
        {0.5f, 1, 0.01f, "1%"},      {0.5f, 50, 0.5f, "50%"}, {0.5f, 80, 0.5f, "50%"},
        {0.333f, 40, 0.333f, "33%"}, {1.f, 99, 0.99f, "99%"}, {1.f, 100, 1.f, "100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.target) + " after " + std::to_string(c.updates));
        // The cases share one fixture, so the state is left and the panel closed to make the next
        // open start from zero.
        V::GameMachine()->Leave<ProgressState>();
        ui->ClosePanel<VFirstLoadingPanel>(true, nullptr);
        Frames(2);
        OpenPanel();
        EXPECT_FLOAT_EQ(panel->showRate(), 0.f) << "no state yet: nothing to move towards";
        EnterState(c.target);
        Frames(c.updates);
        EXPECT_FLOAT_EQ(panel->showRate(), c.shown);
        // The bar holds whole percents while showRate keeps the exact value: 0.333 becomes 33.3,
        // rounds to 33 and gives 0.33.
        EXPECT_FLOAT_EQ(Bar(), std::round(c.shown * 100) / 100);
        EXPECT_EQ(Text(), c.text);
    }
}

TEST_F(LoadingPanelTest, OpeningResetsTheTextAndTheFirstUpdateShowsOnePercent) {
    // The target is already 0.5 when the panel opens, which shows that opening itself does not
    // take it over.
    EnterState(0.5f);
    OpenBeforeItsFirstUpdate();
    EXPECT_EQ(Text(), "00%");
    EXPECT_FLOAT_EQ(Bar(), 0.f);
    Frame();
    EXPECT_EQ(Text(), "1%");
    EXPECT_FLOAT_EQ(Bar(), 0.01f);
}

TEST_F(LoadingPanelTest, TargetStaysWithoutAStateAndTheBarNeverFalls) {
    OpenPanel();
    EnterState(0.2f);
    // Twenty updates reach 0.2; the other ten show that it stays there.
    Frames(30);
    EXPECT_FLOAT_EQ(panel->showRate(), 0.2f);
    V::GameMachine()->Leave<ProgressState>();
    Frames(5);
    EXPECT_FLOAT_EQ(panel->targetRate(), 0.2f) << "no trunk state keeps the last target";
    state->value = 0.1f;
    EnterState(0.1f);
    Frames(5);
    EXPECT_FLOAT_EQ(panel->showRate(), 0.2f) << "a lower target does not pull the bar back";
    state->value = 0.3f;
    Frames(5);
    // Five updates of 0.01 from 0.2 give 0.25, still short of the new target 0.3.
    EXPECT_FLOAT_EQ(panel->showRate(), 0.25f);
}

TEST_F(LoadingPanelTest, LaunchTimeIsRecordedOncePerProcessAndCountedPerVersion) {
    const std::string key = CurrentVersionCompleteLaunchTimeKey(engine::Application::version());
    LogCapture logs;
    OpenPanel();
    EnterState(1.f);
    // After 99 updates the bar stands at 0.99, so the record has to wait for the hundredth.
    Frames(99);
    EXPECT_FALSE(VFirstLoadingPanel::launchTimeRecorded());
    Frame();
    // The leading space matters: the message for later launches has another character between the
    // space and the same words.
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, " 首次启动耗时 "));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(key), 1);

    // A restart of the entry object within the process records nothing more.
    UiFixture::TearDown();
    engine::World::Reset();
    engine::PlayerPrefs::Open(prefsFile);
    // The base SetUp is called because this class's own would delete the preferences and forget
    // the record.
    UiFixture::SetUp();
    // The old pointers belong to the module and machine that were torn down, so both are fetched
    // again.
    panel = ui->GetPanel<VFirstLoadingPanel>();
    state = V::GameMachine()->GetState<ProgressState>();
    logs.Clear();
    OpenPanel();
    EnterState(1.f);
    Frames(120);
    // The shorter text is part of both messages, so neither kind may appear.
    EXPECT_FALSE(logs.Contains(LogLevel::Warning, "启动耗时"));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(key), 1);

    // The next process: the count read at start says this is not the first launch.
    VFirstLoadingPanel::ForgetLaunchTimeRecord();
    UiFixture::TearDown();
    engine::World::Reset();
    engine::PlayerPrefs::Open(prefsFile);
    UiFixture::SetUp();
    panel = ui->GetPanel<VFirstLoadingPanel>();
    state = V::GameMachine()->GetState<ProgressState>();
    OpenPanel();
    EnterState(1.f);
    // A close once the target is full records at once, before the bar has caught up.
    Frame();
    ui->ClosePanel<VFirstLoadingPanel>(true, nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, " 非首次启动耗时 "));
    // The count goes from 1 to 2 under the same version key.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(key), 2);
}

TEST_F(LoadingPanelTest, OtherLoadingPanelIsRegisteredAboveDynamicPanels) {
    auto other = ui->GetPanel<VOtherLoadingPanel>();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->prefabName(), VDefine::OTHER_LOADING_PANEL);
    EXPECT_EQ(other->fixDepth(), 1000);
    EXPECT_EQ(panel->prefabName(), "first_loading_panel");
}

}  // namespace
