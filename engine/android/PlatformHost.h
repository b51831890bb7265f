#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// Stands for the host activity object among a call's arguments.
struct ActivityArg {
    bool operator==(const ActivityArg&) const = default;
};
// An argument or answer of a call into the platform side, boxed as the platform's interop does.
using Boxed = std::variant<std::monostate, bool, int, long long, double, std::string, ActivityArg>;
using BoxedArgs = std::vector<Boxed>;
// Plain text of a boxed value, for journals and logs ("" for none).
std::string BoxedText(const Boxed& value);

// The callback interface the platform side answers through ("com.tolvane.adlib.ICallBack").
// Its methods are called on a thread of the platform side, never the main thread.
class PlatformCallback {
  public:
    virtual ~PlatformCallback() = default;
    virtual void onFailed(int errCode, const std::string& msg) = 0;
    virtual void onSuccess(int resultCode, const std::string& msg) = 0;
    virtual void onMessage(int code, const std::string& msg) = 0;
};

// The answers of the social network's login on the platform side. Each arrives on a thread of
// the platform side, never the main thread; one answer per request.
class SocialLoginListener {
  public:
    virtual ~SocialLoginListener() = default;
    virtual void OnSocialInited(bool ok) = 0;
    virtual void OnSocialLogin(bool ok) = 0;
    // The logged-in account; empty texts when !ok.
    virtual void OnSocialAccountInfo(bool ok, const std::string& userId, const std::string& userName) = 0;
    virtual void OnSocialLoggedOut(bool ok) = 0;
};

// Implemented by a component that takes messages the platform sends to its scene object by name.
class PlatformMessageReceiver {
  public:
    virtual ~PlatformMessageReceiver() = default;
    // False when the method is not one of the receiver's.
    virtual bool ReceivePlatformMessage(const std::string& method, const std::string& arg) = 0;
};

// The platform side as the game sees it: the host activity's methods called by name, static calls
// on class handles, the UI thread, toasts and the callback proxy. One host is current per
// process; by default it is a device with no activity (every call does nothing, every query
// answers false, 0 or "").
class PlatformHost {
  public:
    virtual ~PlatformHost() = default;

    // "none", "scripted", ...
    virtual std::string kind() const = 0;
    virtual bool hasActivity() const = 0;

    // A method of the host activity by name.
    virtual void CallActivity(const std::string& method, const BoxedArgs& args) = 0;
    virtual bool CallActivityBool(const std::string& method, const BoxedArgs& args) = 0;
    virtual float CallActivityFloat(const std::string& method, const BoxedArgs& args) = 0;

    // Whether a class of that name can be found (a class handle can be taken).
    virtual bool HasClass(const std::string& className) const = 0;
    // A static method of a class; none for an unknown class or method.
    virtual Boxed CallStatic(const std::string& className, const std::string& method,
                             const BoxedArgs& args) = 0;

    // Posts a runnable to the platform's UI thread.
    virtual void RunOnUiThread(std::function<void()> runnable) = 0;
    // Tracks an event of the attribution service by its token; true when the service accepted
    // it (a refused or undelivered event may be sent again later).
    virtual bool TrackAttributionEvent(const std::string& token) = 0;
    // The social network's login: each request is answered through the login listener. A
    // device without the network's SDK never answers.
    virtual void SocialInit() {}
    virtual void SocialLogin() {}
    virtual void SocialAccountInfo() {}
    virtual void SocialLogOut() {}
    // Like the callback proxy, the listener stays with the process.
    void SetSocialLoginListener(std::shared_ptr<SocialLoginListener> listener);
    std::shared_ptr<SocialLoginListener> socialLoginListener() const;

    // Shows a short toast; called from the UI thread.
    virtual void ShowToast(const std::string& text) = 0;
    // Posts a runnable to the UI thread that shows a short toast of this text.
    void PostToast(std::string text);

    // Registers the callback proxy with the activity (setAdCallBack). The proxy stays with the
    // process: a host installed later answers through it too.
    void SetAdCallBack(std::shared_ptr<PlatformCallback> proxy);
    std::shared_ptr<PlatformCallback> adCallBack() const;

    // Main thread, once per frame: lets the host deliver what is due (messages by name).
    virtual void Poll() {}

    // The current host; the no-activity host until another is installed.
    static PlatformHost& Current();
    // Makes `host` current (null: the no-activity host). A host installed from the command line
    // is not replaced by one from a setting.
    static void Install(std::unique_ptr<PlatformHost> host, bool fromCommandLine = false);
    static bool InstalledFromCommandLine();
    // Called by the frame loop.
    static void PollCurrent();
    // Delivers a message to the receivers on the scene object of that name, as the platform's
    // message-by-name call does; false when no object or receiver took it. Main thread only.
    static bool SendMessageByName(const std::string& objectName, const std::string& method,
                                  const std::string& arg);

  protected:
    virtual void OnAdCallBackSet() {}

  private:
    mutable std::mutex callbackMutex_;
    std::shared_ptr<PlatformCallback> callback_;
    std::shared_ptr<SocialLoginListener> loginListener_;
};

// The device with no activity.
class NoActivityHost : public PlatformHost {
  public:
    std::string kind() const override { return "none"; }
    bool hasActivity() const override { return false; }
    void CallActivity(const std::string&, const BoxedArgs&) override {}
    bool CallActivityBool(const std::string&, const BoxedArgs&) override { return false; }
    float CallActivityFloat(const std::string&, const BoxedArgs&) override { return 0; }
    bool HasClass(const std::string&) const override { return false; }
    Boxed CallStatic(const std::string&, const std::string&, const BoxedArgs&) override { return {}; }
    void RunOnUiThread(std::function<void()>) override {}
    bool TrackAttributionEvent(const std::string&) override { return false; }
    void ShowToast(const std::string&) override {}
};

}  // namespace engine
