/*
 * Spreads a list of levels over forked worker processes and gathers the results through shared
 * memory. RunLevels maps one zeroed block with a slot per level, and each worker opens its own
 * BotSession, takes the next index from a shared counter, plays that level and fills its slot. The
 * slot's state is written last and tells the parent that the rest can be read. Meanwhile the
 * parent polls the slots, passes results on in list order and reaps the workers.
 */
#include "tools/level_bot/Parallel.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

namespace levelbot {
namespace {

// kWaiting has to be zero, since the block is cleared with memset and untouched slots must read as
// waiting.
enum State : int { kWaiting = 0, kDone = 1, kFailed = 2 };

// A result as it crosses from a worker to the parent through shared memory.
struct SharedResult {
    // Written after all other fields of the slot and read before them. The slot holds plain values
    // and fixed arrays only, as a pointer into a worker's heap would mean nothing in the parent.
    std::atomic<int> state;
    int level, key, won, turns, score, stars, rows, balls, blocks, recalls, trials;
    int strongWon, strongScore, strongStars;
    long long numbers, frames;
    char note[160];
};

// results is the start of an array that runs past the struct; RunLevels maps the extra room for
// one slot per level.
struct Shared {
    std::atomic<int> next;
    char error[256];
    SharedResult results[1];
};

void Store(const LevelResult& r, SharedResult& s) {
    s.level = r.level, s.key = r.key, s.won = r.won, s.turns = r.turns, s.score = r.score, s.stars = r.stars;
    s.rows = r.rows, s.balls = r.balls, s.blocks = r.blocks, s.recalls = r.recalls, s.trials = r.trials;
    s.numbers = r.numbers, s.frames = r.frames;
    s.strongWon = r.strongWon, s.strongScore = r.strongScore, s.strongStars = r.strongStars;
    // Cuts a long note to 159 characters and always ends it with a null, which Load relies on.
    std::snprintf(s.note, sizeof s.note, "%s", r.note.c_str());
}

LevelResult Load(const SharedResult& s) {
    LevelResult r;
    r.level = s.level, r.key = s.key, r.won = s.won != 0, r.turns = s.turns, r.score = s.score, r.stars = s.stars;
    r.rows = s.rows, r.balls = s.balls, r.blocks = s.blocks, r.recalls = s.recalls, r.trials = s.trials;
    r.numbers = s.numbers, r.frames = s.frames;
    r.strongWon = s.strongWon != 0, r.strongScore = s.strongScore, r.strongStars = s.strongStars;
    r.note = s.note;
    return r;
}

void Worker(const RunConfig& config, const std::vector<int>& levels, Shared& shared, int index) {
    // Process id and index give each worker a folder of its own, which matters because Open
    // empties the folder it is given.
    const std::string dir =
        (std::filesystem::path(config.workDir) / ("worker_" + std::to_string(::getpid()) + "_" +
                                                  std::to_string(index)))
            .string();
    BotSession session;
    std::string error;
    const bool open = session.Open(config.packageDir, dir, config.levelTable, error);
    for (;;) {
        // The atomic add hands each index to exactly one worker, so a quick worker simply takes
        // more levels.
        const int i = shared.next.fetch_add(1);
        if (i >= static_cast<int>(levels.size())) break;
        SharedResult& slot = shared.results[i];
        // A worker that could not open still takes indices and marks them failed, so that they do
        // not stay waiting. The message is written before the state that announces it.
        if (!open) {
            std::snprintf(shared.error, sizeof shared.error, "%s", error.c_str());
            slot.state.store(kFailed);
            continue;
        }
        Store(session.Play(levels[static_cast<size_t>(i)], config.settings,
                           config.strong ? &*config.strong : nullptr),
              slot);
        slot.state.store(kDone);
    }
    session.Close();
    std::filesystem::remove_all(dir);
}

}  // namespace

// Accepts numbers, ranges and ranges with a step: 1-10/3,20 gives 1, 4, 7, 10, 20. One malformed
// item empties the whole result; order and repeats are kept.
std::vector<int> ParseLevels(const std::string& text) {
    std::vector<int> out;
    std::istringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        int from = 0, to = 0, every = 1;
        char dash = 0, slash = 0;
        std::istringstream in(item);
        if (!(in >> from)) return {};
        to = from;
        if (in >> dash) {
            if (dash != '-' || !(in >> to)) return {};
            if (in >> slash) {
                if (slash != '/' || !(in >> every)) return {};
            }
        }
        std::string rest;
        if (in >> rest || from < 1 || to < from || every < 1) return {};
        for (int l = from; l <= to; l += every) out.push_back(l);
    }
    return out;
}

bool RunLevels(const RunConfig& config, const std::vector<int>& levels,
               const std::function<void(const LevelResult&)>& onResult, std::vector<LevelResult>& out,
               std::string& error) {
    out.clear();
    if (levels.empty()) return true;
    const size_t bytes = sizeof(Shared) + sizeof(SharedResult) * levels.size();
    void* mem = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        error = "no shared memory for the results";
        return false;
    }
    std::memset(mem, 0, bytes);
    auto& shared = *static_cast<Shared*>(mem);
    // At least one worker and never more than there are levels: 8 jobs for 3 levels start 3.
    const int jobs = std::max(1, std::min<int>(config.jobs, static_cast<int>(levels.size())));
    std::vector<pid_t> children;
    for (int j = 0; j < jobs; ++j) {
        const pid_t pid = ::fork();
        // The child leaves through _exit, so it neither runs the parent's exit handlers nor
        // flushes output buffers copied by the fork.
        if (pid == 0) {
            Worker(config, levels, shared, j);
            ::_exit(0);
        }
        if (pid > 0) children.push_back(pid);
    }
    bool ok = !children.empty();
    if (!ok) error = "no worker process could be started";
    size_t reported = 0;
    // Stops at the first waiting slot to keep list order: with slots 0 and 2 done and 1 still
    // waiting, only 0 is reported. Failed slots add nothing to out, which can then be shorter than
    // levels.
    auto report = [&] {
        while (reported < levels.size()) {
            const int state = shared.results[reported].state.load();
            if (state == kWaiting) break;
            if (state == kFailed) {
                ok = false;
                error = std::string("a worker could not start the game: ") + shared.error;
            } else {
                out.push_back(Load(shared.results[reported]));
                if (onResult) onResult(out.back());
            }
            ++reported;
        }
    };
    size_t running = children.size();
    while (running > 0) {
        report();
        int status = 0;
        // Does not block, so results are reported while workers still run.
        const pid_t done = ::waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            --running;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ok = false;
                error = "a worker process ended abnormally";
            }
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Picks up results stored between the last poll and the exit of the last worker.
    report();
    // Reached with ok still true only if no failure was noted, so an earlier message is not
    // overwritten.
    if (reported < levels.size() && ok) {
        ok = false;
        error = "levels were left unplayed by a worker that ended";
    }
    ::munmap(mem, bytes);
    return ok;
}

}  // namespace levelbot
