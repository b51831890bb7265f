// Level results sent to the local test server's statistics path: order, one request at a time,
// the exact query, escaping, server errors and an offline spell that loses nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bridges/TolvStageAnalisisy.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "tests/support/TestServer.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using Queries = std::vector<std::string>;

// The score goes out as i_param3, and i_param2 is not passed in here: the record works it out,
// giving 2 for a score of 149 and 0 for a score of 0. The version becomes str_param7, the one free
// text the escaping test varies.
StageAnalisisyData Result(int score, std::string version = "1.0") {
    return StageAnalisisyData(3, score, 1, 10004, "7", std::move(version), "0~1~0~0~2~0", 4, 1, 0, 0);
}

// The query part of a level result with score 149, version "1.0".
constexpr const char* kSample =
    "game_name=Kestrune&stcs_type=2&i_param1=3&i_param2=2&i_param3=149&i_param4=1&i_param9=10004"
    "&str_param8=7&str_param7=1.0&str_param10=0~1~0~0~2~0&i_param11=4&i_param12=1&i_param17=0&i_param18=0";

// Drives a real sender against a local HTTP server by stepping engine frames by hand. Game time
// advances by a fixed step per frame, while waits and server stalls run on real time, so tests
// either settle the queue or run frames for a set span to look at a state in between.
class StatisticsSenderTest : public ::testing::Test {
  protected:
    testsupport::TestServer server;
    // Belongs to the game object made in SetUp; the tests never delete it, and it must not be used
    // after the world is reset.
    TolvStageAnalisisy* sender = nullptr;

    void SetUp() override {
        ASSERT_TRUE(server.ok());
        engine::World::Reset();
        engine::Time::Reset();
        Online(true);
        // Made directly rather than through Instance(): the once-destroyed mark lasts the process.
        auto go = engine::GameObject::Create("statistics");
        sender = go->AddComponent<TolvStageAnalisisy>();
        sender->SetServerURL(server.Url("/statistics"));
    }
    // Requests are aborted before the world goes, so none is still running when its sender is
    // destroyed. Reachability is process-wide and some tests switch it off, so it is put back for
    // the next one.
    void TearDown() override {
        engine::WebRequests::AbortAll();
        engine::World::Reset();
        Online(true);
    }
    static void Online(bool on) {
        engine::Application::setInternetReachability(
            on ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
               : engine::NetworkReachability::NotReachable);
    }
    // Polling comes before the updates, so a request finished by this poll can be seen by
    // components in the same frame.
    void Frame() {
        engine::Time::BeginFrame(1.f / 60.f);
        engine::WebRequests::Poll();
        engine::World::Get().RunStarts();
        engine::World::Get().RunUpdate();
        engine::World::Get().FlushDestroyed();
    }
    // Frames until nothing is queued or current; false after `seconds` of real time.
    bool Settle(double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // At least one frame runs before the first check, so even an empty queue gets a chance to
        // act.
        do {
            Frame();
            if (!sender->isSending() && sender->queued() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // For looking at a state midway, where Settle would run on until everything is sent.
    void FramesFor(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    static std::string ScoreOf(const std::string& query) {
        // The needle "&i_param3=" is 10 characters long, so the value starts 10 past the match.
        // The query must hold that parameter.
        const auto at = query.find("&i_param3=") + 10;
        return query.substr(at, query.find('&', at) - at);
    }
};

TEST_F(StatisticsSenderTest, SampleRecordBuildsTheExactUrl) {
    EXPECT_EQ(sender->URL2SendHTTP(Result(149)), server.Url("/statistics") + "?" + kSample);
    EXPECT_NE(sender->URL2SendHTTP(Result(0)).find("&i_param2=0&"), std::string::npos);
    sender->AddHTTPURLToSendMessage(Result(149));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(server.StatisticsQueries(), Queries{kSample});
}

TEST_F(StatisticsSenderTest, ThreeResultsGoInOrderOneInFlightAtATime) {
    // The answer is held for 0.4 s, so the check after 0.2 s of frames falls while the first
    // request is still open.
    ASSERT_TRUE(server.Control("stall=0.4&path=/statistics"));
    for (int score : {100, 200, 300}) sender->AddHTTPURLToSendMessage(Result(score));
    // Counted before any frame has run: the first add makes its result current at once, leaving
    // two of the three waiting.
    EXPECT_EQ(sender->queued(), 2u);  // the first is current
    FramesFor(0.2);
    EXPECT_EQ(server.Hits("/statistics"), 1);  // the first is held by the stall, the rest wait
    EXPECT_EQ(sender->queued(), 2u);
    ASSERT_TRUE(Settle());
    const Queries got = server.StatisticsQueries();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(ScoreOf(got[0]), "100");
    EXPECT_EQ(ScoreOf(got[1]), "200");
    EXPECT_EQ(ScoreOf(got[2]), "300");
}

TEST_F(StatisticsSenderTest, TextsArriveEscaped) {
    // Left raw, the & would start a new parameter and the # would cut off the rest of the query as
    // a fragment.
    sender->AddHTTPURLToSendMessage(Result(149, "1.0 b&x#"));
    // Debug texts share the queue with level results, so this one arrives second, under
    // stcs_type=10.
    sender->SendDebugMsg("Error:10002andVerson:1 & 2");
    ASSERT_TRUE(Settle());
    const Queries got = server.StatisticsQueries();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0].find("&str_param7=1.0%20b%26x%23&str_param10="), std::string::npos) << got[0];
    EXPECT_EQ(got[1], "game_name=Kestrune&stcs_type=10&str_param7=Error%3A10002andVerson%3A1%20%26%202");
}

TEST_F(StatisticsSenderTest, ServerErrorIsLoggedAndTheNextResultStillGoes) {
    LogCapture log;
    ASSERT_TRUE(server.Control("fail=500&path=/statistics"));
    sender->AddHTTPURLToSendMessage(Result(100));
    // Settling after a 500 shows that a result refused by the server is dropped, not queued again,
    // unlike one cut off by going offline.
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "发送失败！"));
    ASSERT_TRUE(server.Control("fail=0&path=/statistics"));
    sender->AddHTTPURLToSendMessage(Result(200));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "发送成功！"));
    const Queries got = server.StatisticsQueries();
    ASSERT_EQ(got.size(), 1u);  // the failed one was answered by the switch, not the service
    EXPECT_EQ(ScoreOf(got[0]), "200");
}

// The answer is never read: whatever the server sends, the log shows its length and a
// printable start, not the bytes.
TEST_F(StatisticsSenderTest, AnAnswersBodyIsLoggedAsItsLengthAndAPrintableStart) {
    // A fixed seed gives the same bytes on every run.
    std::mt19937 random(7);
    std::string body(200 * 1024, '\0');
    for (char& b : body) b = static_cast<char>(random());
    // Gives the random body a known printable start, which the log line is then checked for. The
    // length stays 200 * 1024 = 204800.
    body.replace(0, 3, "OK ");
    std::ofstream(server.root() / "answer.bin", std::ios::binary) << body;
    sender->SetServerURL(server.Url("/answer.bin"));
    LogCapture log;
    sender->AddHTTPURLToSendMessage(Result(149));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(log.Contains(LogLevel::Info, "发送成功！"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "统计服务器回应 204800 bytes: \"OK "));
    for (const auto& line : log.Lines()) {
        EXPECT_LT(line.text.size(), 400u);
        // The cast matters: the log texts hold UTF-8 Chinese, whose bytes are 0x80 and above and
        // would count as negative in a signed char.
        for (char ch : line.text) EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << "no control bytes";
    }
}

TEST_F(StatisticsSenderTest, OfflineThenOnlineLosesNothing) {
    ASSERT_TRUE(server.Control("stall=0.3&path=/statistics"));
    sender->AddHTTPURLToSendMessage(Result(100));
    FramesFor(0.05);  // the first is in flight
    Online(false);
    sender->AddHTTPURLToSendMessage(Result(200));
    sender->AddHTTPURLToSendMessage(Result(300));
    // Longer than the 0.3 s stall, so the first answer would have come due while offline.
    FramesFor(0.5);
    EXPECT_FALSE(sender->isSending());
    // The two results added offline plus the one that was in flight.
    EXPECT_EQ(sender->queued(), 3u);  // the dropped request waits at the head
    ASSERT_TRUE(server.Control("stall=0&path=/statistics"));
    Online(true);
    ASSERT_TRUE(Settle());
    Queries scores;
    for (const auto& q : server.StatisticsQueries()) scores.push_back(ScoreOf(q));
    // The aborted first request may have reached the server before the abort; it goes again.
    ASSERT_GE(scores.size(), 3u);
    // Comparing just the last three accepts both 100, 200, 300 and 100, 100, 200, 300. The size
    // check above keeps end() - 3 inside the vector.
    EXPECT_EQ(Queries(scores.end() - 3, scores.end()), (Queries{"100", "200", "300"}));
}

TEST_F(StatisticsSenderTest, NoUsableAddressSendsNothingAndLogsOnce) {
    for (const char* url : {"", "ftp://127.0.0.1/statistics"}) {
        SCOPED_TRACE(url);
        // A new capture for each address, so the count below covers one address change and two
        // adds.
        LogCapture log;
        sender->SetServerURL(url);
        sender->AddHTTPURLToSendMessage(Result(100));
        sender->AddHTTPURLToSendMessage(Result(200));
        EXPECT_EQ(sender->queued(), 0u);
        EXPECT_FALSE(sender->isSending());
        int notes = 0;
        for (const auto& line : log.Lines())
            if (line.text.find("statistics are not sent") != std::string::npos) ++notes;
        EXPECT_EQ(notes, 1);
    }
    // Runs a frame, so a send put off until the update would still show up in the hit count.
    EXPECT_TRUE(Settle());
    EXPECT_EQ(server.Hits("/statistics"), 0);
}

TEST_F(StatisticsSenderTest, QueueIsBounded) {
    // Offline, nothing can leave the queue, so the five extra results have to meet the limit.
    Online(false);
    for (size_t i = 0; i < TolvStageAnalisisy::MAX_QUEUED + 5; ++i)
        sender->AddHTTPURLToSendMessage(Result(static_cast<int>(i)));
    Frame();
    EXPECT_LE(sender->queued(), TolvStageAnalisisy::MAX_QUEUED);
}

}  // namespace
