/*
 * Drives the wrappers that borrow engine objects from pools, and checks what they take, when a
 * model arrives and what goes back on DoDestroy. The main fixture builds an entry object with a
 * callback and a pool module over a fake bundle source, whose templates arrive when a test
 * delivers them. Tick then plays one frame in a fixed order: clock, callbacks, pools, wrappers. A
 * model request therefore leaves in one Tick and is answered in a later one. Effects, cameras and
 * state machines are tested on the same base, while the relay tests at the end use just the
 * physics world.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VAsyncGameObject.h"
#include "framework/core/VCamera.h"
#include "framework/core/VEffect.h"
#include "framework/core/VEntry.h"
#include "framework/core/VGameObjectDivertors.h"
#include "framework/core/VGameObjectMachine.h"
#include "framework/core/VPoolModule.h"
#include "framework/core/VPools.h"
#include "framework/core/VTransformPool.h"
#include "tests/framework/PoolTestSource.h"

using namespace framework;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;
using engine::Time;

namespace {

const std::string kBall = "bundle_resources/assets/vprefabs/ball.prefab";
const std::string kBlock = "bundle_resources/assets/vprefabs/block.prefab";

// An entry object whose only modules are the ones the test adds.
struct WrapEntry : VEntry {
    ENGINE_TYPE(WrapEntry, VEntry)
public:
    using VEntry::AddModule;
};

// A state with an adjustable time limit in milliseconds. Tests that do not time it leave the limit
// at -1; the timed one sets 500 before entering.
struct PlayState : VGameObjectState {
    ENGINE_TYPE(PlayState, VGameObjectState)
public:
    using VGameObjectState::VGameObjectState;
    int limit = -1;
    int _exitMillSecond() const override { return limit; }
};

// A play object as the play layer makes them: its own name and machine, visible while the
// wrapper is still being constructed.
struct Ball : VAsyncGameObject {
    ENGINE_TYPE(Ball, VAsyncGameObject)
public:
    using VAsyncGameObject::VAsyncGameObject;
    using VAsyncGameObject::LoadGameObject;
    std::vector<std::string> events;
    // Holds the name found on the pooled object while Init runs, which a check made after Create
    // returns could not tell apart from a later rename.
    std::string nameSeenByObject;

protected:
    void Init() override {
        // The base runs first, so that the object is already taken and named when its name is read
        // below.
        VAsyncGameObject::Init();
        if (gameobject()) nameSeenByObject = gameobject()->name();
    }
    std::shared_ptr<VGameObjectMachine> CreateMachine() override {
        // shared_from_this needs a shared_ptr that already owns the wrapper, so this cannot run
        // from a constructor; the tests create wrappers through VGameObject::Create.
        auto m = std::make_shared<VGameObjectMachine>(std::static_pointer_cast<VGameObject>(shared_from_this()));
        // The state is registered before the machine is handed out, so Enter<PlayState> and
        // GetState<PlayState> have an instance to find.
        m->RegistState(std::make_shared<PlayState>(m));
        return m;
    }
    void OnEnterState(Type t) override { events.push_back(std::string("enter:") + t->name); }
    void OnLeaverState(Type t) override { events.push_back(std::string("leave:") + t->name); }
};

class WrappedObjectTest : public ::testing::Test {
protected:
    FakeSourceScope scope;
    // Bound to the object held by scope, so scope must stay declared above it: members are
    // initialised in declaration order.
    FakeBundleSource& source = *scope.source;
    std::shared_ptr<GameObject> entryObject;
    std::shared_ptr<VCallBackModule> callBacks = std::make_shared<VCallBackModule>();
    std::shared_ptr<VPoolModule> pools;
    std::shared_ptr<VPrefabPool> prefabs;
    std::shared_ptr<VTransformPool> transforms;
    VLogic driver;  // the holder of the wrappers' drive list

    void SetUp() override {
        Time::Reset();
        entryObject = GameObject::Create("entry");
        auto* entry = entryObject->AddComponent<WrapEntry>();
        pools = std::make_shared<VPoolModule>();
        entry->AddModule(callBacks);
        entry->AddModule(pools);
        // Both modules are on the entry before the pool module is initialised, and the pools are
        // looked up after that. Keep this order when adding modules.
        pools->Initialize();
        prefabs = pools->GetPool<VPrefabPool>();
        transforms = pools->GetPool<VTransformPool>();
    }
    void TearDown() override {
        // The current callback module, the effect row lookup and the clock are static and outlive
        // the fixture. The lookup set by the effect tests also captures the fixture, so it would
        // dangle if left in place.
        VCallBackModule::SetCurrent(nullptr);
        VEffect::SetRowLookup(nullptr);
        Time::Reset();
    }
    // One frame of the game: the clock, the modules, then the wrappers.
    void Tick(float dt = 0.1f) {
        // The clock moves first so that everything below sees this frame's delta. Pools run before
        // wrappers, so a request made by a wrapper in this Tick is answered by the pools in the
        // next one; that is why many tests tick twice before looking for a model.
        Time::BeginFrame(dt);
        callBacks->DoUpdate();
        pools->DoUpdate();
        driver.DoUpdate();
    }
    void HoldTemplate(const std::string& path, const std::string& name) {
        // The preload opens the request that Deliver then answers. Afterwards the pool holds the
        // template and can supply instances of this path without waiting.
        prefabs->PreLoadAsset(path, nullptr);
        source.Deliver(path, MakeTemplate(name));
    }
    // Creates a wrapper and puts it on the drive list. A wrapper made with Create alone gets no
    // update from Tick, which is enough for tests that never wait for a model.
    template <class T, class... A>
    std::shared_ptr<T> Driven(A&&... args) {
        auto w = VGameObject::Create<T>(std::forward<A>(args)...);
        driver.AddToDirveList(w);
        return w;
    }
};

// Creation must already use the overrides of Ball: its type name, its Init and its CreateMachine.
// A base constructor calling these virtually would reach the base versions instead.
TEST_F(WrappedObjectTest, ConstructionGivesTheMostDerivedAnswers) {
    auto ball = Driven<Ball>(prefabs, nullptr);
    EXPECT_EQ(ball->name(), "Ball");
    EXPECT_EQ(ball->nameSeenByObject, "Ball") << "the pooled object was named during construction";
    ASSERT_NE(ball->machine(), nullptr) << "the subclass's machine";
    EXPECT_EQ(ball->machine()->GetGameObject<Ball>(), ball);
    // Asking the machine for its owner as an unrelated wrapper type gives null, not a wrongly cast
    // pointer.
    EXPECT_EQ(ball->machine()->GetGameObject<VCamera>(), nullptr);
    ball->machine()->Enter<PlayState>(nullptr);
    // Enter alone does not raise the event; the wrapper receives it when the machine is updated in
    // this Tick.
    Tick();
    EXPECT_EQ(ball->events, (std::vector<std::string>{"enter:PlayState"}));
}

TEST_F(WrappedObjectTest, TakingAtOnceFromAPool) {
    HoldTemplate(kBlock, "block");
    // This wrapper takes its object during creation, so the template has to be in the pool
    // beforehand.
    auto block = VGameObject::Create<VSyncGamObject>(kBlock, std::shared_ptr<VMultInstancePool>(prefabs));
    ASSERT_NE(block->gameobject(), nullptr);
    EXPECT_EQ(block->gameobject()->name(), "VSyncGamObject");
    EXPECT_EQ(block->transform()->position().x, 0);
    block->DoDestroy();
    EXPECT_EQ(prefabs->IdleCount(kBlock), 1u) << "given back idle";
    LogCapture logs;
    // A second DoDestroy is reported as an error and must not hand the object back again.
    block->DoDestroy();
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "对象已经被释放过了！"));

    struct Misuse {
        std::string path;
        bool withPool;
        std::vector<std::string> errors;
    };
    // Three ways to ask wrongly: no path, no pool, and a path never preloaded, since this test
    // holds a template for kBlock but none for kBall. Each still yields a wrapper, with a null
    // object and a logged reason.
    const std::vector<Misuse> misuses = {
        {"", true, {"需要指定从 VPrefabPool 内存池,获取资源的地址……"}},
        {kBall, false, {kBall + " 需要指定获取对象的内存池……"}},
        {kBall, true, {"需要使用 VPrefabPool 预加载 " + kBall}},
    };
    for (const auto& m : misuses) {
        logs.Clear();
        auto w = VGameObject::Create<VSyncGamObject>(m.path, m.withPool ? std::shared_ptr<VMultInstancePool>(prefabs)
                                                                         : std::shared_ptr<VMultInstancePool>());
        EXPECT_EQ(w->gameobject(), nullptr) << m.path;
        EXPECT_EQ(w->transform(), nullptr);
        for (const auto& e : m.errors) EXPECT_TRUE(logs.Contains(LogLevel::Error, e)) << e;
    }
}

TEST_F(WrappedObjectTest, EmptyObjectsComeFromAndGoBackToTheTransformPool) {
    transforms->PreInstances("", 2, nullptr);
    auto given = GameObject::Create("given");
    auto plain = VGameObject::Create<VSyncGamObject>(nullptr);
    auto keeper = VGameObject::Create<VSyncGamObject>(given.get());
    // Two objects were prepared; plain took one and keeper, being given its own, took none, so one
    // is left.
    EXPECT_EQ(transforms->IdleCount(VTransformPool::kPlaceholderPath), 1u);
    EXPECT_EQ(keeper->gameobject(), given.get());
    EXPECT_EQ(given->name(), "given") << "a given object is left untouched";
    plain->DoDestroy();
    keeper->DoDestroy();
    // Back to 2 and not 3: the object passed in belongs to the caller and must never enter the
    // pool. It also stays alive and without a parent.
    EXPECT_EQ(transforms->IdleCount(VTransformPool::kPlaceholderPath), 2u);
    EXPECT_FALSE(given->isDestroyed());
    EXPECT_EQ(given->transform().parent(), nullptr);
}

TEST_F(WrappedObjectTest, ModelRequestsFollowTheLatestPath) {
    HoldTemplate(kBall, "ball");
    HoldTemplate(kBlock, "block");
    auto ball = Driven<Ball>(prefabs, nullptr);
    // Set on the wrapper's own object before any model exists; the model must take over layer 7
    // when it is attached.
    ball->gameobject()->setLayer(7);
    int updates = 0;
    ball->onAsyncGameObjectUpdate.Add([&](VAsyncGameObject*) { ++updates; });

    ball->LoadGameObject(kBlock, false);
    ball->LoadGameObject(kBall, false);  // before the update: one request, for this path
    Tick();  // request sent
    Tick();  // answered by the pool
    ASSERT_NE(ball->asyncGameObject(), nullptr);
    EXPECT_EQ(ball->asyncGameObject()->name(), "ball");
    // The first request was replaced before the update, so no block instance was ever taken.
    EXPECT_EQ(prefabs->UsingCount(kBlock), 0u);
    EXPECT_EQ(ball->asyncGameObject()->transform().parent(), ball->transform());
    EXPECT_EQ(ball->asyncGameObject()->layer(), 7);
    EXPECT_EQ(updates, 1);

    ball->LoadGameObject(kBall, false);  // same path: nothing
    Tick();
    Tick();
    EXPECT_EQ(updates, 1);

    // Kept to show that the forced reload reuses this same instance through the pool.
    GameObject* first = ball->asyncGameObject();
    ball->LoadGameObject(kBall, true);  // forced: given back, raised, asked again
    EXPECT_EQ(ball->asyncGameObject(), nullptr);
    // Listeners are told of the removal as well as the arrival: the count goes from 1 to 2 when
    // the model is given back, then to 3 when it returns. A listener must therefore cope with a
    // null asyncGameObject.
    EXPECT_EQ(updates, 2);
    Tick();
    Tick();
    EXPECT_EQ(ball->asyncGameObject(), first) << "the idle model came back";
    EXPECT_EQ(updates, 3);

    // A request already sent for a path that is no longer wanted: that model goes back.
    ball->LoadGameObject(kBlock, false);
    Tick();  // block requested
    ball->LoadGameObject(kBall, false);
    // The pool's answer comes before the wrapper's update within this Tick, so the late block is
    // returned first and the request for the ball goes out afterwards. One more Tick brings the
    // ball.
    Tick();  // block arrives for an outdated path; ball requested
    EXPECT_EQ(prefabs->UsingCount(kBlock), 0u);
    EXPECT_EQ(prefabs->IdleCount(kBlock), 1u);
    Tick();
    EXPECT_EQ(ball->asyncGameObject()->name(), "ball");
}

TEST_F(WrappedObjectTest, AWrapperDestroyedBeforeItsModelArrivesNeverAttachesIt) {
    auto ball = Driven<Ball>(prefabs, nullptr);
    ball->LoadGameObject(kBall, false);
    Tick();  // requested: the template is loading
    // The request is still open at this point. The instance made for it later must end up idle in
    // the pool, neither attached to the dead wrapper nor counted as in use.
    ball->DoDestroy();
    source.Deliver(kBall, MakeTemplate("ball"));
    Tick();
    EXPECT_EQ(prefabs->IdleCount(kBall), 1u);
    EXPECT_EQ(prefabs->UsingCount(kBall), 0u);

    auto next = Driven<Ball>(prefabs, nullptr);
    next->LoadGameObject(kBall, false);
    Tick();
    Tick();
    EXPECT_NE(next->asyncGameObject(), nullptr);
    // The idle instance left by the first wrapper serves the second, so the abandoned request
    // leaks nothing.
    EXPECT_EQ(prefabs->IdleCount(kBall), 0u) << "handed the idle one";
}

class EffectTest : public WrappedObjectTest {
protected:
    // Stands in for the effect table, keyed by row number; tests pick a row by the key given to
    // VEffect.
    std::map<int, std::shared_ptr<EffectRowData>> rows;
    std::shared_ptr<VEffectPool> effects;
    const std::string kBoom = "bundle_resources/assets/veffects/boom.prefab";
    void SetUp() override {
        WrappedObjectTest::SetUp();
        effects = pools->GetPool<VEffectPool>();
        // Row 1 waits 0.3 s and then lives 0.5 s. Row 2 starts without delay, and its lifetime of
        // -1 means it runs until stopped.
        rows[1] = Row(1, 0.3f, 0.5f);
        rows[2] = Row(2, 0.f, -1.f);
        VEffect::SetRowLookup([this](int key) -> std::shared_ptr<const EffectRowData> {
            auto it = rows.find(key);
            // A null row is the answer for an unknown key, which the missing-row test relies on.
            return it == rows.end() ? nullptr : it->second;
        });
        // Effects take their models from their own pool, so the template is preloaded there;
        // HoldTemplate would put it in the prefab pool.
        effects->PreLoadAsset(kBoom, nullptr);
        source.Deliver(kBoom, MakeTemplate("boom"));
    }
    std::shared_ptr<EffectRowData> Row(int key, float delay, float last) const {
        auto row = std::make_shared<EffectRowData>();
        row->key = key;
        row->resPath = kBoom;
        row->delayTime = delay;
        row->lastTime = last;
        return row;
    }
    // Having a model is not enough: during the delay and after Stop the model stays attached but
    // inactive.
    bool Shown(const VEffect& e) const { return e.asyncGameObject() && e.asyncGameObject()->activeSelf(); }
};

TEST_F(EffectTest, HiddenThroughTheDelayThenShownForItsLifetime) {
    // The second argument decides what the end means: with true the wrapper destroys itself and
    // returns its model, with false it is hidden and can be played again.
    auto effect = Driven<VEffect>(1, true);
    Tick();  // request
    Tick();  // arrival, delay starts
    ASSERT_NE(effect->asyncGameObject(), nullptr);
    EXPECT_FALSE(Shown(*effect));
    EXPECT_FLOAT_EQ(effect->asyncGameObject()->transform().localPosition().z, 0.0000001f);

    Time::setTimeScale(0);
    // Ten frames of 0.1 s are a full second, far beyond the 0.3 s delay, yet with a time scale of
    // 0 none of it counts.
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_FALSE(Shown(*effect)) << "a paused game clock holds the delay";
    Time::setTimeScale(1);
    Tick();
    Tick();
    EXPECT_FALSE(Shown(*effect)) << "0.2 of the 0.3 s delay";
    // Two more frames bring the total to 0.4 s. Summed float steps of 0.1 may miss 0.3 by a
    // rounding error, so the check waits one frame past the limit.
    Tick();
    Tick();
    EXPECT_TRUE(Shown(*effect));
    // Eight frames allow 0.8 s for a lifetime of 0.5 s; the loop leaves as soon as the effect has
    // ended, and its bound keeps a failure from running forever.
    for (int i = 0; i < 8 && !effect->isDestroyed(); ++i) Tick();
    EXPECT_TRUE(effect->isDestroyed()) << "ended after its lifetime";
    EXPECT_EQ(effects->IdleCount(kBoom), 1u);

    LogCapture logs;
    effect->Play();
    effect->Stop();
    // Play and Stop on a destroyed effect each log one warning and do nothing else that would
    // throw or stop the test.
    EXPECT_EQ(logs.Count(LogLevel::Warning), 2);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "特效已经销毁,无法再操作……"));
}

TEST_F(EffectTest, AKeptEffectHidesOnStopAndPlaysAgain) {
    auto effect = Driven<VEffect>(2, false);
    // Three seconds of frames, so a -1 treated as a time already over would have ended the effect
    // long before.
    for (int i = 0; i < 30; ++i) Tick();
    EXPECT_TRUE(Shown(*effect)) << "lastTime -1 never ends by itself";
    effect->Stop();
    EXPECT_FALSE(effect->isDestroyed());
    EXPECT_FALSE(Shown(*effect));
    EXPECT_EQ(effect->playingTime(), 0);
    effect->Play();
    // Play does not have to show the model at once; the check is made after the next update.
    Tick();
    EXPECT_TRUE(Shown(*effect));
}

TEST_F(EffectTest, AMissingRowLoadsNothing) {
    auto effect = Driven<VEffect>(99, true);
    Tick();
    Tick();
    EXPECT_EQ(effect->asyncGameObject(), nullptr);
    effect->Stop();
    EXPECT_FALSE(effect->isDestroyed()) << "without a row Stop only clears the flag";
}

TEST_F(WrappedObjectTest, CamerasGivenOrMade) {
    auto given = GameObject::Create("cam");
    auto* cam = given->AddComponent<engine::Camera>();
    auto wrapped = VGameObject::Create<VCamera>(cam);
    EXPECT_EQ(wrapped->camera(), cam);
    wrapped->DoDestroy();
    // A camera passed in stays the caller's: neither the component nor its object is removed with
    // the wrapper.
    EXPECT_EQ(given->GetComponent<engine::Camera>(), cam) << "left alone";

    auto made = VGameObject::Create<VCamera>(nullptr);
    ASSERT_NE(made->camera(), nullptr);
    // Remembered before DoDestroy, because the wrapper gives the object up there. The pointer
    // stays usable since the object goes back to the pool and is not destroyed.
    GameObject* object = made->gameobject();
    made->DoDestroy();
    EXPECT_EQ(object->GetComponent<engine::Camera>(), nullptr) << "removed before the object goes back";
    // The next empty object handed out is the same one, so a camera left on it would have reached
    // an unrelated user.
    EXPECT_EQ(transforms->GetInstance(""), object);
}

TEST_F(WrappedObjectTest, TransformOfAnObjectTheEngineDestroyedIsNone) {
    auto w = VGameObject::Create<VSyncGamObject>(nullptr);
    ASSERT_NE(w->transform(), nullptr);
    // The object is destroyed behind the wrapper's back. transform() has to notice this and return
    // null instead of a pointer into a dead object.
    engine::World::DestroyImmediate(w->gameobject());
    EXPECT_EQ(w->transform(), nullptr);
}

TEST_F(WrappedObjectTest, TimedStatesEndOnTheWallClockEvenWhilePaused) {
    // A fixed start makes the elapsed time depend on the frame lengths passed to Tick and not on
    // how fast the test runs.
    engine::WallClock::SetStart(std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50));
    auto ball = Driven<Ball>(prefabs, nullptr);
    auto state = ball->machine()->GetState<PlayState>();
    state->limit = 500;
    ball->machine()->Enter<PlayState>(nullptr);
    Tick(0.1f);
    ASSERT_TRUE(ball->machine()->isInState<PlayState>());
    Time::setTimeScale(0);
    LogCapture logs;
    // With the limit at 500 ms, 0.3 s after entry is still inside it and the next 0.3 s makes 0.6
    // s, which is past it. The time scale is 0 throughout, so game time would never get there.
    Tick(0.3f);
    EXPECT_TRUE(ball->machine()->isInState<PlayState>());
    Tick(0.3f);  // past the limit: completes and asks to be left
    // Leaving takes a further update: the state asks to be left in one frame and the machine acts
    // on it in the next.
    Tick(0.1f);
    EXPECT_FALSE(ball->machine()->isInState<PlayState>());
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "state time out 500 millsecond"));
    Time::setTimeScale(1);
    // The wall clock is static as well, and the fixture's TearDown does not restore it.
    engine::WallClock::UseSystemClock();
}

// A wrapper whose machine waits until it is asked for, as the play field's entities do.
struct LateMachineBall : Ball {
    ENGINE_TYPE(LateMachineBall, Ball)
public:
    using Ball::Ball;
    int machinesMade = 0;

protected:
    bool DefersMachine() const override { return true; }
    std::shared_ptr<VGameObjectMachine> CreateMachine() override {
        // Counts the calls, so the test can tell a machine made late from one made early or made
        // twice.
        ++machinesMade;
        return Ball::CreateMachine();
    }
};

TEST_F(WrappedObjectTest, ADeferredMachineIsMadeOnFirstUseAndWorksAsAnEagerOne) {
    auto eager = Driven<Ball>(prefabs, nullptr);
    auto late = Driven<LateMachineBall>(prefabs, nullptr);
    Tick();
    Tick();
    EXPECT_EQ(late->machinesMade, 0) << "the passes do not make it";

    for (VGameObject* w : std::initializer_list<VGameObject*>{eager.get(), late.get()}) {
        // For the late wrapper this first call builds the machine; for the eager one it returns
        // what creation made. Going through the base pointer keeps the checks identical for both.
        const auto& m = w->machine();
        ASSERT_NE(m, nullptr) << w->name();
        EXPECT_EQ(m->gameobject().get(), w);
        EXPECT_EQ(w->machine(), m) << "the same machine every time";
        m->Enter<PlayState>(nullptr);
    }
    // Several machine() calls have been made on it by now, yet just one machine was built.
    EXPECT_EQ(late->machinesMade, 1);
    Tick();
    EXPECT_TRUE(late->machine()->isInState<PlayState>());
    // Its enter event reaches the wrapper at the machine's update, as the eager one's does.
    EXPECT_EQ(late->events, eager->events);
    EXPECT_EQ(late->events, std::vector<std::string>{"enter:PlayState"});

    auto unasked = Driven<LateMachineBall>(prefabs, nullptr);
    unasked->DoDestroy();
    late->DoDestroy();
    // Asking after DoDestroy must not build a machine for a dead wrapper; the zero count below
    // shows that creation was not even tried.
    EXPECT_EQ(unasked->machine(), nullptr) << "a destroyed wrapper makes none";
    EXPECT_EQ(late->machine(), nullptr);
    EXPECT_EQ(unasked->machinesMade, 0);
}

TEST(GameObjectStateTest, OutsideAnObjectMachineTheEntryFails) {
    // A plain state machine has no game object behind it, so a game object state refuses entry by
    // returning false.
    auto machine = std::make_shared<VStateMachine>();
    auto state = std::make_shared<PlayState>(machine);
    EXPECT_FALSE(state->DoEnter(nullptr, nullptr));
}

// ---- relays ----

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Physics2D::ResetSettings();
        // Without gravity the ball moves by its set velocity alone, which keeps the order of
        // contacts predictable.
        engine::Physics2D::setGravity({0, 0});
    }
    void TearDown() override {
        engine::World::Reset();
        engine::Physics2D::Simulate(0.02f);
        engine::Physics2D::ResetSettings();
    }
};

TEST_F(RelayTest, CollisionsAndTriggersReachTheSubscribers) {
    auto ball = GameObject::Create("ball");
    auto* rb = ball->AddComponent<engine::Rigidbody2D>();
    rb->setGravityScale(0);
    ball->AddComponent<engine::CircleCollider2D>()->setRadius(0.2f);
    rb->setVelocity({0, -10});
    // Added after the body and the collider, which it must find on its own object.
    auto* relay = ball->AddComponent<VCollision2DDivertor>();
    EXPECT_EQ(relay->rigidbody(), rb);
    EXPECT_NE(relay->collider(), nullptr);

    auto wall = GameObject::Create("wall");
    wall->transform().setPosition({0, -2});
    wall->AddComponent<engine::BoxCollider2D>()->setSize({5, 0.5f});
    auto zone = GameObject::Create("zone");
    zone->transform().setPosition({0, -1});
    auto* zoneBox = zone->AddComponent<engine::BoxCollider2D>();
    zoneBox->setSize({5, 0.2f});
    zoneBox->setIsTrigger(true);
    auto* triggers = ball->AddComponent<VTrigger2DDivertor>();

    std::vector<std::string> seen;
    relay->onCollisionEnter2D.Add([&](const engine::Collision2D& c) { seen.push_back("enter:" + c.gameObject->name()); });
    triggers->onTriggerEnter2D.Add([&](engine::Collider2D* other) { seen.push_back("trigger:" + other->gameObject()->name()); });
    // At 10 units per second each step moves the ball 0.2 down. With radius 0.2 it touches the
    // zone's top at -0.9 after about 4 steps and the wall's top at -1.75 after about 8, so 20
    // steps cover both.
    for (int i = 0; i < 20; ++i) engine::Physics2D::Simulate(0.02f);
    // The trigger lets the ball through and reports to one relay; the solid wall reports to the
    // other. Exactly one entry each shows that neither relay repeats an enter or picks up the
    // other's kind of contact.
    EXPECT_EQ(seen, (std::vector<std::string>{"trigger:zone", "enter:wall"}));
}

}  // namespace
