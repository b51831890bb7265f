/*
 * Checks the timed trial and the subscription offer of MTimeModule on the full data entry of
 * DataFixture. The trial is looked at on every 45th frame, so those cases step frames to the next
 * look and record the raised texts and states. The offer is decided at once from values the case
 * writes to the archive.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "game/data/MM.h"
#include "tests/game/TaskTestSupport.h"

namespace {

using namespace gametest;
using namespace std::chrono_literals;

class TimeModuleTest : public DataFixture {
  protected:
    // Fetched anew on each call, since StopEntry and StartEntry replace the modules.
    std::shared_ptr<MTimeModule> time() const { return MM::MTimeModule(); }
    // Frames until the next trial look (every 45th frame) has run.
    void ToNextLook(float dt = 1.f / 60.f) {
        // Runs a frame before testing, so a call made on a look frame goes on to the following
        // look.
        do {
            Frame(dt);
        } while (engine::Time::frameCount() % MTimeModule::TRIAL_CHECK_FRAMES != 0);
    }
};

TEST_F(TimeModuleTest, TrialTextCountsDownAndTheEndSwitchesTheStateOnce) {
    std::vector<std::string> texts;
    std::vector<int> states;
    time()->onGoldAimTimeTxT.Add([&](const std::string& t) { texts.push_back(t); });
    time()->onGoldAimState.Add([&](int s) { states.push_back(s); });

    // The first look comes at most 45 frames, or 0.75 s, later. Of the 125.9 s at least 125.15 are
    // then left, so the text is still "02:05".
    time()->SetBeginTryGoldAim(engine::WallClock::Now() + 2min + 5s + 900ms);
    EXPECT_TRUE(time()->isInSuperAimState());
    ToNextLook();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "02:05");

    // Past the end: the state goes to 1 once, and the texts stop.
    ToNextLook(10.f);
    for (int i = 0; i < 20 && time()->isInSuperAimState(); ++i) ToNextLook(10.f);
    EXPECT_FALSE(time()->isInSuperAimState());
    // 0 comes from the start of the trial and 1 from its end.
    EXPECT_EQ(states, (std::vector<int>{0, 1}));
    const size_t count = texts.size();
    ToNextLook(10.f);
    EXPECT_EQ(texts.size(), count);
}

TEST_F(TimeModuleTest, SavedTrialResumesOrIsOverWithoutTheOffer) {
    struct Case {
        std::chrono::seconds fromNow;
        bool running;
        int state;
    };
    const Case cases[] = {{90s, true, 0}, {-1s, false, 1}};
    for (const Case& c : cases) {
        archive()->MGoldAimTryEnd(engine::WallClock::Now() + c.fromNow);
        std::vector<int> states;
        const int handle = time()->onGoldAimState.Add([&](int s) { states.push_back(s); });
        time()->InitTryGoldAimState();
        EXPECT_EQ(time()->isInSuperAimState(), c.running);
        EXPECT_EQ(states, std::vector<int>{c.state});
        // The handler refers to this pass's list, so it must be gone before the list is.
        time()->onGoldAimState.Remove(handle);
    }
}

TEST(TimeModuleText, MinutesAndSecondsParts) {
    struct Case {
        std::chrono::milliseconds left;
        const char* text;
    };
    // Parts of a second are cut, so 5999 ms gives 5 s; whole hours are dropped, so 3661 s gives
    // "01:01".
    const Case cases[] = {{125s, "02:05"}, {5999ms, "00:05"}, {0s, "00:00"}, {3600s + 61s, "01:01"}};
    for (const Case& c : cases) EXPECT_EQ(MTimeModule::FormatTimeLeft(c.left), c.text);
}

TEST_F(TimeModuleTest, SubscriptionOfferWaitsForTwoLevelsSinceTheLast) {
    struct Case {
        int lastPop, started, popState;
        bool shown;
        int lastAfter;
    };
    // With 10 levels started, a last offer at 9 is one level back and too soon, while 8 is two
    // back and enough. An offer that is shown moves the mark to 10; a refused one leaves it.
    const Case cases[] = {
        {9, 10, 1, false, 9}, {8, 10, 1, true, 10}, {8, 10, 2, false, 8},  // not allowed today
    };
    for (const Case& c : cases) {
        // Restarts the entry so that a case meets new modules. The save file stays, so the three
        // archive values are written again.
        StopEntry();
        StartEntry();
        archive()->MSubscriptionLastPopTrack(c.lastPop);
        archive()->PlayChallengeTrack(c.started);
        archive()->MSubscriptionPopState(c.popState);
        EXPECT_EQ(time()->Try2ShowVipPop("home"), c.shown) << c.lastPop << " " << c.started;
        EXPECT_EQ(archive()->MSubscriptionLastPopTrack(), c.lastAfter);
    }
    // A subscriber never sees it.
    StopEntry();
    StartEntry();
    archive()->MSubscriptionLastPopTrack(0);
    archive()->PlayChallengeTrack(10);
    archive()->BeginSubscriptionState();
    EXPECT_FALSE(time()->Try2ShowVipPop("home"));
}

}  // namespace
