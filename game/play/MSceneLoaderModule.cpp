/*
 * Gives the scene-loading module a launch loader that, after the inherited asset loading, has the
 * task module initialise its tasks when one is found.
 */
#include "game/play/MSceneLoaderModule.h"

#include "framework/core/VEntry.h"
#include "game/data/MTaskModule.h"

void MLaunchLoader::LoadOtherAssets() {
    framework::VLaunchLoader::LoadOtherAssets();
    framework::VEntry* entry = framework::VEntry::instance();
    if (auto tasks = entry ? entry->GetModule<MTaskModule>() : nullptr) tasks->DoInitAllTask();
}

MSceneLoaderModule::MSceneLoaderModule() : framework::VSceneLoadModule(std::make_shared<MLaunchLoader>()) {}
