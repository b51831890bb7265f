/*
 * Loads bundles, creates their assets on demand and runs the asynchronous variants of both. Parsed
 * bundles are registered in a shared state that also holds queued operations, custom loaders and
 * the reference resolver. LoadAsset finds an entry, hands it to AssetLoaders::Load and caches the
 * result in the bundle. The asynchronous calls only build an operation and queue it;
 * AssetSystem::Poll must be called in a later frame to execute it, on the calling thread, through
 * the same synchronous methods, and then to run its callbacks.
 */
#include "engine/assets/AssetBundle.h"

#include <fstream>
#include <optional>
#include <sstream>

#include "engine/assets/AssetTypes.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Prefab.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace engine {
namespace {

// Bundles are held weakly: the registry can list them but does not keep them alive, so someone
// else must hold the shared_ptr. Entries in `late` carry the frame in which they were added.
struct SystemState {
    std::vector<std::shared_ptr<AsyncOperation>> pending;
    // Callbacks added to operations that had already completed; run at the next poll.
    std::vector<std::pair<int64_t, std::function<void()>>> late;
    std::vector<std::weak_ptr<AssetBundle>> bundles;
    std::map<std::string, AssetLoaders::Fn> loaders;
    AssetSystem::Resolver resolver;
};

SystemState& S() {
    static SystemState* s = new SystemState();  // outlives objects released at exit
    return *s;
}

// Gives nullopt when the file cannot be opened. An empty file is no failure here: it gives an
// empty string, and the bundle parser decides about it.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return ss.str();
}

// Builds the kinds stored as JSON. Each failing branch leaves `out` null, so the one check at the
// end logs for all of them and the caller gets null.
std::shared_ptr<Object> LoadJsonAsset(const BundleEntry& e, AssetBundle& bundle) {
    // The last argument turns exceptions off; bad input comes back as a discarded value, tested
    // below.
    nlohmann::json j = nlohmann::json::parse(e.bytes, nullptr, false);
    if (j.is_discarded()) {
        Log::Error("asset \"" + e.name + "\" of bundle \"" + bundle.bundleName() + "\" is not valid JSON");
        return nullptr;
    }
    std::string error;
    std::shared_ptr<Object> out;
    // Handed to prefabs and scenes as their origin. AssetSystem::Resolve takes such an origin, and
    // DefaultResolve searches it before other bundles.
    auto self = std::static_pointer_cast<AssetBundle>(bundle.shared_from_this());
    if (e.kind == AssetKind::kTemplate) {
        if (auto p = Prefab::FromJson(std::move(j), &error)) {
            p->setOrigin(self);
            out = p;
        }
    } else if (e.kind == AssetKind::kScene) {
        if (auto s = SceneAsset::FromJson(std::move(j), &error)) {
            s->setOrigin(self);
            out = s;
        }
    } else if (e.kind == AssetKind::kManifest) {
        out = BundleManifest::FromJson(j, &error);
    } else if (e.kind == AssetKind::kSpriteAtlas) {
        std::vector<SpriteInfo> sprites;
        std::string textureName = e.meta.value("texture", std::string{});
        if (!SpriteAtlasAsset::SpritesFromJson(j, sprites)) {
            error = "sprite list malformed";
        } else if (auto tex = bundle.LoadAsset(textureName)) {
            out = std::make_shared<SpriteAtlasAsset>(tex, std::move(sprites));
        } else {
            error = "atlas texture \"" + textureName + "\" missing";
        }
    }
    if (!out) Log::Error("asset \"" + e.name + "\" of bundle \"" + bundle.bundleName() + "\": " + error);
    return out;
}

}  // namespace

// ---- AsyncOperation ----

AsyncOperation::AsyncOperation() : startFrame_(Time::frameCount()) {}

// Never calls `fn` directly, even when the operation is done: it then waits for a Poll in a later
// frame, so callers can rely on their own code finishing first. The stored closure holds `self`,
// which keeps the operation alive until then.
void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> fn) {
    if (!fn) return;
    if (!done_) {
        callbacks_.push_back(std::move(fn));
        return;
    }
    auto self = std::static_pointer_cast<AsyncOperation>(shared_from_this());
    S().late.emplace_back(Time::frameCount(), [self, fn = std::move(fn)] { fn(*self); });
}

AssetBundleRequest::AssetBundleRequest(std::shared_ptr<AssetBundle> bundle, std::string assetName, bool all)
    : bundle_(std::move(bundle)), assetName_(std::move(assetName)), wantAll_(all) {}

// For a whole bundle, success means only that the bundle was not unloaded: one without loadable
// assets still succeeds, with asset_ left unset. A single asset must really load.
bool AssetBundleRequest::Execute() {
    if (wantAll_) {
        all_ = bundle_->LoadAllAssets();
        if (!all_.empty()) asset_ = all_.front();
        return !bundle_->isUnloaded();
    }
    asset_ = bundle_->LoadAsset(assetName_);
    return asset_ != nullptr;
}

AssetBundleCreateRequest::AssetBundleCreateRequest(std::string bytes, std::string path)
    : bytes_(std::move(bytes)), path_(std::move(path)) {}

bool AssetBundleCreateRequest::Execute() {
    if (!path_.empty()) bundle_ = AssetBundle::LoadFromFile(path_);
    else bundle_ = AssetBundle::LoadFromMemory(std::move(bytes_));
    // Frees the raw data, which is of no use once parsed; a request that is kept around would
    // otherwise hold on to it.
    bytes_.clear();
    return bundle_ != nullptr;
}

// The scene is found and loaded before the world is touched, so a failure leaves the current scene
// running.
bool SceneLoadOperation::Execute() {
    std::shared_ptr<SceneAsset> scene;
    if (bundle_) {
        scene = bundle_->LoadAsset<SceneAsset>(sceneName_);
    } else {
        // The search goes on after a match and bundles are listed in load order, so with the same
        // scene name in two bundles the one loaded later wins.
        for (auto& b : AssetBundle::GetAllLoadedAssetBundles())
            for (const auto& s : b->GetAllScenePaths())
                if (EqualsIgnoreCase(s, sceneName_)) scene = b->LoadAsset<SceneAsset>(s);
    }
    if (!scene) {
        Log::Error("scene \"" + sceneName_ + "\" is in no loaded bundle; the scene stays as it was");
        return false;
    }
    World::Get().ChangeScene(scene->name());
    scene->InstantiateRoots();
    return true;
}

// ---- AssetBundle ----

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string bytes, std::string* error) {
    // Collected locally because `error` may be null while the log needs the reason in any case.
    std::string why;
    auto contents = BundleReader::Parse(bytes, &why);
    if (!contents) {
        Log::Error("bundle refused: " + why);
        if (error) *error = why;
        return nullptr;
    }
    auto b = std::make_shared<AssetBundle>();
    b->contents_ = std::move(*contents);
    b->setName(b->contents_.bundleName);
    auto& list = S().bundles;
    // Clears out entries of bundles that no longer exist, so the registry does not grow with each
    // load.
    std::erase_if(list, [](const std::weak_ptr<AssetBundle>& w) { return w.expired(); });
    list.push_back(b);
    return b;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, std::string* error) {
    auto bytes = ReadFile(path);
    if (!bytes) {
        Log::Error("bundle file unreadable: " + path);
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    return LoadFromMemory(std::move(*bytes), error);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(std::string bytes) {
    auto op = std::make_shared<AssetBundleCreateRequest>(std::move(bytes), std::string{});
    AssetSystem::Enqueue(op);
    return op;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
    auto op = std::make_shared<AssetBundleCreateRequest>(std::string{}, path);
    AssetSystem::Enqueue(op);
    return op;
}

// Returns owning pointers, so the bundles stay alive while the caller walks the list even if a
// callback drops its own. Load order is kept, and scene search and reference lookup depend on it.
std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    std::vector<std::shared_ptr<AssetBundle>> out;
    for (auto& w : S().bundles)
        if (auto b = w.lock())
            if (!b->unloaded_) out.push_back(b);
    return out;
}

// Drops the folders and everything from the first dot, not the last: "ui/shop.menu.bundle" gives
// "shop".
std::string AssetBundle::MainAssetName(const std::string& bundleName) {
    size_t slash = bundleName.find_last_of('/');
    std::string file = slash == std::string::npos ? bundleName : bundleName.substr(slash + 1);
    size_t dot = file.find('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// Ignores case and returns the first match. The pointer leads into contents_.entries and is valid
// only until Unload clears them.
const BundleEntry* AssetBundle::FindEntry(const std::string& assetName) const {
    for (const auto& e : contents_.entries)
        if (EqualsIgnoreCase(e.name, assetName)) return &e;
    return nullptr;
}

// One scene entry is enough; other assets may sit beside it.
bool AssetBundle::isStreamedSceneAssetBundle() const { return !GetAllScenePaths().empty(); }

// Leaves scenes out, so LoadAllAssets does not create them; GetAllScenePaths gives exactly those
// left out here.
std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> out;
    for (const auto& e : contents_.entries)
        if (e.kind != AssetKind::kScene) out.push_back(e.name);
    return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> out;
    for (const auto& e : contents_.entries)
        if (e.kind == AssetKind::kScene) out.push_back(e.name);
    return out;
}

// Logs nothing on a miss, unlike LoadAsset, so it suits probing several bundles.
bool AssetBundle::Contains(const std::string& assetName) const { return !unloaded_ && FindEntry(assetName); }

std::shared_ptr<Object> AssetBundle::LoadAsset(const std::string& assetName) {
    if (unloaded_) {
        Log::Error("bundle \"" + bundleName() + "\" was unloaded; cannot load \"" + assetName + "\"");
        return nullptr;
    }
    // The cache key is in lower case to match FindEntry, which ignores case: "Hero" and "hero"
    // must give one shared object, not two.
    std::string key = ToLower(assetName);
    if (auto it = loaded_.find(key); it != loaded_.end()) return it->second;
    const BundleEntry* e = FindEntry(assetName);
    if (!e) {
        Log::Error("bundle \"" + bundleName() + "\" holds no asset \"" + assetName + "\"");
        return nullptr;
    }
    auto obj = AssetLoaders::Load(*e, *this);
    // Failures are not cached, so the next call tries again and logs again.
    if (!obj) return nullptr;
    // Uses the spelling stored in the bundle, not the one asked for. It reads `e` after the loader
    // has run, so loaders must leave the bundle's entries in place.
    obj->setName(e->name);
    loaded_[key] = obj;
    return obj;
}

// Assets that fail to load are skipped, so the result can be shorter than GetAllAssetNames.
std::vector<std::shared_ptr<Object>> AssetBundle::LoadAllAssets() {
    std::vector<std::shared_ptr<Object>> out;
    if (unloaded_) {
        Log::Error("bundle \"" + bundleName() + "\" was unloaded; cannot load its assets");
        return out;
    }
    for (const auto& name : GetAllAssetNames())
        if (auto o = LoadAsset(name)) out.push_back(o);
    return out;
}

// Hands the request a shared pointer to this bundle, so the bundle itself must be owned by a
// shared_ptr. A bad name shows up only when the operation runs, not here.
std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& assetName) {
    auto op = std::make_shared<AssetBundleRequest>(std::static_pointer_cast<AssetBundle>(shared_from_this()),
                                                   assetName, false);
    AssetSystem::Enqueue(op);
    return op;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync() {
    auto op = std::make_shared<AssetBundleRequest>(std::static_pointer_cast<AssetBundle>(shared_from_this()),
                                                   std::string{}, true);
    AssetSystem::Enqueue(op);
    return op;
}

std::shared_ptr<SceneLoadOperation> AssetBundle::LoadSceneAsync(const std::string& sceneName) {
    auto op = std::make_shared<SceneLoadOperation>(std::static_pointer_cast<AssetBundle>(shared_from_this()),
                                                   sceneName);
    AssetSystem::Enqueue(op);
    return op;
}

// Later calls do nothing. Without `unloadAllLoadedObjects` the bundle just lets go of its objects,
// and those still held elsewhere live on. The flag is set before anything is destroyed, so a
// nested call returns at once and Contains and LoadAsset already refuse.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (unloaded_) return;
    unloaded_ = true;
    if (unloadAllLoadedObjects)
        for (auto& [name, obj] : loaded_) World::DestroyImmediate(obj.get());
    loaded_.clear();
    contents_.entries.clear();
    World::DestroyImmediate(this);
}

// ---- AssetLoaders ----

void AssetLoaders::Register(const std::string& kind, Fn fn) {
    EnsureBuiltinAssetTypes();
    S().loaders[kind] = std::move(fn);
}

// The kind falls back to its built-in handling, or to BinaryAsset if it has none.
void AssetLoaders::Unregister(const std::string& kind) {
    EnsureBuiltinAssetTypes();
    S().loaders.erase(kind);
}

std::shared_ptr<Object> AssetLoaders::Load(const BundleEntry& entry, AssetBundle& bundle) {
    EnsureBuiltinAssetTypes();
    if (auto it = S().loaders.find(entry.kind); it != S().loaders.end()) return it->second(entry, bundle);
    if (entry.kind == AssetKind::kTemplate || entry.kind == AssetKind::kScene || entry.kind == AssetKind::kManifest ||
        entry.kind == AssetKind::kSpriteAtlas)
        return LoadJsonAsset(entry, bundle);
    if (entry.kind == AssetKind::kText) return std::make_shared<TextAsset>(entry.bytes);
    // An unknown kind is no error: it keeps its kind, bytes and meta for the caller to interpret.
    return std::make_shared<BinaryAsset>(entry.kind, entry.bytes, entry.meta);
}

// ---- AssetSystem ----

void AssetSystem::Enqueue(std::shared_ptr<AsyncOperation> op) { S().pending.push_back(std::move(op)); }

// Works in two phases: it first takes what is due out of the shared lists, then runs it. Running
// while walking the lists would break the iterators as soon as a callback queues something.
void AssetSystem::Poll() {
    int64_t frame = Time::frameCount();
    // Work started by callbacks below lands in the lists again and waits for a later frame.
    std::vector<std::shared_ptr<AsyncOperation>> due;
    auto& pending = S().pending;
    for (auto it = pending.begin(); it != pending.end();) {
        // An operation made in frame 10 runs in frame 11 at the earliest, which leaves its creator
        // the rest of the frame to add callbacks.
        if ((*it)->startFrame_ < frame) {
            due.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<std::function<void()>> late;
    auto& lateList = S().late;
    for (auto it = lateList.begin(); it != lateList.end();) {
        if (it->first < frame) {
            late.push_back(std::move(it->second));
            it = lateList.erase(it);
        } else {
            ++it;
        }
    }
    // Operations run in the order they were queued, so a scene load queued after a bundle load
    // finds its work done.
    for (auto& op : due) {
        op->succeeded_ = op->Execute();
        // Set before the callbacks run: an OnCompleted made inside one then goes to the late list
        // instead of into a list already taken.
        op->done_ = true;
        auto callbacks = std::move(op->callbacks_);
        op->callbacks_.clear();
        // Called after a failure too, so callbacks must check the outcome. The list was moved out,
        // which also releases what the callbacks captured once they have run.
        for (auto& cb : callbacks) cb(*op);
    }
    for (auto& fn : late) fn();
}

// Drops queued work without running it or its callbacks, so an operation still held by a caller
// never becomes done. Bundles, loaders and the resolver stay.
void AssetSystem::Reset() {
    S().pending.clear();
    S().late.clear();
}

// Does not count late callbacks, nor operations that a running Poll has already taken out.
size_t AssetSystem::pendingCount() { return S().pending.size(); }

std::shared_ptr<SceneLoadOperation> AssetSystem::LoadSceneAsync(const std::string& sceneName) {
    // No bundle means a search through the loaded ones when the operation runs, so bundles loaded
    // after this call count too.
    auto op = std::make_shared<SceneLoadOperation>(nullptr, sceneName);
    Enqueue(op);
    return op;
}

// An empty function brings DefaultResolve back.
void AssetSystem::SetResolver(Resolver r) { S().resolver = std::move(r); }

std::shared_ptr<Object> AssetSystem::Resolve(const nlohmann::json& ref, const std::shared_ptr<AssetBundle>& origin) {
    if (S().resolver) return S().resolver(ref, origin);
    return DefaultResolve(ref, origin);
}

std::shared_ptr<Object> AssetSystem::DefaultResolve(const nlohmann::json& ref,
                                                    const std::shared_ptr<AssetBundle>& origin) {
    if (!ref.is_object()) return nullptr;
    // "atlas" wins over "asset", and for an atlas reference the result is the atlas itself. A
    // value that is not a string counts as absent.
    std::string name = ref.contains("atlas") && ref["atlas"].is_string() ? ref["atlas"].get<std::string>()
                       : ref.contains("asset") && ref["asset"].is_string() ? ref["asset"].get<std::string>()
                                                                            : std::string{};
    std::string bundleName = ref.contains("bundle") && ref["bundle"].is_string() ? ref["bundle"].get<std::string>() : "";
    if (name.empty()) return nullptr;
    // The origin comes first, so a name held by several bundles resolves to the asset next to the
    // one that refers to it. The rest follow in load order.
    std::vector<std::shared_ptr<AssetBundle>> order;
    if (origin && !origin->isUnloaded()) order.push_back(origin);
    for (auto& b : AssetBundle::GetAllLoadedAssetBundles())
        if (b != origin) order.push_back(b);
    for (auto& b : order) {
        // A "bundle" field restricts the search to that name, in exact case, while asset names
        // ignore case.
        if (!bundleName.empty() && b->bundleName() != bundleName) continue;
        // The first bundle that holds the name decides: if loading fails there, the result is null
        // and no other bundle is tried.
        if (b->Contains(name)) return b->LoadAsset(name);
    }
    Log::Warning("asset reference " + ref.dump() + " found in no loaded bundle");
    return nullptr;
}

}  // namespace engine
