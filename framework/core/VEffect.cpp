/*
 * Runs one effect row on top of an asynchronously loaded model. Init looks the row up by key and
 * requests its model, InitGameObject hides the model when it arrives, and Play starts the delay
 * timer that DoUpdate polls before showing the model and counting its time. Play may come before
 * the model does, since the wish to play is kept in a flag until then.
 */
#include "framework/core/VEffect.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VPools.h"

namespace framework {

namespace {
VEffect::RowLookup& Lookup() {
    // Built on first use, so SetRowLookup may run during another file's static initialisation.
    static VEffect::RowLookup lookup;
    return lookup;
}
}  // namespace

void VEffect::SetRowLookup(RowLookup lookup) { Lookup() = std::move(lookup); }

VEffect::VEffect(int key_, bool autoDestroy_, std::shared_ptr<VMultInstancePool> pool_,
                 engine::GameObject* specifyParentGameObject_)
    : VAsyncGameObject(pool_ ? std::move(pool_) : VPoolModule::Find<VEffectPool>(), specifyParentGameObject_),
      _key(key_),
      _autoDestroy(autoDestroy_) {}

void VEffect::Init() {
    _needPlay = true;
    VAsyncGameObject::Init();
    if (Lookup()) {
        _rowData = Lookup()(_key);
    } else {
        engine::Log::Error("特效表未加载,key=" + std::to_string(_key));
    }
    if (_rowData) LoadGameObject(_rowData->resPath, false);
}

void VEffect::InitGameObject() {
    VAsyncGameObject::InitGameObject();
    engine::GameObject* model = _asyncGameObject.get();
    if (!model) return;
    model->transform().setLocalPosition({0, 0, 0.0000001f});  // just in front of its parent
    model->SetActive(false);
    if (_needPlay) Play();
}

void VEffect::Play() {
    if (isDestroyed()) {
        engine::Log::Warning("特效已经销毁,无法再操作……");
        return;
    }
    _needPlay = true;
    // A timer already running is kept, so a repeated Play doesn't restart the delay; without a
    // model only the flag is set.
    if (_rowData && _asyncGameObject && !_delayTimer) _delayTimer.emplace(_rowData->delayTime);
}

void VEffect::Stop() {
    if (isDestroyed()) {
        engine::Log::Warning("特效已经销毁,无法再操作……");
        return;
    }
    _needPlay = false;
    if (!_rowData) return;
    _delayTimer.reset();
    if (_autoDestroy) {
        DoDestroy();
    } else if (engine::GameObject* model = _asyncGameObject.get()) {
        model->SetActive(false);
    }
    _playingTime = 0;
}

void VEffect::DoUpdate() {
    VAsyncGameObject::DoUpdate();
    if (!_rowData || isDestroyed()) return;
    // A lifetime of -1 doesn't end by itself. With a lifetime of 1 and steps of 0.5, two counted
    // updates reach 1.0 and the next one stops the effect.
    if (_rowData->lastTime != -1 && _playingTime >= _rowData->lastTime) Stop();
    if (isDestroyed() || !_delayTimer || !_delayTimer->IsExpired(false)) return;
    if (engine::GameObject* model = _asyncGameObject.get())
        if (!model->activeSelf()) model->SetActive(true);
    _playingTime += engine::Time::deltaTime();
}

void VEffect::DoDestroy() {
    auto hold = weak_from_this().lock();  // Stop may destroy the effect from inside its own update
    if (!isDestroyed()) {
        _rowData.reset();
        _delayTimer.reset();
    }
    VAsyncGameObject::DoDestroy();
}

}  // namespace framework
