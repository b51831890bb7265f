#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/BundleFile.h"
#include "engine/core/Object.h"

namespace engine {

class AssetBundle;

// An asynchronous load. It never completes inside the call that started it: AssetSystem::Poll
// does the work in a later frame and then calls the completion callbacks.
class AsyncOperation : public Object {
    ENGINE_TYPE(AsyncOperation, Object)
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.f : 0.f; }
    // False when the load failed (logged); the result then reads as null.
    bool succeeded() const { return succeeded_; }
    // Called when the operation completes; added after completion, at the next poll.
    void OnCompleted(std::function<void(AsyncOperation&)> fn);

protected:
    AsyncOperation();
    // The work, run by Poll; returns success.
    virtual bool Execute() = 0;

private:
    friend class AssetSystem;
    int64_t startFrame_;
    bool done_ = false;
    bool succeeded_ = false;
    std::vector<std::function<void(AsyncOperation&)>> callbacks_;
};

// Loading one asset, or all assets, of a bundle.
class AssetBundleRequest : public AsyncOperation {
    ENGINE_TYPE(AssetBundleRequest, AsyncOperation)
public:
    AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::string assetName, bool all);
    const std::shared_ptr<Object>& asset() const { return asset_; }
    const std::vector<std::shared_ptr<Object>>& allAssets() const { return all_; }

private:
    bool Execute() override;
    std::shared_ptr<AssetBundle> bundle_;
    std::string assetName_;
    bool wantAll_;
    std::shared_ptr<Object> asset_;
    std::vector<std::shared_ptr<Object>> all_;
};

// Opening a bundle from bytes or a file.
class AssetBundleCreateRequest : public AsyncOperation {
    ENGINE_TYPE(AssetBundleCreateRequest, AsyncOperation)
public:
    AssetBundleCreateRequest(std::string bytes, std::string path);
    const std::shared_ptr<AssetBundle>& assetBundle() const { return bundle_; }

private:
    bool Execute() override;
    std::string bytes_;
    std::string path_;  // read at execution when not empty
    std::shared_ptr<AssetBundle> bundle_;
};

// Loading a scene: the objects not kept across scenes go, the scene's roots are made.
class SceneLoadOperation : public AsyncOperation {
    ENGINE_TYPE(SceneLoadOperation, AsyncOperation)
public:
    // `bundle` null: the scene is looked up in every loaded bundle when the load runs.
    SceneLoadOperation(std::shared_ptr<AssetBundle> bundle, std::string sceneName)
        : bundle_(std::move(bundle)), sceneName_(std::move(sceneName)) {}
    const std::string& sceneName() const { return sceneName_; }

private:
    bool Execute() override;
    std::shared_ptr<AssetBundle> bundle_;
    std::string sceneName_;
};

// One bundle file opened for loading. Assets are made on first load and shared afterwards.
class AssetBundle : public Object {
    ENGINE_TYPE(AssetBundle, Object)
public:
    // Null and a logged error when the bytes are not a whole bundle.
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::string bytes, std::string* error = nullptr);
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, std::string* error = nullptr);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromMemoryAsync(std::string bytes);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path);
    // Bundles opened and not unloaded (and still held by someone).
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();

    const std::string& bundleName() const { return contents_.bundleName; }
    // Name of the main asset: the bundle name without folders and extension.
    static std::string MainAssetName(const std::string& bundleName);
    bool isStreamedSceneAssetBundle() const;
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    // Asset names compare without regard to case.
    bool Contains(const std::string& assetName) const;

    // Null (logged) for an unknown asset or after Unload.
    std::shared_ptr<Object> LoadAsset(const std::string& assetName);
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& assetName) {
        auto o = LoadAsset(assetName);
        return (o && TypeCast<T>(o.get())) ? std::static_pointer_cast<T>(o) : nullptr;
    }
    std::vector<std::shared_ptr<Object>> LoadAllAssets();
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& assetName);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync();
    // A scene of this bundle; replaces the objects not kept across scenes.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& sceneName);

    // Frees the bundle. With `unloadAllLoadedObjects` the assets loaded from it are destroyed too
    // (their handles read as null); otherwise they, and whatever uses them, live on.
    void Unload(bool unloadAllLoadedObjects);
    bool isUnloaded() const { return unloaded_; }

private:
    const BundleEntry* FindEntry(const std::string& assetName) const;
    BundleContents contents_;
    std::map<std::string, std::shared_ptr<Object>> loaded_;  // by lower-case name
    bool unloaded_ = false;
};

// Registers the engine's own loaders and component factories on first use of either registry.
void EnsureBuiltinAssetTypes();

// Turns stored entries of one kind into objects. Built in: templates, scenes, sprite atlases,
// manifests, texts; other kinds become BinaryAsset until their subsystem registers a loader.
class AssetLoaders {
public:
    using Fn = std::function<std::shared_ptr<Object>(const BundleEntry& entry, AssetBundle& bundle)>;
    static void Register(const std::string& kind, Fn fn);
    static void Unregister(const std::string& kind);
    static std::shared_ptr<Object> Load(const BundleEntry& entry, AssetBundle& bundle);
};

// The asynchronous side of asset loading and the asset reference resolver.
class AssetSystem {
public:
    // Completes every operation started before the current frame. The frame loop calls it once
    // per frame, after the frame counter advanced.
    static void Poll();
    // Drops pending operations (tests, shutdown).
    static void Reset();
    static size_t pendingCount();

    // A scene of any loaded bundle by name. Completes with failure (logged) when none holds it.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& sceneName);

    // Resolves a reference found in template fields. The default looks for the named asset
    // ("atlas" or "asset", optionally in "bundle") in the origin bundle, then in every loaded one.
    using Resolver = std::function<std::shared_ptr<Object>(const nlohmann::json& ref,
                                                           const std::shared_ptr<AssetBundle>& origin)>;
    static void SetResolver(Resolver r);  // empty: back to the default
    static std::shared_ptr<Object> Resolve(const nlohmann::json& ref, const std::shared_ptr<AssetBundle>& origin);
    static std::shared_ptr<Object> DefaultResolve(const nlohmann::json& ref,
                                                  const std::shared_ptr<AssetBundle>& origin);

    // Starts an operation; it runs in the first poll of a later frame.
    static void Enqueue(std::shared_ptr<AsyncOperation> op);
};

}  // namespace engine
