/*
 * Plays one sound row at a time on its own AudioSource, moving through the EAudioState values.
 * AttachClip rolls the row's chance and asks the audio pool for the clip, OnClipArrived takes it
 * and may start it, and DoUpdate shapes the volume and notices the end. During playback Pause and
 * Stop only change the state, and DoUpdate does the fading and halts the source. A clip from the
 * pool has to go back to it: Reset returns the attached one, OnClipArrived one it turns away.
 */
#include "framework/ui_data/VAudio.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/core/VEntry.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VPools.h"
#include "framework/ui_data/VAudioModule.h"

namespace framework {

namespace {

constexpr int kMaxLoopCount = 9999;
constexpr int kChanceRange = 10000;
// Halving a volume does not bring it to zero in a few steps, so anything at or below this counts
// as silent.
constexpr float kSilentVolume = 0.001f;
constexpr float kSleepPitch = 0.1f;

std::shared_ptr<VAudioPool> AudioPool() {
    auto pool = VPoolModule::Find<VAudioPool>();
    return (pool && !pool->isDestroyed()) ? pool : nullptr;
}

// The pool is looked up at each call, so a clip returned after the pool was destroyed is simply
// let go.
void GiveBack(const std::shared_ptr<engine::Object>& asset) {
    if (!asset) return;
    if (auto pool = AudioPool()) pool->RetrieveAsset(asset);
}

}  // namespace

// The source starts disabled and Play enables it. Without an entry object or host _sources stays
// empty, and an arriving clip is handed back.
VAudio::VAudio() {
    if (VEntry* entry = VEntry::instance()) {
        if (engine::GameObject* host = entry->gameObject()) {
            engine::AudioSource* source = host->AddComponent<engine::AudioSource>();
            if (source) {
                source->setEnabled(false);
                _sources = engine::Ref<engine::AudioSource>(source);
            }
        }
    }
}

// A row volume of 0.8 with global 0.5 and music 0.5 gives 0.2. DoUpdate asks again while playing,
// so changed settings are heard at once. Without an audio module the row's own volume counts.
float VAudio::targetVolume() const {
    if (!_config) return 1.0f;
    std::shared_ptr<VAudioModule> module = _module.lock();
    if (!module) module = V::AudioModule();
    if (!module) return _config->volume;
    const float kind = _config->soundType == 0 ? module->music_volume() : module->effect_volume();
    return _config->volume * module->golbalVolume() * kind;
}

void VAudio::AttachClip(const RowPtr& row) {
    if (isDestroyed()) return;
    if (row && row == _config) {
        Play(true);
        return;
    }
    // Must come before the new row is stored, because Reset clears _config as well as returning
    // the old clip.
    if (_config) Reset();
    _config = row;
    if (!row) {
        _state = EAudioState::Sleeping;
        return;
    }
    // With random at 2500 the rolls 0 to 2499 play and higher ones leave the unit asleep. 0 never
    // plays and 10000 always does.
    if (engine::Random::Range(0, kChanceRange - 1) >= row->random) {
        _state = EAudioState::Sleeping;
        return;
    }
    if (row->loopCount < 0) row->loopCount = kMaxLoopCount;
    // A negative count has become 9999 and 0 becomes 1. The result is written into the row itself,
    // so other holders of that row see it too.
    row->loopCount = std::clamp(row->loopCount, 1, kMaxLoopCount);
    if (engine::AudioSource* source = _sources.get()) source->setLoop(row->loopCount > 1);
    _state = EAudioState::Loading;
    // A new row is a request to hear it, whatever a reset during an earlier load cleared;
    // otherwise switching music quickly would leave the new clip waiting silently.
    _playWhenLoaded = true;

    auto pool = AudioPool();
    if (!pool) {
        // An empty arrival takes the usual failure path, which moves the state from Loading to
        // Sleeping.
        OnClipArrived(row->path, nullptr);
        return;
    }
    // Held weakly, so a pending load does not keep the unit alive; a clip that arrives too late is
    // returned to the pool.
    std::weak_ptr<VAudio> self = std::static_pointer_cast<VAudio>(shared_from_this());
    pool->GetAsset(row->path, [self](const std::string& shortPath,
                                     const std::shared_ptr<engine::Object>& asset, const ObjectArray&) {
        auto unit = self.lock();
        if (!unit || unit->isDestroyed()) {
            GiveBack(asset);
            return;
        }
        unit->OnClipArrived(shortPath, asset);
    });
}

void VAudio::OnClipArrived(const std::string& shortPath, const std::shared_ptr<engine::Object>& asset) {
    // Only the load the unit is still waiting for is taken; an earlier row's clip, or a second
    // arrival for the same path, goes straight back so the pool's use count stays right.
    if (!_config || _config->path != shortPath || _state != EAudioState::Loading) {
        GiveBack(asset);
        return;
    }
    engine::AudioSource* source = _sources.get();
    auto clip = asset ? std::dynamic_pointer_cast<engine::AudioClip>(asset) : nullptr;
    if (!clip || !source) {
        GiveBack(asset);
        if (source) source->setClip(nullptr);
        _state = EAudioState::Sleeping;
        return;
    }
    source->setClip(clip);
    const float length = clip->length();
    // Fades of 1.5 s each on a 2 s clip become 1 s each, so they no longer overlap. The row keeps
    // the shortened values.
    if (length < _config->fadeInTime + _config->fadeOutTime) {
        _config->fadeInTime = length / 2;
        _config->fadeOutTime = length / 2;
    }
    _state = EAudioState::Ready;
    if (_playWhenLoaded) Play(true);
}

// The caller must have checked that the source exists. Clearing the play time also brings back the
// fade-in and the full loop count.
void VAudio::StartFromBeginning() {
    engine::AudioSource* source = _sources.get();
    source->setTime(0);
    if (!source->isPlaying()) source->Play();
    _totalPlayTime = 0;
}

void VAudio::Play(bool rePlay) {
    engine::AudioSource* source = _sources.get();
    if (isDestroyed() || !source || !source->clip()) return;
    source->setEnabled(true);
    switch (_state) {
        case EAudioState::Loading:
            _playWhenLoaded = true;
            break;
        case EAudioState::Ready:
            // Starts silent when it fades in, so the first frame has no full-volume blip.
            source->setVolume(_config && _config->fadeInTime > 0 ? 0.0f : targetVolume());
            StartFromBeginning();
            _state = EAudioState::Playing;
            break;
        case EAudioState::Playing:
            if (rePlay) StartFromBeginning();
            break;
        // The pause may still be fading with the source running, so it is unpaused only if it has
        // really halted.
        case EAudioState::Pausing:
            if (!source->isPlaying()) source->UnPause();
            if (rePlay) StartFromBeginning();
            _state = EAudioState::Playing;
            break;
        case EAudioState::Stoping:
            if (!source->isPlaying()) {
                if (source->time() != 0) {
                    source->UnPause();
                } else {
                    source->Play();
                }
            }
            if (rePlay) StartFromBeginning();
            _state = EAudioState::Playing;
            break;
        case EAudioState::InsideSleeping:
        case EAudioState::Sleeping:
            break;
    }
}

// A pause during loading lets the clip arrive but leaves it in Ready until Play is called.
void VAudio::Pause() {
    if (_state == EAudioState::Playing) {
        _state = EAudioState::Pausing;
    } else if (_state == EAudioState::Loading) {
        _playWhenLoaded = false;
    }
}

void VAudio::Resume() {
    if (_state != EAudioState::Pausing) return;
    if (engine::AudioSource* source = _sources.get(); source && !source->isPlaying()) source->UnPause();
    _state = EAudioState::Playing;
}

// Unlike a pause, a stop ends in InsideSleeping and then Reset, so the clip is given up and Resume
// cannot bring it back.
void VAudio::Stop() {
    if (_state == EAudioState::Playing || _state == EAudioState::Pausing) {
        _state = EAudioState::Stoping;
    } else if (_state == EAudioState::Loading) {
        _playWhenLoaded = false;
    }
}

void VAudio::Reset() {
    // As a stop would: a load in flight no longer starts by itself.
    if (_state == EAudioState::Loading) _playWhenLoaded = false;
    if (engine::AudioSource* source = _sources.get()) {
        std::shared_ptr<engine::AudioClip> clip = source->clip();
        // Detached before it is returned, so the source no longer refers to a clip the pool may
        // hand out or release.
        source->setClip(nullptr);
        GiveBack(clip);
        source->setPitch(1);
        source->setEnabled(false);
    }
    _state = EAudioState::Sleeping;
    _config = nullptr;
    _totalPlayTime = 0;
}

// Halves the volume per update: from 1.0 it takes ten steps to fall below kSilentVolume, at about
// 0.00098.
void VAudio::FadeStep() {
    engine::AudioSource* source = _sources.get();
    source->setVolume(std::lerp(source->volume(), 0.0f, 0.5f));
}

void VAudio::DoUpdate() {
    VLogic::DoUpdate();
    engine::AudioSource* source = _sources.get();
    if (isDestroyed() || !source) return;
    const bool hasClip = source->clip() != nullptr;
    switch (_state) {
        case EAudioState::Playing: {
            if (!_config || !hasClip) break;
            // Unscaled time keeps the fades and the end in place when the game is slowed or
            // paused. Two loops of a 10 s clip make total 20; with a 4 s fade-out the volume falls
            // after 16 s and is at half the target at 18 s.
            _totalPlayTime += engine::Time::unscaledDeltaTime();
            const float t = _totalPlayTime;
            const float total = static_cast<float>(_config->loopCount) * source->clip()->length();
            const float target = targetVolume();
            const float fadeIn = _config->fadeInTime;
            const float fadeOut = _config->fadeOutTime;
            if (fadeIn > 0 && t <= fadeIn) {
                source->setVolume(t / fadeIn * target);
            } else if (fadeOut > 0 && t + fadeOut > total && t < total) {
                source->setVolume((total - t) / fadeOut * target);
            } else if (t >= total) {
                source->setPitch(kSleepPitch);
                _state = EAudioState::InsideSleeping;
            } else if (source->volume() != target) {
                source->setVolume(target);
            }
            break;
        }
        case EAudioState::Pausing:
            if (!hasClip) break;
            if (source->volume() > kSilentVolume) {
                FadeStep();
            } else if (source->isPlaying()) {
                source->Pause();
            }
            break;
        case EAudioState::Stoping:
            if (!hasClip) break;
            if (source->volume() > kSilentVolume) {
                FadeStep();
            } else {
                if (source->isPlaying()) source->Stop();
                if (!source->isPlaying()) _state = EAudioState::InsideSleeping;
            }
            break;
        case EAudioState::InsideSleeping:
            // The halt and the reset fall in separate updates: a source still playing is faded and
            // stopped first, and a later update finds it idle and returns the clip.
            if (!hasClip || !source->isPlaying()) {
                source->setPitch(1);
                Reset();
            } else if (source->volume() > kSilentVolume) {
                FadeStep();
            } else {
                source->Stop();
            }
            break;
        case EAudioState::Loading:
        case EAudioState::Ready:
        case EAudioState::Sleeping:
            break;
    }
}

void VAudio::DoDestroy() {
    if (isDestroyed()) return;
    // Has to run while the source still exists, since the clip to give back is read from it.
    Reset();
    if (engine::AudioSource* source = _sources.get()) engine::World::Destroy(source);
    _sources.reset();
    VLogic::DoDestroy();
}

}  // namespace framework
