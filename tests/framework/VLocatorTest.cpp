/*
 * Checks what the static V lookups answer while an entry object is launched, has modules replaced,
 * is retired and is launched again. The fixture builds a LocatorEntry through Launch and compares
 * V's answers with what that entry itself holds. Static switches on LocatorEntry choose its
 * modules, machine and configuration, so a test sets them before Launch and TearDown puts them
 * back. Two further tests drive a VMsgHandleModule directly, and the last one reaches its handles
 * through V.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/core/World.h"
#include "engine/runtime/Application.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/V.h"

namespace fs = std::filesystem;
using namespace framework;
using engine::GameObject;
using engine::World;

namespace {

struct GameMachine : VGameMachine {
    ENGINE_TYPE(GameMachine, VGameMachine)
};
struct GameConfig : VConfig {
    ENGINE_TYPE(GameConfig, VConfig)
};
struct GameMsgModule : VMsgHandleModule {
    ENGINE_TYPE(GameMsgModule, VMsgHandleModule)
};
struct OtherMsgModule : VMsgHandleModule {
    ENGINE_TYPE(OtherMsgModule, VMsgHandleModule)
};
struct Unregistered : VModule {
    ENGINE_TYPE(Unregistered, VModule)
};

// An entry object whose extra modules and machine are the test's.
struct LocatorEntry : VEntry {
    ENGINE_TYPE(LocatorEntry, VEntry)
public:
    // These are static because AddComponent constructs the entry and Launch initialises it before
    // the test gets a pointer, which leaves no instance to configure in time.
    static inline std::function<void(LocatorEntry&)> extraModules;
    static inline bool useGameMachine = false;
    static inline bool gameConfig = false;
    using VEntry::AddModule;
    void Initialize() override { VEntry::Initialize(); }

protected:
    // The base modules go in first. An extra whose type derives from one of them can therefore
    // replace it, and V then has to answer the extra.
    void AddAllModules() override {
        VEntry::AddAllModules();
        if (extraModules) extraModules(*this);
    }
    std::shared_ptr<VGameMachine> CreateGameMachine() override {
        return useGameMachine ? std::make_shared<GameMachine>() : VEntry::CreateGameMachine();
    }
    std::unique_ptr<VConfig> CreateConfig() override {
        return gameConfig ? std::make_unique<GameConfig>() : nullptr;  // null: the entry makes a plain one
    }
};

class VLocatorTest : public ::testing::Test {
protected:
    // Resetting the world removes an entry left by an earlier test. The process id in the
    // directory name keeps test processes running at the same time away from each other's
    // preferences file.
    void SetUp() override {
        World::Reset();
        dir_ = fs::temp_directory_path() / ("vlocator_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        engine::PlayerPrefs::Open(dir_ / "prefs.json");
        savedPackage_ = engine::Application::packagePath();
        engine::Application::setPackagePath(dir_.string());
    }
    // The switches outlive the fixture, so leaving one set would change the next test's entry.
    // Preferences are reopened on another path before the directory that held them is deleted.
    void TearDown() override {
        World::Reset();
        LocatorEntry::extraModules = nullptr;
        LocatorEntry::useGameMachine = false;
        LocatorEntry::gameConfig = false;
        engine::PlayerPrefs::Open(fs::path());
        engine::Application::setPackagePath(savedPackage_);
        fs::remove_all(dir_);
    }

    // An entry object made and initialised as the launch does.
    LocatorEntry* Launch() {
        // The vector keeps a reference to each GameObject until the fixture dies, so objects from
        // before a restart are still held after Retire.
        objects_.push_back(GameObject::Create("entry"));
        auto* e = objects_.back()->AddComponent<LocatorEntry>();
        e->Initialize();
        return e;
    }
    // What the launch manager does on a restart.
    void Retire(LocatorEntry* e) {
        e->VDestroy();
        World::DestroyImmediate(e->gameObject());
    }

    fs::path dir_;
    std::string savedPackage_;
    std::vector<std::shared_ptr<GameObject>> objects_;
};

// No Launch happens here, so V must answer null, even if an earlier test in the same process had
// obtained modules through it.
TEST_F(VLocatorTest, EveryAnswerIsNullWithoutAnEntryObject) {
    EXPECT_EQ(V::GameMachine(), nullptr);
    EXPECT_EQ(V::GameConfig(), nullptr);
    EXPECT_EQ(V::CallBackModule(), nullptr);
    EXPECT_EQ(V::MsgHandleModule(), nullptr);
    EXPECT_EQ(V::Module<VCallBackModule>(), nullptr);
}

TEST_F(VLocatorTest, RestartReplacesTheCachedModule) {
    LocatorEntry* first = Launch();
    auto oldModule = V::CallBackModule();
    ASSERT_NE(oldModule, nullptr);
    EXPECT_EQ(oldModule, first->GetModule<VCallBackModule>());
    EXPECT_EQ(V::CallBackModule(), oldModule);

    Retire(first);
    ASSERT_TRUE(oldModule->isDestroyed());  // still held here, so only its mark tells
    LocatorEntry* second = Launch();
    auto newModule = V::CallBackModule();
    ASSERT_NE(newModule, nullptr);
    // Holding oldModule keeps its address from being reused, so two different pointers really mean
    // two different modules.
    EXPECT_NE(newModule, oldModule);
    EXPECT_EQ(newModule, second->GetModule<VCallBackModule>());
}

TEST_F(VLocatorTest, ADestroyedModuleIsFetchedAgainFromTheRegistry) {
    // A subclass registered later replaces the cached module while the entry lives on.
    struct GameCallBacks : VCallBackModule {
        ENGINE_TYPE(GameCallBacks, VCallBackModule)
    };
    LocatorEntry* e = Launch();
    auto before = V::CallBackModule();
    // Adding the derived type destroys the registered VCallBackModule while the entry stays alive.
    // V has already handed out that module, so it must notice the destroyed mark; a check for a
    // changed entry alone would miss this.
    e->AddModule(std::make_shared<GameCallBacks>());
    EXPECT_TRUE(before->isDestroyed());
    auto after = V::CallBackModule();
    ASSERT_NE(after, nullptr);
    // Compares the exact runtime type, since a plain VCallBackModule would also be non-null.
    EXPECT_EQ(after->GetType(), GameCallBacks::StaticType());
}

TEST_F(VLocatorTest, MachineAndConfigAreReadFromTheEntryEachTime) {
    LocatorEntry::useGameMachine = true;
    LocatorEntry* e = Launch();
    EXPECT_EQ(V::GameMachine(), e->gameMachine());
    EXPECT_EQ(V::GameMachine<GameMachine>(), e->gameMachine());
    EXPECT_EQ(V::GameConfig(), &e->config());
    EXPECT_EQ(V::GameConfig<GameConfig>(), nullptr) << "the entry made a plain configuration";
    Retire(e);

    // Both switches are flipped for the second launch, so each typed form is seen once with a
    // match and once answering null. It also shows that nothing from the first entry is carried
    // over.
    LocatorEntry::useGameMachine = false;
    LocatorEntry::gameConfig = true;
    e = Launch();
    EXPECT_EQ(V::GameMachine<GameMachine>(), nullptr);
    ASSERT_NE(V::GameConfig<GameConfig>(), nullptr);
    EXPECT_EQ(V::GameConfig<GameConfig>(), V::GameConfig());
}

TEST_F(VLocatorTest, MessageHandleModuleIsAbsentInThePlainEntry) {
    Launch();
    EXPECT_EQ(V::MsgHandleModule(), nullptr);
    EXPECT_EQ(V::MsgHandleModule<GameMsgModule>(), nullptr);
    // Looking up a handle goes through the message module, so a missing module has to give null
    // here as well.
    EXPECT_EQ(V::MsgHandle(VMsgHandle::StaticType()), nullptr);
    EXPECT_EQ(V::Module<Unregistered>(), nullptr);
}

TEST_F(VLocatorTest, TypedFormsShareTheirFamilyCache) {
    LocatorEntry::extraModules = [](LocatorEntry& e) { e.AddModule(std::make_shared<GameMsgModule>()); };
    LocatorEntry* e = Launch();
    auto registered = e->GetModule<GameMsgModule>();
    // A typed query of another subclass answers null and leaves the cache alone.
    EXPECT_EQ(V::MsgHandleModule<OtherMsgModule>(), nullptr);
    EXPECT_EQ(V::MsgHandleModule(), registered);
    EXPECT_EQ(V::MsgHandleModule<GameMsgModule>(), registered);
    // The same question as before, now that V has already answered the registered module twice. A
    // remembered GameMsgModule must still be checked against the type asked for.
    EXPECT_EQ(V::MsgHandleModule<OtherMsgModule>(), nullptr);
}

// The registered object is of the base type itself, so it satisfies the plain query but cannot be
// handed out as a GameMsgModule.
TEST_F(VLocatorTest, ATypedFormOverTheGameTypeIsNullWhenThePlainModuleIsRegistered) {
    LocatorEntry::extraModules = [](LocatorEntry& e) { e.AddModule(std::make_shared<VMsgHandleModule>()); };
    Launch();
    ASSERT_NE(V::MsgHandleModule(), nullptr);
    EXPECT_EQ(V::MsgHandleModule<GameMsgModule>(), nullptr);
}

// ---- message handles ----

struct CountingHandle : VMsgHandle {
    ENGINE_TYPE(CountingHandle, VMsgHandle)
public:
    int updates = 0;
    void DoUpdate() override {
        ++updates;
        VMsgHandle::DoUpdate();
    }
};
struct NotAHandle : VLogic {
    // A logic object outside the VMsgHandle family, used to show that handle lookups filter by
    // family.
    ENGINE_TYPE(NotAHandle, VLogic)
};

TEST(VMsgHandleModuleTest, RegisteredHandlesAreDrivenOnce) {
    VMsgHandleModule module;
    auto handle = std::make_shared<CountingHandle>();
    EXPECT_TRUE(module.AddLogic(handle, false));
    EXPECT_FALSE(module.AddLogic(handle, false));
    EXPECT_FALSE(module.AddLogic(nullptr, false));
    // Nothing here calls AddToDirveList: registering a handle in this module also puts it on the
    // drive list. The refused duplicate and the null leave the size at 1, so a single DoUpdate
    // reaches the handle once.
    EXPECT_EQ(module.dirveList().size(), 1u);
    module.DoUpdate();
    EXPECT_EQ(handle->updates, 1);
}

TEST(VMsgHandleModuleTest, LookupAnswersHandlesOnly) {
    VMsgHandleModule module;
    auto handle = std::make_shared<CountingHandle>();
    module.AddLogic(handle, false);
    module.AddLogic(std::make_shared<NotAHandle>(), false);
    EXPECT_EQ(module.GetMsgHandle(VMsgHandle::StaticType()), handle);
    EXPECT_EQ(module.GetMsgHandle<CountingHandle>(), handle);
    // This type is registered in the module, yet the answer is null because it is not a
    // VMsgHandle.
    EXPECT_EQ(module.GetMsgHandle(NotAHandle::StaticType()), nullptr);
    EXPECT_EQ(module.GetMsgHandle(VModule::StaticType()), nullptr);
}

TEST_F(VLocatorTest, MessageHandlesThroughTheLocator) {
    auto handle = std::make_shared<CountingHandle>();
    // The lambda captures the shared pointer by value, so the stored function holds its own
    // reference until TearDown clears extraModules.
    LocatorEntry::extraModules = [handle](LocatorEntry& e) {
        auto module = std::make_shared<VMsgHandleModule>();
        module->AddLogic(handle, false);
        e.AddModule(module);
    };
    LocatorEntry* e = Launch();
    EXPECT_EQ(V::MsgHandle(VMsgHandle::StaticType()), handle);
    EXPECT_EQ(V::MsgHandle<CountingHandle>(), handle);
    // One update of the entry travels through the module to the handle, and the count of 1 shows
    // that it is not driven by a second route.
    e->Update();
    EXPECT_EQ(handle->updates, 1);
}

}  // namespace
