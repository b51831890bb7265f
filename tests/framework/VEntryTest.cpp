/*
 * Drives the entry component through module registration, frame passes, teardown, the
 * single-instance rule, the cleanup on a version's first run and the save hooks. Test modules
 * built on Recording append tags such as "U:a" (update of module a) to a shared Journal, so a test
 * compares exact call sequences. TestEntry opens up protected operations and takes its module list
 * and machine from static hooks, which have to be set before Initialize runs. A test either calls
 * Initialize directly or goes through World's RunStarts, which reads config.ini first. World,
 * preferences, log settings and the static hooks are process-wide, so the fixture resets them
 * around each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VEntry.h"
#include "framework/core/VLogSwitch.h"

namespace fs = std::filesystem;
using namespace framework;
using engine::Application;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;
using engine::World;

namespace {

using Journal = std::vector<std::string>;

// Records what the entry object does to it.
template <class Base>
struct Recording : Base {
    // Not owned, and dereferenced by the hooks without a check, so it has to be set before the
    // module is handed to an entry; Make does that.
    Journal* journal = nullptr;
    std::string name;
    std::function<void()> onUpdate;
    // Only records; unlike the other hooks it does not call the base version.
    void Initialize() override { journal->push_back("I:" + name); }
    void DoUpdate() override {
        journal->push_back("U:" + name);
        // Runs after the tag is written and before the base update, which lets a test change the
        // registry in the middle of a pass.
        if (onUpdate) onUpdate();
        Base::DoUpdate();
    }
    void DoFixedUpdate() override {
        journal->push_back("F:" + name);
        Base::DoFixedUpdate();
    }
    void DoLateUpdate() override {
        journal->push_back("L:" + name);
        Base::DoLateUpdate();
    }
    void DoOnGUI() override {
        journal->push_back("G:" + name);
        Base::DoOnGUI();
    }
    void DoDestroy() override {
        // Has to be asked before the base call marks the module as destroyed. A second DoDestroy
        // then leaves no second "D:" entry.
        if (!this->isDestroyed()) journal->push_back("D:" + name);
        Base::DoDestroy();
    }
};

// The type information names VModule as the parent and leaves out Recording, which has none of its
// own. Replacement and lookup follow this chain: ModA3 derives from ModA2 and that from ModA,
// ModB2 derives from ModB, and ModC stands alone.
struct ModA : Recording<VModule> {
    ENGINE_TYPE(ModA, VModule)
};
struct ModA2 : ModA {
    ENGINE_TYPE(ModA2, ModA)
};
struct ModA3 : ModA2 {
    ENGINE_TYPE(ModA3, ModA2)
};
struct ModB : Recording<VModule> {
    ENGINE_TYPE(ModB, VModule)
};
struct ModB2 : ModB {
    ENGINE_TYPE(ModB2, ModB)
};
struct ModC : Recording<VModule> {
    ENGINE_TYPE(ModC, VModule)
};
// Derives from the framework's callback module, so teardown must keep it until the game modules
// are gone.
struct GameCallBacks : Recording<VCallBackModule> {
    ENGINE_TYPE(GameCallBacks, VCallBackModule)
};
struct Machine : Recording<VGameMachine> {
    ENGINE_TYPE(Machine, VGameMachine)
};

// Fills in journal and name before the module reaches an entry, since AddModule can already
// destroy a module it replaces.
template <class T>
std::shared_ptr<T> Make(Journal& journal, std::string name) {
    auto m = std::make_shared<T>();
    m->journal = &journal;
    m->name = std::move(name);
    return m;
}

// The entry object with its protected operations opened up; its module list is the test's.
struct TestEntry : VEntry {
    ENGINE_TYPE(TestEntry, VEntry)
public:
    using VEntry::AddModule;
    using VEntry::RegistryOrder;
    using VEntry::SetArchiveModule;
    using VEntry::typesList;

    // Static because AddComponent creates the entry without arguments, so a test cannot pass its
    // list to the object.
    static inline std::function<void(TestEntry&)> modules;  // null: the framework's list
    // When null, the framework's own machine is created and the journal holds no "machine"
    // entries.
    static inline Journal* machineJournal = nullptr;
    int initializeCalls = 0;

    // Counts the call and then runs the real one, so tests can tell whether a start reached this
    // entry.
    void Initialize() override {
        ++initializeCalls;
        VEntry::Initialize();
    }

protected:
    void AddAllModules() override {
        if (modules) {
            modules(*this);
        } else {
            VEntry::AddAllModules();
        }
    }
    std::shared_ptr<VGameMachine> CreateGameMachine() override {
        if (!machineJournal) return VEntry::CreateGameMachine();
        return Make<Machine>(*machineJournal, "machine");
    }
};

std::vector<std::string> Names(const std::vector<const engine::TypeInfo*>& types) {
    std::vector<std::string> out;
    for (auto* t : types) out.emplace_back(t->name);
    return out;
}
std::vector<std::string> Names(const std::vector<std::shared_ptr<VModule>>& modules) {
    std::vector<std::string> out;
    for (auto& m : modules) out.emplace_back(m->GetType()->name);
    return out;
}

class VEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes an entry left from before; while one is alive, a new one would destroy itself.
        World::Reset();
        dir_ = fs::temp_directory_path() / ("ventry_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        // WriteConfig and the preferences both write into this directory.
        fs::create_directories(dir_);
        PlayerPrefs::Open(dir_ / "prefs.json");
        savedPackage_ = Application::packagePath();
        Application::setPackagePath(dir_.string());
        // Replaces the real cleaner with a counter, so a test start deletes no download cache.
        VEntry::SetDownloadCacheCleaner([this] { ++cacheClears_; });
        // No content server: the start reads the packaged configuration alone.
        Application::setInternetReachability(engine::NetworkReachability::NotReachable);
        TestEntry::modules = nullptr;
        TestEntry::machineJournal = nullptr;
    }
    void TearDown() override {
        World::Reset();
        TestEntry::modules = nullptr;
        TestEntry::machineJournal = nullptr;
        // The counter captures this fixture, so it must be removed before the fixture is gone.
        VEntry::SetDownloadCacheCleaner(nullptr);
        PlayerPrefs::Open(fs::path());
        Application::setPackagePath(savedPackage_);
        Application::setInternetReachability(engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        fs::remove_all(dir_);
        // A configuration with SHOW_LOG=false changes the log switch and the minimum level for the
        // whole process.
        SetShowLog(true);
        engine::Log::SetMinLevel(LogLevel::Info);
    }

    // The returned pointer is not owning; objects_ keeps the GameObject. Creating the entry does
    // not initialise it: that takes RunStarts or a direct Initialize.
    TestEntry* NewEntry(const std::string& objectName = "entry") {
        objects_.push_back(GameObject::Create(objectName));
        return objects_.back()->AddComponent<TestEntry>();
    }
    // Call it before RunStarts, which is when the file is read.
    void WriteConfig(const std::string& text) { std::ofstream(dir_ / "config.ini") << text; }

    fs::path dir_;
    std::string savedPackage_;
    int cacheClears_ = 0;
    std::vector<std::shared_ptr<GameObject>> objects_;
    Journal journal_;
};

// ---- registry ----

struct OrderCase {
    const char* label;
    std::function<void(TestEntry&, Journal&)> add;
    // The order in which frame passes and GetModule go through the modules.
    std::vector<std::string> updateOrder;
    // The order in which Initialize goes through them; it differs from the update order once a
    // module has been replaced.
    std::vector<std::string> registryOrder;
    std::vector<std::string> destroyed;  // journal of the additions
    // Messages that must appear. An empty list demands that no warning or error was logged.
    std::vector<std::pair<LogLevel, std::string>> logs;
};

TEST_F(VEntryTest, BothOrdersWithReplacementsRefusalsAndDuplicates) {
    // Adding a, b, c and then a2 shows the difference: the update order drops a and appends a2,
    // giving b, c, a2, while the registry puts a2 in the place of a, giving a2, b, c. A replaced
    // module is destroyed at once; a refused newcomer is not, so its journal stays empty.
    const std::vector<OrderCase> cases = {
        {"plain additions keep their order",
         [](TestEntry& e, Journal& j) {
             e.AddModule(Make<ModA>(j, "a"));
             e.AddModule(Make<ModB>(j, "b"));
             e.AddModule(Make<ModC>(j, "c"));
         },
         {"ModA", "ModB", "ModC"},
         {"ModA", "ModB", "ModC"},
         {},
         {}},
        {"a replacing subclass joins the end of the update order, the replaced place in the registry",
         [](TestEntry& e, Journal& j) {
             e.AddModule(Make<ModA>(j, "a"));
             e.AddModule(Make<ModB>(j, "b"));
             e.AddModule(Make<ModC>(j, "c"));
             e.AddModule(Make<ModA2>(j, "a2"));
         },
         {"ModB", "ModC", "ModA2"},
         {"ModA2", "ModB", "ModC"},
         {"D:a"},
         {{LogLevel::Info, "使用 ModA2 替换 ModA"}}},
        {"two replacements, as the game's list does",
         [](TestEntry& e, Journal& j) {
             e.AddModule(Make<ModA>(j, "a"));
             e.AddModule(Make<ModB>(j, "b"));
             e.AddModule(Make<ModC>(j, "c"));
             e.AddModule(Make<ModB2>(j, "b2"));
             e.AddModule(Make<ModA2>(j, "a2"));
         },
         {"ModC", "ModB2", "ModA2"},
         {"ModA2", "ModB2", "ModC"},
         {"D:b", "D:a"},
         {{LogLevel::Info, "使用 ModB2 替换 ModB"}, {LogLevel::Info, "使用 ModA2 替换 ModA"}}},
        {"a chain of replacements keeps the first place",
         [](TestEntry& e, Journal& j) {
             e.AddModule(Make<ModA>(j, "a"));
             e.AddModule(Make<ModB>(j, "b"));
             e.AddModule(Make<ModA2>(j, "a2"));
             e.AddModule(Make<ModA3>(j, "a3"));
         },
         {"ModB", "ModA3"},
         {"ModA3", "ModB"},
         {"D:a", "D:a2"},
         {{LogLevel::Info, "使用 ModA3 替换 ModA2"}}},
        {"a base added after its subclass is refused",
         [](TestEntry& e, Journal& j) {
             e.AddModule(Make<ModA2>(j, "a2"));
             e.AddModule(Make<ModB>(j, "b"));
             e.AddModule(Make<ModA>(j, "a"));
         },
         {"ModA2", "ModB"},
         {"ModA2", "ModB"},
         {},
         {{LogLevel::Warning, "模块父类需要替换子类模块，Are you sure？"}}},
        {"a second module of a registered type is refused",
         [](TestEntry& e, Journal& j) {
             e.AddModule(Make<ModA>(j, "a"));
             e.AddModule(Make<ModB>(j, "b"));
             e.AddModule(Make<ModA>(j, "a-again"));
         },
         {"ModA", "ModB"},
         {"ModA", "ModB"},
         {},
         {{LogLevel::Error, "重复添加ModA!"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the entry of the previous case would still be alive and the new one would
        // be taken for a second entry.
        World::Reset();
        TestEntry* e = NewEntry();
        Journal j;
        LogCapture log;
        c.add(*e, j);
        EXPECT_EQ(Names(e->typesList()), c.updateOrder);
        EXPECT_EQ(Names(e->RegistryOrder()), c.registryOrder);
        EXPECT_EQ(j, c.destroyed);
        for (const auto& [level, text] : c.logs) EXPECT_TRUE(log.Contains(level, text)) << text;
        if (c.logs.empty()) {
            EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
        }
    }
}

TEST_F(VEntryTest, RefusalWarningFollowsTheLogSwitch) {
    TestEntry* e = NewEntry();
    e->AddModule(Make<ModA2>(journal_, "a2"));
    // Switched off only after the first addition, so both refusals below happen in silence mode.
    SetShowLog(false);
    LogCapture log;
    e->AddModule(Make<ModA>(journal_, "a"));
    e->AddModule(Make<ModA2>(journal_, "a2-again"));
    EXPECT_FALSE(log.Contains("模块父类需要替换子类模块"));
    // The switch hides the warning about a base class but not the error about a duplicate. Both
    // modules are refused either way, as the next check shows.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "重复添加ModA2!"));
    EXPECT_EQ(Names(e->typesList()), (std::vector<std::string>{"ModA2"}));
}

TEST_F(VEntryTest, InitializeWalksRegistryOrderAndMakesTheMachine) {
    TestEntry::machineJournal = &journal_;
    TestEntry::modules = [this](TestEntry& e) {
        e.AddModule(Make<ModA>(journal_, "a"));
        e.AddModule(Make<ModB>(journal_, "b"));
        e.AddModule(Make<ModC>(journal_, "c"));
        e.AddModule(Make<ModA2>(journal_, "a2"));
    };
    TestEntry* e = NewEntry();
    EXPECT_EQ(e->gameMachine(), nullptr);
    e->Initialize();
    // a is destroyed while the list is built, when a2 replaces it. Initialisation then follows the
    // registry, where a2 holds the first place; the update order would give b, c, a2. The machine
    // comes last.
    EXPECT_EQ(journal_, (Journal{"D:a", "I:a2", "I:b", "I:c", "I:machine"}));
    ASSERT_NE(e->gameMachine(), nullptr);
    EXPECT_EQ(e->gameMachine()->GetType(), Machine::StaticType());
}

TEST_F(VEntryTest, GetModuleAnswersTheFirstInUpdateOrderThatIsOrDerives) {
    TestEntry* e = NewEntry();
    auto a2 = Make<ModA2>(journal_, "a2");
    auto b2 = Make<ModB2>(journal_, "b2");
    auto c = Make<ModC>(journal_, "c");
    e->AddModule(b2);
    e->AddModule(a2);
    e->AddModule(c);
    EXPECT_EQ(e->GetModule<ModA>(), a2);
    EXPECT_EQ(e->GetModule<ModA2>(), a2);
    // Lookup goes from base to derived only: the registered ModA2 does not answer a query for its
    // subclass ModA3.
    EXPECT_EQ(e->GetModule<ModA3>(), nullptr);
    EXPECT_EQ(e->GetModule<ModB>(), b2);
    EXPECT_EQ(e->GetModule<ModC>(), c);
    // Every registered module is a VModule: the first in update order answers.
    EXPECT_EQ(e->GetModule<VModule>(), b2);
    // A null type finds nothing, although modules are registered.
    EXPECT_EQ(e->GetModule(nullptr), nullptr);

    // After a replacement the subclass sits last; a base query still finds it.
    e->AddModule(Make<ModB2>(journal_, "b2-again"));
    auto b3 = Make<ModA3>(journal_, "a3");
    // a3 replaces a2 and moves to the end, leaving b2, c, a3; the query for ModA now finds a3.
    e->AddModule(b3);
    EXPECT_EQ(e->GetModule<ModA>(), b3);
    EXPECT_EQ(e->GetModule<VModule>(), b2);
}

// ---- frame passes ----

TEST_F(VEntryTest, PassesReachMachineThenModulesInUpdateOrderOnlyAfterInitialize) {
    TestEntry::machineJournal = &journal_;
    TestEntry::modules = [this](TestEntry& e) {
        e.AddModule(Make<ModA>(journal_, "a"));
        e.AddModule(Make<ModB>(journal_, "b"));
        e.AddModule(Make<ModA2>(journal_, "a2"));
    };
    // Needed for the last pass in the table, as OnGUI does nothing while SHOW_GUI is off.
    WriteConfig("SHOW_GUI=true\n");
    TestEntry* e = NewEntry();
    e->AddModule(Make<ModC>(journal_, "early"));
    e->Update();
    e->LateUpdate();
    EXPECT_TRUE(journal_.empty()) << "no pass before the machine exists";
    // The first entry has to go before the next is created, or the new one would destroy itself as
    // a second entry.
    World::DestroyImmediate(e->gameObject());

    e = NewEntry();
    World::Get().RunStarts();  // reads config.ini and initialises
    journal_.clear();
    struct PassCase {
        const char* tag;
        std::function<void()> run;
    };
    const std::vector<PassCase> passes = {
        {"U", [e] { e->Update(); }},
        {"F", [e] { e->FixedUpdate(); }},
        {"L", [e] { e->LateUpdate(); }},
        {"G", [e] { e->OnGUI(); }},
    };
    for (const auto& p : passes) {
        journal_.clear();
        p.run();
        const std::string t = p.tag;
        // The machine leads in each of the four passes. The modules follow as b, a2, because a2
        // replaced a and moved to the end.
        EXPECT_EQ(journal_, (Journal{t + ":machine", t + ":b", t + ":a2"})) << t;
    }
}

TEST_F(VEntryTest, GuiPassNeedsShowGui) {
    TestEntry::machineJournal = &journal_;
    TestEntry::modules = [this](TestEntry& e) { e.AddModule(Make<ModA>(journal_, "a")); };
    TestEntry* e = NewEntry();
    World::Get().RunStarts();
    journal_.clear();
    e->OnGUI();
    // SHOW_GUI is off by default and no file is written here. The update that follows still runs,
    // so the switch affects the GUI pass alone.
    EXPECT_TRUE(journal_.empty());
    e->Update();
    EXPECT_EQ(journal_, (Journal{"U:machine", "U:a"}));
}

TEST_F(VEntryTest, ModuleAddedDuringAPassWaitsForTheNextPass) {
    TestEntry::modules = [this](TestEntry& e) {
        auto a = Make<ModA>(journal_, "a");
        // The flag lives inside the mutable lambda, so c is added in the first update only; a
        // second attempt would be refused as a duplicate with an error.
        a->onUpdate = [this, &e, added = false]() mutable {
            if (added) return;
            added = true;
            e.AddModule(Make<ModC>(journal_, "c"));
        };
        e.AddModule(a);
        e.AddModule(Make<ModB>(journal_, "b"));
    };
    TestEntry* e = NewEntry();
    e->Initialize();
    journal_.clear();
    e->Update();
    // The added module is missing from the pass that added it and comes last in the next one. No
    // machine shows up because machineJournal is null.
    EXPECT_EQ(journal_, (Journal{"U:a", "U:b"}));
    journal_.clear();
    e->Update();
    EXPECT_EQ(journal_, (Journal{"U:a", "U:b", "U:c"}));
}

// ---- teardown ----

TEST_F(VEntryTest, TeardownDestroysGameModulesThenFrameworkModulesThenMachine) {
    TestEntry::machineJournal = &journal_;
    std::shared_ptr<ModB> alreadyGone;
    TestEntry::modules = [this, &alreadyGone](TestEntry& e) {
        e.AddModule(Make<ModA>(journal_, "a"));
        e.AddModule(Make<GameCallBacks>(journal_, "callbacks"));
        alreadyGone = Make<ModB>(journal_, "b");
        e.AddModule(alreadyGone);
        e.AddModule(Make<ModC>(journal_, "c"));
        e.AddModule(Make<ModA2>(journal_, "a2"));
    };
    TestEntry* e = NewEntry();
    e->Initialize();
    // Destroyed ahead of time by someone else while still registered; teardown has to skip it.
    alreadyGone->DoDestroy();
    journal_.clear();
    LogCapture log;
    e->VDestroy();
    // The update order is callbacks, b, c, a2. Game modules go first in that order, without the
    // destroyed b, then the framework's callback module and finally the machine.
    EXPECT_EQ(journal_, (Journal{"D:c", "D:a2", "D:callbacks", "D:machine"}));
    EXPECT_EQ(log.Count(LogLevel::Error), 0) << "nothing is destroyed twice";
    EXPECT_EQ(e->gameMachine(), nullptr);
    EXPECT_TRUE(e->typesList().empty());
    EXPECT_EQ(e->GetModule<VModule>(), nullptr);

    journal_.clear();
    e->Update();
    EXPECT_TRUE(journal_.empty());
    // A second teardown finds nothing left and does nothing.
    e->VDestroy();
    EXPECT_TRUE(journal_.empty());
}

TEST_F(VEntryTest, FrameworkListRegistersTheCallbackModuleAndKeepsItForLast) {
    TestEntry* e = NewEntry();
    // No module hook is set, so this registers the framework's own list.
    e->Initialize();
    auto callbacks = e->GetModule<VCallBackModule>();
    ASSERT_NE(callbacks, nullptr);
    EXPECT_EQ(VCallBackModule::Current(), callbacks);
    e->VDestroy();
    EXPECT_TRUE(callbacks->isDestroyed());
    // Destroying the module clears the global access point, so later callers see null and not a
    // dead module.
    EXPECT_EQ(VCallBackModule::Current(), nullptr);
}

TEST_F(VEntryTest, TeardownBeforeInitializeDoesNothing) {
    TestEntry* e = NewEntry();
    auto a = Make<ModA>(journal_, "a");
    e->AddModule(a);
    // Without a prior Initialize the modules stay registered and alive.
    e->VDestroy();
    EXPECT_FALSE(a->isDestroyed());
    EXPECT_EQ(e->GetModule<ModA>(), a);
}

// ---- one entry object ----

TEST_F(VEntryTest, SecondEntryObjectDestroysItselfAndTheFirstGoesOn) {
    TestEntry* first = NewEntry("first");
    EXPECT_EQ(VEntry::instance(), first);
    EXPECT_TRUE(first->gameObject()->keepAcrossScenes());

    LogCapture log;
    auto other = GameObject::Create("second");
    other->AddComponent<TestEntry>();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "只允许存在一个 TestEntry"));
    // On another object the whole object is destroyed. On the first entry's own object, tested
    // next, only the extra component is removed, since destroying the object would take the real
    // entry with it.
    EXPECT_TRUE(other->isDestroyed());
    EXPECT_EQ(VEntry::instance(), first);

    log.Clear();
    first->gameObject()->AddComponent<TestEntry>();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "只允许挂载一个 TestEntry"));
    EXPECT_FALSE(first->gameObject()->isDestroyed());
    EXPECT_EQ(first->gameObject()->GetComponents<TestEntry>().size(), 1u);
    EXPECT_EQ(VEntry::instance(), first);

    World::Get().RunStarts();
    // The refused entries leave nothing behind that would initialise the first one a second time.
    EXPECT_EQ(first->initializeCalls, 1);

    World::DestroyImmediate(first->gameObject());
    // Destroying the entry frees the slot; the next one is then accepted as the instance.
    EXPECT_EQ(VEntry::instance(), nullptr);
    TestEntry* next = NewEntry("next");
    EXPECT_EQ(VEntry::instance(), next);
}

// ---- first run of a version ----

TEST_F(VEntryTest, FirstRunOfAVersionClearsAssetMarkersOnce) {
    const std::string manifestKey = EPlayerPrefsKey(EPlayerPrefs::Valid_full_manifest_version_code);
    const std::string remoteKey = EPlayerPrefsKey(EPlayerPrefs::Valid_full_asset_from_remote);
    // The version string is itself the preferences key that marks this version as having run.
    const std::string versionKey = Application::version();
    auto setMarkers = [&] {
        PlayerPrefs::SetInt(manifestKey, 12);
        PlayerPrefs::SetInt(remoteKey, 1);
        // Saved here so that unsaved changes found later can only come from the start under test.
        PlayerPrefs::Save();
    };
    setMarkers();
    TestEntry* e = NewEntry();
    World::Get().RunStarts();
    EXPECT_EQ(e->initializeCalls, 1);
    EXPECT_FALSE(PlayerPrefs::HasKey(manifestKey));
    EXPECT_FALSE(PlayerPrefs::HasKey(remoteKey));
    EXPECT_EQ(PlayerPrefs::GetString(versionKey), kVersionRanMarker);
    // The removed markers and the version entry must be on disk; if they were only in memory, the
    // next process would count as a first run again.
    EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
    EXPECT_EQ(cacheClears_, 1);

    // The next start of the same version, read back from the saved store.
    World::DestroyImmediate(e->gameObject());
    // Reading the file again stands in for a new process and drops whatever was not saved.
    ASSERT_TRUE(PlayerPrefs::Open(dir_ / "prefs.json"));
    setMarkers();
    NewEntry();
    World::Get().RunStarts();
    EXPECT_TRUE(PlayerPrefs::HasKey(manifestKey));
    EXPECT_TRUE(PlayerPrefs::HasKey(remoteKey));
    // Still 1: the second start found the version entry and left both markers and the cache alone.
    EXPECT_EQ(cacheClears_, 1);
}

TEST_F(VEntryTest, CleanCacheMakesEveryStartAFirstRun) {
    WriteConfig("CLEAN_CACHE=true\n");
    const std::string manifestKey = EPlayerPrefsKey(EPlayerPrefs::Valid_full_manifest_version_code);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        World::Reset();
        PlayerPrefs::SetInt(manifestKey, 3);
        NewEntry();
        World::Get().RunStarts();
        // The setting removes the version entry as well, so the next start counts as a first run
        // again.
        EXPECT_FALSE(PlayerPrefs::HasKey(Application::version()));
        EXPECT_FALSE(PlayerPrefs::HasKey(manifestKey));
        EXPECT_FALSE(PlayerPrefs::HasUnsavedChanges());
    }
    // Each start clears twice: once as a first run, once for the setting.
    EXPECT_EQ(cacheClears_, 4);
}

TEST_F(VEntryTest, MissingConfigFileIsLoggedAndStartGoesOn) {
    LogCapture log;
    TestEntry* e = NewEntry();
    // No config.ini was written, so loading fails; the machine created afterwards shows that
    // initialisation still took place.
    World::Get().RunStarts();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "本地配置文件 " + (dir_ / "config.ini").string() + " 加载失败,error "));
    EXPECT_NE(e->gameMachine(), nullptr);
}

TEST_F(VEntryTest, LogSwitchOffFiltersInformation) {
    WriteConfig("SHOW_LOG=false\n");
    NewEntry();
    World::Get().RunStarts();
    EXPECT_FALSE(IsShowLog());
    // Opened after the start, so that only the two messages below are judged and not those logged
    // while the switch was still on.
    LogCapture log;
    engine::Log::Info("dropped");
    engine::Log::Warning("kept");
    EXPECT_FALSE(log.Contains("dropped"));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "kept"));
}

// ---- saving when the application is left ----

TEST_F(VEntryTest, FocusPauseAndQuitSaveOnlyOnceTheArchiveIsSet) {
    struct HookCase {
        const char* label;
        std::function<void(VEntry&)> hook;
        // Calls expected once the archive is set; without an archive none of the hooks may do
        // anything.
        int saves;
        int uploads;
    };
    // Leaving by focus loss or pause saves and uploads, quitting saves without an upload, and
    // coming back does neither.
    const std::vector<HookCase> cases = {
        {"focus lost", [](VEntry& e) { e.OnApplicationFocus(false); }, 1, 1},
        {"focus gained", [](VEntry& e) { e.OnApplicationFocus(true); }, 0, 0},
        {"paused", [](VEntry& e) { e.OnApplicationPause(true); }, 1, 1},
        {"resumed", [](VEntry& e) { e.OnApplicationPause(false); }, 0, 0},
        {"quit", [](VEntry& e) { e.OnApplicationQuit(); }, 1, 0},
    };
    TestEntry* e = NewEntry();
    e->Initialize();
    std::vector<bool> saveArgs;
    int uploads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        c.hook(*e);
        EXPECT_TRUE(saveArgs.empty()) << "nothing before the launch has finished";
        EXPECT_EQ(uploads, 0);
    }
    auto archive = Make<ModA>(journal_, "archive");
    // Passes the module together with its save and upload functions. The hooks stay idle until
    // this call, even after Initialize.
    e->SetArchiveModule({archive, [&](bool all) { saveArgs.push_back(all); }, [&] { ++uploads; }});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        saveArgs.clear();
        uploads = 0;
        c.hook(*e);
        EXPECT_EQ(static_cast<int>(saveArgs.size()), c.saves);
        // Each save passes true to the archive's save function.
        for (bool all : saveArgs) EXPECT_TRUE(all);
        EXPECT_EQ(uploads, c.uploads);
    }
    // The entry still holds the functions, so the hooks have to check whether the module is
    // destroyed before calling them.
    archive->DoDestroy();
    saveArgs.clear();
    uploads = 0;
    for (const auto& c : cases) c.hook(*e);
    EXPECT_TRUE(saveArgs.empty()) << "a torn-down archive is not written";
    EXPECT_EQ(uploads, 0);
}

}  // namespace
