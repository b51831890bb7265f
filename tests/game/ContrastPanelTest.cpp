// The archive choice: the cloud summary read defensively from a downloaded save file, and the
// panel in the running game, drawn in Chinese and English, whose buttons choose and whose close
// button only closes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridges/MContrastPanel.h"
#include "engine/render/Display.h"
#include "engine/storage/SaveFile.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/LevelsStateToJson.h"
#include "tests/game/LaunchedGameFixture.h"

namespace fs = std::filesystem;

namespace {

class CloudSummaryTest : public gametest::DataDirTest {};

TEST_F(CloudSummaryTest, RawKeysWithDefaultsForMissingOrBadValues) {
    // Levels are counted from 0. With two levels unlocked only entries 0 and 1 are summed, 3 + 2 =
    // 5, and the star at entry 5 must stay out.
    LevelsStateToJson states;
    states.ChageLevelStars(0, 3);
    states.ChageLevelStars(1, 2);
    states.ChageLevelStars(5, 1);  // beyond the unlocked count: not summed
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below capture nothing and get the shared level
        // states as an argument; the cases that don't need them leave the parameter unnamed.
        void (*write)(const engine::SaveFile&, const std::string& statesJson);
        int level, star, skin, diamond;
    };
    const Case cases[] = {
        {"every key",
         [](const engine::SaveFile& f, const std::string& s) {
             f.Save("UnlockStageCount", 2);
             f.Save("StageAllMessageJson", s);
             f.Save("UnLockedBallsList", engine::SaveIntArray{10001, 10002, 10005});
             f.Save("CoinsNumber", 750);
         },
         2, 5, 3, 750},
        {"no keys at all", [](const engine::SaveFile& f, const std::string&) { f.Save("Other", 1); }, 1, 0, 1,
         0},
        {"level states that are no JSON",
         [](const engine::SaveFile& f, const std::string&) {
             f.Save("UnlockStageCount", 2);
             f.Save("StageAllMessageJson", std::string("{not json"));
         },
         2, 0, 1, 0},
        {"keys of the wrong type",
         [](const engine::SaveFile& f, const std::string&) {
             // Each value has a type other than the one the first case saves, and each falls back
             // by itself to what a missing key gives: level 1, one skin, no coins.
             f.Save("UnlockStageCount", std::string("many"));
             f.Save("UnLockedBallsList", 4);
             f.Save("CoinsNumber", std::string("x"));
         },
         1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / "cloud.json";
        // Without this, keys saved by the case before could still be in the file and hide a
        // missing default.
        fs::remove(file);
        c.write(engine::SaveFile(file), states.ToJson());
        const MContrastData d = MContrastData::FromCloudFile(file);
        EXPECT_EQ(d.level, c.level);
        EXPECT_EQ(d.star, c.star);
        EXPECT_EQ(d.cup, -999);
        EXPECT_EQ(d.skin, c.skin);
        EXPECT_EQ(d.diamond, c.diamond);
    }
}

class ContrastPanelTest : public gametest::LaunchedGameTest {
  protected:
    void SetUp() override {
        LaunchedGameTest::SetUp();
        engine::DisplayConfig cfg;
        cfg.headless = true;
        // Opened after the base set-up but before any Launch, so that the game starts with a
        // display to draw on.
        ASSERT_TRUE(engine::Display::Open(cfg));
    }
    void TearDown() override {
        LaunchedGameTest::TearDown();
        engine::Display::Close();
    }
    // The counters are written through the pointers when a button is pressed, so they must outlive
    // the panel. Needs a launched game, since the local side is read from its archive.
    std::shared_ptr<MContrastPanel> OpenChoice(int* cloudChosen, int* localChosen) {
        MContrastData cloud;
        cloud.level = 12;
        cloud.star = 30;
        cloud.skin = 4;
        cloud.diamond = 1500;
        cloud.onAct = [cloudChosen] { ++*cloudChosen; };
        MContrastData local = MContrastData::FromLocal(*archive());
        local.onAct = [localChosen] { ++*localChosen; };
        auto ui = framework::V::UIModule();
        // The order decides the sides: the first entry, the cloud save, is chosen by the left
        // button and the second by the right.
        EXPECT_TRUE(ui->OpenPanel<MContrastPanel>(true, nullptr, {cloud, local}));
        Frames(60);
        return ui->GetPanel<MContrastPanel>();
    }
    std::string TextOf(const MContrastPanel& panel, const char* name) {
        auto* view = panel.GetView<MContrastPanelView>();
        // A missing view or text comes back as a readable word, so the comparison fails with a
        // message rather than on a null pointer.
        engine::Text* t = view ? view->text(name) : nullptr;
        return t ? t->text : "<missing>";
    }
};

TEST_F(ContrastPanelTest, BothSavesSideBySideInEachLanguage) {
    struct Lang {
        const char* name;
        int code;
        const char* cloudCaption;
    };
    for (const Lang& lang : {Lang{"chinese", 6, "云端存档"}, Lang{"english", 10, "Cloud Save"}}) {
        SCOPED_TRACE(lang.name);
        // The order matters: the clear drops the save of the pass before, and the language has to
        // be stored before Launch for the game to start in it.
        ClearDataFolder();
        engine::PlayerPrefs::SetInt("Pre_language", lang.code);
        Launch();
        Frames(420);  // past the loading panel's fade
        int cloud = 0, local = 0;
        auto panel = OpenChoice(&cloud, &local);
        ASSERT_TRUE(panel && panel->isOpened());
        EXPECT_EQ(TextOf(*panel, "cloud_text"), lang.cloudCaption);
        EXPECT_EQ(TextOf(*panel, "line12_text"), "12");
        EXPECT_EQ(TextOf(*panel, "line13_text"), std::to_string(archive()->UnlockedStageCount()));
        // The cloud data of OpenChoice sets no cup count, so its column shows the default -999,
        // the same as the local one.
        EXPECT_EQ(TextOf(*panel, "line32_text"), "-999");
        EXPECT_EQ(TextOf(*panel, "line33_text"), "-999");
        EXPECT_EQ(TextOf(*panel, "line52_text"), "1500");
        EXPECT_EQ(TextOf(*panel, "line53_text"), std::to_string(archive()->GameCoin()));
        engine::Display::RenderFrame();
        const fs::path shot =
            fs::path(BOUNCE_BINARY_DIR) / (std::string("contrast_panel_") + lang.name + ".png");
        ASSERT_TRUE(engine::Display::SaveScreenshot(shot.string()));
        Stop();
    }
}

TEST_F(ContrastPanelTest, LeftAndRightChooseAndCloseOnlyCloses) {
    Launch();
    Frames(120);
    int cloud = 0, local = 0;
    auto panel = OpenChoice(&cloud, &local);
    ASSERT_TRUE(panel);
    auto* view = panel->GetView<MContrastPanelView>();
    ASSERT_TRUE(view && view->close_button() && view->left_button() && view->right_button());

    view->left_button()->onClick.Invoke();
    EXPECT_EQ(cloud, 1);
    view->right_button()->onClick.Invoke();
    EXPECT_EQ(local, 1);

    view->close_button()->onClick.Invoke();
    Frames(60);
    EXPECT_FALSE(panel->isOpened());
    // Closing also drops the panel's data; the counts still at 1 show that it ran neither
    // callback.
    EXPECT_FALSE(panel->data1());
    EXPECT_EQ(cloud, 1);
    EXPECT_EQ(local, 1);
}

}  // namespace
