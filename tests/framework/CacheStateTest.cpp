/*
 * Runs the packaged and the server cache states against bundle sets built for each test, then
 * checks the cache, the PlayerPrefs markers, the log and the server's hit counts. Run enters a
 * state and pumps frames until its callback reports or time runs out; the two tests that need an
 * unfinished state call Enter themselves. Server faults, such as error replies, stalls and short
 * bodies, are switched on for one path through the server's Control call. The beforeUpdate hook
 * lets a test take samples or lift a fault while a state is still working.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "framework/core/VGameMachine.h"
#include "LoadTestSupport.h"
#include "support/TestServer.h"

using namespace load_test;
using engine::LogCapture;
using engine::PlayerPrefs;

namespace {

// The two valid markers describe the recorded set: its manifest code, and 1 for a server set or 0
// for a packaged one. kPreCode can run ahead of them, because a run takes a new code even if it
// records nothing.
const std::string kValidCode = EPlayerPrefsKey(EPlayerPrefs::Valid_full_manifest_version_code);
const std::string kValidRemote = EPlayerPrefsKey(EPlayerPrefs::Valid_full_asset_from_remote);
const std::string kPreCode = EPlayerPrefsKey(EPlayerPrefs::Pre_manifest_version_code);

class CacheStateTest : public LoadFixture {
protected:
    void SetUp() override {
        // The base fixture goes first because entry, configured below, comes from it.
        LoadFixture::SetUp();
        machine = std::make_shared<VGameMachine>();
        machine->Initialize();
        drivers = {machine};
        // Auto is the baseline, in which a failing bundle is given up after three requests. The
        // back-off test switches to Request, which keeps trying.
        entry->config().assets_update_mode = EUpdateMode::Auto;
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the machine goes while the fixture it was built on still
        // stands.
        machine->DoDestroy();
        LoadFixture::TearDown();
    }
    void UseServer(testsupport::TestServer& server) {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(server.ok());
        entry->config().cdn_url = server.Url("");
    }
    // The manifest bundle has the same name as its folder, so "bundle_resources" gives
    // /android/bundle_resources/bundle_resources. A bundle added with AddText("bad") is asked for
    // as "assets/bad.txt".
    static std::string ServerPath(const std::string& bundleName) {
        return "/android/bundle_resources/" + bundleName;
    }

    // Enters a cache state and runs it until its completion has been reported.
    template <class State>
    std::optional<bool> Run(float start, float end, double seconds = 20) {
        // Stays empty if the state does not report within the given seconds, so callers check
        // has_value() before they read it. Enter is checked with EXPECT because ASSERT needs a
        // function that returns void.
        std::optional<bool> result;
        EXPECT_TRUE(machine->Enter<State>(
            std::make_shared<VGameStateArgs>([&](bool ok) { result = ok; }, start, end)));
        // Kept after the run so that tests can read the final progress. It is still null during
        // the first Enter, which a hook reading it must allow for.
        state = machine->GetState<State>();
        RunUntil([&] { return result.has_value(); }, seconds);
        return result;
    }

    std::shared_ptr<VGameMachine> machine;
    std::shared_ptr<VAssetsCacheState> state;
};

TEST_F(CacheStateTest, AFullSetIsCachedFromTheServerWithBoundedRequestsInFlight) {
    testsupport::TestServer server;
    UseServer(server);
    for (int i = 0; i < 25; ++i) {
        std::string name = "b";  // not "b" + to_string: GCC 12 warns falsely (-Wrestrict) on that
        name += std::to_string(i);
        // Sizes run from 2000 to 2024 bytes and fill letters from a to y, so no two bundles have
        // equal content.
        AddText(name, std::string(2000 + i, 'a' + i % 26));
    }
    Build(server.root() / "android");
    // With 25 bundles waiting, a limit of 10 should be reached as well as kept, hence both the <=
    // and the == check on the peak.
    entry->config().www_max_num = 10;

    size_t mostInFlight = 0;
    std::vector<float> seen;
    beforeUpdate = [&] {
        mostInFlight = std::max(mostInFlight, engine::WebRequests::InFlight());
        if (state) seen.push_back(state->progress());
    };
    auto result = Run<VCDNAssetsCacheState>(0.3f, 0.6f);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_LE(mostInFlight, 10u);
    EXPECT_EQ(mostInFlight, 10u) << "the limit is what held them back";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    // Progress stays within the range passed to Run: it starts no lower than 0.3 and ends at 0.6.
    EXPECT_GE(seen.front(), 0.3f);
    EXPECT_FLOAT_EQ(state->progress(), 0.6f);

    const int code = PlayerPrefs::GetInt(kPreCode);
    EXPECT_EQ(code, 1);
    // The default of -1 tells a missing key from a stored 0, which is a real value for the remote
    // marker.
    EXPECT_EQ(PlayerPrefs::GetInt(kValidCode, -1), code);
    EXPECT_EQ(PlayerPrefs::GetInt(kValidRemote, -1), 1);
    EXPECT_TRUE(VAssetsCacheState::preFullAssetsIsRemote());
    // The manifest is looked up by the run's code in place of a content hash, while the bundles
    // below are looked up by the hashes the manifest lists.
    auto manifest = engine::BundleCache::Load("bundle_resources", engine::Hash128(code, 0, 0, 0));
    ASSERT_TRUE(manifest) << "the manifest is kept under the new code";
    auto listed = manifest->LoadAsset<engine::BundleManifest>(MAINFEST_ASSET_NAME);
    ASSERT_TRUE(listed);
    for (const auto& name : listed->GetAllAssetBundles()) {
        EXPECT_TRUE(engine::BundleCache::IsCached(name, listed->GetAssetBundleHash(name))) << name;
        EXPECT_EQ(server.Hits(ServerPath(name)), 1) << name;
    }

    // A second run finds every bundle cached: only the manifest is fetched again.
    result = Run<VCDNAssetsCacheState>(0.3f, 0.6f);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    for (const auto& name : listed->GetAllAssetBundles()) EXPECT_EQ(server.Hits(ServerPath(name)), 1) << name;
    EXPECT_EQ(server.Hits(ServerPath("bundle_resources")), 2);
    // The run takes and records the next code even though no bundle had to be downloaded.
    EXPECT_EQ(PlayerPrefs::GetInt(kValidCode), 2);
}

TEST_F(CacheStateTest, APackagedSetIsRecordedUnlessAServerSetIsRecorded) {
    AddText("only");
    Build();
    auto result = Run<VPackAssetsCacheState>(0, 0.3f);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(PlayerPrefs::GetInt(kValidRemote, -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(kValidCode, -1), 1);
    EXPECT_FLOAT_EQ(state->progress(), 0.3f);

    // Stands in for an earlier server set. The next run still succeeds and uses up code 2, but the
    // valid markers stay at code 1 and remote 1.
    PlayerPrefs::SetInt(kValidRemote, 1);
    result = Run<VPackAssetsCacheState>(0, 0.3f);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(PlayerPrefs::GetInt(kValidRemote), 1) << "a server set is never replaced by the package's";
    EXPECT_EQ(PlayerPrefs::GetInt(kValidCode), 1);
    EXPECT_EQ(PlayerPrefs::GetInt(kPreCode), 2);
}

// A set that did not get into the cache whole is reported as a failure and never recorded.
TEST_F(CacheStateTest, AnIncompleteSetReportsFailureAndKeepsTheMarkers) {
    struct Case {
        const char* name;
        const char* control;
        const char* failing;  // bundle the switch applies to
        // Requests expected for that bundle in one run: the first try and two more.
        int hits;
    };
    const Case cases[] = {
        {"always failing bundle", "fail=404", "assets/bad.txt", 3},
        {"truncated bundle", "truncate=short", "assets/bad.txt", 3},
        {"manifest never arrives", "fail=503", "bundle_resources", 3},
    };
    testsupport::TestServer server;
    UseServer(server);
    AddText("bad", std::string(3000, 'b'));
    AddText("fine");
    Build(server.root() / "android");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value far from the small codes that runs hand out, so finding 77 afterwards shows the
        // marker was not rewritten.
        PlayerPrefs::SetInt(kValidCode, 77);
        PlayerPrefs::SetInt(kValidRemote, 0);
        // Without this, a bundle cached by an earlier case could spare this one a download.
        engine::BundleCache::ClearCache();
        ASSERT_TRUE(server.Control("reset=1"));
        // Hits are compared with this starting count, so requests from earlier cases do not add to
        // the expected 3.
        const long before = server.Hits(ServerPath(c.failing));
        ASSERT_TRUE(server.Control(std::string(c.control) + "&path=" + ServerPath(c.failing)));
        LogCapture log;
        auto result = Run<VCDNAssetsCacheState>(0.3f, 0.6f);
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(*result);
        EXPECT_EQ(server.Hits(ServerPath(c.failing)) - before, c.hits);
        EXPECT_TRUE(log.Contains("一直缓存失败,放弃……"));
        EXPECT_TRUE(log.Contains("没有缓存到完整的可用资源系统……"));
        EXPECT_EQ(PlayerPrefs::GetInt(kValidCode), 77);
        EXPECT_EQ(PlayerPrefs::GetInt(kValidRemote), 0);
        // Progress reaches the end of its range on failure too, so the callback's bool is what
        // tells the outcome.
        EXPECT_FLOAT_EQ(state->progress(), 0.6f);
    }
}

TEST_F(CacheStateTest, AManifestBundleWithoutItsManifestIsNoValidSet) {
    testsupport::TestServer server;
    UseServer(server);
    // Written by hand because the bundle must download and open properly, yet hold only a text
    // asset where the manifest is looked for.
    engine::BundleWriter writer("bundle_resources");
    writer.Add({"readme", engine::AssetKind::kText, nlohmann::json::object(), "no manifest here"});
    WriteText(server.root() / "android" / "bundle_resources" / "bundle_resources", writer.Serialize());

    LogCapture log;
    auto result = Run<VCDNAssetsCacheState>(0.3f, 0.6f);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_TRUE(log.Contains("VCDNAssetsCacheState> Resources 加载不到 manifest……"));
    EXPECT_TRUE(log.Contains("VCDNAssetsCacheState> 缺少 Resources 工程的manifest……"));
    EXPECT_FALSE(PlayerPrefs::HasKey(kValidCode));
    EXPECT_FALSE(PlayerPrefs::HasKey(kValidRemote));
}

TEST_F(CacheStateTest, AStalledServerRequestTimesOutAndIsTriedAgain) {
    testsupport::TestServer server;
    UseServer(server);
    AddText("slow");
    Build(server.root() / "android");
    // The short time-out applies once a valid set exists.
    PlayerPrefs::SetInt(kValidCode, 5);
    const std::string path = ServerPath("assets/slow.txt");
    ASSERT_TRUE(server.Control("stall=30&path=" + path));
    // Holds Control's answer, so a switch that did not get through is sent again on the next frame
    // while the hit count is still 1.
    bool cleared = false;
    beforeUpdate = [&] {
        // Only the first attempt stalls.
        if (!cleared && server.Hits(path) == 1) cleared = server.Control("stall=0&path=" + path);
    };
    LogCapture log;
    auto result = Run<VCDNAssetsCacheState>(0.3f, 0.6f, 30);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    // One stalled request and one that succeeds, which matches the single reload line in the log.
    EXPECT_EQ(server.Hits(path), 2);
    EXPECT_EQ(CountLines(log, "VCDNAssetsCacheState> 重新加载 assets/slow.txt"), 1);
    EXPECT_TRUE(log.Contains("CacheUnit> 加载资源 url " + server.Url(path)));
}

// Update mode request tries a failing server without limit, but backs off: 1 s after the first
// failure, doubling up to 30 s, never every few frames.
TEST_F(CacheStateTest, AFailingServerInRequestModeIsRetriedWithABackOff) {
    testsupport::TestServer server;
    UseServer(server);
    AddText("bad", std::string(3000, 'b'));
    Build(server.root() / "android");
    entry->config().assets_update_mode = EUpdateMode::Request;
    const std::string path = ServerPath("assets/bad.txt");
    ASSERT_TRUE(server.Control("fail=503&path=" + path));

    std::vector<double> attempts;  // unscaled time of each new request
    long seen = 0;
    beforeUpdate = [&] {
        // Hits only grow, so a count above the last one seen marks a new request, stamped with the
        // simulated time of this frame.
        if (const long hits = server.Hits(path); hits > seen) {
            seen = hits;
            attempts.push_back(engine::Time::unscaledTime());
        }
    };
    // Run would wait for a completion that does not come while the server keeps failing, so the
    // state is entered directly with an empty callback.
    ASSERT_TRUE(machine->Enter<VCDNAssetsCacheState>(std::make_shared<VGameStateArgs>([](bool) {}, 0.3f, 0.6f)));
    // 95 s of frames: attempts at about 0, 1, 3, 7, 15, 31, 61 and 91 s.
    for (int i = 0; i < 95 * 60; ++i) {
        Frame();
        // The local server answers within a frame or two of real time.
        if (!engine::WebRequests::InFlight()) continue;
        // Gives the server real time to answer, so a reply costs few simulated frames; the 0.5 s
        // allowance below is 30 of them. Frames with nothing in flight skip the sleep, which lets
        // the long waits pass quickly.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Doubling 16 would give 32, which the cap cuts to 30. The waits add up to 91 s, and the next
    // attempt would fall at 121 s, beyond the 95 s run, so 7 waits mean exactly 8 attempts.
    const std::vector<double> waits = {1, 2, 4, 8, 16, 30, 30};
    ASSERT_EQ(attempts.size(), waits.size() + 1);
    for (size_t i = 0; i < waits.size(); ++i) {
        const double gap = attempts[i + 1] - attempts[i];
        EXPECT_GE(gap, waits[i]) << "attempt " << i + 1;
        EXPECT_LT(gap, waits[i] + 0.5) << "attempt " << i + 1;
    }
}

TEST_F(CacheStateTest, ACacheStateCannotBeLeftBeforeItIsComplete) {
    AddText("x");
    Build();
    std::optional<bool> packed, loading;
    ASSERT_TRUE(machine->Enter<VPackAssetsCacheState>(
        std::make_shared<VGameStateArgs>([&](bool ok) { packed = ok; }, 0, 0.3f)));
    // No frame has run since the first Enter, so the packaged state is still busy. The refused
    // request reports false through its own callback, and the packaged run goes on to report true.
    EXPECT_FALSE(machine->Enter<VCDNAssetsCacheState>(
        std::make_shared<VGameStateArgs>([&](bool ok) { loading = ok; }, 0.3f, 0.6f)));
    ASSERT_TRUE(RunUntil([&] { return packed.has_value() && loading.has_value(); }));
    EXPECT_FALSE(*loading);
    EXPECT_TRUE(*packed);
}

}  // namespace
