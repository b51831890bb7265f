// The game's executable started on odd files where its save and its settings belong: it neither
// hangs nor floods its log, and tells what it found.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/AppRun.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string log;
    fs::path data;
};

int CountLines(const std::string& log, const std::string& fragment = {}) {
    std::istringstream in(log);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find(fragment) != std::string::npos ? 1 : 0;
    return n;
}

class OddFilesRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("bounce-oddfiles-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A headless run on a data folder that `prepare` fills first; a run that hangs is stopped
    // after two minutes (exit code 124).
    Outcome Play(const std::string& name, int frames, const std::function<void(const fs::path&)>& prepare,
                 const fs::path& package = fs::path(BOUNCE_BINARY_DIR) / "package") {
        Outcome r;
        r.data = dir_ / name;
        fs::create_directories(r.data);
        prepare(r.data);
        const fs::path out = dir_ / (name + ".txt");
        const std::string cmd = "timeout 120 " + std::string(BOUNCE_APP) + " --headless --package " +
                                package.string() + " --data-dir " + r.data.string() + " --frames " +
                                std::to_string(frames) + " --seed 1 > " + out.string() + " 2>&1";
        const int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.log = testsupport::ReadText(out);
        return r;
    }

    // The built package seen through links, with `config` standing where its config.ini was.
    fs::path PackageWith(const std::function<void(const fs::path&)>& config) {
        const fs::path built = fs::path(BOUNCE_BINARY_DIR) / "package";
        const fs::path into = dir_ / "package";
        fs::create_directories(into);
        for (const auto& item : fs::directory_iterator(built))
            if (item.path().filename() != "config.ini")
                fs::create_directory_symlink(item.path(), into / item.path().filename());
        config(into / "config.ini");
        return into;
    }

    fs::path dir_;
};

// A FIFO in the save file's place once held the game in open() for ever. It is unreadable like
// any damaged save: nothing to rebuild from, so it is deleted and the dialog says so.
TEST_F(OddFilesRunTest, ASaveThatIsAFifoIsUnreadableAndTheGameGoesOn) {
    const Outcome r = Play("fifo", 300, [](const fs::path& data) {
        ASSERT_EQ(::mkfifo((data / "save.json").c_str(), 0644), 0);
    });
    ASSERT_EQ(r.exitCode, 0) << "124: it hung\n" << r.log;
    EXPECT_EQ(CountLines(r.log, "[error] SaveFile: "), 1) << r.log;
    EXPECT_EQ(CountLines(r.log, "[error] DataError: "), 1);
    EXPECT_EQ(CountLines(r.log, "not a regular file"), 2) << "the package's line and the check's";
    EXPECT_EQ(CountLines(r.log, "文档读取不了,估计没法修复,删了好过。"), 1);
    EXPECT_EQ(CountLines(r.log, "启动流程完成 LaunchComplete"), 1);
    struct stat st {};
    EXPECT_TRUE(::stat((r.data / "save.json").c_str(), &st) != 0 || S_ISREG(st.st_mode))
        << "the FIFO is gone";
}

// A save that stays unreadable (a folder that cannot be deleted in its place) fails every read
// of every frame: the log says each cause once, with its count as it grows.
TEST_F(OddFilesRunTest, ASaveThatStaysUnreadableDoesNotFloodTheLog) {
    const Outcome r =
        Play("folder", 450, [](const fs::path& data) { fs::create_directories(data / "save.json" / "x"); });
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_LE(CountLines(r.log, "存档读取失败,key = "), 4) << r.log;
    EXPECT_LE(CountLines(r.log, "存档写入失败,key = "), 4);
    EXPECT_LE(CountLines(r.log, "SaveFile: "), 4);
    EXPECT_LT(CountLines(r.log), 200) << "a clean start logs about 100 lines";
}

// "config.ini" that is a folder fails like a missing file: the error with its path, the built-in
// settings, and no line of it read.
TEST_F(OddFilesRunTest, AConfigIniThatIsAFolderIsLoggedLikeAMissingFile) {
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "folder" : "missing");
        fs::remove_all(dir_ / "package");
        const fs::path package = PackageWith([folder](const fs::path& config) {
            if (folder) fs::create_directories(config / "inside");
        });
        const Outcome r = Play(
            folder ? "config-folder" : "config-missing", 120, [](const fs::path&) {}, package);
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(CountLines(r.log, "[error] 本地配置文件 " + (package / "config.ini").string() +
                                        " 加载失败,error "),
                  1)
            << r.log;
        EXPECT_EQ(CountLines(r.log, "无效配置,"), 0);
        EXPECT_EQ(CountLines(r.log, "读取本地游戏配置 key: "), 0);
    }
}

// A clean start on the shipped settings: no warning about them, and the log written to a file
// carries no colour tags.
TEST_F(OddFilesRunTest, ACleanStartLogsPlainLinesWithoutSettingsWarnings) {
    const Outcome r = Play("clean", 300, [](const fs::path&) {});
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(CountLines(r.log, "无效配置,"), 0) << r.log;
    EXPECT_EQ(CountLines(r.log, "<color="), 0);
    EXPECT_EQ(CountLines(r.log, "</color>"), 0);
    EXPECT_EQ(CountLines(r.log, "\x1b["), 0) << "not a terminal: no colour codes";
    EXPECT_GE(CountLines(r.log, "任务初始化成功"), 1) << "the line that carried a tag is still there";
}

}  // namespace
