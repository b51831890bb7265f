#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "framework/core/VPoolBundleSource.h"

// A bundle source the test answers by hand, standing for the load module's later frame.
// It counts the bundle uses the pools hold, so a give-back that goes missing shows.
struct FakeBundleSource : framework::VPoolBundleSource {
    struct Request {
        std::string path;
        LoadBack completion;
    };
    std::vector<Request> pending;
    std::map<std::string, int> uses;
    std::map<std::string, int> loads;

    void LoadAsset(const std::string& shortPath, LoadBack completion) override {
        ++uses[shortPath];
        ++loads[shortPath];
        pending.push_back({shortPath, std::move(completion)});
    }
    void UnLoadBundle(const std::string& shortPath) override { --uses[shortPath]; }

    // Completes every waiting load of the path with the asset; false when none waited.
    bool Deliver(const std::string& path, const std::shared_ptr<engine::Object>& asset) {
        bool any = false;
        for (size_t i = 0; i < pending.size();) {
            if (pending[i].path != path) {
                ++i;
                continue;
            }
            Request r = std::move(pending[i]);
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            r.completion(r.path, asset);
            any = true;
        }
        return any;
    }
    int Waiting(const std::string& path) const {
        int n = 0;
        for (const auto& r : pending) n += r.path == path;
        return n;
    }
};

inline std::shared_ptr<engine::Prefab> MakeTemplate(const std::string& name) {
    return engine::Prefab::FromJson(nlohmann::json{{"name", name}});
}

// Installs a fresh fake source and an empty world for each test.
struct FakeSourceScope {
    std::shared_ptr<FakeBundleSource> source = std::make_shared<FakeBundleSource>();
    FakeSourceScope() {
        engine::World::Reset();
        framework::VPoolBundleSource::SetOverride(source);
    }
    ~FakeSourceScope() {
        framework::VPoolBundleSource::SetOverride(nullptr);
        engine::World::Reset();
    }
};
