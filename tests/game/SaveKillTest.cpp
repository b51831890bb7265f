// A game killed (SIGKILL) at random moments while it saves: every next start finds a save no
// older than the last write that completed, whose records all read back, and needs no repair.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "engine/runtime/Log.h"
#include "game/data/MZV3DataCheck.h"
#include "tests/game/ArchiveFixture.h"

namespace gametest {
namespace {

class SaveKillTest : public DataDirTest {};

// What the end of one level writes: the level's record, the coins, the next level, the
// in-play check's backup. Goes on from the save it finds; reports `round` on `report` once all
// of it is on disk.
[[noreturn]] void PlayForever(int report) {
    engine::Log::SetConsole(false);
    auto keys = std::make_shared<ZKQCoreDataAccess>();
    MArchiveModule archive;
    for (int round = archive.UnlockedStageCount();; ++round) {
        archive.SetStageStarsByIndexToJson(static_cast<uint32_t>(round % 40),
                                           static_cast<uint32_t>(1 + round % 3));
        archive.GameCoin(round * 10);
        archive.UnlockedStageCount(round + 1);
        archive.SaveStageBallsMessageFromJsonUtility(round, round, 0.5);
        if (MZV3GaimgCheckStrategy(keys).CheckAndBackupZV3Data() != MErrorDefine::NO_ERROR) ::_exit(3);
        if (::write(report, &round, sizeof round) != sizeof round) ::_exit(4);
    }
}

// What the start after a kill found.
struct StartReport {
    int code = -1;
    int levels = 0;
    int coins = 0;
    int damagedRecords = -1;  // in the save and in its backup
    int warnings = -1, errors = -1;
    bool saveReadable = false;
    int savedLevels = 0, mirroredLevels = 0;  // before the check
};

// A start of the game in a process of its own (no state of the killed run, no cache): the
// preferences from disk, the open check, then the archive's values.
StartReport StartAgain(const fs::path& prefs) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        engine::Log::SetConsole(false);
        engine::PlayerPrefs::Open(prefs);
        StartReport r;
        r.savedLevels = engine::SaveFile::Default().Load("UnlockStageCount", -1);
        r.mirroredLevels = engine::PlayerPrefs::GetInt("PFBPZV3UnlockStageCount", -1);
        engine::LogCapture log;
        r.code = MZV3OpenCheckStrategy(std::make_shared<ZKQCoreDataAccess>()).CheckAndBackupZV3Data();
        r.warnings = log.Count(engine::LogLevel::Warning);
        r.errors = log.Count(engine::LogLevel::Error);
        const engine::SaveFile save = engine::SaveFile::Default();
        r.saveReadable = save.Check().ok();
        r.damagedRecords =
            static_cast<int>(MArchiveModule::DamagedRecords(save).size() +
                             MArchiveModule::DamagedRecords(engine::SaveFile(save.backupPath())).size());
        MArchiveModule archive;
        r.levels = archive.UnlockedStageCount();
        r.coins = archive.GameCoin();
        const bool sent = ::write(pipeFds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
        ::_exit(sent ? 0 : 1);
    }
    ::close(pipeFds[1]);
    StartReport r;
    if (::read(pipeFds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = {};
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return r;
}

TEST_F(SaveKillTest, EveryStartAfterAKillFindsTheLastCompletedWriteAndNeedsNoRepair) {
    std::mt19937 rng(20261226);
    constexpr int kKills = 40;
    int lastCompleted = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            engine::PlayerPrefs::Open(dir_ / "prefs.json");
            PlayForever(pipeFds[1]);
        }
        ::close(pipeFds[1]);
        // Let the first write of this run complete, then kill at a random moment after it.
        int round = 0;
        ASSERT_EQ(::read(pipeFds[0], &round, sizeof round), static_cast<ssize_t>(sizeof round));
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the game stopped on its own: " << status;
        int completed = round;
        while (::read(pipeFds[0], &round, sizeof round) == static_cast<ssize_t>(sizeof round))
            completed = round;
        ::close(pipeFds[0]);
        ASSERT_GT(completed, lastCompleted);
        lastCompleted = completed;

        const StartReport start = StartAgain(dir_ / "prefs.json");
        EXPECT_EQ(start.code, MErrorDefine::NO_ERROR)
            << "levels: saved " << start.savedLevels << ", mirrored " << start.mirroredLevels
            << ", last completed " << lastCompleted;
        EXPECT_EQ(start.warnings, 0);
        EXPECT_EQ(start.errors, 0);
        EXPECT_TRUE(start.saveReadable);
        EXPECT_EQ(start.damagedRecords, 0);
        EXPECT_GE(start.levels, lastCompleted + 1) << "no older than the last completed write";
        EXPECT_GE(start.coins, lastCompleted * 10);
    }
}

}  // namespace
}  // namespace gametest
