/*
 * Checks how singleton services are found, made and ended, by calling Instance() against a World
 * that the fixture resets before and after each test. A service is taken from an object placed in
 * the world, or made on a kept object when none is placed. Once it is destroyed, Instance()
 * returns null, and a world reset does not lift that, so tests must not share a service type. The
 * last test covers XSingleton, used here without the world fixture.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "framework/core/TolvicSingleton.h"

using namespace framework;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::World;

namespace {

// Each test uses its own service type: the "destroyed once, never again" mark lasts the process.
#define SERVICE(Name)                                  \
    struct Name : TolvicSingleton<Name> {              \
        ENGINE_TYPE(Name, TolvicSingleton<Name>)       \
    };
SERVICE(MadeService)
SERVICE(PlacedService)
SERVICE(DoubledService)
SERVICE(DestroyedService)
SERVICE(BystanderService)
SERVICE(RacedService)
SERVICE(SceneService)
#undef SERVICE

// A service that overrides the destroy hook and, as asked of such classes, calls the base.
struct HookedService : TolvicSingleton<HookedService> {
    ENGINE_TYPE(HookedService, TolvicSingleton<HookedService>)
public:
    // Static, so the count can still be read once the object that raised it is gone.
    static inline int destroyed = 0;
    void OnDestroy() override {
        ++destroyed;
        TolvicSingleton::OnDestroy();
    }
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override { World::Reset(); }
    void TearDown() override { World::Reset(); }
};

TEST_F(SingletonTest, MakesKeptObjectOnceWhenNoneIsPlaced) {
    LogCapture log;
    MadeService* first = MadeService::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "(singleton) MadeService");
    EXPECT_TRUE(first->gameObject()->keepAcrossScenes());
    EXPECT_EQ(log.Count(LogLevel::Info), 1);

    // Drops the creation message, so the next check sees just what the second call logs: nothing.
    log.Clear();
    EXPECT_EQ(MadeService::Instance(), first);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(World::FindObjectsOfType<MadeService>().size(), 1u);

    // The made object is flagged keepAcrossScenes, so it outlives the change and the same pointer
    // comes back.
    World::Get().ChangeScene("next");
    EXPECT_EQ(MadeService::Instance(), first);
}

TEST_F(SingletonTest, UsesPlacedObjectWithoutKeepingIt) {
    auto go = GameObject::Create("placed");
    auto* placed = go->AddComponent<PlacedService>();
    LogCapture log;
    EXPECT_EQ(PlacedService::Instance(), placed);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "[Singleton] Using instance already created: placed"));
    EXPECT_FALSE(go->keepAcrossScenes());
    EXPECT_EQ(World::FindObjectsOfType<PlacedService>().size(), 1u);
}

// Doubles are reported, not repaired: the component added first wins, and both are still in the
// world afterwards.
TEST_F(SingletonTest, SeveralPlacedObjectsGiveTheFirstWithAnError) {
    auto a = GameObject::Create("a");
    auto* first = a->AddComponent<DoubledService>();
    auto b = GameObject::Create("b");
    b->AddComponent<DoubledService>();
    LogCapture log;
    EXPECT_EQ(DoubledService::Instance(), first);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "there should never be more than 1 singleton!"));
    EXPECT_EQ(World::FindObjectsOfType<DoubledService>().size(), 2u);
}

TEST_F(SingletonTest, NeverRecreatedAfterDestroyOtherTypesUnaffected) {
    DestroyedService* s = DestroyedService::Instance();
    ASSERT_NE(s, nullptr);
    BystanderService* other = BystanderService::Instance();
    World::DestroyImmediate(s->gameObject());

    // Two rounds show that the refusal is stable. A new LogCapture per round means the second call
    // has to log its own warning.
    for (int call = 0; call < 2; ++call) {
        LogCapture log;
        EXPECT_EQ(DestroyedService::Instance(), nullptr);
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Singleton] Instance 'DestroyedService' already destroyed on "
                                                    "application quit. Won't create again - returning null."));
    }
    EXPECT_TRUE(World::FindObjectsOfType<DestroyedService>().empty());
    EXPECT_EQ(BystanderService::Instance(), other);
}

// A placed object is not marked to survive scenes, so the change destroys it. The local go still
// holds a reference, so the null result follows from the destroy, not from the last reference
// going away.
TEST_F(SingletonTest, ASceneChangeThatDestroysAPlacedObjectEndsTheService) {
    auto go = GameObject::Create("placed");
    go->AddComponent<SceneService>();
    ASSERT_NE(SceneService::Instance(), nullptr);
    World::Get().ChangeScene("next");
    EXPECT_EQ(SceneService::Instance(), nullptr);
}

TEST_F(SingletonTest, OverriddenDestroyHookStillEndsTheService) {
    HookedService::destroyed = 0;
    HookedService* s = HookedService::Instance();
    World::DestroyImmediate(s->gameObject());
    EXPECT_EQ(HookedService::destroyed, 1);
    EXPECT_EQ(HookedService::Instance(), nullptr);
}

TEST_F(SingletonTest, ConcurrentCallersAfterCreationShareOneInstance) {
    // Made before the threads start, so the workers race on 4 x 200 = 800 lookups of an existing
    // instance, not on its creation.
    RacedService* made = RacedService::Instance();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 200; ++k)
                if (RacedService::Instance() != made) ++mismatches;
        });
    // The threads use made and mismatches by reference, so they must finish before the count is
    // read and the locals go.
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(World::FindObjectsOfType<RacedService>().size(), 1u);
}

class Plain : public XSingleton<Plain> {
    // Lets the base call the private constructor, which outside code cannot.
    friend class XSingleton<Plain>;
    Plain() = default;

public:
    int value = 0;
};

TEST(XSingletonTest, MadeOnceOnFirstUse) {
    // Must run before the first Instance() call on Plain in the process, since that call turns the
    // flag on.
    EXPECT_FALSE(Plain::isActive);
    Plain* p = Plain::Instance();
    EXPECT_TRUE(Plain::isActive);
    p->value = 7;
    EXPECT_EQ(Plain::Instance()->value, 7);
}

}  // namespace
