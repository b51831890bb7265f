#pragma once
#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "framework/core/VLogic.h"
#include "framework/ui_data/TableRowData.h"

namespace framework {

class VAudioModule;

// State of an audio unit; the values are fixed.
enum class EAudioState {
    Loading = 0,
    Ready = 1,
    Playing = 2,
    Pausing = 3,
    Stoping = 4,
    InsideSleeping = 5,
    Sleeping = 6,
};

// One playing sound: an audio output on the entry object, the row it plays, its fades and
// loops. Pausing and stopping fade out over the following updates.
class VAudio : public VLogic {
    ENGINE_TYPE(VAudio, VLogic)
  public:
    using RowPtr = std::shared_ptr<AudioRowData>;

    // The output is added to the entry object's scene object, switched off until it plays.
    VAudio();

    engine::AudioSource* sources() const { return _sources.get(); }
    const RowPtr& config() const { return _config; }
    EAudioState state() const { return _state; }
    // 1 without a row; else the row's volume x the module's global volume x the row's kind.
    float targetVolume() const;

    void AttachClip(const RowPtr& row);
    void Play(bool rePlay);
    void Pause();
    void Resume();
    void Stop();
    virtual void Reset();

    void DoUpdate() override;
    void DoDestroy() override;

  private:
    friend class VAudioModule;
    void OnClipArrived(const std::string& shortPath, const std::shared_ptr<engine::Object>& asset);
    void StartFromBeginning();
    void FadeStep();

    engine::Ref<engine::AudioSource> _sources;
    RowPtr _config;
    float _totalPlayTime = 0;
    bool _playWhenLoaded = true;
    EAudioState _state = EAudioState::Sleeping;
    // The module whose volumes apply; the locator's when unset.
    std::weak_ptr<VAudioModule> _module;
};

using VAudioPtr = std::shared_ptr<VAudio>;

}  // namespace framework
