// The platform hosts: the device without an activity, and the scripted stand-in that answers
// through the callback proxy from its own thread and journals every call.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "engine/android/ScriptedHost.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/runtime/Time.h"

namespace {

using engine::Boxed;
using engine::ScriptedHost;

// One answer as the proxy received it. The thread is part of the comparison, so an answer with the
// right text from the wrong thread still fails a test.
struct Result {
    std::string kind;
    int code;
    std::string msg;
    bool onMainThread;
    bool operator==(const Result& o) const {
        return kind == o.kind && code == o.code && msg == o.msg && onMainThread == o.onMainThread;
    }
};

// Collects answers that the host's worker thread delivers while the test thread reads them, which
// is why both sides take the mutex.
class RecordingProxy : public engine::PlatformCallback {
  public:
    void onFailed(int c, const std::string& m) override { Add("failed", c, m); }
    void onSuccess(int c, const std::string& m) override { Add("success", c, m); }
    void onMessage(int c, const std::string& m) override { Add("message", c, m); }
    std::vector<Result> Take() {
        std::lock_guard lock(mutex);
        // The exchange empties the list in the same locked step, so the next case sees only its
        // own answers.
        return std::exchange(results, {});
    }

  private:
    void Add(const char* kind, int c, const std::string& m) {
        std::lock_guard lock(mutex);
        results.push_back({kind, c, m, std::this_thread::get_id() == main});
    }
    std::mutex mutex;
    std::vector<Result> results;
    // Set when the proxy is built, so the proxy must be created on the test's thread for
    // onMainThread to mean anything.
    std::thread::id main = std::this_thread::get_id();
};

std::unique_ptr<ScriptedHost> Host(const std::string& script) {
    std::string error;
    auto host = ScriptedHost::FromText(script, error);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // A bad script is reported with its parse error.
    EXPECT_TRUE(host) << error;
    return host;
}

// Shared by the two tests that go through the activity's methods. A placement listed in
// "video_placements" uses its own entry, others such as "items" fall back to "video". A product is
// either a bare outcome or an object that can add an order id, and a null redemption code is
// refused just like an unlisted one.
const char* kScript = R"({
  "video": {"ready": true, "outcome": "completed"},
  "video_placements": {"relive": {"ready": true, "outcome": "cancelled"},
                       "free": {"ready": true, "outcome": "failed"}, "gift": {"ready": false}},
  "interstitial_answers_3": true,
  "native": {"ready": true, "link": "https://ads.example/1"},
  "products": {"1": {"result": "delivered", "order": "GPA.1"}, "2": "delivered", "3": "cancelled",
               "4": "failed", "5": {"result": "twice", "order": "GPA.5"}},
  "network_time": 1714557600000,
  "redemption": {"GIFT3": "3", "NOPE": null},
  "switches": {"incentive_ad_2": true},
  "show_ad_tip": true, "pay_amount": 12.5, "rate_returns": true, "share_returns": true,
  "static": {"maker.Sdk": {"getOnlineParam": {"user_range": "{range01=10}"}, "hasVideo": true}}
})";

TEST(PlatformHostTest, TheDefaultHostHasNoActivityAndAnswersNothing) {
    engine::PlatformHost& host = engine::PlatformHost::Current();
    EXPECT_EQ(host.kind(), "none");
    EXPECT_FALSE(host.hasActivity());
    EXPECT_FALSE(host.CallActivityBool("hasRewardAd", {std::string("relive")}));
    EXPECT_EQ(host.CallActivityFloat("getPayAmount", {}), 0.f);
    EXPECT_FALSE(host.HasClass("maker.Sdk"));
    // An empty Boxed is the answer for "nothing", which differs from false or 0.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(host.CallStatic("maker.Sdk", "hasVideo", {})));
    bool ran = false;
    // The task is dropped, not run in place, so callers must not wait for it on this host.
    host.RunOnUiThread([&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(PlatformHostTest, AsynchronousAnswersArriveFromTheWorkerAsTheScriptSays) {
    auto host = Host(kScript);
    auto proxy = std::make_shared<RecordingProxy>();
    host->SetAdCallBack(proxy);
    struct Case {
        const char* method;
        std::string arg;
        std::vector<Result> answers;
    };
    // The last field of an expected answer is onMainThread, false throughout because the worker
    // delivers them. An empty list means that the request must stay unanswered; product 5 is
    // delivered twice and must reach the proxy twice.
    const Case cases[] = {
        {"showVideo", "items", {{"success", 5, "items", false}}},
        {"showVideo", "relive", {}},  // cancelled: nothing comes back
        {"showVideo", "free", {{"failed", 1001, "video", false}}},
        {"showVideo", "gift", {{"failed", 1001, "video", false}}},  // not ready
        {"showInterstitial", "noaction", {{"success", 3, "noaction", false}}},
        {"showNative", "pause", {{"success", 14, "https://ads.example/1", false}}},
        {"pay", "1", {{"success", 2001, "1,GPA.1", false}}},
        {"pay", "2", {{"success", 2001, "2", false}}},
        {"pay", "3", {{"failed", 1001, "3", false}}},
        {"pay", "4", {{"failed", 1001, "4", false}}},
        {"pay", "5", {{"success", 2001, "5,GPA.5", false}, {"success", 2001, "5,GPA.5", false}}},
        {"pay", "99", {{"failed", 1001, "99", false}}},
        {"useRedemptionCode", "GIFT3", {{"success", 1000, "3", false}}},
        {"useRedemptionCode", "NOPE", {{"failed", 1003, "NOPE", false}}},
        {"useRedemptionCode", "OTHER", {{"failed", 1003, "OTHER", false}}},
        {"getStandardTime", "", {{"success", 13, "1714557600000", false}}},
        {"gotoMarket", "", {{"success", 11, "", false}}},
        {"share", "", {{"success", 12, "", false}}},
        {"hideBanner", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.arg);
        // An empty arg stands for a call without arguments, not for one empty string.
        host->CallActivity(c.method, c.arg.empty() ? engine::BoxedArgs{} : engine::BoxedArgs{c.arg});
        // Waits for the worker to finish. Without it Take could run before the answer arrives, and
        // a case that expects no answer would prove nothing.
        host->WaitIdle();
        EXPECT_EQ(proxy->Take(), c.answers);
    }
    // The products 1 to 5 and the unknown 99: calls are counted whether they succeed or fail.
    EXPECT_EQ(host->Count("activity", "pay"), 6);
    // Three from the ads, four from pay (1, 2 and 5 twice), then one each for the code, the time,
    // the market and the share.
    EXPECT_EQ(host->Count("result", "onSuccess"), 11);
}

TEST(PlatformHostTest, QueriesAndStaticCallsAnswerFromTheScript) {
    auto host = Host(kScript);
    // "items" has no entry of its own and takes the general "video" one; "gift" has one that says
    // it is not ready.
    EXPECT_TRUE(host->CallActivityBool("hasRewardAd", {std::string("items")}));
    EXPECT_FALSE(host->CallActivityBool("hasRewardAd", {std::string("gift")}));
    EXPECT_TRUE(host->CallActivityBool("switchState", {std::string("incentive_ad_2")}));
    // A switch that the script does not name is off, and so is canRate below.
    EXPECT_FALSE(host->CallActivityBool("switchState", {std::string("kefu")}));
    EXPECT_TRUE(host->CallActivityBool("hasNativeAd", {std::string("end")}));
    EXPECT_TRUE(host->CallActivityBool("showAdTip", {}));
    EXPECT_FALSE(host->CallActivityBool("canRate", {}));
    EXPECT_FLOAT_EQ(host->CallActivityFloat("getPayAmount", {}), 12.5f);

    EXPECT_TRUE(host->HasClass("maker.Sdk"));
    EXPECT_FALSE(host->HasClass("maker.Other"));
    // When the scripted value is an object, the first argument picks the entry in it. A plain
    // value, as for hasVideo, is returned whatever the argument.
    EXPECT_EQ(host->CallStatic("maker.Sdk", "getOnlineParam", {std::string("user_range")}),
              Boxed(std::string("{range01=10}")));
    EXPECT_EQ(host->CallStatic("maker.Sdk", "getOnlineParam", {std::string("in_app_opts")}), Boxed{});
    EXPECT_EQ(host->CallStatic("maker.Sdk", "hasVideo", {std::string("main")}), Boxed(true));
    EXPECT_EQ(host->CallStatic("maker.Sdk", "nothing", {}), Boxed{});
    const auto journal = host->journal();
    ASSERT_FALSE(journal.empty());
    // A static call for which the script holds no answer is journaled all the same.
    EXPECT_EQ(journal.back().Text(), "static maker.Sdk.nothing()");
    EXPECT_EQ(journal.front().Text(), "activity hasRewardAd(items)");
}

TEST(PlatformHostTest, ToastsRunOnTheWorkerWithTheirOwnTexts) {
    auto host = Host("{}");
    host->PostToast("first");
    host->PostToast("second");
    host->WaitIdle();
    EXPECT_EQ(host->Toasts(), (std::vector<std::string>{"first", "second"}));
    // Each toast is posted as its own task to the UI thread, hence two entries.
    EXPECT_EQ(host->Count("ui", "runOnUiThread"), 2);
}

TEST(PlatformHostTest, NetworkTimeAnswersAsWrittenOrNotAtAll) {
    struct Case {
        const char* script;
        std::vector<Result> answers;
    };
    // The time is passed on as text without being parsed, so "12ab" arrives unchanged. Null and a
    // missing entry both mean that no answer comes, not an answer of failure.
    const Case cases[] = {
        {R"({"network_time": "12ab"})", {{"success", 13, "12ab", false}}},
        {R"({"network_time": null})", {}},
        {R"({})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto host = Host(c.script);
        auto proxy = std::make_shared<RecordingProxy>();
        host->SetAdCallBack(proxy);
        host->CallActivity("getStandardTime", {});
        host->WaitIdle();
        EXPECT_EQ(proxy->Take(), c.answers);
    }
}

TEST(PlatformHostTest, ScriptsOfTheWrongShapeAreRefused) {
    // The cases cover a wrong top level, broken JSON, unknown outcome words and values of the
    // wrong type. All must be refused when the script is loaded, not when a request first needs
    // the entry.
    const char* bad[] = {"[1]",
                         "not json",
                         R"({"products": {"1": "maybe"}})",
                         R"({"video": 3})",
                         R"({"messages": [{"object": 1}]})",
                         R"({"login": {"outcome": "maybe"}})",
                         R"({"login": {"user_id": 7}})"};
    for (const char* script : bad) {
        SCOPED_TRACE(script);
        std::string error;
        EXPECT_FALSE(ScriptedHost::FromText(script, error));
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    EXPECT_FALSE(ScriptedHost::FromFile("/nonexistent/script.json", error));
}

// Turns each login answer into one line, such as "info ok 1029/Ann", so a whole sequence can be
// compared as a list of strings. It uses the same locking as RecordingProxy.
class RecordingLogin : public engine::SocialLoginListener {
  public:
    void OnSocialInited(bool ok) override { Add("init", ok); }
    void OnSocialLogin(bool ok) override { Add("login", ok); }
    void OnSocialAccountInfo(bool ok, const std::string& id, const std::string& name) override {
        Add("info", ok, id + "/" + name);
    }
    void OnSocialLoggedOut(bool ok) override { Add("logOut", ok); }
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        return std::exchange(answers, {});
    }

  private:
    void Add(const char* what, bool ok, const std::string& account = "") {
        std::lock_guard lock(mutex);
        const bool worker = std::this_thread::get_id() != main;
        // An answer on the test's own thread gets a suffix that no expected line has, so it fails
        // the comparison.
        answers.push_back(std::string(what) + (ok ? " ok " : " no ") + account + (worker ? "" : " ON MAIN"));
    }
    std::mutex mutex;
    std::vector<std::string> answers;
    std::thread::id main = std::this_thread::get_id();
};

TEST(PlatformHostTest, SocialLoginAnswersFromTheWorkerAsTheScriptSays) {
    struct Case {
        const char* script;
        std::vector<std::string> answers;  // of init, login, account info and log-out, in order
    };
    // After a cancelled or failed login the account request is still answered, but with "no" and
    // without the id and name, even if the script gives them: hence "info no /". Logging out
    // succeeds unless "logout_fails" says otherwise.
    const Case cases[] = {
        {R"({"login": {"user_id": "1029", "name": "Ann"}})",
         {"init ok ", "login ok ", "info ok 1029/Ann", "logOut ok "}},
        {R"({"login": {"outcome": "cancelled", "user_id": "1029", "name": "Ann"}})",
         {"init ok ", "login no ", "info no /", "logOut ok "}},
        {R"({"login": {"outcome": "failed", "init_fails": true, "logout_fails": true}})",
         {"init no ", "login no ", "info no /", "logOut no "}},
        // A device without the network's SDK never answers.
        {"{}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto host = Host(c.script);
        auto listener = std::make_shared<RecordingLogin>();
        host->SetSocialLoginListener(listener);
        // The four requests are sent without waiting in between, so this also checks that the
        // worker answers them in the order they were made.
        host->SocialInit();
        host->SocialLogin();
        host->SocialAccountInfo();
        host->SocialLogOut();
        host->WaitIdle();
        EXPECT_EQ(listener->Take(), c.answers);
        // Holds for the empty script too: the request is journaled even when nobody answers it.
        EXPECT_EQ(host->Count("login", "accountInfo"), 1);
    }
    // The device without an activity takes the requests and answers none.
    engine::NoActivityHost none;
    auto listener = std::make_shared<RecordingLogin>();
    none.SetSocialLoginListener(listener);
    none.SocialInit();
    none.SocialLogin();
    EXPECT_TRUE(listener->Take().empty());
}

// Target for scripted messages. It takes only the method "Take", returns false for others, and
// notes the unscaled time of arrival so the test can check when a message came.
class Receiver : public engine::Behaviour, public engine::PlatformMessageReceiver {
    ENGINE_TYPE(Receiver, engine::Behaviour)
  public:
    bool ReceivePlatformMessage(const std::string& method, const std::string& arg) override {
        if (method != "Take") return false;
        got.push_back(arg + "@" + std::to_string(engine::Time::unscaledTime()));
        return true;
    }
    std::vector<std::string> got;
};

TEST(PlatformHostTest, TimedMessagesAndResultsArriveOnPoll) {
    // The script's "at" times are compared with the engine clock, so it must start from zero here.
    engine::Time::Reset();
    auto go = engine::GameObject::Create("(singleton) Receiver");
    auto* receiver = go->AddComponent<Receiver>();
    // The message due at 1.0 is listed before those due at 0.5, so delivery has to go by time and
    // not by position in the script. One message names an object that does not exist and one a
    // method that the receiver turns down.
    auto host =
        Host(R"({"messages": [{"at": 1.0, "object": "(singleton) Receiver", "method": "Take", "arg": "b"},
                                      {"at": 0.5, "object": "(singleton) Receiver", "method": "Take", "arg": "a"},
                                      {"at": 0.5, "object": "nobody", "method": "Take", "arg": "lost"},
                                      {"at": 0.5, "object": "(singleton) Receiver", "method": "Other", "arg": "x"}],
                    "results": [{"at": 0.75, "code": 2001, "msg": "11,GPA.R"},
                                {"at": 0.75, "code": 1001, "msg": "video", "failed": true}]})");
    auto proxy = std::make_shared<RecordingProxy>();
    host->SetAdCallBack(proxy);
    std::vector<std::vector<Result>> answers;
    // Poll comes before BeginFrame, so the polls see 0, 0.25, 0.5, 0.75, 1.0 and 1.25 s. Steps of
    // 0.25 are exact in binary, so the due times are met exactly.
    for (int i = 0; i < 6; ++i) {
        host->Poll();
        // There is no WaitIdle here: Poll itself must not return before the results that are due
        // have reached the proxy, though they still come from the worker.
        answers.push_back(proxy->Take());
        engine::Time::BeginFrame(0.25f);
    }
    EXPECT_EQ(receiver->got, (std::vector<std::string>{"a@0.500000", "b@1.000000"}));
    // Due at 0.75 s, they reach the proxy within that frame's poll.
    EXPECT_EQ(answers[2], std::vector<Result>{});
    EXPECT_EQ(answers[3],
              (std::vector<Result>{{"success", 2001, "11,GPA.R", false}, {"failed", 1001, "video", false}}));
    // Both delivered messages and the one for "nobody" count; the one for "Other" is not a "Take".
    EXPECT_EQ(host->Count("message", "Take"), 3);
    // Removes the receiver, as this test has no fixture to clean up after it.
    engine::World::Reset();
}

TEST(PlatformHostTest, TheProxyStaysWhenAnotherHostIsInstalled) {
    auto proxy = std::make_shared<RecordingProxy>();
    // Registered on the default host, before the scripted one exists; Install has to carry it
    // over.
    engine::PlatformHost::Current().SetAdCallBack(proxy);
    engine::PlatformHost::Install(Host(R"({"share_returns": true})"));
    EXPECT_EQ(engine::PlatformHost::Current().kind(), "scripted");
    EXPECT_EQ(engine::PlatformHost::Current().adCallBack(), proxy);
    engine::PlatformHost::Current().CallActivity("share", {});
    // The answer to "share" must be in the proxy once this returns, as with Poll above.
    engine::PlatformHost::PollCurrent();
    EXPECT_EQ(proxy->Take(), (std::vector<Result>{{"success", 12, "", false}}));
    EXPECT_FALSE(engine::PlatformHost::InstalledFromCommandLine());
    // Installing null brings the default host back. The current host is shared by the whole
    // process, and the first test expects to find "none".
    engine::PlatformHost::Install(nullptr);
    EXPECT_EQ(engine::PlatformHost::Current().kind(), "none");
}

}  // namespace
