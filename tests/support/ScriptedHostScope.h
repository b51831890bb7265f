#pragma once
// A scripted platform host made current for one test, and the no-activity host again after it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/android/ScriptedHost.h"

namespace testsupport {

class ScriptedHostScope {
  public:
    explicit ScriptedHostScope(const std::string& scriptJson) {
        std::string error;
        auto host = engine::ScriptedHost::FromText(scriptJson, error);
        EXPECT_TRUE(host) << error;
        host_ = host.get();
        engine::PlatformHost::Install(std::move(host));
    }
    ~ScriptedHostScope() { engine::PlatformHost::Install(nullptr); }
    ScriptedHostScope(const ScriptedHostScope&) = delete;
    ScriptedHostScope& operator=(const ScriptedHostScope&) = delete;

    engine::ScriptedHost& host() { return *host_; }
    engine::ScriptedHost* operator->() { return host_; }

    // The first arguments of every journaled call of that kind and name, in order.
    std::vector<std::string> FirstArgs(const std::string& kind, const std::string& name) {
        host_->WaitIdle();
        std::vector<std::string> out;
        for (const auto& e : host_->journal())
            if (e.kind == kind && e.name == name) out.push_back(e.args.empty() ? "" : e.args.front());
        return out;
    }

  private:
    engine::ScriptedHost* host_ = nullptr;
};

// Counts every call that reaches a device without an activity.
class CountingHost : public engine::NoActivityHost {
  public:
    void CallActivity(const std::string&, const engine::BoxedArgs&) override { ++calls; }
    bool CallActivityBool(const std::string&, const engine::BoxedArgs&) override { return ++calls, false; }
    float CallActivityFloat(const std::string&, const engine::BoxedArgs&) override { return ++calls, 0.f; }
    engine::Boxed CallStatic(const std::string&, const std::string&, const engine::BoxedArgs&) override {
        return ++calls, engine::Boxed{};
    }
    void RunOnUiThread(std::function<void()>) override { ++calls; }
    bool TrackAttributionEvent(const std::string&) override { return ++calls, false; }
    inline static int calls = 0;
};

// A device whose attribution service accepts every token.
inline const char* kAttributionScript = "{}";

}  // namespace testsupport
