/*
 * Opens the scene's asset bundles from the package and builds the scene's root objects from them.
 * LoadFirstScene reads the manifest bundle first, asks it for the scene bundle's dependencies,
 * opens those and then the scene bundle itself. A failed step is logged and ends the load with
 * false. Bundles opened by then stay in one static list, which nothing here empties.
 */
#include "app/FirstScene.h"

#include <memory>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Prefab.h"
#include "engine/runtime/Log.h"
#include "framework/ui_data/VSceneComponents.h"

using namespace engine;

namespace {
// The first scene's bundles stay open for the whole run.
std::vector<std::shared_ptr<AssetBundle>>& Held() {
    static std::vector<std::shared_ptr<AssetBundle>> held;
    return held;
}
}  // namespace

void RegisterLaunchComponents() { framework::RegisterFirstSceneComponents(); }

bool LoadFirstScene(const std::string& packageDir, const std::string& sceneBundle) {
    // The packaged asset root, as the run configuration names it.
    const std::string root = packageDir + "/android/bundle_resources/";
    std::string error;
    auto manifestBundle = AssetBundle::LoadFromFile(root + kManifestBundleName, &error);
    if (!manifestBundle) {
        Log::Error("first scene: no manifest in " + root + ": " + error);
        return false;
    }
    auto manifest = manifestBundle->LoadAsset<BundleManifest>(kManifestAssetName);
    if (!manifest) {
        Log::Error("first scene: the manifest bundle holds no manifest");
        return false;
    }
    std::vector<std::string> names = manifest->GetAllDependencies(sceneBundle);
    // The scene's own bundle goes last, so sceneBundleObj ends the loop pointing at it. Even with
    // no dependencies the list has this one name, so the pointer is set when the loop completes.
    names.push_back(sceneBundle);
    std::shared_ptr<AssetBundle> sceneBundleObj;
    for (const auto& name : names) {
        auto b = AssetBundle::LoadFromFile(root + name, &error);
        if (!b) {
            Log::Error("first scene: cannot open " + name + ": " + error);
            return false;
        }
        Held().push_back(b);
        sceneBundleObj = b;
    }
    auto scene = sceneBundleObj->LoadAsset<SceneAsset>(AssetBundle::MainAssetName(sceneBundle));
    if (!scene) {
        Log::Error("first scene: " + sceneBundle + " holds no scene");
        return false;
    }
    scene->InstantiateRoots();
    return true;
}
