/*
 * Keeps delayed callbacks in a table keyed by id and runs the due ones from DoUpdate. An update
 * merges registrations from other threads, erases entries that finished in the previous update,
 * tests the rest, and then invokes the events that came due. Due entries are copied into events
 * before the first one is invoked, so a callback can add or remove entries without disturbing the
 * walk over the table.
 */
#include "framework/core/VCallBackModule.h"

#include <algorithm>

#include "engine/runtime/Time.h"

namespace framework {

namespace {
std::mutex g_currentMutex;
std::weak_ptr<VCallBackModule> g_current;
}  // namespace

VZarnekCallBack::VZarnekCallBack(uint32_t id, float time, RegisterEvent callback, ObjectArray args)
    : VZarnekCallBack(id, time, std::move(callback), std::move(args), engine::Time::time()) {}

VZarnekCallBack::VZarnekCallBack(uint32_t id, float time, RegisterEvent callback, ObjectArray args,
                                 double startTime)
    : _callbackID(id), _startTime(startTime), _lastTime(time), _event(std::move(callback)), _args(std::move(args)) {}

// Copies callback and arguments into an event, because the table entry is erased at the start of
// the next update. With start 12.5 and delay 2 it is due once the clock reaches 14.5; a zero delay
// is due at the first test.
void VZarnekCallBack::TestDue(VCallBackModule& module) {
    if (_isComplete) return;
    if (engine::Time::time() - _startTime < _lastTime) return;
    _isComplete = true;
    auto ev = std::make_shared<VCallBackEvent>();
    ev->eventFunc = _event;
    ev->eventArgs = _args;
    module.AddEventList(ev);
    module.AddDestroyList(_callbackID);
}

VCallBackModule::VCallBackModule() : _ownerThread(std::this_thread::get_id()) {}

uint32_t VCallBackModule::AddCallBack(float time, RegisterEvent callback, ObjectArray args) {
    std::unique_lock lock(_handOverMutex);
    // Ids are taken under the lock on every thread, so two threads never get the same one; the
    // first is 1.
    const uint32_t id = _currentIndex + 1;
    _currentIndex = id;
    if (std::this_thread::get_id() != _ownerThread) {
        _handOverList.push_back(HandOver{id, time, std::move(callback), std::move(args)});
        return id;
    }
    lock.unlock();
    _callbackDict.Insert(id, VZarnekCallBack(id, time, std::move(callback), std::move(args)));
    return id;
}

void VCallBackModule::RemoveCallBack(uint32_t dwIndex) {
    // An id registered on another thread may not have reached the table yet, so the hand-over list
    // is searched next. An unknown id does nothing.
    if (_callbackDict.Erase(dwIndex)) return;
    std::lock_guard lock(_handOverMutex);
    auto it = std::find_if(_handOverList.begin(), _handOverList.end(),
                           [dwIndex](const HandOver& h) { return h.id == dwIndex; });
    if (it != _handOverList.end()) _handOverList.erase(it);
}

void VCallBackModule::AddDestroyList(uint32_t id) {
    if (std::find(_waitDestroyIDList.begin(), _waitDestroyIDList.end(), id) == _waitDestroyIDList.end()) {
        _waitDestroyIDList.push_back(id);
    }
}

void VCallBackModule::AddEventList(const std::shared_ptr<VCallBackEvent>& callBackEvent) {
    if (!callBackEvent) return;
    auto& list = _waitCompleteEventList;
    if (std::find(list.begin(), list.end(), callBackEvent) == list.end()) list.push_back(callBackEvent);
}

void VCallBackModule::MergeHandOver() {
    {
        std::lock_guard lock(_handOverMutex);
        if (_handOverList.empty()) return;
        // Swapping keeps the lock short and leaves the emptied scratch vector to collect new
        // registrations.
        _handOverScratch.swap(_handOverList);
    }
    // Measured from the frame that takes them over, so a handed-over callback never runs early.
    const double now = engine::Time::time();
    for (auto& h : _handOverScratch) {
        _callbackDict.Insert(h.id, VZarnekCallBack(h.id, h.time, std::move(h.callback), std::move(h.args), now));
    }
    _handOverScratch.clear();
}

void VCallBackModule::DoUpdate() {
    VModule::DoUpdate();
    if (isDestroyed()) return;

    MergeHandOver();

    // Erased here because TestDue runs inside the loop over the table.
    for (uint32_t id : _waitDestroyIDList) RemoveCallBack(id);
    _waitDestroyIDList.clear();

    for (auto& entry : _callbackDict) entry.second.TestDue(*this);

    if (_waitCompleteEventList.empty()) return;
    auto hold = weak_from_this().lock();  // a callback may drop the last owner
    const std::size_t count = _waitCompleteEventList.size();
    // The second bound ends the loop when a callback destroys the module, which clears the list.
    for (std::size_t i = 0; i < count && i < _waitCompleteEventList.size(); ++i) {
        std::shared_ptr<VCallBackEvent> ev = _waitCompleteEventList[i];
        if (ev->isComplete) continue;
        // Set before the call, so a nested update cannot invoke the event again.
        ev->isComplete = true;
        ev->eventFunc(ev->eventArgs);
    }
    _waitCompleteEventList.clear();
}

void VCallBackModule::DoDestroy() {
    _callbackDict.Clear();
    _waitDestroyIDList.clear();
    _waitCompleteEventList.clear();
    {
        std::lock_guard lock(_handOverMutex);
        _handOverList.clear();
    }
    VModule::DoDestroy();
}

std::shared_ptr<VCallBackModule> VCallBackModule::Current() {
    std::lock_guard lock(g_currentMutex);
    auto module = g_current.lock();
    if (module && module->isDestroyed()) return nullptr;
    return module;
}

void VCallBackModule::SetCurrent(const std::shared_ptr<VCallBackModule>& module) {
    std::lock_guard lock(g_currentMutex);
    g_current = module;
}

}  // namespace framework
