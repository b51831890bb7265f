/*
 * Plays the platform side from a JSON script: requests are written to a journal and answered with
 * what the script holds for them. Queries answer at once on the calling thread, while callbacks,
 * login answers and UI runnables go through one queue to a worker thread that stands for the
 * platform's threads. Poll ties the two together once per frame: it waits for the worker to
 * finish, then delivers the timed messages and results that are due. The script is checked before
 * a host is built and is only read afterwards, while the queue and the journal each have their own
 * mutex.
 */
#include "engine/android/ScriptedHost.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine {

namespace {

using nlohmann::json;

// Codes of the publisher's callback interface the stand-in answers with.
constexpr int kInterstitial = 3;
constexpr int kVideo = 5;
constexpr int kBackFromMarket = 11;
constexpr int kShared = 12;
constexpr int kStandardTime = 13;
constexpr int kNativeLink = 14;
constexpr int kRedeemed = 1000;
constexpr int kPaid = 2001;
// Shared by failed videos and failed payments; the text tells them apart, "video" for the one and
// the product id for the other.
constexpr int kFailed = 1001;
constexpr int kRedeemRefused = 1003;

// True only for a JSON true: a missing key, 1 or "true" all count as false.
bool Flag(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

Boxed FromJsonValue(const json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return static_cast<long long>(v.get<int64_t>());
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return v.get<std::string>();
    return {};
}

// What the script must hold where: a member of the wrong kind is an error, not a guess.
bool Check(const json& s, std::string& error) {
    if (!s.is_object()) {
        error = "the script is not a JSON object";
        return false;
    }
    const std::pair<const char*, json::value_t> objects[] = {
        {"video", json::value_t::object},       {"video_placements", json::value_t::object},
        {"native", json::value_t::object},      {"products", json::value_t::object},
        {"redemption", json::value_t::object},  {"switches", json::value_t::object},
        {"static", json::value_t::object},      {"messages", json::value_t::array},
        {"attribution", json::value_t::object}, {"results", json::value_t::array},
        {"login", json::value_t::object},
    };
    // A missing member passes. The loop settles the kinds of those present, so the checks below
    // can walk into them without testing again.
    for (const auto& [key, type] : objects) {
        if (s.contains(key) && s[key].type() != type) {
            error = std::string("\"") + key + "\" must be an " +
                    (type == json::value_t::array ? "array" : "object");
            return false;
        }
    }
    if (s.contains("products")) {
        for (const auto& [id, p] : s["products"].items()) {
            // A product is either a plain text, "gems": "twice", or an object, "gems": {"result":
            // "twice", "order": "A1"}. An object without a result yields null here and is refused
            // below.
            const json result = p.is_object() ? p.value("result", json()) : p;
            static const char* kinds[] = {"delivered", "cancelled", "failed", "twice", "unanswered"};
            if (!result.is_string() || std::none_of(std::begin(kinds), std::end(kinds),
                                                    [&](const char* k) { return result == k; })) {
                error = "product \"" + id +
                        "\": result must be delivered, cancelled, failed, twice or unanswered";
                return false;
            }
        }
    }
    if (s.contains("attribution") && s["attribution"].contains("refuse")) {
        const json& refuse = s["attribution"]["refuse"];
        if (!refuse.is_array() ||
            std::any_of(refuse.begin(), refuse.end(), [](const json& t) { return !t.is_string(); })) {
            error = "\"attribution\": \"refuse\" must be an array of texts";
            return false;
        }
    }
    if (s.contains("login")) {
        const json& login = s["login"];
        // Kept as json rather than text, so an outcome of another kind fails the comparison below
        // with a clear error instead of throwing.
        const json outcome = login.value("outcome", json("ok"));
        if (outcome != "ok" && outcome != "failed" && outcome != "cancelled") {
            error = "\"login\": outcome must be ok, failed or cancelled";
            return false;
        }
        for (const char* key : {"user_id", "name"})
            if (login.contains(key) && !login[key].is_string()) {
                error = std::string("\"login\": \"") + key + "\" must be a text";
                return false;
            }
    }
    if (s.contains("messages")) {
        for (const auto& m : s["messages"]) {
            // The object test must come first, since value() throws on anything that is not an
            // object.
            if (!m.is_object() || !m.value("object", json()).is_string() ||
                !m.value("method", json()).is_string()) {
                error = "each message needs \"object\" and \"method\" texts";
                return false;
            }
        }
    }
    if (s.contains("results")) {
        for (const auto& r : s["results"]) {
            if (!r.is_object() || !r.value("code", json()).is_number_integer()) {
                error = "each result needs a whole-number \"code\"";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Gives one line per entry, such as "activity pay(gems, 1)".
std::string ScriptedHost::Entry::Text() const {
    std::string out = kind + " " + name + "(";
    for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + args[i];
    return out + ")";
}

// Returns null and fills error when the check fails. Otherwise messages and results are merged
// into one timeline that Poll walks from front to back.
std::unique_ptr<ScriptedHost> ScriptedHost::FromJson(const json& script, std::string& error) {
    if (!Check(script, error)) return nullptr;
    std::unique_ptr<ScriptedHost> host(new ScriptedHost());
    host->script_ = script;
    if (script.contains("messages")) {
        for (const auto& m : script["messages"]) {
            Message msg;
            msg.at = m.value("at", 0.0);
            msg.object = m["object"].get<std::string>();
            msg.method = m["method"].get<std::string>();
            msg.arg = m.value("arg", std::string());
            host->messages_.push_back(std::move(msg));
        }
    }
    if (script.contains("results")) {
        for (const auto& r : script["results"]) {
            Message msg;
            msg.at = r.value("at", 0.0);
            msg.isResult = true;
            msg.code = r["code"].get<int>();
            msg.arg = r.value("msg", std::string());
            msg.failed = r.value("failed", false);
            host->messages_.push_back(std::move(msg));
        }
    }
    // Poll stops at the first entry not yet due, so the list must be ordered by time. The sort is
    // stable: entries with equal times keep script order, with messages ahead of results, as they
    // were added above.
    std::stable_sort(host->messages_.begin(), host->messages_.end(),
                     [](const Message& a, const Message& b) { return a.at < b.at; });
    // Started last, once the script and timeline are in place. The raw pointer stays good when the
    // unique_ptr is returned, because only ownership moves; the destructor joins the thread.
    host->worker_ = std::thread([h = host.get()] { h->WorkerLoop(); });
    return host;
}

std::unique_ptr<ScriptedHost> ScriptedHost::FromText(const std::string& text, std::string& error) {
    // With exceptions turned off, a syntax error comes back as a discarded value.
    json script = json::parse(text, nullptr, false);
    if (script.is_discarded()) {
        error = "the script is not valid JSON";
        return nullptr;
    }
    return FromJson(script, error);
}

std::unique_ptr<ScriptedHost> ScriptedHost::FromFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return nullptr;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return FromText(s.str(), error);
}

// The worker empties the queue before it leaves, so answers already posted still reach the proxy.
// Joining here keeps the members it uses alive until then.
ScriptedHost::~ScriptedHost() {
    {
        std::lock_guard lock(queueMutex_);
        // Set under the queue's lock; otherwise the worker could test the condition, miss the
        // change and sleep through the notification.
        stopping_ = true;
    }
    queueCv_.notify_all();
    if (worker_.joinable()) worker_.join();
}

// Called from both the game's thread and the worker. Only the copy for the log is masked.
void ScriptedHost::Record(Entry entry) {
    // A redemption code grants a product: the log shows only its shape; the journal keeps it.
    Entry shown = entry;
    if (shown.kind == "activity" && shown.name == "useRedemptionCode" && !shown.args.empty())
        shown.args[0] = Log::Masked(shown.args[0]);
    // A refused redemption comes back with the code itself as its message, so that text is masked
    // as well.
    if (shown.kind == "result" && shown.name == "onFailed" && shown.args.size() == 2 &&
        shown.args[0] == std::to_string(kRedeemRefused))
        shown.args[1] = Log::Masked(shown.args[1]);
    Log::Info("[platform] " + shown.Text());
    std::lock_guard lock(journalMutex_);
    journal_.push_back(std::move(entry));
}

void ScriptedHost::Post(std::function<void()> job) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(std::move(job));
    }
    queueCv_.notify_one();
}

// Runs jobs one at a time in the order they were posted.
void ScriptedHost::WorkerLoop() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queueCv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        auto job = std::move(queue_.front());
        queue_.pop_front();
        // Set before the lock is released: the queue may be empty now while the job still runs,
        // and WaitIdle must not take that for idle.
        busy_ = true;
        // A job may lead to another Post, for example when a callback makes a new request; holding
        // the lock here would deadlock.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        // If the job posted more work, the queue is not empty and the waiters sleep on until that
        // is done too.
        if (queue_.empty()) idleCv_.notify_all();
    }
}

// Must not be called from a job: busy_ is true while the job runs, so the worker would wait for
// itself forever.
void ScriptedHost::WaitIdle() {
    std::unique_lock lock(queueMutex_);
    idleCv_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

// The proxy is looked up when the job runs, not when it is posted, so one set in between still
// gets the answer. Without a proxy the answer is only journaled.
void ScriptedHost::Succeed(int code, std::string msg) {
    Post([this, code, msg = std::move(msg)] {
        Record({"result", "onSuccess", {std::to_string(code), msg}});
        if (auto proxy = adCallBack()) proxy->onSuccess(code, msg);
    });
}

void ScriptedHost::Fail(int code, std::string msg) {
    Post([this, code, msg = std::move(msg)] {
        Record({"result", "onFailed", {std::to_string(code), msg}});
        if (auto proxy = adCallBack()) proxy->onFailed(code, msg);
    });
}

// Reached through SetAdCallBack only; a proxy carried over by Install leaves no entry.
void ScriptedHost::OnAdCallBackSet() { Record({"activity", "setAdCallBack", {}}); }

void ScriptedHost::RecordCall(const std::string& kind, const std::string& name, const BoxedArgs& args) {
    Entry e{kind, name, {}};
    for (const auto& a : args) e.args.push_back(BoxedText(a));
    Record(std::move(e));
}

// Recording comes first so the journal shows a request ahead of its answer: "activity pay(gems)",
// then "result onSuccess(2001, gems)".
void ScriptedHost::CallActivity(const std::string& method, const BoxedArgs& args) {
    RecordCall("activity", method, args);
    Answer(method, args);
}

// Picks the reaction by method name, with the first argument as the key (placement, product or
// code). Answers are posted to the worker, so the caller returns before relying on one. A method
// not listed here is journaled and gets no answer.
void ScriptedHost::Answer(const std::string& method, const BoxedArgs& args) {
    const std::string first = args.empty() ? "" : BoxedText(args.front());
    if (method == "showVideo") {
        json spec = script_.value("video", json::object());
        // A placement's entry replaces the general "video" entry as a whole. One without "ready"
        // is not ready, even if "video" is.
        if (script_.contains("video_placements") && script_["video_placements"].contains(first))
            spec = script_["video_placements"][first];
        const std::string outcome = spec.value("outcome", std::string("completed"));
        // Readiness outranks the outcome: a video that is not ready fails even when its outcome
        // says "completed".
        if (!Flag(spec, "ready") || outcome == "failed")
            Fail(kFailed, "video");
        else if (outcome == "completed")
            Succeed(kVideo, first);
        // cancelled: the player closed it early and the platform reports nothing
    } else if (method == "showInterstitial") {
        if (Flag(script_, "interstitial_answers_3")) Succeed(kInterstitial, first);
    } else if (method == "showNative") {
        const json native = script_.value("native", json::object());
        const std::string link = native.value("link", std::string());
        if (Flag(native, "ready") && !link.empty()) Succeed(kNativeLink, link);
    } else if (method == "pay") {
        const json products = script_.value("products", json::object());
        // A product the script does not list is treated as failed.
        const json p = products.contains(first) ? products[first] : json("failed");
        const std::string result = p.is_object() ? p.value("result", std::string()) : p.get<std::string>();
        const std::string order = p.is_object() ? p.value("order", std::string()) : std::string();
        // With an order the text is "gems,A1"; without one it is just "gems".
        const std::string msg = order.empty() ? first : first + "," + order;
        // "twice" matches this test and the next, so the same payment is reported two times in a
        // row. "unanswered" matches none of the three, and the request stays open.
        if (result == "delivered" || result == "twice") Succeed(kPaid, msg);
        if (result == "twice") Succeed(kPaid, msg);
        if (result == "cancelled" || result == "failed") Fail(kFailed, first);
    } else if (method == "useRedemptionCode") {
        const json codes = script_.value("redemption", json::object());
        // The script maps a code to the text sent on success. An unlisted code, or one whose value
        // is not a text, is refused.
        if (codes.contains(first) && codes[first].is_string())
            Succeed(kRedeemed, codes[first].get<std::string>());
        else
            Fail(kRedeemRefused, first);
    } else if (method == "getStandardTime") {
        if (!script_.contains("network_time")) return;
        const json t = script_["network_time"];
        // A whole number is sent as its digits and a text unchanged; a value of another kind, such
        // as 1.5, gets no answer.
        if (t.is_number_integer())
            Succeed(kStandardTime, std::to_string(t.get<int64_t>()));
        else if (t.is_string())
            Succeed(kStandardTime, t.get<std::string>());
    } else if (method == "gotoMarket") {
        if (Flag(script_, "rate_returns")) Succeed(kBackFromMarket, "");
    } else if (method == "share") {
        if (Flag(script_, "share_returns")) Succeed(kShared, "");
    }
}

bool ScriptedHost::CallActivityBool(const std::string& method, const BoxedArgs& args) {
    RecordCall("activity", method, args);
    const std::string first = args.empty() ? "" : BoxedText(args.front());
    if (method == "hasRewardAd") {
        json spec = script_.value("video", json::object());
        // Same choice of entry as for showVideo, so both calls agree on whether a placement is
        // ready.
        if (script_.contains("video_placements") && script_["video_placements"].contains(first))
            spec = script_["video_placements"][first];
        return Flag(spec, "ready");
    }
    if (method == "switchState") return Flag(script_.value("switches", json::object()), first.c_str());
    if (method == "hasNativeAd") return Flag(script_.value("native", json::object()), "ready");
    if (method == "showAdTip") return Flag(script_, "show_ad_tip");
    if (method == "canRate") return Flag(script_, "can_rate");
    return false;
}

// Answers 0 for other methods, and for getPayAmount when the script has no number.
float ScriptedHost::CallActivityFloat(const std::string& method, const BoxedArgs& args) {
    RecordCall("activity", method, args);
    if (method == "getPayAmount" && script_.contains("pay_amount") && script_["pay_amount"].is_number())
        return script_["pay_amount"].get<float>();
    return 0;
}

bool ScriptedHost::HasClass(const std::string& className) const {
    return script_.contains("static") && script_["static"].contains(className);
}

// Looks up class, then method. A plain value answers whatever the arguments are: "hasVideo": true.
// An object is keyed by the first argument: with "getParam": {"ads": "1"}, "ads" gives "1" and an
// unlisted key gives none. The call is journaled even when the class is missing.
Boxed ScriptedHost::CallStatic(const std::string& className, const std::string& method,
                               const BoxedArgs& args) {
    RecordCall("static", className + "." + method, args);
    if (!HasClass(className)) return {};
    const json& methods = script_["static"][className];
    if (!methods.is_object() || !methods.contains(method)) return {};
    const json& answer = methods[method];
    if (!answer.is_object()) return FromJsonValue(answer);
    const std::string first = args.empty() ? "" : BoxedText(args.front());
    return answer.contains(first) ? FromJsonValue(answer[first]) : Boxed{};
}

// Uses the same worker as the callbacks, so runnables and answers run in the order they were
// posted. An empty runnable is journaled but not queued.
void ScriptedHost::RunOnUiThread(std::function<void()> runnable) {
    Record({"ui", "runOnUiThread", {}});
    if (runnable) Post(std::move(runnable));
}

// Accepts every token except those in the script's "refuse" list, and answers directly instead of
// through a callback.
bool ScriptedHost::TrackAttributionEvent(const std::string& token) {
    const json refuse = script_.value("attribution", json::object()).value("refuse", json::array());
    const bool accepted = std::find(refuse.begin(), refuse.end(), json(token)) == refuse.end();
    Record({"attribution", "trackEvent", {token, accepted ? "accepted" : "refused"}});
    return accepted;
}

void ScriptedHost::ShowToast(const std::string& text) { Record({"toast", "makeText", {text}}); }

// Shared path of the four login requests: journal the request, then let the worker pass the
// script's "login" entry to the given answer. Without that entry the request stays unanswered, and
// without a listener the answer is dropped.
void ScriptedHost::AnswerLogin(const char* request,
                               std::function<void(SocialLoginListener&, const json&)> answer) {
    Record({"login", request, {}});
    if (!script_.contains("login")) return;
    Post([this, answer = std::move(answer)] {
        if (auto listener = socialLoginListener()) answer(*listener, script_["login"]);
    });
}

void ScriptedHost::SocialInit() {
    // Succeeds unless "init_fails" is true; logging out follows the same pattern with
    // "logout_fails".
    AnswerLogin("init",
                [](SocialLoginListener& l, const json& s) { l.OnSocialInited(!Flag(s, "init_fails")); });
}

void ScriptedHost::SocialLogin() {
    AnswerLogin("login", [](SocialLoginListener& l, const json& s) {
        // A cancelled login reaches the game as an unsuccessful one.
        l.OnSocialLogin(s.value("outcome", std::string("ok")) == "ok");
    });
}

void ScriptedHost::SocialAccountInfo() {
    AnswerLogin("accountInfo", [](SocialLoginListener& l, const json& s) {
        // Account info follows the login outcome: with "failed" or "cancelled" both texts are
        // empty, even if the script names a user.
        const bool ok = s.value("outcome", std::string("ok")) == "ok";
        l.OnSocialAccountInfo(ok, ok ? s.value("user_id", std::string()) : std::string(),
                              ok ? s.value("name", std::string()) : std::string());
    });
}

void ScriptedHost::SocialLogOut() {
    AnswerLogin("logOut",
                [](SocialLoginListener& l, const json& s) { l.OnSocialLoggedOut(!Flag(s, "logout_fails")); });
}

void ScriptedHost::Poll() {
    // What a request of the last frame answered reaches the proxy before this frame runs, so a
    // run with the same script, seed and input replays the same.
    WaitIdle();
    const double now = Time::unscaledTime();
    // Script times count from the first Poll: if that comes at 10.0, an entry with "at" 2.0 is
    // delivered in the first frame at or after 12.0. Entries at 0 go out in the first Poll.
    if (!startTime_) startTime_ = now;
    bool posted = false;
    while (nextMessage_ < messages_.size() && messages_[nextMessage_].at <= now - *startTime_) {
        const Message& m = messages_[nextMessage_++];
        if (m.isResult) {
            // Results go through the worker, so the proxy gets them off the main thread like other
            // answers; messages below are delivered directly on the polling thread.
            m.failed ? Fail(m.code, m.arg) : Succeed(m.code, m.arg);
            posted = true;
            continue;
        }
        Record({"message", m.method, {m.object, m.arg}});
        SendMessageByName(m.object, m.method, m.arg);
    }
    if (posted) WaitIdle();  // a timed answer reaches the proxy in the frame it is due
}

// Returns a copy taken under the lock, since the worker may add entries at the same time.
std::vector<ScriptedHost::Entry> ScriptedHost::journal() const {
    std::lock_guard lock(journalMutex_);
    return journal_;
}

int ScriptedHost::Count(const std::string& kind, const std::string& name) const {
    std::lock_guard lock(journalMutex_);
    return static_cast<int>(std::count_if(journal_.begin(), journal_.end(),
                                          [&](const Entry& e) { return e.kind == kind && e.name == name; }));
}

std::vector<std::string> ScriptedHost::Toasts() const {
    std::vector<std::string> out;
    std::lock_guard lock(journalMutex_);
    for (const auto& e : journal_)
        if (e.kind == "toast" && !e.args.empty()) out.push_back(e.args.front());
    return out;
}

// Jobs still queued write their entries after the clear; call WaitIdle() first to start from an
// empty journal.
void ScriptedHost::ClearJournal() {
    std::lock_guard lock(journalMutex_);
    journal_.clear();
}

}  // namespace engine
