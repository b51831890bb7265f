/*
 * Drives children from a snapshot of the drive list, so that a child may add or remove others
 * while a pass is running. Changes go to the drive list and mark the snapshot dirty, and the next
 * pass rebuilds it before walking. Removals are also noted in a second list, which the running
 * pass consults to skip children that are gone. All passes and the destruction share the same
 * index and count fields.
 */
#include "framework/core/VLogic.h"

#include <algorithm>

#include "engine/runtime/Log.h"

namespace framework {

bool VLogic::IsOnDirveList(const VLogic* logic) const {
    for (const auto& c : _dirveList)
        if (c.get() == logic) return true;
    return false;
}

// Refuses null, destroyed and already listed objects. One added during a pass is first driven in
// the next pass.
bool VLogic::AddToDirveList(const VLogicPtr& logic) {
    if (!logic || logic->isDestroyed() || IsOnDirveList(logic.get())) return false;
    _dirveList.push_back(logic);
    _updateListDirty = true;
    return true;
}

// With except set, the given objects are the ones to keep and the others are removed. The result
// is true when there was something to process, not only when an entry was really found on the
// list.
bool VLogic::RemoveFromDirveList(const std::vector<VLogicPtr>& logicList, bool except, bool destroy) {
    std::vector<VLogicPtr> candidates;
    if (!except) {
        candidates = logicList;
    } else {
        // A copy is needed because destroying a child may change the drive list during the loop
        // below.
        candidates = _dirveList;
        for (const auto& given : logicList) {
            if (!IsOnDirveList(given.get())) {
                engine::Log::Warning("不在驱动列表的对象无法移除！");
                continue;
            }
            candidates.erase(std::remove(candidates.begin(), candidates.end(), given), candidates.end());
        }
    }
    for (const auto& c : candidates) {
        if (!c) continue;
        if (destroy && !c->isDestroyed()) c->DoDestroy();
        auto it = std::find(_dirveList.begin(), _dirveList.end(), c);
        if (it != _dirveList.end()) _dirveList.erase(it);
        // Only the address is kept, for comparison with snapshot entries; it is never
        // dereferenced.
        _removedList.push_back(c.get());
        _updateListDirty = true;
    }
    return !candidates.empty();
}

bool VLogic::PrepareSnapshot() {
    if (_dirveList.empty()) return false;
    if (_updateListDirty) {
        _updateDirveList.clear();
        _updateDirveList.insert(_updateDirveList.end(), _dirveList.begin(), _dirveList.end());
        _updateListDirty = false;
    }
    if (_updateDirveList.empty()) return false;
    // The rebuilt snapshot no longer holds the removed children, so their notes are spent.
    if (!_removedList.empty()) _removedList.clear();
    return true;
}

static bool InList(const std::vector<VLogic*>& list, const VLogic* p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

void VLogic::DoUpdate() {
    if (!PrepareSnapshot()) return;
    tempCount = static_cast<int>(_updateDirveList.size());
    for (tempIndex = 0; tempIndex < tempCount;) {
        tempLogic = _updateDirveList[tempIndex].get();
        if (!_removedList.empty() && InList(_removedList, tempLogic)) {
            ++tempIndex;
            continue;
        }
        if (tempLogic == nullptr || tempLogic->isDestroyed()) {
            // Dropped from the snapshot only; it stays on the drive list until someone removes it.
            _updateDirveList.erase(_updateDirveList.begin() + tempIndex);
            // The index stays put because the next entry has moved into this place: after erasing
            // index 1 of three, the count is 2 and index 1 is the former third.
            --tempCount;
            continue;
        }
        VLogicPtr hold = _updateDirveList[tempIndex];  // the child may drop its last owner meanwhile
        hold->DoUpdate();
        ++tempIndex;
    }
    tempLogic = nullptr;
}

// Unlike DoUpdate, this walk leaves destroyed entries in the snapshot and just passes over them.
void VLogic::WalkSkipping(Pass pass) {
    if (!PrepareSnapshot()) return;
    tempCount = static_cast<int>(_updateDirveList.size());
    for (tempIndex = 0; tempIndex < tempCount; ++tempIndex) {
        tempLogic = _updateDirveList[tempIndex].get();
        if (!_removedList.empty() && InList(_removedList, tempLogic)) continue;
        if (tempLogic == nullptr || tempLogic->isDestroyed()) continue;
        VLogicPtr hold = _updateDirveList[tempIndex];
        switch (pass) {
            case Pass::Fixed: hold->DoFixedUpdate(); break;
            case Pass::Late: hold->DoLateUpdate(); break;
            case Pass::Gui: hold->DoOnGUI(); break;
        }
    }
    tempLogic = nullptr;
}

void VLogic::DoFixedUpdate() { WalkSkipping(Pass::Fixed); }
void VLogic::DoLateUpdate() { WalkSkipping(Pass::Late); }
void VLogic::DoOnGUI() { WalkSkipping(Pass::Gui); }

void VLogic::DoDestroy() {
    if (_isDestroyed) {
        engine::Log::Error("对象已经被释放过了！");
        return;
    }
    // For an object not owned by a shared pointer this gives null instead of throwing.
    auto hold = weak_from_this().lock();  // keep this alive while children let go of it
    tempCount = static_cast<int>(_dirveList.size());
    // The size is read again on each turn, so the index stays in range if a child shortens the
    // list.
    for (tempIndex = 0; tempIndex < tempCount && tempIndex < static_cast<int>(_dirveList.size()); ++tempIndex) {
        VLogicPtr child = _dirveList[tempIndex];
        if (child && !child->isDestroyed()) child->DoDestroy();
    }
    _dirveList.clear();
    _updateDirveList.clear();
    _removedList.clear();
    _updateListDirty = true;
    // Set last: while the children are being destroyed, this object still reports itself as alive.
    _isDestroyed = true;
}

}  // namespace framework
