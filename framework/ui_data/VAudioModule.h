#pragma once
#include <map>
#include <memory>
#include <vector>

#include "engine/audio/Audio.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VModule.h"
#include "framework/ui_data/VAudio.h"

namespace framework {

// Plays every sound by the key of an audio-table row. One music unit at a time; each effect
// row may play on up to the number of units its first type parameter names. Units that have
// fallen asleep are recycled in the next update. The global, music and effect volumes (0..1)
// live in the preference store.
class VAudioModule : public VModule {
    ENGINE_TYPE(VAudioModule, VModule)
  public:
    using RowPtr = VAudio::RowPtr;

    // Finds or adds the entry object's audio listener and reads the three stored volumes.
    VAudioModule();

    float golbalVolume() const { return _globalVolume; }
    float music_volume() const { return _music_volume; }
    float effect_volume() const { return _effect_volume; }
    // A new value is clamped to 0..1 and written to the preference store at once.
    void golbalVolume(float value);
    void music_volume(float value);
    void effect_volume(float value);

    const VAudioPtr& currentMusic() const { return _currentMusic; }

    // The unit that plays the row, or null: no row, or every unit of the row is busy.
    VAudioPtr Play(int configID);
    // Act on the units of one row, or with `except` on those of every effect row but that one.
    void Pause(int configID, bool except);
    void Resume(int configID, bool except);
    void Stop(int configID, bool except);
    // Stops and recycles at once.
    virtual void Clean(int configID, bool except);

    void DoUpdate() override;
    void DoDestroy() override;

    // Effect units waiting for reuse, oldest first (diagnostics, tests).
    const std::vector<VAudioPtr>& idleAudioUnits() const { return _idleAudioUnitList; }
    // The units of a row played as an effect, in play order; empty when it has none.
    std::vector<VAudioPtr> EffectUnits(int configID) const;

  private:
    using UnitOp = void (VAudio::*)();
    void Apply(int configID, bool except, UnitOp op);
    VAudioPtr NewUnit();
    void Recycle(const VAudioPtr& unit);
    void CleanRow(const RowPtr& row);
    void ForgetRow(const RowPtr& row);
    RowPtr FindRow(int configID);
    static void StoreVolume(float& field, float value, EPlayerPrefs key);

    float _globalVolume = 1;
    float _music_volume = 1;
    float _effect_volume = 1;
    engine::Ref<engine::AudioListener> _globalListener;
    std::vector<VAudioPtr> _idleAudioUnitList;
    std::map<RowPtr, std::vector<VAudioPtr>> _playingSoundEffectDict;
    std::vector<RowPtr> _playingSoundEffectConfigList;
    VAudioPtr _currentMusic;
    // The loaded audio table, looked up once rather than at every sound (a board plays many).
    std::weak_ptr<AudioSheetData> _sheet;
};

using VAudioModulePtr = std::shared_ptr<VAudioModule>;

}  // namespace framework
