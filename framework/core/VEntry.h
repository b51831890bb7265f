#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "framework/core/SlotMap.h"
#include "framework/core/VConfig.h"
#include "framework/core/VGameMachine.h"
#include "framework/core/VModule.h"

namespace framework {

class VLaunchVideo;

// The framework's entry object: one per run, kept across scenes, the root of everything the
// framework drives. It owns the configuration, the module registry and the game machine.
class VEntry : public engine::Behaviour {
    ENGINE_TYPE(VEntry, engine::Behaviour)
public:
    using Type = const engine::TypeInfo*;

    // What the focus, pause and quit hooks need of the archive module.
    struct ArchiveSaving {
        std::shared_ptr<VModule> module;
        std::function<void(bool)> saveAll;
        std::function<void()> uploadArchive2Cloud;
    };

    // Null before the first entry object is created and after it is destroyed.
    static VEntry* instance();

    const std::shared_ptr<VGameMachine>& gameMachine() const { return _gameMachine; }
    VConfig& config();

    // The first module in update order whose type is t or derives from t.
    std::shared_ptr<VModule> GetModule(Type t) const;
    template <class T>
    std::shared_ptr<T> GetModule() const {
        return LogicCast<T>(GetModule(T::StaticType()));
    }

    virtual float packAssetProgressTotal() const { return 0.3f; }
    virtual float cdnAssetProgressTotal() const { return 0.3f; }
    virtual float launchLoaderProgressTotal() const { return 0.4f; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnGUI() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool pause) override;
    void OnApplicationQuit() override;
    void OnDestroy() final;

    // Tears the registry and the game machine down; the launch manager calls it on a restart.
    void VDestroy();

    // Clears the engine's download cache of asset bundles; set by the layer that owns that cache.
    static void SetDownloadCacheCleaner(std::function<void()> cleaner);

    bool _playLaunchVideo = true;
    // Set by the template; when none is set, the launch video in the entry object's own tree.
    // Held so that its completion can still be read once its object is gone.
    std::shared_ptr<VLaunchVideo> _launchVideoPlayer;

protected:
    void AddModule(const std::shared_ptr<VModule>& targetModule);
    virtual void AddAllModules();
    virtual std::unique_ptr<VConfig> CreateConfig();
    virtual std::shared_ptr<VGameMachine> CreateGameMachine();
    virtual void Initialize();
    virtual void LaunchComplete() {}

    // Set when the launch loader has finished; saving on focus loss, pause and quit waits for it.
    void SetArchiveModule(ArchiveSaving archive) { _archiveModule = std::move(archive); }

    // Update order: every pass and GetModule walk it.
    const std::vector<Type>& typesList() const { return _typesList; }
    // Registry order: registration order, a replacing module in the replaced one's place.
    std::vector<std::shared_ptr<VModule>> RegistryOrder() const;

private:
    enum class Pass { Update, Fixed, Late, Gui };
    void RunPass(Pass pass);
    void StartLocalConfigRead();
    void StartServerConfigRead();
    // The launch stages, each started from the completion of the one before.
    void OnFirstLoadingPanelOpen();
    void OnPackAssetsCached(bool complete);
    void OnCDNAssetsCached(bool complete);
    void OnAssetsReady();
    void OnLaunchFinished(bool complete);
    void SaveArchive(bool upload);
    static void ClearDownloadCache();

    std::shared_ptr<VGameMachine> _gameMachine;
    std::unique_ptr<VConfig> _config;
    ArchiveSaving _archiveModule;
    bool _ostrel_start_up = false;
    // Walk order is slot order, which is what makes a replacement take the replaced one's place.
    SlotMap<Type, std::shared_ptr<VModule>> _type2ModuleDict;
    std::vector<Type> _typesList;
};

}  // namespace framework
