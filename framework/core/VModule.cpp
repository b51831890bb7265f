/*
 * Keeps objects in lists by exact runtime type, beside one list of all objects and one of the
 * types in order of registration. Adding and removing update these together, and a type is dropped
 * as soon as its last object goes. Removal also takes the object off the drive list, whereas
 * adding does not put it there.
 */
#include "framework/core/VModule.h"

#include <algorithm>

#include "framework/core/VLogSwitch.h"

namespace framework {

namespace {
// Removes the first equal element only, and reports whether there was one.
template <class V, class X>
bool Erase(V& v, const X& x) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}
}  // namespace

void VModule::UnregisterType(Type t) {
    _type2LogicListDict.erase(t);
    Erase(_logicTypeList, t);
}

bool VModule::AddLogic(const VLogicPtr& logic, bool replaceParent) {
    if (!logic) return false;
    Type t = logic->GetType();
    if (replaceParent) {
        for (Type s : _logicTypeList) {
            if (t->DerivesFrom(s)) {
                LogInfo(std::string(s->name) + " 被 " + t->name + " 替换!");
                RemoveOneLogic(s, true);
                // The removal has changed the list being walked, so the loop must end here. Only
                // the first registered ancestor is replaced.
                break;
            }
        }
    }
    auto it = _type2LogicListDict.find(t);
    if (it == _type2LogicListDict.end()) {
        _logicTypeList.push_back(t);
        it = _type2LogicListDict.emplace(t, std::vector<VLogicPtr>{}).first;
    }
    auto& list = it->second;
    if (std::find(list.begin(), list.end(), logic) != list.end()) return false;
    list.push_back(logic);
    _allLogicList.push_back(logic);
    return true;
}

// An exact type wins; otherwise the earliest registered type derived from it answers. If B and
// then C, both derived from A, are registered, asking for A gives the first B.
VLogicPtr VModule::GetLogic(Type t) const {
    if (t == nullptr) return nullptr;
    Type chosen = nullptr;
    if (_type2LogicListDict.count(t)) {
        chosen = t;
    } else {
        for (Type s : _logicTypeList) {
            if (s->DerivesFrom(t)) {
                chosen = s;
                break;
            }
        }
    }
    if (chosen == nullptr) return nullptr;
    const auto& list = _type2LogicListDict.at(chosen);
    return list.empty() ? nullptr : list.front();
}

void VModule::RemoveOneLogic(const VLogicPtr& logic, bool destroy) {
    if (!logic) return;
    auto it = _type2LogicListDict.find(logic->GetType());
    if (it == _type2LogicListDict.end()) return;
    // An object that is not registered here is left alone, even if destroy is set.
    if (!Erase(it->second, logic)) return;
    Erase(_allLogicList, logic);
    if (it->second.empty()) UnregisterType(logic->GetType());
    RemoveFromDirveList({logic}, false, false);
    if (destroy && !logic->isDestroyed()) logic->DoDestroy();
}

// Removes the objects of exactly this type; those of derived types stay.
void VModule::RemoveOneLogic(Type targetType, bool destroy) {
    if (targetType == nullptr) return;
    auto it = _type2LogicListDict.find(targetType);
    if (it == _type2LogicListDict.end()) return;
    std::vector<VLogicPtr> removed;
    auto& list = it->second;
    while (!list.empty()) {
        VLogicPtr obj = list.front();
        Erase(_allLogicList, obj);
        list.erase(list.begin());
        if (destroy && !obj->isDestroyed()) obj->DoDestroy();
        // Holding the object here keeps it alive until it is off the drive list.
        removed.push_back(obj);
    }
    RemoveFromDirveList(removed, false, false);
    UnregisterType(targetType);
}

void VModule::DoDestroy() {
    if (!isDestroyed()) {
        auto hold = weak_from_this().lock();
        // Takes the front afresh each time, because destroying one object may unregister others.
        // If the object has already removed itself, the erase below finds nothing.
        while (!_allLogicList.empty()) {
            VLogicPtr first = _allLogicList.front();
            if (!first->isDestroyed()) first->DoDestroy();
            Erase(_allLogicList, first);
        }
        _logicTypeList.clear();
        _type2LogicListDict.clear();
    }
    // Also reached on a repeated call, where the base logs the error.
    VLogic::DoDestroy();
}

}  // namespace framework
