/*
 * Keeps one entry object running and replaces it on request. ReStart hides the running entry and
 * queues it with the current frame number; LateUpdate tears queued entries down one by one and,
 * once the queue is empty, makes a new entry from the template. The queue is a list for the order
 * plus a map from entry to frame number, both static, and the two must change together.
 */
#include "framework/core/VLaunchManager.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"

namespace framework {

namespace {
engine::Ref<VLaunchManager> g_instance;
std::function<void(bool)> g_archiveSaveAll;
}  // namespace

VLaunchManager* VLaunchManager::instance() { return g_instance.get(); }

void VLaunchManager::SetArchiveSaveAll(std::function<void(bool)> saveAll) { g_archiveSaveAll = std::move(saveAll); }

void VLaunchManager::ResetWaiting() {
    _watingDestroyList.clear();
    _instance2FrameIndexDict.clear();
}

void VLaunchManager::Awake() {
    // A second manager must go before it touches the start picture or takes over the instance.
    if (VLaunchManager* existing = instance(); existing != nullptr && existing != this) {
        engine::World::DestroyImmediate(this);
        return;
    }
    OpenStartUI();
    g_instance = engine::Ref<VLaunchManager>(this);
    engine::World::DontDestroyOnLoad(gameObject());
}

void VLaunchManager::OnDestroy() {
    // A duplicate destroyed by Awake must not clear the surviving manager's registration.
    if (instance() == this) g_instance.reset();
}

void VLaunchManager::OpenStartUI() {
    if (engine::GameObject* ui = _start_ui.get()) ui->SetActive(true);
}

void VLaunchManager::CloseStartUI() {
    if (engine::GameObject* ui = _start_ui.get()) ui->SetActive(false);
}

void VLaunchManager::LateUpdate() {
    if (!_watingDestroyList.empty()) {
        // At most one teardown per frame, and nothing new while any entry object waits.
        VEntry* entry = _watingDestroyList.front().get();
        if (!entry) {
            // Destroyed by someone else meanwhile: nothing is left to tear down.
            _watingDestroyList.erase(_watingDestroyList.begin());
            // A dead entry no longer gives its address, so its key is found by dropping the keys
            // that no live reference matches. A leftover key could equal the address of a later
            // entry, and ReStart would then ignore that entry.
            for (auto it = _instance2FrameIndexDict.begin(); it != _instance2FrameIndexDict.end();) {
                const bool live = std::any_of(_watingDestroyList.begin(), _watingDestroyList.end(),
                                              [&](const engine::Ref<VEntry>& r) { return r.get() == it->first; });
                it = live ? std::next(it) : _instance2FrameIndexDict.erase(it);
            }
            return;
        }
        auto queued = _instance2FrameIndexDict.find(entry);
        // Queued in frame 100: frame 100 fails 100 < 100 and waits, frame 101 tears down, and
        // frame 102 finds the queue empty and can make the new entry.
        if (queued == _instance2FrameIndexDict.end() || queued->second < engine::Time::frameCount()) {
            entry->VDestroy();
            engine::World::Destroy(entry->gameObject());
            if (queued != _instance2FrameIndexDict.end()) _instance2FrameIndexDict.erase(queued);
            _watingDestroyList.erase(_watingDestroyList.begin());
        }
        return;
    }
    VEntry* running = VEntry::instance();
    if (running && running->gameObject() && !running->gameObject()->isDestroyed()) return;
    if (!entryPrefab) {
        engine::Log::Error("VLaunchManager 缺少入口模板");
        return;
    }
    auto made = entryPrefab->Instantiate();
    entryInstance = made;
}

void VLaunchManager::ReStart(bool saveArchive) {
    OpenStartUI();
    VEntry* entry = VEntry::instance();
    if (!entry) return;
    // Already queued: a repeated request must not save again or queue the entry twice.
    if (_instance2FrameIndexDict.count(entry)) return;
    // The save runs while the entry is still active, ahead of its teardown.
    if (saveArchive && g_archiveSaveAll) g_archiveSaveAll(true);
    entry->gameObject()->SetActive(false);
    _watingDestroyList.emplace_back(engine::Ref<VEntry>(entry));
    _instance2FrameIndexDict[entry] = engine::Time::frameCount();
}

}  // namespace framework
