// Damaged and hand-edited save files thrown at the open-time check and at the archive's reads.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/Log.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MZV3DataCheck.h"
#include "tests/game/ArchiveFixture.h"

namespace {

using gametest::ArchiveTest;

// Builds one good save, damages copies of it in three ways (flipped bits, a cut tail, edited JSON
// values) and puts each through the archive's reads and the open-time check. The mutators are
// static and draw from the generator passed to them, so a run depends on the seed and on the order
// of the draws. MakeValidSave must run first, since its text is the source for each mutation.
class FuzzSaveFileTest : public ArchiveTest {
  protected:
    // A save with a value of every stored kind: numbers, flags, texts, dates, arrays, records.
    std::string MakeValidSave() {
        // The ids used here, ball 10003, stage index 1 and task "1", are the ones ReadEverything
        // asks for, so a change in one place needs the same change in the other.
        archive_->GameCoin(1234);
        archive_->UnlockedStageCount(7);
        archive_->PrecentBallKey(10003);
        archive_->UnlockedBalls({10001, 10003});
        archive_->PropInventory({1, 2, 3, 0, 0, 5});
        archive_->SetStageStarsByIndexToJson(1, 3);
        archive_->SetStageScoreByIndexToJson(1, 250);
        archive_->SaveStageBlockMessageFromJsonUtility(
            StageBlocksMessage("1,0,2|0,3,0", "5,0,9|0,4,0", 2, 3, 120, 1, 4, 10004, "1|0|0|2|0|0"));
        archive_->SaveStageBallsMessageFromJsonUtility(12, 2, -1.5);
        archive_->DailyLoginDate(At("2024-04-30 09:00:00"));
        archive_->DailyLoginTrack(3);
        archive_->FirstOpenGameTime(At("2024-04-01 08:00:00"));
        archive_->SetMADVideoTop4Reward({10, 20, 30, 40});
        archive_->SetFBName("player");
        archive_->MFirstEntryLevel_01(false);
        archive_->MPlayGameTime(42);
        archive_->GetTaskProgress("1", {0, 0, 0});
        archive_->SaveTaskProgress("1", {2, 1, 5});
        archive_->SaveTaskDataNow();
        return Save().LoadRaw();
    }

    // Every read the game makes of a save at start-up and in play, on a fresh archive.
    void ReadEverything() {
        Reopen();
        // Bound after Reopen, so that it refers to the archive Reopen leaves in archive_.
        MArchiveModule& a = *archive_;
        // The results are dropped because a damaged file may give odd values. What matters is that
        // each call returns without a crash or an escaping exception.
        a.GameCoin();
        a.UnlockedStageCount();
        a.PrecentBallKey();
        a.UnlockedBalls();
        a.IsUnlockedBall(10003);
        a.PropInventory();
        a.GetPropBtnCount(10004);
        a.GetStageMessageFromJsonUtility();
        a.GetStageBallsMessageFromJsonUtility();
        a.GetRestorableStageMessage(20);
        a.GetStageStarsByIndexFormJson(1);
        a.GetStageScoreByIndexFormJson(1);
        a.GetAllStarsCount();
        a.ReCounterStarsCount();
        a.DailyLoginDate();
        a.CheckDailyLogin();
        a.DailyLoginTrack();
        a.FirstOpenGameTime();
        a.GetMADVideoTop4Reawrd();
        a.GetFBName();
        a.MFirstEntryLevel_01();
        a.MPlayGameTime();
        a.GetTaskProgress("1", {0, 0, 0});
        a.IsSuperAimPlayer();
        a.IsInSubscriptionState();
        a.SubcriptEndTimeUTC();
        a.MGoldAimTryEnd();
        a.PromoTrack();
        a.RepeatTime();
        a.HasKey(MTag::CoinsNumber);
    }

    // Flips one to eight single bits. The positions are drawn independently, so the same bit can
    // be hit twice and come back to its old value.
    static std::string FlipBytes(std::string bytes, std::mt19937& rng) {
        // On empty input size() - 1 would wrap round to the largest size_t and the index would
        // fall outside the string.
        if (bytes.empty()) return bytes;
        const int flips = std::uniform_int_distribution<int>(1, 8)(rng);
        for (int i = 0; i < flips; ++i) {
            const size_t at = std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng);
            // XOR with a one-bit mask changes exactly one bit: 'A' (0x41) with bit 1 becomes 0x43,
            // 'C'.
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << std::uniform_int_distribution<int>(0, 7)(rng)));
        }
        return bytes;
    }

    // Both ends of the range are included, so the result can be an empty file or the whole
    // undamaged text.
    static std::string Truncate(const std::string& bytes, std::mt19937& rng) {
        return bytes.substr(0, std::uniform_int_distribution<size_t>(0, bytes.size())(rng));
    }

    // A JSON value of a random kind, including the awkward ones a hand edit leaves.
    static nlohmann::json OddValue(std::mt19937& rng) {
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
            case 0:
                return nullptr;
            case 1:
                return -1;
            case 2:
                // The LL suffix makes this a 64-bit product, 8589934588, which no 32-bit integer
                // can hold.
                return 2147483647LL * 4;
            case 3:
                // The lowest 32-bit integer, which has no positive counterpart of the same width.
                return -2147483648LL;
            case 4:
                // Finite as a double but far beyond the range of float.
                return 1.5e300;
            case 5:
                return "not a value";
            case 6:
                return nlohmann::json::array({1, "x", nullptr});
            case 7:
                return nlohmann::json::object({{"x", 1}});
            case 8:
                return true;
            default:
                return "";
        }
    }

    // Replaces one value somewhere in the tree, or drops a member.
    static void EditOne(nlohmann::json& node, std::mt19937& rng, int depth = 0) {
        // The walk ends at a plain value, at an empty container, or at depth 7, where a whole
        // subtree is replaced. The test for empty also keeps size() - 1 below from wrapping. An
        // empty or scalar root is itself replaced, so the document need not stay an object.
        if ((!node.is_object() && !node.is_array()) || node.empty() || depth > 6) {
            node = OddValue(rng);
            return;
        }
        const size_t pick = std::uniform_int_distribution<size_t>(0, node.size() - 1)(rng);
        if (node.is_object()) {
            auto it = node.begin();
            std::advance(it, static_cast<long>(pick));
            // One pick in five drops the member instead of going deeper. The return is needed
            // because erasing leaves the iterator invalid.
            if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) {
                node.erase(it.key());
                return;
            }
            EditOne(it.value(), rng, depth + 1);
        } else {
            EditOne(node[pick], rng, depth + 1);
        }
    }

    // Unlike the other two mutators, this one writes well-formed JSON again, so the damage lies in
    // types, ranges and absent members rather than in syntax. A later edit may land on a value an
    // earlier one already changed.
    static std::string EditJson(const std::string& bytes, std::mt19937& rng) {
        // With the last argument false, a parse error gives a discarded value instead of an
        // exception, and the input is then returned unchanged.
        nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
        if (doc.is_discarded()) return bytes;
        const int edits = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int i = 0; i < edits; ++i) EditOne(doc, rng);
        return doc.dump();
    }
};

TEST_F(FuzzSaveFileTest, MutatedSavesNeverStopTheCheckOrTheReads) {
    const std::string valid = MakeValidSave();
    ASSERT_FALSE(valid.empty());
    // The backup has to be made while the save is still good, because its text is put back in the
    // loop below.
    ASSERT_TRUE(Save().Backup().ok());
    const std::string validBackup = Backup().LoadRaw();
    const std::set<int> openCodes{MErrorDefine::NO_ERROR,           MErrorDefine::ERROR_OP_LOSE_BP,
                                  MErrorDefine::ERROR_OP_LOSE_PF,   MErrorDefine::ERROR_OP_PARTLOSE,
                                  MErrorDefine::ERROR_OP_FORMAT_BP, MErrorDefine::ERROR_OP_FORMAT_DELETE,
                                  MErrorDefine::ERROR_OP_NOFILE_BP};

    // Thousands of damaged files log thousands of errors; they are expected here.
    struct Quiet {
        Quiet() { engine::Log::SetConsole(false); }
        // A failing ASSERT returns from the test body at once; the destructor still turns the
        // console on again for the tests that follow.
        ~Quiet() { engine::Log::SetConsole(true); }
    } quiet;
    // A fixed seed repeats the same damage on each run with the same standard library, so the
    // round number in a failure message is enough to find the case. An added or removed draw
    // changes every later round.
    std::mt19937 rng(20240501);
    constexpr int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round) {
        std::string mutated;
        // The cycle of three here and the cycle of four for the backup share no factor, so each
        // kind of damage also meets a damaged backup: rounds 3, 7 and 11 are a flip, a cut and an
        // edit.
        switch (round % 3) {
            case 0:
                mutated = FlipBytes(valid, rng);
                break;
            case 1:
                mutated = Truncate(valid, rng);
                break;
            default:
                mutated = EditJson(valid, rng);
                break;
        }
        // Both files are written anew each round, so nothing the previous check or reads did to
        // them carries over.
        ASSERT_TRUE(Save().SaveRaw(mutated).ok());
        // Every fourth round the backup is damaged as well, so no repair source is good.
        ASSERT_TRUE(Backup().SaveRaw(round % 4 == 3 ? FlipBytes(validBackup, rng) : validBackup).ok());

        // Reads before any repair, as the archive makes them if the check never ran.
        ReadEverything();
        MZV3OpenCheckStrategy check(std::make_shared<ZKQCoreDataAccess>());
        const int code = check.CheckAndBackupZV3Data();
        ASSERT_TRUE(openCodes.count(code)) << "round " << round << " code " << code;
        // After the check the game plays on a file it can parse, or on none.
        const engine::SaveStatus status = Save().Check();
        ASSERT_TRUE(status.ok() || status.code == engine::SaveStatus::Code::NotFound)
            << "round " << round << ": " << status.message;
        // Another reopened archive reads what the check left, so a repair that the reads cannot
        // cope with shows up in the same round.
        ReadEverything();
    }
}

}  // namespace
