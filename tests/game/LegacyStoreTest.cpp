// The legacy preference store, the level-state record, the unfinished-level records' JSON and
// the archive's key names.
#include <set>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "engine/runtime/Log.h"
#include "game/data/DataRecord.h"
#include "game/data/LevelsStateToJson.h"
#include "game/data/StageMessages.h"

namespace gametest {
namespace {

using engine::PlayerPrefs;
using namespace std::chrono_literals;

// The text is compared exactly, so the order of the members, the six zeros in each array and the
// absence of spaces are all part of the stored format.
TEST(LegacyStoreRecords, ANewLevelStateRecordHasItsThreeArraysInOrder) {
    const LevelsStateToJson record;
    EXPECT_EQ(record.ToJson(),
              "{\"LevelScore\":[0,0,0,0,0,0],\"LevelStars\":[0,0,0,0,0,0],\"LevelCount\":[0,0,0,0,0,0]}");
    // An empty parse result is not equal to a record, so this also fails if the text is refused.
    EXPECT_EQ(LevelsStateToJson::FromJson(record.ToJson()), record);
}

// Each array grows on its own when a write needs it. Index 10 takes the stars to 42 entries, while
// the score and count arrays keep their six.
TEST(LegacyStoreRecords, LevelStateArraysGrowOnlyWithinBounds) {
    LevelsStateToJson record;
    record.ChageLevelStars(10, 3);
    EXPECT_EQ(record.LevelStars.size(), 42u);
    EXPECT_EQ(record.GetLevelStars(10), 3);
    EXPECT_EQ(record.LevelScore.size(), 6u);
    EXPECT_EQ(record.LevelCount.size(), 6u);
    // Index 3001 is one past the highest accepted, so both writes are dropped without growing the
    // arrays or failing.
    record.ChageLevelScore(3001, 5);
    record.AddLevelCount(3001);
    EXPECT_EQ(record.LevelScore.size(), 6u);
    EXPECT_EQ(record.LevelCount.size(), 6u);
    // Index 3000 is the last one that is stored.
    record.ChageLevelScore(3000, 5);
    EXPECT_EQ(record.GetLevelScore(3000), 5);
    // Reads outside an array, below zero or past its end, give 0.
    EXPECT_EQ(record.GetLevelScore(-1), 0);
    EXPECT_EQ(record.GetLevelCount(500), 0);
    record.AddLevelCount(2);
    record.AddLevelCount(2);
    EXPECT_EQ(record.GetLevelCount(2), 2);
    // The arrays now differ in length, and the round trip has to keep each length as well as the
    // values.
    const auto back = LevelsStateToJson::FromJson(record.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, record);
}

// A bad element becomes 0 and the others keep their positions, so stars stay with their own level.
// The value 4294967296 is one more than a uint32_t can hold. An absent array is left empty and is
// not filled with the six zeros of a new record.
TEST(LegacyStoreRecords, AHandEditedLevelStateRecordReadsWhatItCan) {
    const auto partial = LevelsStateToJson::FromJson("{\"LevelStars\":[0,3,-2,\"x\",4294967296,2]}");
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->LevelStars, (std::vector<uint32_t>{0, 3, 0, 0, 0, 2}));
    EXPECT_TRUE(partial->LevelScore.empty());
    // Started after the partial record, so the count of two covers just the refused texts: one
    // that is not an object and one that is cut off.
    engine::LogCapture log;
    EXPECT_FALSE(LevelsStateToJson::FromJson("[1,2]"));
    EXPECT_FALSE(LevelsStateToJson::FromJson("{\"LevelScore\":[1,"));
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
}

// The grids are stored as text inside the JSON, with commas between cells and bars between rows;
// the prop list uses bars alone. These names and separators are what FromJson looks for in saves
// already written.
TEST(LegacyStoreRecords, UnfinishedLevelRecordsKeepTheirFieldNames) {
    const StageBlocksMessage blocks({{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}, 2, 9, 1200, 1, 14, 10014,
                                    {0, 1, 0, 0, 2, 0});
    EXPECT_EQ(
        blocks.ToJson(),
        "{\"_typeArray\":\"1,2|3,4\",\"_numArray\":\"5,6|7,8\",\"_parentDownCount\":2,\"_num2WillShowRow\":9,"
        "\"_presentScore\":1200,\"_isCanRevive\":1,\"_sortIndex\":14,\"_key\":10014,\"_usePropStr\":\"0|1|0|"
        "0|2|0\"}");
    EXPECT_EQ(StageBlocksMessage::FromJson(blocks.ToJson()), blocks);
    EXPECT_EQ(blocks.sortIndex(), 14);
    EXPECT_EQ(blocks.key(), 10014);

    // 0.75 is exact in binary, so its text form can be compared without rounding.
    const StageBallsMessage balls(31, 2, 0.75);
    EXPECT_EQ(balls.ToJson(), "{\"_ballsCount\":31,\"_tempBallsCount\":2,\"_positionX\":0.75}");
    EXPECT_EQ(StageBallsMessage::FromJson(balls.ToJson()), balls);

    engine::LogCapture log;
    // Unlike the level-state record, these records are refused whole when a field is absent.
    EXPECT_FALSE(StageBlocksMessage::FromJson("{\"_typeArray\":\"\",\"_sortIndex\":3}")) << "a half record";
    // All nine fields are present here, so the refusal comes from _sortIndex, which is too large
    // for a 32-bit integer.
    EXPECT_FALSE(StageBlocksMessage::FromJson(
        "{\"_typeArray\":\"\",\"_numArray\":\"\",\"_parentDownCount\":0,\"_num2WillShowRow\":0,\"_"
        "presentScore\":0,"
        "\"_isCanRevive\":1,\"_sortIndex\":99999999999,\"_key\":0,\"_usePropStr\":\"\"}"));
    // A number written as text is not converted.
    EXPECT_FALSE(
        StageBallsMessage::FromJson("{\"_ballsCount\":\"3\",\"_tempBallsCount\":0,\"_positionX\":0}"));
}

// Names go from value to text and back, so every member must have a name that leads to it alone.
TEST(LegacyStoreKeys, MemberNamesAreTheKeys) {
    std::set<std::string> tags;
    for (int i = 0; i < MTagCount; ++i) {
        const std::string name(MTagName(static_cast<MTag>(i)));
        EXPECT_EQ(MTagFromName(name), static_cast<MTag>(i)) << name;
        tags.insert(name);
    }
    // Equal names would collapse in the set and make it smaller than 96.
    EXPECT_EQ(tags.size(), 96u);
    EXPECT_EQ(MTagName(MTag::Kestrune), "Kestrune");
    // These pin the numeric values. A member inserted near the top would shift all the later ones,
    // for instance CoinsNumber from 8 to 9.
    EXPECT_EQ(static_cast<int>(MTag::CoinsNumber), 8);
    EXPECT_EQ(static_cast<int>(MTag::UnlockStageCount), 29);
    EXPECT_EQ(static_cast<int>(MTag::MTaskProgress), 39);
    EXPECT_EQ(static_cast<int>(MTag::MSubscriptionState), 52);
    EXPECT_EQ(MTagName(static_cast<MTag>(95)), "PFBPZV3UnlockStageCount");
    // One past the last member gives an empty name.
    EXPECT_EQ(MTagName(static_cast<MTag>(96)), "");

    std::set<std::string> prefs;
    for (int i = 0; i < PlayerPrefsKeyCount; ++i)
        prefs.insert(std::string(PlayerPrefsKeyName(static_cast<PlayerPrefsKey>(i))));
    EXPECT_EQ(prefs.size(), 45u);
    EXPECT_EQ(PlayerPrefsKeyName(PlayerPrefsKey::StageScoreAndStars), "StageScoreAndStars");
    EXPECT_EQ(static_cast<int>(PlayerPrefsKey::FirstOpenTime), 23);
    EXPECT_EQ(PlayerPrefsKeyName(static_cast<PlayerPrefsKey>(44)), "IsFirstOpenShopPanel");
    for (int i = 0; i <= 12; ++i) {
        // Members 0 to 12 have the same name in both lists, with 5 left out of the comparison.
        if (i == 5) continue;
        EXPECT_EQ(PlayerPrefsKeyName(static_cast<PlayerPrefsKey>(i)), MTagName(static_cast<MTag>(i)));
    }
}

// The tests below write preferences and need the data folder from the base fixture; the record and
// key tests above work in memory and do without it.
class LegacyStoreTest : public DataDirTest {};

TEST_F(LegacyStoreTest, RunTimeValuesAndTheirDefaults) {
    // The defaults must be read before the first write: times that were not set are the text "-1",
    // and an unset flag is 0.
    EXPECT_EQ(DataRecord::FirstOpenTime(), "-1");
    EXPECT_EQ(DataRecord::NewPlayerGiftEndTime(), "-1");
    EXPECT_EQ(DataRecord::IsBuyValueGfit(), 0);
    DataRecord::FirstOpenTime("1700000000000");
    DataRecord::IsBuyNewPlayerGift(1);
    DataRecord::IsBuyPlayGift(1);
    DataRecord::IsBuyLuxuryGfit(1);
    DataRecord::IsBuyValueGfit(1);
    DataRecord::IsFirstOpenShopPanel(1);
    // Nothing here asks for a save, so the values must survive reopening by the setters alone.
    // They are then read by literal key, which also pins the stored names.
    PlayerPrefs::Open(dir_ / "prefs.json");  // the next start
    EXPECT_EQ(PlayerPrefs::GetString("FirstOpenTime"), "1700000000000");
    for (const char* key :
         {"IsBuyNewPlayerGift", "IsBuyPlayGift", "IsBuyLuxuryGfit", "IsBuyValueGfit", "IsFirstOpenShopPanel"})
        EXPECT_EQ(PlayerPrefs::GetInt(key), 1) << key;
}

// The argument has no effect on the result, which is the stored first-open time plus 24 hours.
TEST_F(LegacyStoreTest, TheEndOfTheFirstDayComesFromTheStoredFirstOpenTime) {
    DataRecord::FirstOpenTime("1700000000000");
    const auto expected = DataRecord::TimePoint(std::chrono::milliseconds(1700000000000LL)) + 24h;
    EXPECT_EQ(DataRecord::GetEndTime("ignored"), expected);
    EXPECT_EQ(DataRecord::GetEndTime(""), expected);
    // With "-1" stored the end falls near the epoch, well under the bound of 48 hours after it,
    // although the argument is a valid recent time.
    DataRecord::FirstOpenTime("-1");
    EXPECT_LT(DataRecord::GetEndTime("1700000000000"), DataRecord::TimePoint(std::chrono::hours(48)))
        << "without a network time every window has ended";
}

// The end depends on the calendar day, not on a fixed length: from 10:30 it is 13.5 hours away.
TEST_F(LegacyStoreTest, TheNewPlayerGiftEndsAtTheNextLocalMidnight) {
    const auto start = At("2024-05-01 10:30:00");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count();
    EXPECT_EQ(DataRecord::GetNewPlayerEndDateTime(ms), At("2024-05-02 00:00:00"));
}

TEST_F(LegacyStoreTest, PreferenceArrays) {
    EXPECT_TRUE(DataRecord::SetIntArray("a", {5, 10, 15}));
    EXPECT_EQ(PlayerPrefs::GetString("a"), "5|10|15");
    EXPECT_EQ(DataRecord::GetIntArray("a"), (std::vector<int>{5, 10, 15}));
    // The refused write is reported by the false result and leaves the earlier value in place.
    EXPECT_FALSE(DataRecord::SetIntArray("a", {}));
    EXPECT_EQ(PlayerPrefs::GetString("a"), "5|10|15") << "an empty array is never stored";
    // The second argument is the fill value and the third the number of copies; without them an
    // absent key gives an empty array.
    EXPECT_EQ(DataRecord::GetIntArray("absent", 10001, 1), std::vector<int>{10001});
    EXPECT_TRUE(DataRecord::GetIntArray("absent").empty());
    // An element that is not a number reads as 0, so the third value keeps its index.
    PlayerPrefs::SetString("bad", "1|x|3");
    EXPECT_EQ(DataRecord::GetIntArray("bad"), (std::vector<int>{1, 0, 3}));

    // The values must come back equal, so the text needs enough digits: with six, 123456.78 would
    // return as 123457.
    const std::vector<float> floats{0.1f, -2.5f, 1e-7f, 123456.78f};
    EXPECT_TRUE(DataRecord::SetFloatArray("f", floats));
    EXPECT_EQ(DataRecord::GetFloatArray("f"), floats);
    EXPECT_EQ(DataRecord::GetFloatArray("nof", 1.5f, 2), (std::vector<float>{1.5f, 1.5f}));

    // Strings are separated by line breaks, so a bar inside one is kept. The empty last string
    // leaves a trailing break and must still be read back as a third element.
    const std::vector<std::string> lines{"one", "two|three", ""};
    EXPECT_TRUE(DataRecord::SetStringArray("s", lines));
    EXPECT_EQ(PlayerPrefs::GetString("s"), "one\ntwo|three\n");
    EXPECT_EQ(DataRecord::GetStringArray("s"), lines);
}

}  // namespace
}  // namespace gametest
