/*
 * Drives the launch and then the frame passes of the framework. Awake settles which entry object
 * survives, and Start or, after a launch video, Update begins the configuration read. Initialize
 * then builds the modules and the game machine, and the remaining stages follow through
 * completions: loading panel, packaged assets, content-server assets, launch loader. The registry
 * is a slot map for lookup and initialise order plus a type list for update order, and the two
 * must hold the same types. RunPass walks them until VDestroy empties both.
 */
#include "framework/core/VEntry.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/core/World.h"
#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VAssetsCacheState.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VLaunchVideo.h"
#include "framework/core/VLoadModule.h"
#include "framework/core/VLoadingState.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VArchiveModule.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "framework/ui_data/VSceneLoadModule.h"
#include "framework/ui_data/VSceneModule.h"
#include "framework/ui_data/VUIModule.h"

namespace framework {

namespace {
engine::Ref<VEntry> g_instance;
std::function<void()> g_downloadCacheCleaner;

// Modules that outlive the game's own modules at teardown, in the order they are destroyed.
const std::vector<const engine::TypeInfo*>& FrameworkTeardownOrder() {
    static const std::vector<const engine::TypeInfo*> order{
        VCallBackModule::StaticType(), VSceneModule::StaticType(), VSceneLoadModule::StaticType(),
        VUIModule::StaticType(),       VAudioModule::StaticType(), VPoolModule::StaticType(),
        VLoadModule::StaticType()};
    return order;
}

// Whether the text rows have a column of exactly that name (lookups map simplified Chinese to
// "chinese"; this check does not, so only Chinese and English pass).
bool TextTableHasColumn(const std::string& name) {
    bool found = false;
    // A default row is enough, because only the field names are compared.
    TextRowData row;
    VisitFields([&](const char* field, auto&) { found = found || name == field; }, row);
    return found;
}

// The configuration file's address as a web request takes it.
std::string RequestUrl(const std::string& path) {
    // An address that already names a scheme goes through unchanged; a bare path becomes a file
    // URL.
    return path.find("://") != std::string::npos ? path : engine::WebRequest::FileUrl(path);
}

bool IsHttps(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}

// Derived types count too, so a game's replacement for a framework module is also held back for
// the second round of teardown.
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

// Created on first use, when the virtual CreateConfig reaches a game's override. An override that
// returns null falls back to the plain configuration, so the reference is valid either way.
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
    // The result of Find is used unchecked, which relies on each listed type having a registry
    // entry.
    for (Type s : _typesList)
        if (s->IsOrDerivesFrom(t)) return *_type2ModuleDict.Find(s);
    return nullptr;
}

// Returns a copy, so a module that registers another while being initialised doesn't disturb the
// walk; the newcomer isn't part of that walk.
std::vector<std::shared_ptr<VModule>> VEntry::RegistryOrder() const {
    std::vector<std::shared_ptr<VModule>> out;
    out.reserve(_type2ModuleDict.size());
    for (const auto& [type, module] : _type2ModuleDict) out.push_back(module);
    return out;
}

// Keeps the most derived module of a family. A subclass arriving after its base destroys the base
// and takes its registry slot, but joins the end of the update list, so the two orders can differ
// after a replacement. A base arriving after its subclass is refused, and so is a second module of
// the same type. This only registers; Initialize is called separately.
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
            // The count taken before the loop no longer fits the shortened list, so the walk must
            // end here.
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
    // Both containers change together; GetModule and RunPass look up each listed type without a
    // null check.
    _type2ModuleDict.Insert(t, targetModule);
    _typesList.push_back(t);
    // Framework states report their completions through the current callback module.
    if (auto callBacks = LogicCast<VCallBackModule>(targetModule)) VCallBackModule::SetCurrent(callBacks);
}

// The order here is the order of initialisation and, without replacements, of updates. An override
// can call this and then add its subclasses, which take over from the framework's modules.
void VEntry::AddAllModules() {
    AddModule(std::make_shared<VArchiveModule>());
    AddModule(std::make_shared<VLoadModule>());
    AddModule(std::make_shared<VCallBackModule>());
    AddModule(std::make_shared<VPoolModule>());
    AddModule(std::make_shared<VAudioModule>());
    AddModule(std::make_shared<VUIModule>());
    AddModule(std::make_shared<VSceneLoadModule>());
    AddModule(std::make_shared<VSceneModule>());
}

void VEntry::Awake() {
    // The first entry object to wake wins. A duplicate on the same game object loses just its
    // component, since destroying the object would take the winner with it; a duplicate elsewhere
    // goes with its whole object.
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
    if (!_launchVideoPlayer) {
        if (VLaunchVideo* video = gameObject()->GetComponentInChildren<VLaunchVideo>(true))
            _launchVideoPlayer = std::static_pointer_cast<VLaunchVideo>(video->shared_from_this());
    }
    if (!_playLaunchVideo) {
        if (_launchVideoPlayer && _launchVideoPlayer->gameObject())
            engine::World::Destroy(_launchVideoPlayer->gameObject());
    } else if (!_launchVideoPlayer) {
        // With no video to wait for, leaving this set would keep both Start and Update from ever
        // beginning the configuration read.
        _playLaunchVideo = false;
    }
}

void VEntry::Start() {
    if (engine::Application::isMobilePlatform()) engine::Time::setTargetFrameRate(60);

    // The version text is itself the preference key, so the first run of each new version finds no
    // key, forgets which assets were valid and clears the download cache. Later runs of that
    // version skip the block.
    const std::string versionKey = engine::Application::version();
    if (!engine::PlayerPrefs::HasKey(versionKey)) {
        engine::PlayerPrefs::SetString(versionKey, kVersionRanMarker);
        DeleteKeyIfPresent(EPlayerPrefs::Valid_full_manifest_version_code);
        DeleteKeyIfPresent(EPlayerPrefs::Valid_full_asset_from_remote);
        engine::PlayerPrefs::Save();
        ClearDownloadCache();
    }

    // Otherwise Update begins the read once the video is over.
    if (!_playLaunchVideo) {
        _ostrel_start_up = true;
        StartLocalConfigRead();
    }
}

// A failed read is logged and the launch goes on with the settings held so far.
void VEntry::StartLocalConfigRead() {
    VConfig& cfg = config();
    std::string error;
    const std::string path = cfg.local_config_file_path();
    // The package is a folder on this platform, so its file is read at once.
    if (!cfg.AttachConfigFile(path, false, error))
        engine::Log::Error("本地配置文件 " + path + " 加载失败,error " + error);
    // Asked after the local file is applied, because that file can set the update mode this answer
    // depends on.
    if (cfg.canGetServerAssets()) {
        StartServerConfigRead();
    } else {
        Initialize();
    }
}

void VEntry::StartServerConfigRead() {
    VConfig& cfg = config();
    const std::string path = cfg.server_config_file_path();
    auto request = engine::WebRequest::Get(RequestUrl(path));
    // In the other modes the server's copy is optional, so the launch waits for it only briefly.
    if (cfg.assets_update_mode != EUpdateMode::Request) request->setTimeout(2);
    // The request may finish after this object is gone, so the completion holds a reference it can
    // test, not a bare pointer.
    engine::Ref<VEntry> self(this);
    request->setCompletion([self, path](engine::WebRequest& done) {
        VEntry* entry = self.get();
        if (!entry) return;
        if (done.error().empty()) {
            // Whether the text may set data addresses is judged by the address the finished
            // request reports, not by the configured path.
            entry->config().AttachConfigs(done.text(), true, IsHttps(done.url()));
        } else {
            engine::Log::Error("服务器配置文件 " + path + " 加载失败,error " + done.error());
        }
        // Success and failure both continue here, so an unreachable server doesn't stop the
        // launch.
        entry->Initialize();
    });
    request->Send();
}

void VEntry::Initialize() {
    VConfig& cfg = config();
    SetShowLog(cfg.show_log);
    if (!cfg.show_log) engine::Log::SetMinLevel(engine::LogLevel::Warning);

    if (cfg.clean_cache) {
        DeleteKeyIfPresent(EPlayerPrefs::Valid_full_manifest_version_code);
        DeleteKeyIfPresent(EPlayerPrefs::Valid_full_asset_from_remote);
        // Without the version key the next start counts as the first run of this version and
        // clears the cache again.
        engine::PlayerPrefs::DeleteKey(engine::Application::version());
        engine::PlayerPrefs::Save();
        ClearDownloadCache();
    }

    // All modules are registered before the first is initialised, so a module's Initialize can
    // already find the others through GetModule.
    AddAllModules();
    for (const auto& module : RegistryOrder()) module->Initialize();
    // The archive's hook saves nothing until its read-back has started at the end of the launch.
    if (auto archive = GetModule<VArchiveModule>()) SetArchiveModule(archive->SavingHook());

    _gameMachine = CreateGameMachine();
    if (_gameMachine) _gameMachine->Initialize();

    LogInfo("系统语言 " + std::string(SystemLanguageName(engine::Application::systemLanguage())));
    // A language missing from the dictionary gets an empty text from operator[]; that matches no
    // column, so the game falls back to English.
    if (!TextTableHasColumn(cfg.systemLanguage2StringDict[cfg.currentLanguage])) {
        engine::Log::Info("当前语言配置表不包含," + std::string(SystemLanguageName(cfg.currentLanguage)) + "游戏使用" +
                          "English" + "运行");
        cfg.currentLanguage = engine::SystemLanguage::English;
    }
    LogInfo("游戏语言 " + std::string(SystemLanguageName(cfg.currentLanguage)));

    auto ui = GetModule<VUIModule>();
    if (!ui) {
        // An entry object without a UI module goes on without the loading panel.
        OnFirstLoadingPanelOpen();
        return;
    }
    engine::Ref<VEntry> self(this);
    ui->OpenPanel<VFirstLoadingPanel>(true, [self](const VPanelPtr&) {
        if (VEntry* entry = self.get()) entry->OnFirstLoadingPanelOpen();
    });
}

// Both caching stages are skipped when assets may not come from the server. The question is asked
// again before the second stage, because reachability can change in between.
void VEntry::OnFirstLoadingPanelOpen() {
    if (!config().canGetServerAssets()) return OnAssetsReady();
    engine::Ref<VEntry> self(this);
    auto args = std::make_shared<VGameStateArgs>(
        [self](bool complete) {
            if (VEntry* entry = self.get()) entry->OnPackAssetsCached(complete);
        },
        0.f, packAssetProgressTotal());
    // A state that can't be entered would not carry the launch on, so the next stage is started
    // directly.
    if (!_gameMachine || !_gameMachine->Enter<VPackAssetsCacheState>(args)) OnAssetsReady();
}

void VEntry::OnPackAssetsCached(bool complete) {
    if (!complete) {
        const std::string text = "游戏安装包内没有读取到一套完整的资源……";
        engine::Log::Error(text);
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    // An incomplete package has only been reported; the content server may still supply what is
    // missing.
    if (!config().canGetServerAssets()) return OnAssetsReady();
    engine::Ref<VEntry> self(this);
    // Progress continues where the packaged stage ended: with the default totals this stage covers
    // 0.3 to 0.6.
    auto args = std::make_shared<VGameStateArgs>(
        [self](bool done) {
            if (VEntry* entry = self.get()) entry->OnCDNAssetsCached(done);
        },
        packAssetProgressTotal(), packAssetProgressTotal() + cdnAssetProgressTotal());
    if (!_gameMachine || !_gameMachine->Enter<VCDNAssetsCacheState>(args)) OnAssetsReady();
}

void VEntry::OnCDNAssetsCached(bool complete) {
    if (!complete) {
        const std::string text = "CDN服务器没有更新到一套完整的资源……";
        engine::Log::Error(text);
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    OnAssetsReady();
}

// The caching stages and the paths that skip them all meet here. Without a scene loader or a game
// machine the launch stops with an error, and OnLaunchFinished isn't reached.
void VEntry::OnAssetsReady() {
    const std::string versionKey = EPlayerPrefsKey(EPlayerPrefs::Valid_full_manifest_version_code);
    std::string text;
    if (engine::PlayerPrefs::HasKey(versionKey)) {
        const int remote =
            engine::PlayerPrefs::GetInt(EPlayerPrefsKey(EPlayerPrefs::Valid_full_asset_from_remote), 0);
        text = "游戏使用的有效资源本本号," + std::to_string(engine::PlayerPrefs::GetInt(versionKey, 0)) +
               ",是服务器资源吗? " + (remote > 0 ? "True" : "False");
    } else {
        text = "当前采用运行时缓存资源策略……";
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    LogInfo(text);

    auto sceneLoader = GetModule<VSceneLoadModule>();
    if (!sceneLoader || !_gameMachine) {
        engine::Log::Error("没有场景加载模块,无法运行启动加载器");
        return;
    }
    engine::Ref<VEntry> self(this);
    // The start is the same whether or not the caching stages ran: with the default totals the
    // loader covers 0.6 to 1.0.
    const float start = packAssetProgressTotal() + cdnAssetProgressTotal();
    auto args = std::make_shared<LoadingStateArgs>(
        sceneLoader->launchLoader(),
        [self](bool complete) {
            if (VEntry* entry = self.get()) entry->OnLaunchFinished(complete);
        },
        start, start + launchLoaderProgressTotal());
    _gameMachine->Enter<VLoadingState>(args);
}

void VEntry::OnLaunchFinished(bool complete) {
    // The saving hook is taken afresh even after a failed launch; only LaunchComplete depends on
    // success.
    if (auto archive = V::ArchiveModule()) SetArchiveModule(archive->SavingHook());
    if (!complete) return;
    LogInfo("启动流程完成 LaunchComplete");
    LaunchComplete();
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
    // The count is fixed first, so a module added during the pass waits for the next one. The
    // second test ends the walk if a teardown has emptied the list meanwhile.
    for (size_t i = 0; i < count && i < _typesList.size(); ++i) {
        // This copy keeps the module alive while it runs, even if its own update gets it replaced.
        std::shared_ptr<VModule> module = *_type2ModuleDict.Find(_typesList[i]);
        run(*module);
    }
}

// With a launch video, the configuration read waits until the video's object is gone and the video
// reports completion. The start-up flag makes this happen once.
void VEntry::Update() {
    if (_playLaunchVideo && !_ostrel_start_up && _launchVideoPlayer &&
        (_launchVideoPlayer->isDestroyed() || !_launchVideoPlayer->gameObject()) &&
        _launchVideoPlayer->isVedioComplete()) {
        _ostrel_start_up = true;
        StartLocalConfigRead();
    }
    RunPass(Pass::Update);
}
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

// Quitting saves without starting an upload, unlike losing focus or pausing.
void VEntry::OnApplicationQuit() { SaveArchive(false); }

// Works in two rounds: the game's own modules go first, in update order, while the framework
// modules they may use still exist; those follow in their fixed order. Without a game machine it
// does nothing, so a second call is harmless.
void VEntry::VDestroy() {
    if (!_gameMachine) return;
    // Walks a copy and looks each type up again, since destroying one module may change the
    // registry.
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
    // The member is emptied before the machine is destroyed, so a pass or a second teardown
    // started from inside finds no machine and returns.
    std::shared_ptr<VGameMachine> machine = std::move(_gameMachine);
    _gameMachine = nullptr;
    machine->DoDestroy();
}

void VEntry::OnDestroy() {
    // A rejected duplicate is destroyed too, and must not clear the surviving object's
    // registration.
    if (instance() == this) g_instance.reset();
}

}  // namespace framework
