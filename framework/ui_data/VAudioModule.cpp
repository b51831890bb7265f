/*
 * Turns an audio row's key into a playing sound and looks after the units that play it. A request
 * finds its row, then goes to the single music unit or to that row's group of effect units, which
 * draws on an idle list before making new ones. The update pass later collects units that have
 * gone to sleep and returns effect units to that list. The effect map and the row list must change
 * together, because the passes walk the list and look each row up in the map.
 */
#include "framework/ui_data/VAudioModule.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VEntry.h"
#include "framework/ui_data/VSheetDataPool.h"

namespace framework {

namespace {

float ReadVolume(EPlayerPrefs key) { return engine::PlayerPrefs::GetFloat(EPlayerPrefsName(key), 1.0f); }

// The first type parameter as a decimal count: 1 without one, 0 for a text that is no number.
int UnitLimit(const AudioRowData& row) {
    if (row.typeParams.empty()) return 1;
    std::string_view text = row.typeParams.front();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // from_chars accepts a minus sign but no plus, so a plus is dropped here: " +4 " gives 4.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) value = 0;
    // Text with a tail such as "2x", or a number too large for int, also ends up as 1. This floor
    // means that a row new to the map always gets a unit in Play.
    return std::max(value, 1);
}

}  // namespace

// An existing listener is reused instead of adding a second one. Without an entry object the
// reference stays unset, but the volumes are still read; one not yet stored reads as 1.
VAudioModule::VAudioModule() {
    if (VEntry* entry = VEntry::instance()) {
        if (engine::GameObject* host = entry->gameObject()) {
            engine::AudioListener* listener = host->GetComponent<engine::AudioListener>();
            if (!listener) listener = host->AddComponent<engine::AudioListener>();
            if (listener) _globalListener = engine::Ref<engine::AudioListener>(listener);
        }
    }
    _globalVolume = ReadVolume(EPlayerPrefs::Global_volume);
    _music_volume = ReadVolume(EPlayerPrefs::Music_volume);
    _effect_volume = ReadVolume(EPlayerPrefs::Effect_volume);
}

// The raw value is compared before clamping, so setting the current volume again costs no write.
// 1.5 is stored as 1 and -0.2 as 0; NaN equals nothing and would pass through clamp, so it is
// turned into 0 explicitly.
void VAudioModule::StoreVolume(float& field, float value, EPlayerPrefs key) {
    if (value == field) return;
    field = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    engine::PlayerPrefs::SetFloat(EPlayerPrefsName(key), field);
    engine::PlayerPrefs::Save();
}

void VAudioModule::golbalVolume(float value) {
    StoreVolume(_globalVolume, value, EPlayerPrefs::Global_volume);
}
void VAudioModule::music_volume(float value) {
    StoreVolume(_music_volume, value, EPlayerPrefs::Music_volume);
}
void VAudioModule::effect_volume(float value) {
    StoreVolume(_effect_volume, value, EPlayerPrefs::Effect_volume);
}

VAudioModule::RowPtr VAudioModule::FindRow(int configID) {
    // The table is held weakly: once its owner lets it go, the lock fails and the next call looks
    // it up again.
    std::shared_ptr<AudioSheetData> sheet = _sheet.lock();
    if (!sheet) {
        auto pool = VPoolModule::Find<VSheetDataPool>();
        sheet = pool ? pool->GetSheet<AudioSheetData>() : nullptr;
        // Missing: the pool's stand-in logs it and answers nothing; the real table may come later.
        if (!sheet) return VSheetDataPool::SheetData<AudioSheetData>()->GetRowData(configID);
        _sheet = sheet;
    }
    return sheet->GetRowData(configID);
}

// shared_from_this needs a module already owned by a shared_ptr, so this can't run from the
// constructor. The unit's link back is weak, which avoids an ownership cycle with the module that
// holds it.
VAudioPtr VAudioModule::NewUnit() {
    auto unit = std::make_shared<VAudio>();
    unit->_module = std::static_pointer_cast<VAudioModule>(shared_from_this());
    return unit;
}

std::vector<VAudioPtr> VAudioModule::EffectUnits(int configID) const {
    for (const auto& [row, units] : _playingSoundEffectDict)
        if (row->key == configID) return units;
    return {};
}

VAudioPtr VAudioModule::Play(int configID) {
    if (isDestroyed()) return nullptr;
    RowPtr row = FindRow(configID);
    if (!row) return nullptr;

    // Type 1 is an effect and every other value is music. The same music unit is handed each new
    // row until DoUpdate finds it asleep and drops it.
    if (row->soundType != 1) {
        if (!_currentMusic) {
            _currentMusic = NewUnit();
            AddToDirveList(_currentMusic);
        }
        _currentMusic->AttachClip(row);
        return _currentMusic;
    }

    // The map is ordered by row pointer, so the list is what remembers the order in which rows
    // were first played.
    auto [playing, added] = _playingSoundEffectDict.try_emplace(row);
    if (added) _playingSoundEffectConfigList.push_back(row);
    std::vector<VAudioPtr>& units = playing->second;
    if (static_cast<int>(units.size()) < UnitLimit(*row)) {
        VAudioPtr unit;
        if (!_idleAudioUnitList.empty()) {
            unit = _idleAudioUnitList.front();
            _idleAudioUnitList.erase(_idleAudioUnitList.begin());
        } else {
            unit = NewUnit();
        }
        units.push_back(unit);
        AddToDirveList(unit);
        unit->AttachClip(row);
        return unit;
    }
    // At the limit, the first unit that is Pausing or Ready serves the request. With a limit of 2
    // and both units Playing, a third request is dropped and returns null.
    for (const VAudioPtr& unit : units) {
        if (unit->state() == EAudioState::Pausing) {
            unit->Resume();
            return unit;
        }
        if (unit->state() == EAudioState::Ready) {
            unit->Play(true);
            return unit;
        }
    }
    return nullptr;
}

// Without except, a match on the current music ends the call, so effect units of the same key
// aren't reached. With except, music is left alone whatever its key.
void VAudioModule::Apply(int configID, bool except, UnitOp op) {
    if (!except && _currentMusic && _currentMusic->config() && _currentMusic->config()->key == configID) {
        ((*_currentMusic).*op)();
        return;
    }
    if (!except) {
        RowPtr row = FindRow(configID);
        if (!row) return;
        auto it = _playingSoundEffectDict.find(row);
        if (it == _playingSoundEffectDict.end()) return;
        const std::vector<VAudioPtr> units = it->second;
        for (const VAudioPtr& unit : units) ((*unit).*op)();
        return;
    }
    // Rows and units are copied so that the loops stay valid if an operation changes the
    // containers; each row is looked up again because it may be gone by its turn.
    const std::vector<RowPtr> rows = _playingSoundEffectConfigList;
    for (const RowPtr& row : rows) {
        if (row->key == configID) continue;
        auto it = _playingSoundEffectDict.find(row);
        if (it == _playingSoundEffectDict.end()) continue;
        const std::vector<VAudioPtr> units = it->second;
        for (const VAudioPtr& unit : units) ((*unit).*op)();
    }
}

void VAudioModule::Pause(int configID, bool except) { Apply(configID, except, &VAudio::Pause); }
void VAudioModule::Resume(int configID, bool except) { Apply(configID, except, &VAudio::Resume); }
void VAudioModule::Stop(int configID, bool except) { Apply(configID, except, &VAudio::Stop); }

void VAudioModule::Recycle(const VAudioPtr& unit) {
    unit->Reset();
    _idleAudioUnitList.push_back(unit);
    RemoveFromDirveList({unit}, false, false);
}

// The argument must not refer to the map's own key, since the erase would destroy it before the
// list search uses it.
void VAudioModule::ForgetRow(const RowPtr& row) {
    _playingSoundEffectDict.erase(row);
    auto at = std::find(_playingSoundEffectConfigList.begin(), _playingSoundEffectConfigList.end(), row);
    if (at != _playingSoundEffectConfigList.end()) _playingSoundEffectConfigList.erase(at);
}

void VAudioModule::CleanRow(const RowPtr& row) {
    auto it = _playingSoundEffectDict.find(row);
    if (it == _playingSoundEffectDict.end()) return;
    const std::vector<VAudioPtr> units = std::move(it->second);
    for (const VAudioPtr& unit : units) Recycle(unit);
    ForgetRow(row);
}

// Effect units are recycled whatever state the stop leaves them in. A music unit is only told to
// stop, and leaves through DoUpdate once asleep.
void VAudioModule::Clean(int configID, bool except) {
    Stop(configID, except);
    if (!except) {
        if (RowPtr row = FindRow(configID)) CleanRow(row);
        return;
    }
    const std::vector<RowPtr> rows = _playingSoundEffectConfigList;
    for (const RowPtr& row : rows)
        if (row->key != configID) CleanRow(row);
}

void VAudioModule::DoUpdate() {
    VModule::DoUpdate();
    if (isDestroyed()) return;
    const std::vector<RowPtr> rows = _playingSoundEffectConfigList;
    for (const RowPtr& row : rows) {
        auto it = _playingSoundEffectDict.find(row);
        if (it == _playingSoundEffectDict.end()) continue;
        std::vector<VAudioPtr>& units = it->second;
        // The index moves on only past a unit that stays, because an erase shifts the next one
        // into the same place.
        for (size_t j = 0; j < units.size();) {
            if (units[j]->state() != EAudioState::Sleeping) {
                ++j;
                continue;
            }
            // Recycle takes a reference, so the pointer is copied out before its slot is erased.
            VAudioPtr unit = units[j];
            units.erase(units.begin() + static_cast<std::ptrdiff_t>(j));
            Recycle(unit);
        }
        if (units.empty()) ForgetRow(row);
    }
    if (_currentMusic && _currentMusic->state() == EAudioState::Sleeping) {
        // The next music request makes a new unit; this one's output goes with it.
        VAudioPtr music = std::move(_currentMusic);
        _currentMusic = nullptr;
        RemoveFromDirveList({music}, false, true);
    }
}

void VAudioModule::DoDestroy() {
    if (isDestroyed()) return;
    // This moves the units of every row except key 0 to the idle list, where the next loop
    // destroys them. Units of a row with key 0 are still in the map and are destroyed by the loop
    // after that.
    Clean(0, true);
    for (const VAudioPtr& unit : _idleAudioUnitList) unit->DoDestroy();
    _idleAudioUnitList.clear();
    for (const auto& [row, units] : _playingSoundEffectDict)
        for (const VAudioPtr& unit : units) unit->DoDestroy();
    _playingSoundEffectDict.clear();
    _playingSoundEffectConfigList.clear();
    if (_currentMusic) _currentMusic->DoDestroy();
    _currentMusic = nullptr;
    VModule::DoDestroy();
}

}  // namespace framework
