#pragma once
#include <condition_variable>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/android/PlatformHost.h"

namespace engine {

// A desktop stand-in for the publisher's SDK on the host activity, answering as a script says.
// Asynchronous answers come from a worker thread through the callback proxy, as a device's do;
// the worker also stands for the platform's UI thread. Every call, toast, answer and message is
// journaled.
//
// Script (JSON object, every member optional):
//   "video": {"ready": bool, "outcome": "completed" | "cancelled" | "failed"}   every placement
//   "video_placements": {"<placement>": {...as "video"}}                          per placement
//   "interstitial_answers_3": bool
//   "native": {"ready": bool, "link": "<url>"}          a shown native ad answers 14 with the link
//   "products": {"<id>": "delivered" | "cancelled" | "failed" | "twice" | "unanswered"
//                        | {"result": ..., "order": "<order id>"}}      unanswered: no result ever
//   "network_time": <ms since 1970> | "<any text>" | null
//   "redemption": {"<code>": "<product id>" | null}     null or missing: refused
//   "switches": {"<name>": bool}, "show_ad_tip": bool, "can_rate": bool, "pay_amount": number,
//   "rate_returns": bool, "share_returns": bool
//   "static": {"<class>": {"<method>": <answer> | {"<first argument>": <answer>}}}
//   "attribution": {"refuse": ["<token>", ...]}     every other token is accepted
//   "login": {"outcome": "ok" | "failed" | "cancelled", "user_id": "<id>", "name": "<name>",
//             "init_fails": bool, "logout_fails": bool}
//       the social network's login; without it the device has no such SDK and never answers
//   "messages": [{"at": <seconds>, "object": "<name>", "method": "<name>", "arg": "<text>"}]
//   "results": [{"at": <seconds>, "code": <int>, "msg": "<text>", "failed": bool}]
//       answers nobody asked for, as a device sends a purchase it re-delivers at start
// Times count from the host's first frame, on the unscaled clock.
class ScriptedHost : public PlatformHost {
  public:
    struct Entry {
        std::string kind;  // "activity", "static", "ui", "toast", "result", "message", "attribution",
                           // "login"
        std::string name;  // method, or "onSuccess"/"onFailed" for results
        std::vector<std::string> args;
        std::string Text() const;
    };

    // Null, with the reason in `error`, for a script that is not a JSON object or has a member of
    // the wrong kind.
    static std::unique_ptr<ScriptedHost> FromJson(const nlohmann::json& script, std::string& error);
    static std::unique_ptr<ScriptedHost> FromText(const std::string& text, std::string& error);
    static std::unique_ptr<ScriptedHost> FromFile(const std::string& path, std::string& error);
    ~ScriptedHost() override;

    std::string kind() const override { return "scripted"; }
    bool hasActivity() const override { return true; }
    void CallActivity(const std::string& method, const BoxedArgs& args) override;
    bool CallActivityBool(const std::string& method, const BoxedArgs& args) override;
    float CallActivityFloat(const std::string& method, const BoxedArgs& args) override;
    bool HasClass(const std::string& className) const override;
    Boxed CallStatic(const std::string& className, const std::string& method, const BoxedArgs& args) override;
    void RunOnUiThread(std::function<void()> runnable) override;
    bool TrackAttributionEvent(const std::string& token) override;
    void ShowToast(const std::string& text) override;
    void SocialInit() override;
    void SocialLogin() override;
    void SocialAccountInfo() override;
    void SocialLogOut() override;
    void Poll() override;

    // Blocks until the worker has run everything posted so far.
    void WaitIdle();
    std::vector<Entry> journal() const;
    // Journal entries of that kind and name.
    int Count(const std::string& kind, const std::string& name) const;
    std::vector<std::string> Toasts() const;
    void ClearJournal();

  protected:
    void OnAdCallBackSet() override;

  private:
    struct Message {
        double at = 0;
        std::string object, method, arg;
        bool isResult = false;  // an answer through the proxy rather than a message by name
        int code = 0;
        bool failed = false;
    };
    ScriptedHost() = default;
    void Record(Entry entry);
    void RecordCall(const std::string& kind, const std::string& name, const BoxedArgs& args);
    void Post(std::function<void()> job);
    // Results reach the proxy on the worker thread.
    void Succeed(int code, std::string msg);
    void Fail(int code, std::string msg);
    void Answer(const std::string& method, const BoxedArgs& args);
    // Journals a login request and answers it on the worker, when the script has a login.
    void AnswerLogin(const char* request,
                     std::function<void(SocialLoginListener&, const nlohmann::json&)> answer);
    void WorkerLoop();

    nlohmann::json script_;
    std::vector<Message> messages_;
    size_t nextMessage_ = 0;
    std::optional<double> startTime_;

    mutable std::mutex journalMutex_;
    std::vector<Entry> journal_;

    std::mutex queueMutex_;
    std::condition_variable queueCv_;
    std::condition_variable idleCv_;
    std::deque<std::function<void()>> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace engine
