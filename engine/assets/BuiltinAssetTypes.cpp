#include "engine/anim/AnimatorController.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/PhysicsAssets.h"
#include "engine/assets/RenderAssets.h"
#include "engine/audio/Audio.h"
#include "engine/render/ParticleEmitter.h"

namespace engine {
namespace {

void RegisterAudioAssetTypes() {
    AssetLoaders::Register(AssetKind::kAudioClip,
                           [](const BundleEntry& e, AssetBundle&) -> std::shared_ptr<Object> {
                               return AudioClip::LoadFromMemory(e.bytes, e.name);
                           });
}

}  // namespace

// Called from the registries themselves, so the registrations are linked in and run before any
// use (and before any user's own registration, which then wins).
void EnsureBuiltinAssetTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterRenderAssetTypes();
    RegisterParticleAssetTypes();
    RegisterAudioAssetTypes();
    RegisterPhysicsAssetTypes();
    RegisterAnimAssetTypes();
}

}  // namespace engine
