/*
 * Runs web requests against a small local server and checks what callers can rely on: result
 * flags, bodies, target files, callbacks and log text. A test places content under the server's
 * root, optionally sets a switch that makes the server stall, cut or fail its answers, then sends
 * requests and polls until they are done. Results and callbacks arrive only inside
 * WebRequests::Poll, so a test that stops polling sees no progress. Request settings are shared by
 * the whole process, so the fixture saves them before a test and restores them afterwards, once
 * outstanding requests have been aborted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/runtime/Log.h"
#include "support/TestServer.h"

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::WebForm;
using engine::WebRequest;
using engine::WebRequests;

namespace {

// Makes repeatable content that differs by seed. Without the i >> 8 term the pattern would repeat
// after 256 bytes, because 131 * 256 is a multiple of 256, and a lost or doubled block could pass
// a comparison. With seed 1, byte 0 is 17 and byte 256 is 18.
std::vector<uint8_t> Bytes(size_t n, unsigned seed) {
    std::vector<uint8_t> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>((i * 131 + seed * 17 + (i >> 8)) & 0xff);
    return out;
}

// Replaces a file that is already there. The stream is a temporary that closes at the end of the
// statement, so the bytes are flushed before a request can ask for them.
void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty vector, so comparing with non-empty expected bytes also proves
// that the file exists.
std::vector<uint8_t> ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> AsBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Files in a folder, to prove that nothing but the target is left behind.
std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> names;
    // A folder that was never created counts as empty; the directory iterator would throw on it.
    // Tests for leftovers therefore hold whether or not a download made its folder.
    if (!fs::exists(dir)) return names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives a test its own server and scratch folder. The server is a member, so it outlives TearDown
// and is still there while outstanding requests are aborted.
class NetWebRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.ok());
        // Settings() hands out the shared object itself; this copy is what TearDown writes back
        // after a test has changed limits or time-outs.
        savedSettings_ = WebRequests::Settings();
        local_ =
            fs::temp_directory_path() / ("net_test_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an interrupted run could have the same name
        // and would spoil the listings.
        fs::remove_all(local_);
        fs::create_directories(local_);
    }
    void TearDown() override {
        // Aborting comes first, so that no transfer is still writing below the scratch folder when
        // it is removed and none carries over into the next test.
        WebRequests::AbortAll();
        WebRequests::Settings() = savedSettings_;
        fs::remove_all(local_);
    }

    // Polls as the frame loop would until every request is done; bounded.
    static bool Pump(const std::vector<std::shared_ptr<WebRequest>>& requests, double seconds = 10) {
        // A steady clock keeps the limit right even if the system time is changed during the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        auto allDone = [&] {
            for (const auto& r : requests)
                if (!r->isDone()) return false;
            return true;
        };
        while (!allDone()) {
            // Running out of time returns false instead of hanging, so callers wrap Pump in
            // ASSERT_TRUE before they read results.
            if (std::chrono::steady_clock::now() > deadline) return false;
            WebRequests::Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        WebRequests::Poll();  // deliver the last completions
        return true;
    }
    static bool Pump(const std::shared_ptr<WebRequest>& r, double seconds = 10) {
        return Pump(std::vector<std::shared_ptr<WebRequest>>{r}, seconds);
    }

    // relative_path drops the leading slash. Joining the root with an absolute path such as
    // "/hello.txt" would discard the root and write to the top of the file system.
    void Serve(const std::string& path, const std::vector<uint8_t>& bytes) {
        WriteFile(server_.root() / fs::path(path).relative_path(), bytes);
    }

    testsupport::TestServer server_;
    engine::WebSettings savedSettings_;
    fs::path local_;
};

TEST_F(NetWebRequestTest, GetDeliversBodyAndCompletesOnlyInsidePoll) {
    Serve("/hello.txt", AsBytes("hello, world"));
    auto r = WebRequest::Get(server_.Url("/hello.txt"));
    int calls = 0;
    // Records the state seen from inside the callback, where a handler must already be able to
    // read the finished result.
    bool doneInCallback = false;
    r->setCompletion([&](WebRequest& done) {
        ++calls;
        doneInCallback = done.isDone();
    });
    ASSERT_TRUE(r->Send());
    // A request can be sent once; the second call is refused and must not cause a second
    // completion.
    EXPECT_FALSE(r->Send());
    // Nothing has polled yet, so however quickly the local server answers, the request may neither
    // call back nor report itself done.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(r->isDone());

    ASSERT_TRUE(Pump(r));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(doneInCallback);
    EXPECT_FALSE(r->isNetworkError());
    EXPECT_FALSE(r->isHttpError());
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->text(), "hello, world");
    EXPECT_FLOAT_EQ(r->downloadProgress(), 1.f);
    EXPECT_EQ(WebRequests::InFlight(), 0u);
}

TEST_F(NetWebRequestTest, HttpErrorStatusesAreHttpErrorsNotNetworkErrors) {
    Serve("/there.txt", AsBytes("x"));
    // The table separates a status caused by a missing file from one forced by a switch on a path
    // that exists. A switch without a path is also tried against the upload script.
    struct Case {
        const char* control;  // switch set before the request; empty for none
        const char* path;
        long code;
    } cases[] = {
        {"", "/missing.txt", 404},
        {"fail=500&path=/there.txt", "/there.txt", 500},
        {"fail=404", "/there.txt", 404},
        {"fail=503", "/upload_data_file.php", 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.path);
        // Clears the switch of the case before, which would otherwise decide the status of this
        // one.
        ASSERT_TRUE(server_.Control("reset=1"));
        if (*c.control) {
            ASSERT_TRUE(server_.Control(c.control));
        }
        auto r = WebRequest::Get(server_.Url(c.path));
        r->Send();
        ASSERT_TRUE(Pump(r));
        EXPECT_TRUE(r->isHttpError());
        EXPECT_FALSE(r->isNetworkError());
        EXPECT_EQ(r->responseCode(), c.code);
        // The message has to carry the status digits, for example "404", so that a log line alone
        // tells what went wrong.
        EXPECT_NE(r->error().find(std::to_string(c.code)), std::string::npos) << r->error();
    }
}

TEST_F(NetWebRequestTest, StalledRequestTimesOutAsNetworkError) {
    Serve("/slow.txt", AsBytes("late"));
    // Set once for both cases, since nothing in the loop resets the server.
    ASSERT_TRUE(server_.Control("stall=30&path=/slow.txt"));
    // Exactly one of the two time-outs is non-zero in a case, so the request can only end through
    // the one being tested.
    struct Case {
        const char* name;
        double ownTimeout;
        double defaultTimeout;
    } cases[] = {{"own time-out", 0.5, 0}, {"default time-out", 0, 0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WebRequests::Settings().defaultTimeoutSeconds = c.defaultTimeout;
        auto r = WebRequest::Get(server_.Url("/slow.txt"));
        // A zero here makes the request fall back to the default from the settings, which is what
        // the second case relies on.
        r->setTimeout(c.ownTimeout);
        r->Send();
        // Far below the stall: only the time-out can end it.
        ASSERT_TRUE(Pump(r, 10));
        EXPECT_TRUE(r->isNetworkError());
        EXPECT_FALSE(r->isHttpError());
        // No status was received before the time-out, so the code stays 0 and the error flag is
        // what tells the failure.
        EXPECT_EQ(r->responseCode(), 0);
        EXPECT_FALSE(r->error().empty());
        EXPECT_TRUE(r->data().empty());
    }
}

TEST_F(NetWebRequestTest, DownloadReportsProgressAndWritesTarget) {
    // The size is 3145735 bytes: large enough to be seen in progress, and with 7 bytes over so
    // that the end does not fall on a round block size.
    const auto bytes = Bytes(3 * 1024 * 1024 + 7, 1);
    Serve("/bundles/big.bin", bytes);
    // The "cache" folder does not exist yet, so the download has to create it.
    const fs::path target = local_ / "cache" / "big.bin";
    auto r = WebRequest::Download(server_.Url("/bundles/big.bin"), target);
    r->Send();
    std::vector<float> seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls by hand instead of through Pump, because progress has to be sampled after each poll.
    while (!r->isDone() && std::chrono::steady_clock::now() < deadline) {
        WebRequests::Poll();
        seen.push_back(r->downloadProgress());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(r->isDone());
    EXPECT_FALSE(r->isNetworkError()) << r->error();
    EXPECT_FALSE(r->isHttpError());
    // Neighbouring samples are compared, so progress may stand still between polls but must never
    // go back.
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LE(seen[i - 1], seen[i]);
        EXPECT_GE(seen[i], 0.f);
        EXPECT_LE(seen[i], 1.f);
    }
    EXPECT_FLOAT_EQ(r->downloadProgress(), 1.f);
    EXPECT_EQ(r->downloadedBytes(), bytes.size());
    // A download goes to its target file and keeps no copy of the body in memory.
    EXPECT_TRUE(r->data().empty());
    EXPECT_EQ(ReadFile(target), bytes);
    // The finished file must be alone in its folder, so a working file used during the transfer
    // may not remain.
    EXPECT_EQ(Listing(target.parent_path()), std::vector<std::string>{"big.bin"});
}

TEST_F(NetWebRequestTest, FailedDownloadLeavesTargetAsItWas) {
    const auto bytes = Bytes(200000, 2);
    Serve("/b.bin", bytes);
    const auto old = AsBytes("old copy");
    // Covers a cut transfer and an HTTP error, each with and without an older file at the target.
    // The older file must survive with its old content, and without one nothing may appear.
    struct Case {
        const char* control;
        const char* path;
        bool previousFile;
        bool networkError;
    } cases[] = {
        {"truncate=half&path=/b.bin", "/b.bin", false, true},
        {"truncate=half&path=/b.bin", "/b.bin", true, true},
        {"", "/nothing.bin", false, false},
        {"fail=500", "/b.bin", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.path + (c.previousFile ? " over an old file" : ""));
        ASSERT_TRUE(server_.Control("reset=1"));
        if (*c.control) {
            ASSERT_TRUE(server_.Control(c.control));
        }
        const fs::path dir = local_ / "case";
        // Starts from an empty folder, because a case with a previous file leaves b.bin behind for
        // the next one.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path target = dir / "b.bin";
        if (c.previousFile) WriteFile(target, old);

        auto r = WebRequest::Download(server_.Url(c.path), target);
        r->Send();
        ASSERT_TRUE(Pump(r));
        EXPECT_EQ(r->isNetworkError(), c.networkError) << r->error();
        // A failure is one kind or the other, never both: a cut transfer is a network error, a bad
        // status an HTTP error.
        EXPECT_EQ(r->isHttpError(), !c.networkError);
        if (c.networkError) {
            // A transfer that was cut may not report 1, which callers would read as complete.
            EXPECT_LT(r->downloadProgress(), 1.f);
        }
        if (c.previousFile) {
            EXPECT_EQ(ReadFile(target), old);
            EXPECT_EQ(Listing(dir), std::vector<std::string>{"b.bin"});
        } else {
            EXPECT_EQ(Listing(dir), std::vector<std::string>{});
        }
    }
}

TEST_F(NetWebRequestTest, ShortBodyArrivesCompleteButShort) {
    // The server sends half the file as a whole response: the transfer is fine, the content
    // is not, which only a digest check above this layer can tell.
    const auto bytes = Bytes(10000, 3);
    Serve("/c.bin", bytes);
    ASSERT_TRUE(server_.Control("truncate=short"));
    auto r = WebRequest::Get(server_.Url("/c.bin"));
    r->Send();
    ASSERT_TRUE(Pump(r));
    EXPECT_FALSE(r->isNetworkError());
    // Half of 10000 bytes is 5000, and these must be the start of the file, unaltered.
    EXPECT_EQ(r->data(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5000));
}

TEST_F(NetWebRequestTest, FileUrlsReadLocalFiles) {
    // The space and the non-ASCII folder name cannot stand in a URL as they are, so this checks
    // that FileUrl's form leads back to the same path.
    const fs::path file = local_ / "package dir" / "资源" / "bundle_resources";
    const auto bytes = Bytes(70000, 4);
    WriteFile(file, bytes);

    auto get = WebRequest::Get(WebRequest::FileUrl(file));
    auto download = WebRequest::Download(WebRequest::FileUrl(file), local_ / "copy" / "bundle_resources");
    auto missing = WebRequest::Get(WebRequest::FileUrl(local_ / "no such file"));
    auto missingDownload =
        WebRequest::Download(WebRequest::FileUrl(local_ / "no such file"), local_ / "out" / "x");
    for (auto& r : {get, download, missing, missingDownload}) r->Send();
    ASSERT_TRUE(Pump({get, download, missing, missingDownload}));

    EXPECT_FALSE(get->isNetworkError()) << get->error();
    EXPECT_FALSE(get->isHttpError());
    // A file has no HTTP status, so even a successful read gives 0. For file URLs, success is told
    // by the error flags, not by a code of 200.
    EXPECT_EQ(get->responseCode(), 0);
    EXPECT_EQ(get->data(), bytes);

    EXPECT_FALSE(download->isNetworkError()) << download->error();
    EXPECT_EQ(ReadFile(local_ / "copy" / "bundle_resources"), bytes);

    EXPECT_TRUE(missing->isNetworkError());
    EXPECT_FALSE(missing->error().empty());
    EXPECT_TRUE(missing->data().empty());
    EXPECT_TRUE(missingDownload->isNetworkError());
    // A source that cannot be read may not leave an empty or partial target behind.
    EXPECT_EQ(Listing(local_ / "out"), std::vector<std::string>{});
}

TEST_F(NetWebRequestTest, MultipartArchiveUploadRoundTrips) {
    std::vector<uint8_t> archive = Bytes(5000, 5);
    // A zero byte, a carriage return and a line feed at the very start catch code that handles the
    // part as text or confuses its content with the line breaks around multipart headers.
    archive[0] = 0;
    archive[1] = '\r';
    archive[2] = '\n';
    WebForm form;
    form.AddField("gameName", "Bounce");
    form.AddField("accountPlatform", "facebook");
    form.AddBinaryData("archive", archive, "0123456789ABCDEF0123456789ABCDEF.zv3");
    auto upload = WebRequest::Post(server_.Url("/upload_data_file.php"), form);
    upload->Send();
    ASSERT_TRUE(Pump(upload));
    // These are assertions that stop the test, since fetching the archive back means nothing if
    // the upload failed.
    ASSERT_FALSE(upload->isNetworkError()) << upload->error();
    ASSERT_FALSE(upload->isHttpError()) << upload->error();
    EXPECT_EQ(upload->text(), "OK");

    // The path is built from the form's own values: gameName, accountPlatform, then the file name
    // given to the binary part.
    auto back = WebRequest::Get(server_.Url("/Bounce/facebook/0123456789ABCDEF0123456789ABCDEF.zv3"));
    // A name that was never uploaded must give 404, which shows that the other answer really comes
    // from the stored archive.
    auto none = WebRequest::Get(server_.Url("/Bounce/facebook/FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF.zv3"));
    back->Send();
    none->Send();
    ASSERT_TRUE(Pump({back, none}));
    EXPECT_EQ(back->responseCode(), 200);
    EXPECT_EQ(back->data(), archive);
    EXPECT_TRUE(none->isHttpError());
    EXPECT_EQ(none->responseCode(), 404);
}

TEST_F(NetWebRequestTest, UploadMissingAFieldIsRefused) {
    WebForm form;
    // The accountPlatform field is left out on purpose; the server answers 400 and the client
    // reports it as an HTTP error.
    form.AddField("gameName", "Bounce");
    form.AddBinaryData("archive", Bytes(10, 6), "A.zv3");
    auto r = WebRequest::Post(server_.Url("/upload_data_file.php"), form);
    r->Send();
    ASSERT_TRUE(Pump(r));
    EXPECT_TRUE(r->isHttpError());
    EXPECT_EQ(r->responseCode(), 400);
}

TEST_F(NetWebRequestTest, ManyRequestsInFlightCompleteThroughPoll) {
    constexpr int kCount = 12;
    std::vector<std::shared_ptr<WebRequest>> requests;
    std::vector<int> calls(kCount, 0);
    for (int i = 0; i < kCount; ++i) {
        const std::string path = "/many/" + std::to_string(i) + ".bin";
        // Length and content both depend on the index, so bodies swapped between requests would
        // show. Request 3, for instance, expects 23000 bytes made with seed 3.
        Serve(path, Bytes(20000 + static_cast<size_t>(i) * 1000, static_cast<unsigned>(i)));
        auto r = WebRequest::Get(server_.Url(path));
        // The index is captured by value, as the loop variable changes before the callbacks run;
        // calls is sized beforehand and outlives them.
        r->setCompletion([&calls, i](WebRequest&) { ++calls[i]; });
        r->Send();
        requests.push_back(r);
    }
    // No poll has happened yet, so all twelve count as in flight even if the server has already
    // answered some.
    EXPECT_EQ(WebRequests::InFlight(), static_cast<size_t>(kCount));
    ASSERT_TRUE(Pump(requests));
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i], 1);
        EXPECT_FALSE(requests[i]->isNetworkError()) << requests[i]->error();
        EXPECT_EQ(requests[i]->data(),
                  Bytes(20000 + static_cast<size_t>(i) * 1000, static_cast<unsigned>(i)));
        // One hit a path shows that no request was repeated behind the caller's back.
        EXPECT_EQ(server_.Hits("/many/" + std::to_string(i) + ".bin"), 1);
    }
    EXPECT_EQ(WebRequests::InFlight(), 0u);
}

TEST_F(NetWebRequestTest, CompletionMaySendTheNextRequest) {
    Serve("/first.txt", AsBytes("1"));
    Serve("/second.txt", AsBytes("2"));
    std::shared_ptr<WebRequest> second;
    auto first = WebRequest::Get(server_.Url("/first.txt"));
    // The callback runs inside Poll, so sending from it adds a request while completions are being
    // delivered. The new request is kept in a variable outside the lambda to be pumped afterwards.
    first->setCompletion([&](WebRequest&) {
        second = WebRequest::Get(server_.Url("/second.txt"));
        second->Send();
        EXPECT_FALSE(second->isDone());
    });
    first->Send();
    ASSERT_TRUE(Pump(first));
    // Set only by the callback, so this also proves that the callback ran before second is used.
    ASSERT_TRUE(second);
    ASSERT_TRUE(Pump(second));
    EXPECT_EQ(second->text(), "2");
}

TEST_F(NetWebRequestTest, AbortEndsAtOnceAndCompletesInNextPoll) {
    Serve("/slow.bin", Bytes(1000, 7));
    ASSERT_TRUE(server_.Control("stall=30"));
    const fs::path target = local_ / "aborted" / "slow.bin";
    auto get = WebRequest::Get(server_.Url("/slow.bin"));
    auto download = WebRequest::Download(server_.Url("/slow.bin"), target);
    int calls = 0;
    for (auto& r : {get, download}) {
        r->setCompletion([&](WebRequest&) { ++calls; });
        r->Send();
    }
    // One poll lets the layer handle both requests before the abort; the 30 second stall keeps
    // them from finishing on their own.
    WebRequests::Poll();
    get->Abort();
    download->Abort();
    for (auto& r : {get, download}) {
        EXPECT_TRUE(r->isDone());
        EXPECT_TRUE(r->isNetworkError());
        EXPECT_EQ(r->error(), "Request aborted");
    }
    // Abort changes the state at once but does not call back, so code that aborts is not
    // re-entered from its own call.
    EXPECT_EQ(calls, 0);
    WebRequests::Poll();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Listing(target.parent_path()), std::vector<std::string>{});

    // Aborting before sending is final too: the request is done and can no longer be sent.
    auto unsent = WebRequest::Get(server_.Url("/slow.bin"));
    unsent->Abort();
    EXPECT_TRUE(unsent->isDone());
    EXPECT_FALSE(unsent->Send());
}

TEST_F(NetWebRequestTest, RefusedRequestsFailThroughPoll) {
    Serve("/big.bin", Bytes(5000, 8));
    // The limit is well below the 5000 byte file served above; TearDown puts the old value back.
    WebRequests::Settings().maxBodyBytes = 1000;
    // Nothing is expected to listen on port 1 of the local machine, so the connection is refused
    // quickly without leaving it.
    const std::string closedPort = "http://127.0.0.1:1/x";
    struct Case {
        std::string url;
    } cases[] = {{server_.Url("/big.bin")}, {"ftp://127.0.0.1/x"}, {"not a url"}, {closedPort}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto r = WebRequest::Get(c.url);
        int calls = 0;
        r->setCompletion([&](WebRequest&) { ++calls; });
        // Even a URL that can be rejected straight away must not call back from inside Send;
        // callers get one failure path, through Poll.
        r->Send();
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(Pump(r));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(r->isNetworkError());
        EXPECT_FALSE(r->error().empty());
        // Of a body that is too large, no more than the limit may be kept.
        EXPECT_LE(r->data().size(), 1000u);
    }
}

TEST_F(NetWebRequestTest, RedirectsAreFollowedOnlyWithinTheScheme) {
    Serve("/moved.txt", AsBytes("here"));
    const fs::path local = local_ / "secret.txt";
    WriteFile(local, AsBytes("local file"));
    auto same = WebRequest::Get(server_.Url("/__redirect?to=" + server_.Url("/moved.txt")));
    // The first answer comes over HTTP and points at a file URL. Following it would put local file
    // content into a web response, so it must end as a network error.
    auto toFile = WebRequest::Get(server_.Url("/__redirect?to=" + WebRequest::FileUrl(local)));
    same->Send();
    toFile->Send();
    ASSERT_TRUE(Pump({same, toFile}));
    EXPECT_EQ(same->responseCode(), 200);
    EXPECT_EQ(same->text(), "here");
    EXPECT_TRUE(toFile->isNetworkError());
    EXPECT_EQ(toFile->text().find("local file"), std::string::npos);
}

TEST_F(NetWebRequestTest, SecretsInTheUrlStayOutOfLogsAndErrors) {
    // User name, password, query and fragment are dropped, while host, port and path stay so that
    // a log line still identifies the request.
    EXPECT_EQ(WebRequest::Get("https://user:pw@cdn.example.com:8443/a/b.bin?token=s3cret#frag")->logUrl(),
              "https://cdn.example.com:8443/a/b.bin");
    // Has to exist before the requests are sent, so that it captures the lines they log.
    LogCapture log;
    auto missing = WebRequest::Get(server_.Url("/missing.bin?token=s3cret"));
    // Takes the connection failure path, whose message is formed separately from that of an HTTP
    // status.
    auto refused = WebRequest::Get("http://127.0.0.1:1/x?token=s3cret");
    missing->Send();
    refused->Send();
    ASSERT_TRUE(Pump({missing, refused}));
    EXPECT_TRUE(missing->isHttpError());
    EXPECT_TRUE(refused->isNetworkError());
    // Shows that the failure was logged at all; with an empty log the loop below would pass
    // without checking anything.
    EXPECT_TRUE(log.Contains("/missing.bin"));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;
    EXPECT_EQ(missing->error().find("s3cret"), std::string::npos);
    EXPECT_EQ(refused->error().find("s3cret"), std::string::npos);
}

TEST_F(NetWebRequestTest, TimeServiceAnswersSecondsSince1970) {
    auto now = WebRequest::Get(server_.Url("/time.php"));
    now->Send();
    ASSERT_TRUE(Pump(now));
    const long long answered = std::stoll(now->text());
    // Allows a minute between the server's reading of the clock and this one.
    EXPECT_NEAR(static_cast<double>(answered), static_cast<double>(std::time(nullptr)), 60.0);

    // A fixed time allows an exact comparison, made through the second path that offers the same
    // service.
    ASSERT_TRUE(server_.Control("time=1700000000"));
    auto fixed = WebRequest::Get(server_.Url("/api/time.php"));
    fixed->Send();
    ASSERT_TRUE(Pump(fixed));
    EXPECT_EQ(fixed->text(), "1700000000");
}

}  // namespace
