#include "framework/core/VEntry.h"

#include <string>

#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/VUIModule.h"
#include "framework/ui_data/VArchiveModule.h"
#include "framework/ui_data/VAudioModule.h"

namespace framework {

namespace {
engine::Ref<VEntry> g_instance;
std::function<void()> g_downloadCacheCleaner;

// Modules that outlive the game's own modules at teardown, in the order they are destroyed.
// The scene, scene-loading, UI, pool and load modules join this list as they are built.
const std::vector<const engine::TypeInfo*>& FrameworkTeardownOrder() {
    static const std::vector<const engine::TypeInfo*> order{VCallBackModule::StaticType(), VUIModule::StaticType(),
                                                            VAudioModule::StaticType()};
    return order;
}

bool IsFrameworkKept(const engine::TypeInfo* t) {
    for (const engine::TypeInfo* f : FrameworkTeardownOrder())
        if (t->IsOrDerivesFrom(f)) return true;
    return false;
}

void DeleteKeyIfPresent(EPlayerPrefs key) {
    const std::string name = EPlayerPrefsKey(key);
    if (engine::PlayerPrefs::HasKey(name)) engine::PlayerPrefs::DeleteKey(name);
}
}  // namespace

VEntry* VEntry::instance() { return g_instance.get(); }

void VEntry::SetDownloadCacheCleaner(std::function<void()> cleaner) { g_downloadCacheCleaner = std::move(cleaner); }

void VEntry::ClearDownloadCache() {
    if (g_downloadCacheCleaner) g_downloadCacheCleaner();
}

VConfig& VEntry::config() {
    if (!_config) {
        _config = CreateConfig();
        if (!_config) _config = std::make_unique<VConfig>();
    }
    return *_config;
}

std::unique_ptr<VConfig> VEntry::CreateConfig() { return std::make_unique<VConfig>(); }

std::shared_ptr<VGameMachine> VEntry::CreateGameMachine() { return std::make_shared<VGameMachine>(); }

std::shared_ptr<VModule> VEntry::GetModule(Type t) const {
    if (t == nullptr) return nullptr;
    for (Type s : _typesList)
        if (s->IsOrDerivesFrom(t)) return *_type2ModuleDict.Find(s);
    return nullptr;
}

std::vector<std::shared_ptr<VModule>> VEntry::RegistryOrder() const {
    std::vector<std::shared_ptr<VModule>> out;
    out.reserve(_type2ModuleDict.size());
    for (const auto& [type, module] : _type2ModuleDict) out.push_back(module);
    return out;
}

void VEntry::AddModule(const std::shared_ptr<VModule>& targetModule) {
    if (!targetModule) return;
    Type t = targetModule->GetType();
    const size_t count = _typesList.size();
    for (size_t i = 0; i < count; ++i) {
        Type s = _typesList[i];
        if (t->DerivesFrom(s)) {
            std::shared_ptr<VModule> replaced = *_type2ModuleDict.Find(s);
            if (!replaced->isDestroyed()) replaced->DoDestroy();
            // Erasing frees the slot the new module takes below.
            _type2ModuleDict.Erase(s);
            _typesList.erase(_typesList.begin() + static_cast<std::ptrdiff_t>(i));
            LogInfo(std::string("使用 ") + t->name + " 替换 " + s->name);
            break;
        }
        if (s->DerivesFrom(t)) {
            if (IsShowLog()) engine::Log::Warning("模块父类需要替换子类模块，Are you sure？");
            return;
        }
    }
    if (_type2ModuleDict.Contains(t)) {
        engine::Log::Error(std::string("重复添加") + t->name + "!");
        return;
    }
    _type2ModuleDict.Insert(t, targetModule);
    _typesList.push_back(t);
    // Framework states report their completions through the current callback module.
    if (auto callBacks = LogicCast<VCallBackModule>(targetModule)) VCallBackModule::SetCurrent(callBacks);
}

void VEntry::AddAllModules() {
    // The load, pool, UI, scene-loading and scene modules take their places as they are built.
    AddModule(std::make_shared<VArchiveModule>());
    AddModule(std::make_shared<VCallBackModule>());
    AddModule(std::make_shared<VUIModule>());
    AddModule(std::make_shared<VAudioModule>());
}

void VEntry::Awake() {
    if (VEntry* existing = instance(); existing != nullptr && existing != this) {
        const std::string typeName = GetType()->name;
        if (existing->gameObject() == gameObject()) {
            engine::Log::Warning("只允许挂载一个 " + typeName);
            engine::World::DestroyImmediate(this);
        } else {
            engine::Log::Warning("只允许存在一个 " + typeName);
            engine::World::DestroyImmediate(gameObject());
        }
        return;
    }
    g_instance = engine::Ref<VEntry>(this);
    engine::World::DontDestroyOnLoad(gameObject());
    // No launch-video player can be set yet, so the start never waits for one.
    _playLaunchVideo = false;
}

void VEntry::Start() {
    if (engine::Application::isMobilePlatform()) engine::Time::setTargetFrameRate(60);

    const std::string versionKey = engine::Application::version();
    if (!engine::PlayerPrefs::HasKey(versionKey)) {
        engine::PlayerPrefs::SetString(versionKey, kVersionRanMarker);
        DeleteKeyIfPresent(EPlayerPrefs::Valid_full_manifest_version_code);
        DeleteKeyIfPresent(EPlayerPrefs::Valid_full_asset_from_remote);
        engine::PlayerPrefs::Save();
        ClearDownloadCache();
    }

    if (!_playLaunchVideo) {
        _ostrel_start_up = true;
        StartLocalConfigRead();
    }
}

void VEntry::StartLocalConfigRead() {
    VConfig& cfg = config();
    std::string error;
    const std::string path = cfg.local_config_file_path();
    if (!cfg.AttachConfigFile(path, false, error))
        engine::Log::Error("本地配置文件 " + path + " 加载失败,error " + error);
    // The content server's copy (read over the web when server assets are allowed) is not read
    // yet: a run goes on with the packaged file alone, as it does when that read fails.
    Initialize();
}

void VEntry::Initialize() {
    VConfig& cfg = config();
    SetShowLog(cfg.show_log);
    if (!cfg.show_log) engine::Log::SetMinLevel(engine::LogLevel::Warning);

    if (cfg.clean_cache) {
        DeleteKeyIfPresent(EPlayerPrefs::Valid_full_manifest_version_code);
        DeleteKeyIfPresent(EPlayerPrefs::Valid_full_asset_from_remote);
        engine::PlayerPrefs::DeleteKey(engine::Application::version());
        engine::PlayerPrefs::Save();
        ClearDownloadCache();
    }

    AddAllModules();
    for (const auto& module : RegistryOrder()) module->Initialize();
    // The archive's hook saves nothing until its read-back has started at the end of the launch.
    if (auto archive = GetModule<VArchiveModule>()) SetArchiveModule(archive->SavingHook());

    _gameMachine = CreateGameMachine();
    if (_gameMachine) _gameMachine->Initialize();

    LogInfo("系统语言 " + std::string(SystemLanguageName(engine::Application::systemLanguage())));
    LogInfo("游戏语言 " + std::string(SystemLanguageName(cfg.currentLanguage)));
}

void VEntry::RunPass(Pass pass) {
    if (!_gameMachine) return;
    // Held: a pass may end in a teardown that forgets the machine or a module.
    std::shared_ptr<VGameMachine> machine = _gameMachine;
    auto run = [pass](VLogic& logic) {
        switch (pass) {
            case Pass::Update: logic.DoUpdate(); break;
            case Pass::Fixed: logic.DoFixedUpdate(); break;
            case Pass::Late: logic.DoLateUpdate(); break;
            case Pass::Gui: logic.DoOnGUI(); break;
        }
    };
    run(*machine);
    const size_t count = _typesList.size();
    for (size_t i = 0; i < count && i < _typesList.size(); ++i) {
        std::shared_ptr<VModule> module = *_type2ModuleDict.Find(_typesList[i]);
        run(*module);
    }
}

void VEntry::Update() { RunPass(Pass::Update); }
void VEntry::FixedUpdate() { RunPass(Pass::Fixed); }
void VEntry::LateUpdate() { RunPass(Pass::Late); }

void VEntry::OnGUI() {
    if (!config().show_gui) return;
    RunPass(Pass::Gui);
}

void VEntry::SaveArchive(bool upload) {
    // A torn-down archive is never written again.
    if (!_archiveModule.module || _archiveModule.module->isDestroyed()) return;
    if (_archiveModule.saveAll) _archiveModule.saveAll(true);
    if (upload && _archiveModule.uploadArchive2Cloud) _archiveModule.uploadArchive2Cloud();
}

void VEntry::OnApplicationFocus(bool focus) {
    if (!focus) SaveArchive(true);
}

void VEntry::OnApplicationPause(bool pause) {
    if (pause) SaveArchive(true);
}

void VEntry::OnApplicationQuit() { SaveArchive(false); }

void VEntry::VDestroy() {
    if (!_gameMachine) return;
    const std::vector<Type> order = _typesList;
    for (Type t : order) {
        const auto* module = _type2ModuleDict.Find(t);
        if (module && !(*module)->isDestroyed() && !IsFrameworkKept(t)) (*module)->DoDestroy();
    }
    for (Type f : FrameworkTeardownOrder()) {
        std::shared_ptr<VModule> module = GetModule(f);
        if (module && !module->isDestroyed()) module->DoDestroy();
    }
    _type2ModuleDict.Clear();
    _typesList.clear();
    std::shared_ptr<VGameMachine> machine = std::move(_gameMachine);
    _gameMachine = nullptr;
    machine->DoDestroy();
}

void VEntry::OnDestroy() {
    if (instance() == this) g_instance.reset();
}

}  // namespace framework
