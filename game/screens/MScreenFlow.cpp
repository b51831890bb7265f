/*
 * Looks up sound, scene and player state in the framework's modules afresh on each call and keeps
 * no copy; a missing module yields silence, null, false or 0.
 */
#include "game/screens/MScreenFlow.h"

#include "framework/core/V.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSceneModule.h"
#include "game/data/MArchiveModule.h"
#include "game/play/GamingScene.h"

namespace screens {

void PlaySound(int key) {
    if (auto audio = framework::V::AudioModule()) audio->Play(key);
}

std::shared_ptr<GamingScene> CurrentGamingScene() {
    auto scenes = framework::V::SceneMudule();
    return scenes ? framework::LogicCast<GamingScene>(scenes->currentScene()) : nullptr;
}

bool PlayerSeesAds() {
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    // Without an archive the answer is false, so an unknown player counts as seeing no ads.
    return archive && !archive->IsRemovedAd() && !archive->IsInSubscriptionState();
}

int UnlockedCount() {
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    return archive ? archive->UnlockedStageCount() : 0;
}

}  // namespace screens
