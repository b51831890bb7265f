// Starts of the whole game on a damaged save: the save-error dialog is shown with the check's
// code, and a save that cannot be read lowers none of the preference mirrors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/runtime/Log.h"
#include "framework/ui_data/VUIModule.h"
#include "game/screens/MDataErrorPanel.h"
#include "tests/game/LaunchedGameFixture.h"

namespace {

class StartUpDamagedSaveTest : public gametest::LaunchedGameTest {
  protected:
    std::shared_ptr<MDataErrorPanel> Dialog() const {
        auto ui = framework::V::UIModule();
        return ui ? ui->GetPanel<MDataErrorPanel>() : nullptr;
    }
    void SetMirrors(int levels, int coins) {
        engine::PlayerPrefs::SetInt("PFBPZV3UnlockStageCount", levels);
        engine::PlayerPrefs::SetInt("PFBPZV3CoinNumber", coins);
        engine::PlayerPrefs::Save();
    }
};

TEST_F(StartUpDamagedSaveTest, TheSaveErrorDialogShowsTheChecksCode) {
    struct Case {
        const char* name;
        bool corrupt;  // else a save reset to one level, without a backup
        int code;
    };
    const Case cases[] = {
        {"unreadable save, mirrors", true, 4},
        {"save reset to one level", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDataFolder();
        SetMirrors(6, 120);
        if (c.corrupt) {
            engine::SaveFile::Default().SaveRaw("{\"CoinsNumber\":{\"type\":\"int\",\"value\":8");
        } else {
            auto save = SaveBeforeStart();
            save->GameCoin(120);
            save->UnlockedStageCount(1);
            SetMirrors(6, 120);
        }
        ASSERT_NO_FATAL_FAILURE(Launch());
        for (int i = 0; i < 120 && !(Dialog() && Dialog()->isOpened()); ++i) Frame();
        auto dialog = Dialog();
        ASSERT_TRUE(dialog) << "the dialog was never made";
        EXPECT_TRUE(dialog->isOpened());
        EXPECT_EQ(dialog->errorCode(), c.code);
        Stop();
    }
}

TEST_F(StartUpDamagedSaveTest, AnUnreadableSaveLowersNoMirror) {
    SetMirrors(7, 500);
    // A folder with something in it, so that no repair can take its place either.
    std::filesystem::create_directories(engine::SaveFile::Default().path() / "x");
    ASSERT_NO_FATAL_FAILURE(Launch());
    Frames(30);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("PFBPZV3UnlockStageCount"), 7);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("PFBPZV3CoinNumber"), 500);
    ASSERT_TRUE(archive());
    EXPECT_EQ(archive()->GameCoin(), 500);
}

}  // namespace
