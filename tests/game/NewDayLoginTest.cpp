// The new-day handling on a real archive and UI module: the subscriber's daily gift and the
// daily-gift pop-up after the first minute of play.
#include <gtest/gtest.h>

#include "bridges/AdjustRecord.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MNewDayLogin.h"
#include "game/data/PlayerBaseData.h"
#include "game/store/MDailyGiftPanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MVipPanels.h"
#include "tests/framework/UIModuleTestSupport.h"
#include "tests/game/ArchiveFixture.h"

namespace {

using namespace framework;

// The smallest entry these tests need: callbacks, pools, the archive and the UI. Start() runs in
// the first frame and initialises the modules, so they can be fetched only after that frame.
class NewDayEntry : public VEntry {
    ENGINE_TYPE(NewDayEntry, VEntry)
  public:
    void Start() override {
        config().show_log = true;
        Initialize();
    }

  protected:
    void AddAllModules() override {
        AddModule(std::make_shared<VCallBackModule>());
        AddModule(std::make_shared<VPoolModule>());
        AddModule(std::make_shared<MArchiveModule>());
        AddModule(std::make_shared<VUIModule>());
    }
    std::shared_ptr<VGameMachine> CreateGameMachine() override {
        return std::make_shared<ui_test::ProgressMachine>();
    }
};

class NewDayLoginTest : public gametest::DataDirTest {
  protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // Created before the entry and released after it in TearDown, so the entry's loads go to
        // the fake source for its whole life.
        scope_ = std::make_unique<FakeSourceScope>();
        auto root = engine::GameObject::Create("entry");
        auto canvasObject = engine::GameObject::Create(VDefine::UI_CANVAS_NAME);
        canvasObject->transform().SetParent(&root->transform(), false);
        auto cameraObject = engine::GameObject::Create("UICamera");
        cameraObject->transform().SetParent(&root->transform(), false);
        auto* canvas = canvasObject->AddComponent<engine::Canvas>();
        canvas->setWorldCamera(cameraObject->AddComponent<engine::Camera>());
        canvasObject->AddComponent<engine::CanvasScaler>();
        entry_ = root->AddComponent<NewDayEntry>();
        // Runs the entry's Start(), which adds the modules; the two lookups below would find
        // nothing earlier.
        Frame();
        ui_ = V::UIModule();
        archive_ = V::ArchiveModule<MArchiveModule>();
        ASSERT_NE(ui_, nullptr);
        ASSERT_NE(archive_, nullptr);
        // The panels are registered up front, so a later GetPanel finds them even when they have
        // never been opened.
        for (const VLogicPtr& panel :
             {VLogicPtr(std::make_shared<MVipTipPanel>()), VLogicPtr(std::make_shared<MGiftTipsPanel>()),
              VLogicPtr(std::make_shared<MDailyGiftPanel>())})
            ASSERT_TRUE(ui_->AddLogic(panel, true));
        archive_->GameCoin(200);
        // With today's date stored, the handling does not treat the start as a new login day, so
        // the changes in coins and props come from the subscriber's gift alone.
        archive_->DailyLoginDate(engine::WallClock::Now());  // today's resets are done
    }
    void TearDown() override {
        // The pointer is used only while this entry is still the current instance, which guards
        // against one that has already been destroyed.
        if (entry_ && VEntry::instance() == entry_) entry_->VDestroy();
        scope_.reset();
        DataDirTest::TearDown();
    }
    void Frame() {
        engine::Time::BeginFrame(1.f / 60.f);
        std::vector<std::string> paths;
        // The paths are copied first because delivering an asset can change the pending list
        // during the walk. Loads requested by a delivery wait for the next frame, so a panel may
        // need several frames to open.
        for (const auto& r : scope_->source->pending) paths.push_back(r.path);
        for (const auto& p : paths)
            scope_->source->Deliver(p, ui_test::PanelTemplate(ui_test::NameOfPath(p)));
        engine::World::Get().RunStarts();
        engine::World::Get().RunUpdate();
        engine::World::Get().RunLateUpdate();
        engine::World::Get().FlushDestroyed();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Sets up a running subscription whose gift for today is still due: the 0 in the last line
    // means not granted, and a grant turns it to 1.
    void MakeSubscriber(int remainingDays) {
        archive_->SubcriptEndTimeUTC(engine::WallClock::Now() + std::chrono::hours(24 * remainingDays));
        archive_->MSubscriptRemainTimes(remainingDays);
        archive_->MSubscriptionState(MArchiveModule::SubscriptionKye);
        archive_->MSubscriptionDailyGift(0);
    }

    std::unique_ptr<FakeSourceScope> scope_;
    NewDayEntry* entry_ = nullptr;
    std::shared_ptr<VUIModule> ui_;
    std::shared_ptr<MArchiveModule> archive_;
};

TEST_F(NewDayLoginTest, SubscriberGiftIsGrantedOnceAndCostsOneDayOnlyWhenGranted) {
    struct Case {
        const char* name;
        int runs;             // handlings before the tip panel opens (two for a first-time player)
        bool tipClosedFirst;  // the tip panel is closed before it ever opens
        int coins;
        int remainingDays;
        unsigned int props;
    };
    // A grant adds 300 coins and three props and uses up one day: 200 becomes 500 and 5 days
    // become 4. Two handlings before the panel opens must still grant once, and a panel that never
    // opens must cost nothing.
    const Case cases[] = {
        {"one run", 1, false, 500, 4, 3},
        {"two panels asked for at start-up", 2, false, 500, 4, 3},
        {"tip panel never opened", 1, true, 200, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The archive is shared by the cases, so coins, props and subscription are set back before
        // each one.
        archive_->GameCoin(200);
        archive_->PropInventory({0, 0, 0, 0, 0, 0});
        MakeSubscriber(5);
        // No frame runs between the handlings, so the second comes while the first one's tip panel
        // is still waiting to open.
        for (int i = 0; i < c.runs; ++i) MNewDayLogin::DealForNewDayLogin();
        // Closing before any frame has run cancels the opening, and with it the grant.
        if (c.tipClosedFirst) ui_->ClosePanel<MVipTipPanel>(true);
        Frames(30);
        EXPECT_EQ(archive_->GameCoin(), c.coins);
        EXPECT_EQ(archive_->MSubscriptRemainTimes(), c.remainingDays);
        EXPECT_EQ(archive_->GetPropBtnCount(10004), c.props);
        EXPECT_EQ(archive_->MSubscriptionDailyGift(), c.tipClosedFirst ? 0 : 1);
        if (!c.tipClosedFirst) {
            auto tips = ui_->GetPanel<MGiftTipsPanel>();
            ASSERT_NE(tips, nullptr);
            EXPECT_TRUE(tips->isOpened());
            EXPECT_EQ(tips->args().number, 300);
            EXPECT_EQ(tips->args().giftType, EGiftType::Coin);
        }
        ui_->ClosePanel(std::vector<VEntry::Type>{}, true);
        Frames(5);

        // A later start on the same day grants the day's gift only if it is still due.
        MNewDayLogin::DealForNewDayLogin();
        Frames(30);
        // All cases end alike: the first two stay at 500 coins, and the third gets its postponed
        // gift now, going from 200 to 500 and from 5 days to 4.
        EXPECT_EQ(archive_->GameCoin(), 500);
        EXPECT_EQ(archive_->MSubscriptRemainTimes(), 4);
        EXPECT_EQ(archive_->GetPropBtnCount(10004), 3u);
        ui_->ClosePanel(std::vector<VEntry::Type>{}, true);
        Frames(5);
    }
}

TEST_F(NewDayLoginTest, DailyGiftPanelOpensAfterTheFirstMinuteWhileTheGiftIsUncollected) {
    struct Case {
        const char* name;
        int dailyGiftTrack;
        bool opens;
    };
    const Case cases[] = {{"not collected", 0, true}, {"collected", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        archive_->DailyGiftTrack(c.dailyGiftTrack);
        MNewDayLogin::DealForNewDayLogin();
        PlayerBaseData* counters = PlayerBaseData::Instance();
        // The counters are made once per process; ctest runs each test in a process of its own.
        if (!counters)
            GTEST_SKIP() << "the player counters were destroyed by an earlier test of this process";
        // One hook waits in both cases, so a waiting hook does not mean that the panel will open.
        // In the second case it also shows that the first hook was not left behind.
        ASSERT_EQ(MNewDayLogin::pendingDailyGiftHooks(), 1u);
        // The minute is raised by hand instead of playing for that long. The hook must remove
        // itself within this call, as no frame runs before the next check.
        counters->onPlayOneMinute(1.f);
        EXPECT_EQ(MNewDayLogin::pendingDailyGiftHooks(), 0u);
        Frames(30);
        auto panel = ui_->GetPanel<MDailyGiftPanel>();
        EXPECT_EQ(panel->isOpened(), c.opens);
        // Closes the panel opened above, so the last check can tell whether a later minute opens
        // it again.
        ui_->ClosePanel(std::vector<VEntry::Type>{}, true);
        Frames(5);
        // Later minutes open nothing: the hook is gone.
        counters->onPlayOneMinute(2.f);
        Frames(30);
        EXPECT_FALSE(panel->isOpened());
    }
}

}  // namespace
