/*
 * Drives MGetServerTime against a local HTTP server whose reply body is a count of seconds. The
 * fixture starts the device clock at 1600000000 and the server at 1700000000, so the value of a
 * reading shows which of the two it came from. Cases step frames by hand, ask for the time, run
 * Settle until no request is in flight, and then look at the stored answer. The address, the
 * time-out and the callback list are static, so set-up and tear-down put them back around a case.
 * The two parse tests at the end call static functions and need no server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "game/data/MGetServerTime.h"
#include "tests/support/TestServer.h"

namespace {

using engine::LogCapture;
using engine::LogLevel;
using DateTime = MGetServerTime::DateTime;

// Counts from the zero point of DateTime, the same count the server's reply carries, so
// At(1700000000) is the time meant by the body "1700000000".
DateTime At(long long seconds) { return DateTime{} + std::chrono::seconds(seconds); }

// The estimate moves on with the device clock every 50th frame, so a reading taken some frames
// after a reply is the reply plus a little.
::testing::AssertionResult Near(DateTime actual, DateTime expected) {
    // The window is one-sided: 1700000003 is near 1700000000, but 1699999999 is not, so an
    // estimate that runs behind the reply fails.
    const auto d = actual - expected;
    if (d >= std::chrono::seconds(0) && d <= std::chrono::seconds(5)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "off by " << std::chrono::duration<double>(d).count() << " s";
}

// What a callback delivered. The fixture keeps it in an optional, so "never called" stays distinct
// from "called with received == false".
struct Answer {
    bool received = false;
    DateTime time{};
};

class ServerTimeTest : public ::testing::Test {
protected:
    // A member, so a case gets its own server, and the hit counts and Control settings of one case
    // don't reach the next.
    testsupport::TestServer server{{"--time", "1700000000"}};
    MGetServerTime* clock = nullptr;
    std::optional<Answer> answer;
    // Read when the fixture is built, before a test body can shorten the time-out.
    double savedTimeout = MGetServerTime::requestTimeoutSeconds;

    void SetUp() override {
        ASSERT_TRUE(server.ok());
        engine::World::Reset();
        engine::Time::Reset();
        // 100 million seconds behind the server, far outside the window of Near, so device time
        // can't pass for server time.
        engine::WallClock::SetStart(At(1600000000));
        engine::Application::setInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        MGetServerTime::londunurl = server.Url("/time.php");
        MGetServerTime::onUpdateServerTimeCallBack.Clear();
        // Made directly rather than through Instance(): the once-destroyed mark lasts the process.
        auto go = engine::GameObject::Create("server time");
        // The start step has not run yet; the first Frame runs it. Until then a case can still
        // clear the address or add a callback for the first request.
        clock = go->AddComponent<MGetServerTime>();
    }
    void TearDown() override {
        // Goes before the world is reset, so requests are dropped while the component that sent
        // them still exists.
        engine::WebRequests::AbortAll();
        engine::World::Reset();
        engine::WallClock::UseSystemClock();
        MGetServerTime::londunurl.clear();
        MGetServerTime::requestTimeoutSeconds = savedTimeout;
        MGetServerTime::onUpdateServerTimeCallBack.Clear();
    }

    // Poll comes before the world's steps, so a request sent by a start or update step is still in
    // flight when the frame ends. The resume test counts on this.
    void Frame(float dt = 1.f / 60.f) {
        engine::Time::BeginFrame(dt);
        engine::WebRequests::Poll();
        engine::World::Get().RunStarts();
        engine::World::Get().RunUpdate();
        engine::World::Get().RunLateUpdate();
        engine::World::Get().FlushDestroyed();
    }
    // Frames until every request has reported; false after `seconds` of real time.
    bool Settle(double seconds = 5) {
        // Real time from the steady clock, because the wall clock is set by the fixture and frame
        // time is made up. The loop body runs at least once, so a pending start step gets to send
        // its request before the first check.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            Frame();
            if (engine::WebRequests::InFlight() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    MGetServerTime::TimeCallBack Catch() {
        return [this](bool received, DateTime t) { answer = Answer{received, t}; };
    }
    // The start step asks once; let that answer land so a case starts from a known clock.
    void StartAndSettle() {
        Frame();
        ASSERT_TRUE(Settle());
    }
};

TEST_F(ServerTimeTest, ReplyOfSecondsSetsTheClockAndAnswersOnce) {
    std::vector<DateTime> raised;
    MGetServerTime::onUpdateServerTimeCallBack.Add([&](DateTime t) { raised.push_back(t); });
    StartAndSettle();  // the start step's refresh
    // Exact, because the callback is handed the reply's own time; the reading from GetServerTime
    // below may already have moved on, hence Near.
    EXPECT_EQ(raised, std::vector<DateTime>{At(1700000000)});
    ASSERT_TRUE(clock->isBeginCoculateDateTime());
    EXPECT_TRUE(Near(clock->GetServerTime(), At(1700000000)));

    ASSERT_TRUE(server.Control("time=%20%201700000123%0A"));  // blanks around the digits
    clock->GetServerTime(Catch());
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->received);
    EXPECT_EQ(answer->time, At(1700000123));
    EXPECT_EQ(raised, (std::vector<DateTime>{At(1700000000), At(1700000123)}));
}

TEST_F(ServerTimeTest, ClockFollowsTheDeviceBetweenReplies) {
    StartAndSettle();
    // Every 50th frame the estimate moves on by the device time passed since the reply.
    while (engine::Time::frameCount() % 50 != 49) Frame(1.f);
    // The loop stops at a count of 49 modulo 50, so this frame is the 50th and updates the
    // estimate.
    Frame(1.f);
    const auto passed = clock->preServerDateTime() - At(1700000000);
    EXPECT_GT(passed, std::chrono::seconds(0));
    // At most 50 frames of 1 s are run here, so 60 s leaves room for the short frames of the
    // settling before.
    EXPECT_LE(passed, std::chrono::seconds(60));
    const DateTime before = clock->preServerDateTime();
    Frame(1.f);  // not a 50th frame: unchanged
    EXPECT_EQ(clock->preServerDateTime(), before);
}

TEST_F(ServerTimeTest, GarbageBodyAnswersWithTheBestKnownTime) {
    ASSERT_TRUE(server.Control("time=12ab"));
    // The cases below pass the address themselves, so the garbage reply meets a clock that has
    // never had a server time.
    MGetServerTime::londunurl.clear();  // no start-step request
    Frame();
    LogCapture log;
    clock->GetServerTime(server.Url("/time.php"), Catch());
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->received);
    // The answer was taken a little before this reading of the clock, so both are cut to whole
    // seconds.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(answer->time),
              std::chrono::floor<std::chrono::seconds>(engine::WallClock::Now()));  // no server time known yet
    EXPECT_FALSE(clock->isBeginCoculateDateTime());
    EXPECT_GE(log.Count(LogLevel::Error), 1);

    // Once a server time is known, a garbage reply answers with it.
    ASSERT_TRUE(server.Control("time=1700000000"));
    clock->GetServerTime(server.Url("/time.php"), nullptr);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(server.Control("time=-"));
    // The request before had no callback, so the first answer is still stored and would satisfy
    // the check below.
    answer.reset();
    clock->GetServerTime(server.Url("/time.php"), Catch());
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->received);
    EXPECT_TRUE(Near(answer->time, At(1700000000)));
}

TEST_F(ServerTimeTest, ErrorStatusAndHungServiceAnswerFailureAndKeepTheClock) {
    StartAndSettle();
    // The server now holds a different time, so a clock that took anything from the failed replies
    // would no longer be near 1700000000.
    ASSERT_TRUE(server.Control("time=1800000000"));

    ASSERT_TRUE(server.Control("fail=404&path=/time.php"));
    clock->GetServerTime(Catch());
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->received);
    EXPECT_TRUE(Near(answer->time, At(1700000000)));
    EXPECT_TRUE(Near(clock->GetServerTime(), At(1700000000)));

    // Lifts the 404, so that the stall alone makes the next request fail.
    ASSERT_TRUE(server.Control("fail=0&path=/time.php"));
    ASSERT_TRUE(server.Control("stall=30&path=/time.php"));
    MGetServerTime::requestTimeoutSeconds = 0.5;
    answer.reset();
    clock->GetServerTime(Catch());
    ASSERT_TRUE(Settle(10));  // the time-out ends it long before the stall does
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->received);
    EXPECT_TRUE(Near(answer->time, At(1700000000)));
}

// With no address neither the start step nor a direct request sends anything, and the callback
// isn't called, not even with a failure.
TEST_F(ServerTimeTest, EmptyAddressSendsNothing) {
    MGetServerTime::londunurl.clear();
    Frame();
    clock->GetServerTime(Catch());
    EXPECT_EQ(engine::WebRequests::InFlight(), 0u);
    Frame();
    EXPECT_FALSE(answer);
    EXPECT_EQ(server.Hits("/time.php"), 0);
}

TEST_F(ServerTimeTest, ResumeRefreshesExactlyOnceOnTheTenthFrame) {
    StartAndSettle();
    // Already counts the start step's request, hence the comparison with before + 1 at the end.
    const long before = server.Hits("/time.php");
    clock->OnApplicationPause(true);
    clock->OnApplicationPause(false);
    for (int i = 1; i <= 9; ++i) {
        Frame();
        EXPECT_EQ(engine::WebRequests::InFlight(), 0u) << "frame " << i;
    }
    Frame();
    EXPECT_EQ(engine::WebRequests::InFlight(), 1u);
    ASSERT_TRUE(Settle());
    // Three more spans of ten frames, to show that the refresh doesn't repeat.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(server.Hits("/time.php"), before + 1);
}

TEST(ServerTimeParse, ReplyTexts) {
    struct Case {
        const char* body;
        bool ok;
        long long seconds;
    };
    const Case cases[] = {
        {"1700000000", true, 1700000000},
        {"  42 \r\n", true, 42},
        {"+5", true, 5},
        {"-5", true, -5},
        {"0", true, 0},
        {"", false, 0},
        {"  ", false, 0},
        {"-", false, 0},
        {"12ab", false, 0},
        {"12 34", false, 0},
        {"1.5", false, 0},
        {"99999999999999999999", false, 0},  // beyond what the clock holds
    };
    for (const Case& c : cases) {
        DateTime t{};
        EXPECT_EQ(MGetServerTime::TryGetDateTime(c.body, t), c.ok) << '"' << c.body << '"';
        // The time is compared for accepted bodies alone; the 0 in the refused rows is a filler.
        if (c.ok) {
            EXPECT_EQ(t, At(c.seconds)) << '"' << c.body << '"';
        }
    }
}

TEST(ServerTimeParse, TimeStampCountsTheLocalWallClockFromEightOClock) {
    const char* savedTz = std::getenv("TZ");
    // Copied, because a later setenv may invalidate the text getenv points to. Afterwards savedTz
    // serves just to tell an unset variable from an empty one.
    const std::string saved = savedTz ? savedTz : "";
    // UTC+8: the count is then the plain seconds since 1970.
    setenv("TZ", "CST-8", 1);
    // Makes the C library take up the changed TZ; in this notation a minus sign means east of UTC.
    tzset();
    EXPECT_EQ(MGetServerTime::GetTimeStamp(At(1700000000)), 1700000000);
    EXPECT_EQ(MGetServerTime::GetTimeStamp(MGetServerTime::GetDateTime(86400)), 86400);
    // Half seconds round to even.
    EXPECT_EQ(MGetServerTime::GetTimeStamp(At(10) + std::chrono::milliseconds(500)), 10);
    // 11.5 goes up to 12 while 10.5 above goes down to 10, which rules out both plain truncation
    // and rounding halves up.
    EXPECT_EQ(MGetServerTime::GetTimeStamp(At(11) + std::chrono::milliseconds(500)), 12);
    setenv("TZ", "UTC0", 1);
    tzset();
    // The local clock now reads eight hours less than in UTC+8 for the same instant, so the count
    // is 1700000000 - 28800 = 1699971200.
    EXPECT_EQ(MGetServerTime::GetTimeStamp(At(1700000000)), 1700000000 - 8 * 3600);
    if (savedTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
