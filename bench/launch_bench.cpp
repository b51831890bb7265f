// Time from process start to LaunchComplete: the game's executable runs headless and the clock
// stops when it logs the end of its launch. The first run fills the data folder; the timed runs
// then start with a warm cache, as a player's second start does.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

extern char** environ;
namespace fs = std::filesystem;

namespace {

const char* kLaunchCompleteLine = "LaunchComplete";

// Seconds until the launch-complete line; negative when the run ended without it.
double TimeToLaunchComplete(const std::string& dataDir) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string app = std::string(BOUNCE_BINARY_DIR) + "/app/bounce";
    std::string package = std::string(BOUNCE_BINARY_DIR) + "/package";
    const char* argv[] = {app.c_str(), "--headless", "--frames", "3000", "--package", package.c_str(),
                          "--data-dir", dataDir.c_str(), nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, app.c_str(), &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    double seconds = -1;
    FILE* in = fdopen(out[0], "r");
    char line[4096];
    while (std::fgets(line, sizeof line, in)) {
        if (std::string(line).find(kLaunchCompleteLine) != std::string::npos) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGTERM);
    std::fclose(in);
    int status = 0;
    waitpid(pid, &status, 0);
    return seconds;
}

void BM_StartToLaunchCompleteWarm(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / "bounce-bench-launch";
    fs::remove_all(dir);
    if (TimeToLaunchComplete(dir.string()) < 0) {
        state.SkipWithError("the game did not report LaunchComplete");
        return;
    }
    for (auto _ : state) {
        double s = TimeToLaunchComplete(dir.string());
        if (s < 0) {
            state.SkipWithError("the game did not report LaunchComplete");
            return;
        }
        state.SetIterationTime(s);
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_StartToLaunchCompleteWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
