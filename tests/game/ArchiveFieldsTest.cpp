// Every saved field of the game archive: its default on an empty save, and a written value read
// back by a new archive (the next start) from the key named after its MTag member.
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"

namespace gametest {
namespace {

using A = MArchiveModule;
using namespace std::chrono_literals;

// The Str overloads turn each kind of saved value into text, so fields of different types fit one
// table of strings and a mismatch prints readably.
std::string Str(int v) { return std::to_string(v); }
std::string Str(unsigned v) { return std::to_string(v); }
std::string Str(bool v) { return v ? "true" : "false"; }
// The stream keeps six significant digits, so 0.1f reads as 0.1 and 360.5f as 360.5; two floats
// that differ only beyond those digits compare as equal here.
std::string Str(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}
// The quotes make an empty string visible in a failure message. Pass a std::string and not a bare
// literal: a char pointer converts to bool before it converts to std::string, so the literal would
// come out as true.
std::string Str(const std::string& v) { return "\"" + v + "\""; }
// Elements go through the overloads above, so {10001, 10003} becomes "{10001,10003}" and an empty
// vector "{}". Those overloads must stay declared before this template, because argument-dependent
// lookup finds nothing for int or unsigned.
template <class T>
std::string Str(const std::vector<T>& v) {
    std::string out = "{";
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ",";  // not "," + Str(..): GCC 12 warns falsely (-Wrestrict) on that
        out += Str(v[i]);
    }
    return out + "}";
}
// Dates relative to the fixed clock, in whole minutes, so a default "now - 1 day" reads -1440.
std::string Str(MDate v) {
    // The cast drops any part of a minute, so differences below one minute do not show. Expected
    // and read texts agree only if both are made under the same clock setting.
    return "now" +
           std::to_string(
               std::chrono::duration_cast<std::chrono::minutes>(v - engine::WallClock::Now()).count()) +
           "min";
}

// File asks for the key in the save file; Prefs asks for it in the preference store and also for
// its absence from the save file.
enum class Where { File, Prefs };

// One saved field with its type erased to text. The accessors take the archive as a parameter
// because the test replaces the archive between calls, so a captured one would be the old object.
struct FieldCase {
    std::string name;
    MTag tag;
    std::function<std::string(A&)> read;
    std::function<void(A&)> write;
    std::string expectDefault;
    std::string expectWritten;
    // Defaults to the save file, so the cases written out by hand in Cases can leave it off.
    Where where = Where::File;
};

// Builds a case from an accessor name with two overloads: the call without arguments reads, the
// call with one writes. The sample is pasted into a lambda without captures, so it must not name a
// local variable such as now; def is evaluated outside the lambdas and may. A value with commas in
// braces needs its own parentheses, or the preprocessor splits it into several arguments.
#define FIELD(acc, tag, def, sample)                                                                 \
    FieldCase {                                                                                      \
#acc, MTag::tag, [](A & a) { return Str(a.acc()); }, [](A & a) { a.acc(sample); }, Str(def), \
                                                                                        Str(sample)  \
    }
// Same as FIELD, with the same limits on its arguments, for values that must stay out of the save
// file.
#define PREF_FIELD(acc, tag, def, sample)                                                            \
    FieldCase {                                                                                      \
#acc, MTag::tag, [](A & a) { return Str(a.acc()); }, [](A & a) { a.acc(sample); }, Str(def), \
                                                                                        Str(sample), \
                                                                                        Where::Prefs \
    }

// Lies at namespace scope so that the captureless writers can use it. The date is more than a year
// before the clock the fixture sets, so it cannot be mistaken for a default of now or now minus
// one day.
const MDate kDate =
    engine::SaveDateTime(std::chrono::sys_days(std::chrono::year(2023) / 3 / 14).time_since_epoch());

// Builds the table anew at each call, since several defaults are worked out from the current
// clock. Call it after SetUp has set that clock; a table kept in a static would carry texts from
// another time.
std::vector<FieldCase> Cases() {
    // This local is usable in the def position of the macros only, as in now - 24h, which reads as
    // now-1440min.
    const MDate now = engine::WallClock::Now();
    const std::string date = Str(kDate);
    std::vector<FieldCase> cases = {
        FIELD(PrecentBallKey, PresentBallKey, 10001, 10005),
        FIELD(UnlockedBalls, UnLockedBallsList, std::vector<int>{10001}, (std::vector<int>{10001, 10003})),
        FIELD(RemoveAD, RemoveAD, 0, A::MISTERYCOUNT),
        FIELD(GameCoin, CoinsNumber, 0, 1234),
        FIELD(IsShowRateBoard, IsShowRateBoard, 0, 1),
        FIELD(IsRate, IsRateFinish, false, true),
        FIELD(IsFirstOpen, IsFirstOpen, true, false),
        FIELD(IsColloctNewPlayerGift, IsColloctNewPlayerGift, false, true),
        FIELD(IsFirstFinish, IsFirstFinish, false, true),
        FIELD(ClickIconTrack, ClickIconTrack, 0, 4),
        FIELD(ClickIconVerson, ClickIconVerson, std::string(), std::string("1.2.0")),
        FIELD(ShowIconTrack, ShowIconTrack, 0, 9),
        FIELD(IsClickFacebook, IsClickFacebook, false, true),
        FIELD(PlayChallengeTrack, PlayChallengeTrack, 0, 17),
        FIELD(WatchADTimeUTC, WatchADTimeUTC, now, kDate),
        FIELD(WatchADTimesDaily, WatchADTimesDaily, 0, 10),
        FIELD(DayPlayTime, DayPlayTime, 0.1f, 360.5f),
        FIELD(UnlockedStageCount, UnlockStageCount, 1, 12),
        FIELD(DailyLoginTrack, DailyLoginTrack, 0, 5),
        FIELD(DailyGiftTrack, DailyGiftTrack, 0, 1),
        FIELD(DailyShareTrack, DailyShareTrack, 0, 1),
        FIELD(DailyGiftAdTrack, DailyGiftAdTrack, 0, 1),
        FIELD(RepeatTime, RepeatCheckRecord, std::vector<int>(10, 0),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
        FIELD(FacebookEventURL, FacebookEventURL, std::string(), std::string("https://example.invalid/e")),
        FIELD(PropInventory, GamePropInventory, std::vector<unsigned>(6, 0u),
              (std::vector<unsigned>{1, 2, 3, 4, 5, 6})),
        FIELD(IsShowPropTips, IsShowPropTipsPanel, 0, 1),
        FIELD(PromoTrack, MPromotionTrack, std::vector<int>(5, 0), (std::vector<int>{1, 0, 1, 0, 1})),
        FIELD(preLimitPromoTrack, MLimitPromoTrack, -1, 10003),
        FIELD(preNewPlayerGiftTrack, MNewPlayerGiftTrack, -1, 1),
        FIELD(preLimitPromoTime, MLimitPromoTime, now - 24h, kDate),
        FIELD(preNewPlayerGiftTime, MNewPlayerGiftTime, now - 24h, kDate),
        FIELD(HadShowTrack, MHadShowPromoTrack, std::vector<int>{}, (std::vector<int>{10001, 10002})),
        FIELD(LimitWaitingList, MLimitWaitingList, std::vector<int>{}, (std::vector<int>{7})),
        FIELD(BallMgrCtrl, MBallMgrController, 1, 0),
        FIELD(MGoldAimTryEnd, MSuperAimTryEnd, now - 24h, kDate),
        FIELD(MGoldAimTryCount, MSuperAimTryCount, 0, 2),
        FIELD(MSubscriptionState, MSubscriptionState, 0, A::SubscriptionKye),
        PREF_FIELD(BuySubscriptValue, MBuySubscriptValue, 0, 1),
        PREF_FIELD(MSubscriptRemainTimes, MSubscriptRemainTimes, 0, 29),
        FIELD(SubcriptEndTimeUTC, MSubscriptEndTime, now - 24h, kDate),
        FIELD(MSubscriptionDailyGift, MSubscriptionDailyGift, 0, 1),
        FIELD(MSubscriptionPopCount, MSubscriptionPopCount, 0, 3),
        FIELD(MSubscriptionPopState, MSubscriptionPopState, 1, 2),
        FIELD(MSubscriptionLastPopTrack, MSubscriptionLastPopTrack, 0, 40),
        FIELD(MADGameOver, MADGameOver, 0, 3),
        FIELD(MADGameOverNext, MADGameOverNext, 0, 4),
        FIELD(MADInGameLeave, MADInGameLeave, 0, 5),
        FIELD(MADInGameReplay, MADInGameReplay, 0, 6),
        FIELD(MADStartLevel, MADStartLevel, 0, 7),
        FIELD(MADVideoCount, MADVideoCount, 0, 8),
        FIELD(MADVideoMaxCountDown, MADVideoMaxCountDown, 25, 24),
        FIELD(MADDailyPropKey, MADDailyPropKey, 10001, 10004),
        FIELD(MPlayGameTime, MPlayGameTime, -9999, 0),
        FIELD(MDailyFirstPurchase, MDailyFirstPurchase, true, false),
        FIELD(FirstOpenGameTime, MFirstOpenGameTime, now, kDate),
        FIELD(MLogInTimess, MLogInTimess, 0, 3),
        FIELD(MUnLockLevel, MUnLockLevel, 1, 2),
        FIELD(MPlaytimeTimes, MPlaytimeTimes, 1, 5),
        FIELD(WatchInitializeAdTimes, WatchInitializeAdTimes, 0, 2),
        FIELD(MFirstEntryLevel_01, MFirstEntryLevel_01, true, false),
        FIELD(MFirstShootBall, MFirstShootBall, true, false),
        FIELD(MBuyNewPlayerGiftTimes, MPopupNewGiftTimeTimes, 0, 1),
        FIELD(IsBuyNewPlayerGift, IsBuyNewPlayerGift, 0, 1),
        FIELD(MPopupNewGiftTime, MPopupNewGiftTime, 0, 2),
        FIELD(MADInGamePause, MADInGamePause, 0, 3),
        FIELD(MEnterGiftPackTime, MEnterGiftPackTime, 0, 4),
        FIELD(MGA_superAimBuy, MGA_superAimBuy, std::string("unknowPanel"), std::string("shop_panel")),
        FIELD(MPlayPurchaseTime, MPlayPurchaseTime, 0, 1),
        FIELD(MPlayUseChangeblocksTimes, MPlayUseChangeblocksTimes, 0, 2),
        FIELD(MPlayUseAddballsTimes, MPlayUseAddballsTimes, 0, 3),
        FIELD(MPlayUseColumnTimes, MPlayUseColumnTimes, 0, 4),
        FIELD(MPlayUseBackstepTimes, MPlayUseBackstepTimes, 0, 5),
        FIELD(MDailyFalidTimes, MDailyFalidTimes, 0, 6),
        FIELD(MDailyWinTimes, MDailyWinTimes, 0, 7),
        FIELD(MDailyOpenShopTimes, MDailyOpenShopTimes, 0, 8),
        FIELD(MDailyReplayTimes, MDailyReplayTimes, 0, 9),
        FIELD(MPlayBuyPack_499, MPlayBuyPack_499, 0, 1),
    };
    // Accessors that are not a plain getter and setter pair.
    cases.push_back({"GetFBName", MTag::BindFbUserName, [](A& a) { return Str(a.GetFBName()); },
                     [](A& a) { a.SetFBName("player one"); }, Str(std::string()),
                     Str(std::string("player one"))});
    // Getter and setter have different names here, so the macros do not fit.
    cases.push_back({"GetMADVideoTop4Reawrd", MTag::MADVideoTop4Reawrd,
                     [](A& a) { return Str(a.GetMADVideoTop4Reawrd()); },
                     [](A& a) {
                         // Each of the four positions differs from the default {25, 40, 15, 40},
                         // so a slot that was not stored would show up.
                         a.SetMADVideoTop4Reward({40, 10, 40, 30});
                     },
                     Str(std::vector<int>{25, 40, 15, 40}), Str(std::vector<int>{40, 10, 40, 30})});
    // The writer takes no value: it can turn the flag on but not off, so true is the one written
    // state to check.
    cases.push_back({"IsSuperAimPlayer", MTag::MSuperAim, [](A& a) { return Str(a.IsSuperAimPlayer()); },
                     [](A& a) { a.SetToGoldAimPlayer(); }, Str(false), Str(true)});
    // Default and written text are the same application version, so the comparisons cannot show
    // that a write took place. For this case the key check at the end of the test is what proves
    // it.
    cases.push_back({"GetGameVerson", MTag::Kestrune, [](A& a) { return Str(a.GetGameVerson()); },
                     [](A& a) { a.SaveGameVerson(); }, Str(engine::Application::version()),
                     Str(engine::Application::version())});
    // This date is stored as text, not as a date value, but its accessors still take and give an
    // MDate, so it compares in minutes like the other dates.
    cases.push_back({"DailyLoginDate", MTag::DailyLoginDate, [](A& a) { return Str(a.DailyLoginDate()); },
                     [](A& a) { a.DailyLoginDate(kDate); }, Str(now - 24h), date});
    return cases;
}

// Takes each case through three stages: default, value in memory, value after a new archive has
// loaded it. The save is not cleared between cases, so a default is read from a file that already
// holds the earlier fields. That works as long as no two cases share a key; a second case on the
// same key would find the first one's sample.
TEST_F(ArchiveTest, EveryFieldHasItsDefaultAndReadsBackFromItsKeyAfterAReopen) {
    for (const FieldCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Starts with empty caches, so the default comes from the stores and not from an earlier
        // read.
        Reopen();
        EXPECT_EQ(c.read(*archive_), c.expectDefault) << "default on an empty save";
        c.write(*archive_);
        EXPECT_EQ(c.read(*archive_), c.expectWritten) << "from memory";
        // Without this second reopen the next check would be answered by the cache and would pass
        // even if nothing had been saved.
        Reopen();
        EXPECT_EQ(c.read(*archive_), c.expectWritten) << "after a reopen";
        // A File case does not look at the preference store, because mirrored fields such as the
        // coins are kept in both places.
        if (c.where == Where::File)
            EXPECT_TRUE(Save().KeyExists(Key(c.tag))) << "saved under " << Key(c.tag);
        else
            EXPECT_TRUE(engine::PlayerPrefs::HasKey(Key(c.tag)) && !Save().KeyExists(Key(c.tag)))
                << "kept in the preference store only";
    }
}

// Guards the table itself: a new MTag member makes the sizes differ until it gets a case or is
// named in the list below. Because tags go into a set, a tag that appears twice counts once and is
// not reported.
TEST_F(ArchiveTest, TheCasesCoverEveryAccessedKey) {
    std::set<MTag> covered;
    for (const FieldCase& c : Cases()) covered.insert(c.tag);
    // Keys with their own tests (records, task map), preference-only mirror keys and the
    // members nothing accesses.
    for (MTag t : {MTag::StageBallsMessage, MTag::StageBlocksMessage, MTag::StageAllMessageJson,
                   MTag::TransformDataSuccessToJson, MTag::ScoreRecord, MTag::ReliveNum, MTag::IsClickIcon,
                   MTag::LastLoginTime, MTag::ContiniousDay, MTag::IsAdaptADjust, MTag::AdjustEventRecord,
                   MTag::MTaskProgress, MTag::PFBPZV3CoinNumber, MTag::PFBPZV3UnlockStageCount})
        covered.insert(t);
    // Compares sizes, not members, so a failure tells that a key lacks a case but not which one.
    EXPECT_EQ(covered.size(), static_cast<size_t>(MTagCount));
}

TEST_F(ArchiveTest, SettersWithLimitsIgnoreOtherValues) {
    // The accepted 1 is set first, so the two refused values must leave 1 behind. Starting from
    // the default 0 would not tell a refused value from one reset to zero.
    archive_->DailyGiftTrack(1);
    archive_->DailyGiftTrack(2);
    archive_->DailyGiftTrack(-1);
    EXPECT_EQ(archive_->DailyGiftTrack(), 1);
    // 5 is no valid control, so the getter still gives the default 1.
    archive_->BallMgrCtrl(5);
    EXPECT_EQ(archive_->BallMgrCtrl(), 1);
    // The track has five entries; an array of three is dropped whole, not padded.
    archive_->PromoTrack({1, 1, 1});
    EXPECT_EQ(archive_->PromoTrack(), std::vector<int>(5, 0));

    // The 8 is checked after a reopen, so the return to day 1 is seen on a value loaded from the
    // file.
    archive_->DailyLoginTrack(8);
    Reopen();
    EXPECT_EQ(archive_->DailyLoginTrack(), 1) << "past day seven the cycle starts again";

    // Fills the record with twos, so that the refused array can be told from both the default
    // zeros and the threes it carries.
    archive_->RepeatTime(std::vector<int>(10, 2));
    {
        // The inner scope limits the capture to the one call with nine entries, one short of the
        // required ten.
        engine::LogCapture log;
        archive_->RepeatTime(std::vector<int>(9, 3));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "传入的数组的长度有误！"));
    }
    EXPECT_EQ(archive_->RepeatTime(), std::vector<int>(10, 2));
}

TEST_F(ArchiveTest, ChangeOnlySettersWriteNothingForTheCachedValue) {
    archive_->MDailyWinTimes(3);
    // Goes through a separate SaveFile, so the archive's cache still says 3 while the file says 9.
    // If the setter wrote regardless, the 9 would be gone.
    Save().Save(Key(MTag::MDailyWinTimes), 9);  // changed behind the archive's back
    archive_->MDailyWinTimes(3);
    EXPECT_EQ(Save().Load(Key(MTag::MDailyWinTimes), 0), 9) << "same as the cache: not written";
    // A value unlike the cached 3 is written and replaces the 9, which the archive has never seen.
    archive_->MDailyWinTimes(4);
    EXPECT_EQ(Save().Load(Key(MTag::MDailyWinTimes), 0), 4);
}

// Each handler loads the file while the event runs, so its text records whether the write came
// before or after. A listener that reads the save inside one of these events depends on this
// order.
TEST_F(ArchiveTest, EventsCarryTheNewValueInTheirOrderAroundTheWrite) {
    std::vector<std::string> seen;
    archive_->onChangePrecentBallKey.Add([&](int key) {
        seen.push_back("ball " + Str(key) + " saved " + Str(Save().Load(Key(MTag::PresentBallKey), 0)));
    });
    archive_->onUpdateCoinText.Add([&](int coins) {
        seen.push_back("coins " + Str(coins) + " saved " + Str(Save().Load(Key(MTag::CoinsNumber), 0)));
    });
    archive_->onUpdateMADVideoCount.Add([&](int n) {
        seen.push_back("videos " + Str(n) + " saved " + Str(Save().Load(Key(MTag::MADVideoCount), 0)));
    });
    // Records the value alone; the order of event and write is not pinned down for the control.
    archive_->onBallMgrCtrlChange.Add([&](int c) { seen.push_back("ctrl " + Str(c)); });
    // Six calls follow, but the repeated ball key and the repeated control change nothing and
    // raise no event, which leaves four entries.
    archive_->PrecentBallKey(10002);
    archive_->PrecentBallKey(10002);
    archive_->GameCoin(50);
    archive_->MADVideoCount(2);
    archive_->BallMgrCtrl(0);
    archive_->BallMgrCtrl(0);
    // The ball key and the video count are announced before they are saved, so the file still
    // gives the fallback 0. The coins are saved first, so their handler already finds 50.
    EXPECT_EQ(seen, (std::vector<std::string>{"ball 10002 saved 0", "coins 50 saved 50", "videos 2 saved 0",
                                              "ctrl 0"}));
}

TEST_F(ArchiveTest, GettersMakeTheirFirstUseWrites) {
    // A save with three props instead of six, written before the archive has read anything. The
    // getter has to keep the three counts and fill up with zeros.
    Save().Save(Key(MTag::GamePropInventory), std::vector<unsigned>{4, 5, 6});
    EXPECT_EQ(archive_->PropInventory(), (std::vector<unsigned>{4, 5, 6, 0, 0, 0}));
    // Reads the file directly: the padded list was stored by the getter, not just returned.
    EXPECT_EQ(Save().Load(Key(MTag::GamePropInventory), std::vector<unsigned>{}),
              (std::vector<unsigned>{4, 5, 6, 0, 0, 0}));
    EXPECT_EQ(archive_->BallMgrCtrl(), 1);
    // The fallback 0 differs from the default 1, so a result of 1 means that the read above has
    // written the key.
    EXPECT_EQ(Save().Load(Key(MTag::MBallMgrController), 0), 1);
    // Checked before and after the call, to show that this getter is what creates the record.
    EXPECT_FALSE(Save().KeyExists(Key(MTag::StageAllMessageJson)));
    archive_->GetLevelStateToJson();
    EXPECT_TRUE(Save().KeyExists(Key(MTag::StageAllMessageJson)));
}

TEST_F(ArchiveTest, TheVideoRewardsGetterGivesACopy) {
    std::vector<int> rewards = archive_->GetMADVideoTop4Reawrd();
    // Changes the local vector only. If the getter handed out its cache, the next read would give
    // 999 without any save.
    rewards[0] = 999;
    EXPECT_EQ(archive_->GetMADVideoTop4Reawrd()[0], 25);
    archive_->SetMADVideoTop4Reward(rewards);
    EXPECT_EQ(archive_->GetMADVideoTop4Reawrd()[0], 999);
}

TEST_F(ArchiveTest, DatesWithoutASavedValueFollowTheClock) {
    const MDate first = archive_->FirstOpenGameTime();
    // Moves the clock between two reads of the same archive. A difference of exactly five minutes
    // means the second read took the time again instead of reusing the first answer.
    engine::WallClock::SetStart(engine::WallClock::Now() + 5min);
    EXPECT_EQ(archive_->FirstOpenGameTime() - first, 5min) << "not cached while nothing is saved";
    // Had a date getter stored its default, the file would exist by now.
    EXPECT_FALSE(Save().Exists()) << "reading defaults writes nothing";
}

}  // namespace
}  // namespace gametest
