/*
 * Holds the process's one current host in a slot that starts as the no-activity host, and provides
 * the parts shared by the hosts: boxed values as text, the callback proxy, the login listener,
 * toasts and messages by name. Installing a host hands the proxy and listener on from the old one,
 * so the game registers them once. Both are guarded by the host's mutex, because answers read them
 * from a platform thread while the game sets them.
 */
#include "engine/android/PlatformHost.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"

namespace engine {

namespace {

struct HostSlot {
    std::unique_ptr<PlatformHost> host = std::make_unique<NoActivityHost>();
    bool fromCommandLine = false;
};

HostSlot& Slot() {
    static HostSlot slot;
    return slot;
}

}  // namespace

std::string BoxedText(const Boxed& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(long long i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            std::string s = std::to_string(d);
            while (s.size() > 1 && s.back() == '0') s.pop_back();
            if (!s.empty() && s.back() == '.') s.pop_back();
            return s;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(ActivityArg) const { return "activity"; }
    };
    return std::visit(Visitor{}, value);
}

void PlatformHost::SetAdCallBack(std::shared_ptr<PlatformCallback> proxy) {
    {
        std::lock_guard lock(callbackMutex_);
        callback_ = std::move(proxy);
    }
    // Runs after the lock is released, so an override can call adCallBack(), which takes the same
    // non-recursive mutex.
    OnAdCallBackSet();
}

// Returns an owning copy, so the proxy stays alive through a call even if another one is set
// meanwhile.
std::shared_ptr<PlatformCallback> PlatformHost::adCallBack() const {
    std::lock_guard lock(callbackMutex_);
    return callback_;
}

void PlatformHost::SetSocialLoginListener(std::shared_ptr<SocialLoginListener> listener) {
    std::lock_guard lock(callbackMutex_);
    loginListener_ = std::move(listener);
}

std::shared_ptr<SocialLoginListener> PlatformHost::socialLoginListener() const {
    std::lock_guard lock(callbackMutex_);
    return loginListener_;
}

void PlatformHost::PostToast(std::string text) {
    // The host outlives what it runs on its UI thread; each toast keeps the text it was asked with.
    RunOnUiThread([this, text = std::move(text)] { ShowToast(text); });
}

PlatformHost& PlatformHost::Current() { return *Slot().host; }

// The flag is only stored here; a caller that must respect a command-line host asks
// InstalledFromCommandLine() first.
void PlatformHost::Install(std::unique_ptr<PlatformHost> host, bool fromCommandLine) {
    HostSlot& slot = Slot();
    if (!host) host = std::make_unique<NoActivityHost>();
    {
        std::lock_guard lock(slot.host->callbackMutex_);
        std::lock_guard lock2(host->callbackMutex_);
        // Copied, not moved: the old host still needs its proxy for the answers it finishes below.
        // A proxy already set on the new host is kept.
        if (!host->callback_) host->callback_ = slot.host->callback_;
        if (!host->loginListener_) host->loginListener_ = slot.host->loginListener_;
    }
    // The locks must be gone by now: the old host's destructor can run jobs that call
    // adCallBack(), and its mutex dies with it.
    slot.host = std::move(host);  // the old host finishes its pending work as it goes
    slot.fromCommandLine = fromCommandLine;
}

bool PlatformHost::InstalledFromCommandLine() { return Slot().fromCommandLine; }

void PlatformHost::PollCurrent() { Slot().host->Poll(); }

bool PlatformHost::SendMessageByName(const std::string& objectName, const std::string& method,
                                     const std::string& arg) {
    GameObject* go = World::Find(objectName);
    if (!go) {
        Log::Warning("SendMessage: no object named " + objectName);
        return false;
    }
    bool taken = false;
    // A copy: a receiver may add or remove components.
    const auto components = go->components();
    for (const auto& c : components) {
        // The call stands before "|| taken", so a later receiver still gets the message after an
        // earlier one took it.
        if (auto* receiver = dynamic_cast<PlatformMessageReceiver*>(c.get()))
            taken = receiver->ReceivePlatformMessage(method, arg) || taken;
    }
    if (!taken) Log::Warning("SendMessage " + method + " has no receiver on " + objectName);
    return taken;
}

}  // namespace engine
