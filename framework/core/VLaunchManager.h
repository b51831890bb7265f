#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "framework/core/VEntry.h"

namespace framework {

// The first scene's one behaviour: shows the start picture, makes the entry object from its
// template late in every frame in which none exists, and carries out restarts: the running
// entry object is hidden, torn down a frame later and destroyed, and a new one is made in the
// frame after that.
class VLaunchManager : public engine::Behaviour {
    ENGINE_TYPE(VLaunchManager, engine::Behaviour)
public:
    static VLaunchManager* instance();

    // Retires the running entry object so that a new one starts; with saveArchive the whole
    // archive is saved first.
    void ReStart(bool saveArchive);
    void OpenStartUI();
    void CloseStartUI();

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // Saves the whole archive at once; set by the archive module while it exists.
    static void SetArchiveSaveAll(std::function<void(bool)> saveAll);
    // Entry objects waiting for teardown (tests, diagnostics).
    static size_t waitingCount() { return _watingDestroyList.size(); }
    // Forgets waiting entry objects (tests, shutdown).
    static void ResetWaiting();

    std::shared_ptr<engine::Prefab> entryPrefab;
    engine::Ref<engine::GameObject> entryInstance;
    engine::Ref<engine::GameObject> _start_ui;

private:
    static inline std::vector<engine::Ref<VEntry>> _watingDestroyList;
    static inline std::map<const VEntry*, int64_t> _instance2FrameIndexDict;
};

}  // namespace framework
