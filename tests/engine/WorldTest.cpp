/*
 * Checks the world through a log of hook calls and through trees of objects: when lifecycle hooks
 * run, how transforms compose, what destruction leaves behind, and whether kept counts match the
 * tree. Logging behaviours append "name:hook" lines to a journal owned by the fixture. The
 * fixture's frame helper runs the passes from starts to the destroy flush, so a test can act, run
 * frames and compare the log in order. The pose and count tests recompute the answer from the tree
 * itself and demand an exact match. World state is global, so it is reset after each fixture test
 * and between table cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"

using namespace engine;

namespace {

// Behaviours of one test share this list, so comparing it checks the order between objects as well
// as within one.
struct Journal {
    std::vector<std::string> lines;
};

// Logs a hook at the moment it is called, so hooks set off inside another behaviour's update
// appear right after that update's line. The journal is not owned and must outlive the behaviour,
// since even the destroy hook writes to it.
struct Hooks : Behaviour {
    ENGINE_TYPE(Hooks, Behaviour)
public:
    Hooks(Journal* j, std::string n) : j(j), tagName(std::move(n)) {}
    Journal* j;
    std::string tagName;
    // Runs after the "update" line is written, so whatever it triggers is logged behind that line.
    // When empty, the update only logs.
    std::function<void()> onUpdate;
    void Log(const char* what) { j->lines.push_back(tagName + ":" + what); }
    void Awake() override { Log("awake"); }
    void OnEnable() override { Log("enable"); }
    void Start() override { Log("start"); }
    void Update() override {
        Log("update");
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override { Log("late"); }
    void OnDisable() override { Log("disable"); }
    void OnDestroy() override { Log("destroy"); }
};

class WorldTest : public ::testing::Test {
protected:
    // Runs while the fixture's members still exist, so behaviours that survive the test can log
    // their disable and destroy into a live journal.
    void TearDown() override { World::Reset(); }
    Journal j;
    // On an active object, awake and enable are logged before this returns. Tests interested only
    // in frames clear the journal afterwards.
    Hooks* Add(GameObject& go, const std::string& name) { return go.AddComponent<Hooks>(&j, name); }
    // Starts come first so that a new behaviour is started before its first update. The flush
    // comes last, so something queued for destroy still gets its remaining passes. The GUI pass is
    // not part of it; a test that needs it calls RunGUI itself.
    void Frame() {
        World& w = World::Get();
        w.RunStarts();
        w.RunFixedUpdate();
        w.RunUpdate();
        w.RunLateUpdate();
        w.FlushDestroyed();
    }
};

}  // namespace

TEST_F(WorldTest, HookOrderAcrossFramesAndDeferredDestroy) {
    auto go = GameObject::Create("a");
    Add(*go, "a");
    j.lines.clear();
    Frame();
    // Queued between frames, the object still gets a full update and late update in the next frame
    // before that frame's flush disables and destroys it. The handle in go lets the test query the
    // object afterwards.
    World::Destroy(go.get());
    EXPECT_FALSE(go->isDestroyed());  // only at the end of the frame
    Frame();
    EXPECT_TRUE(go->isDestroyed());
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a:start", "a:update", "a:late", "a:update", "a:late",
                                                 "a:disable", "a:destroy"}));
}

TEST_F(WorldTest, BehaviourAddedDuringUpdateStartsNextFrame) {
    auto go = GameObject::Create("a");
    Hooks* a = Add(*go, "a");
    Hooks* b = nullptr;
    a->onUpdate = [&] {
        // The guard makes this happen in the first frame only; without it each update of a would
        // add another behaviour.
        if (!b) b = Add(*go, "b");
    };
    Frame();
    Frame();
    // In the first frame b gets awake and enable inside a's update, but neither update nor late
    // update, because the starts of that frame have already run. The second frame starts it before
    // any update.
    std::vector<std::string> expect{"a:awake", "a:enable", "a:start",  "a:update", "b:awake", "b:enable",
                                    "a:late",  "b:start",  "a:update", "b:update", "a:late",  "b:late"};
    EXPECT_EQ(j.lines, expect);
}

TEST_F(WorldTest, InactiveParentHidesChildrenAndDefersAwake) {
    auto parent = GameObject::Create("p");
    auto child = GameObject::Create("c");
    child->transform().SetParent(&parent->transform());
    parent->SetActive(false);
    // Adding to an object that is active itself but has an inactive parent logs nothing: awake
    // waits for the whole chain to be active.
    Add(*child, "c");
    EXPECT_TRUE(j.lines.empty());
    EXPECT_EQ(World::Find("c"), nullptr);
    EXPECT_EQ(World::FindObjectOfType<Hooks>(), nullptr);
    // The flag widens the search to inactive objects, which shows that the null above comes from
    // the hidden parent and not from a missing component.
    EXPECT_NE(World::FindObjectOfType<Hooks>(true), nullptr);
    parent->SetActive(true);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"c:awake", "c:enable"}));
    EXPECT_EQ(World::Find("p/c"), child.get());
}

TEST_F(WorldTest, LayerSetRecursivelyIncludesInactiveChildren) {
    auto root = GameObject::Create("r");
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    a->transform().SetParent(&root->transform());
    b->transform().SetParent(&a->transform());
    a->SetActive(false);
    // The inactive a sits between the root and b, so b receives the layer only if the walk goes
    // through inactive objects as well.
    root->SetLayerRecursively(5);
    EXPECT_EQ(root->layer(), 5);
    EXPECT_EQ(a->layer(), 5);
    EXPECT_EQ(b->layer(), 5);
}

TEST_F(WorldTest, WorldTransformsFollowParentMovesRotationAndScale) {
    auto root = GameObject::Create("r");
    auto c = GameObject::Create("c");
    c->transform().SetParent(&root->transform());
    c->transform().setLocalPosition({1, 0, 0});
    root->transform().setLocalPosition({10, 5, 0});
    root->transform().setLocalRotation(90);
    root->transform().setLocalScale({2, 2, 1});
    // Scale, then turn, then move: (1, 0) scaled by 2 is (2, 0), turned by 90 degrees is (0, 2),
    // and moved by (10, 5) is (10, 7). The inverse undoes the steps in reverse and returns to (1,
    // 0).
    Vec3 p = c->transform().position();
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 7, 1e-5);
    Vec3 back = root->transform().InverseTransformPoint(p);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 0, 1e-5);
    // Reparenting with world position kept.
    c->transform().SetParent(nullptr, true);
    EXPECT_NEAR(c->transform().localPosition().y, 7, 1e-5);
}

namespace {
// The world pose as the parent chain composes it, from the local values alone.
struct ChainPose {
    Vec3 position;
    float rotation;
    Vec3 scale;
};
// Serves as the reference for the engine's kept poses, so it reads local values only and caches
// nothing. The order of operations is part of the contract: float sums and products round
// differently when regrouped, and results are compared exactly.
ChainPose ComposeChain(const Transform& t) {
    // Adding zero turns a rotation of -0 into +0, which is what an object without a parent must
    // report. The case that makes the middle a root reaches this, as its local rotation is -0.
    ChainPose w{t.localPosition(), t.localRotation() + 0.f, t.localScale()};
    // Position is carried outwards from the object, one parent at a time: scaled, turned and moved
    // by each in turn.
    for (const Transform* up = t.parent(); up; up = up->parent()) {
        const Vec3 s = up->localScale();
        const Vec2 r = Rotate({w.position.x * s.x, w.position.y * s.y}, up->localRotation());
        w.position = {r.x + up->localPosition().x, r.y + up->localPosition().y,
                      w.position.z * s.z + up->localPosition().z};
    }
    // Rotation and scale are grouped the other way, from the root down: the leaf's rotation is
    // leaf + (mid + (root + 0)). Folding them into the loop above would group them as (leaf + mid)
    // + root and could change the last bit.
    if (const Transform* up = t.parent()) {
        const ChainPose above = ComposeChain(*up);
        w.rotation = t.localRotation() + above.rotation;
        w.scale = {t.localScale().x * above.scale.x, t.localScale().y * above.scale.y,
                   t.localScale().z * above.scale.z};
    }
    return w;
}

// Signs are compared separately because 0 == -0 holds. NaN is accepted only against NaN, which
// plain equality would reject.
void ExpectBits(float got, float want) {
    EXPECT_EQ(std::signbit(got), std::signbit(want));
    EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << got << " != " << want;
}

void ExpectPoseOfChain(const Transform& t) {
    const ChainPose want = ComposeChain(t);
    // The three read together first: the single readers after it may find it kept.
    const Transform::WorldPose all = t.worldPose();
    // The same expected values are checked against the combined pose and the single readers, so
    // the two ways of reading cannot drift apart.
    for (const auto& [got, ref] :
         {std::pair{all.position, want.position}, std::pair{all.scale, want.scale},
          std::pair{t.position(), want.position}, std::pair{t.lossyScale(), want.scale}}) {
        ExpectBits(got.x, ref.x);
        ExpectBits(got.y, ref.y);
        ExpectBits(got.z, ref.z);
    }
    ExpectBits(all.rotation, want.rotation);
    ExpectBits(t.rotation(), want.rotation);
}
}  // namespace

// World poses are kept between reads: every kind of change on the chain above must show in
// the next read, with the chain's own rounding (signed zeros included).
TEST_F(WorldTest, WorldPoseFollowsEveryChangeOnItsChain) {
    struct Chain {
        Transform &root, &mid, &leaf, &other;  // leaf under mid under root; other apart
    };
    // The change is a plain function pointer, so it captures nothing and works only through the
    // chain it is handed. That lets the table be built before any object exists.
    struct Case {
        const char* name;
        void (*change)(const Chain&);
    };
    const Case cases[] = {
        {"root moved",
         [](const Chain& c) {
             c.root.setLocalPosition({-3, 0.7f, 2});
         }},
        {"root's zero turned positive",
         [](const Chain& c) {
             // Only the sign of y differs from the set-up, where it is -0. A setter that skipped
             // equal values would miss this, since -0 == 0, and the root's own position would keep
             // the old sign.
             c.root.setLocalPosition({10, 0.f, 0});
         }},
        {"root turned", [](const Chain& c) { c.root.setLocalRotation(-131.5f); }},
        {"root scaled",
         [](const Chain& c) {
             c.root.setLocalScale({0.3f, -2, 5});
         }},
        {"middle moved",
         [](const Chain& c) {
             c.mid.setLocalPosition({-0.f, 1, -0.f});
         }},
        {"middle turned", [](const Chain& c) { c.mid.setLocalRotation(12.5f); }},
        {"middle scaled",
         [](const Chain& c) {
             c.mid.setLocalScale({1.1f, 0.9f, 1});
         }},
        {"middle placed in the world",
         [](const Chain& c) {
             // The expected pose is built from whatever local values this leaves behind, so the
             // check is that the kept pose agrees with them, not that the object lands exactly on
             // this point.
             c.mid.setPosition({4, -4, 1});
         }},
        {"middle turned in the world", [](const Chain& c) { c.mid.setRotation(77); }},
        {"leaf moved",
         [](const Chain& c) {
             c.leaf.setLocalPosition({2, -1, 0.5f});
         }},
        {"leaf placed in the world",
         [](const Chain& c) {
             c.leaf.setPosition({0, 9, 3});
         }},
        {"leaf turned in the world", [](const Chain& c) { c.leaf.setRotation(-12); }},
        {"middle moved under another, world kept", [](const Chain& c) { c.mid.SetParent(&c.other, true); }},
        {"middle moved under another, local kept", [](const Chain& c) { c.mid.SetParent(&c.other, false); }},
        {"middle made a root", [](const Chain& c) { c.mid.SetParent(nullptr, false); }},
        {"the other moved after the middle went under it",
         [](const Chain& c) {
             // The read after the reparenting gives the middle a pose computed under its new
             // parent, so the move that follows has something to make stale. Without the read, the
             // move could pass unnoticed.
             c.mid.SetParent(&c.other, false);
             (void)c.mid.position();
             c.other.setLocalPosition({100, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = GameObject::Create("root");
        auto mid = GameObject::Create("mid");
        auto leaf = GameObject::Create("leaf");
        auto other = GameObject::Create("other");
        mid->transform().SetParent(&root->transform(), false);
        leaf->transform().SetParent(&mid->transform(), false);
        root->transform().setLocalPosition({10, -0.f, 0});
        root->transform().setLocalRotation(33);
        root->transform().setLocalScale({2, 0.5f, 1});
        mid->transform().setLocalPosition({1.25f, 3, -1});
        // A turn of -0 makes the leaf's position go through a zero rotation, where the signs of
        // zeros are easiest to lose.
        mid->transform().setLocalRotation(-0.f);
        leaf->transform().setLocalPosition({-0.f, 0.1f, 0});
        leaf->transform().setLocalRotation(45);
        leaf->transform().setLocalScale({-1, 1, 1});
        other->transform().setLocalRotation(200);
        other->transform().setLocalScale({3, 3, 3});
        // Reading everything before the change is what fills the kept poses. Otherwise the reads
        // after it would compute afresh and prove nothing about stale values.
        for (Transform* t : {&root->transform(), &mid->transform(), &leaf->transform()})
            ExpectPoseOfChain(*t);
        c.change({root->transform(), mid->transform(), leaf->transform(), other->transform()});
        for (Transform* t : {&root->transform(), &mid->transform(), &leaf->transform()})
            ExpectPoseOfChain(*t);
        World::Reset();
    }
}

// A destroyed object leaves its parent: its pose is its own again.
TEST_F(WorldTest, WorldPoseOfADestroyedChildIsItsOwn) {
    auto root = GameObject::Create("root");
    auto child = GameObject::Create("child");
    child->transform().SetParent(&root->transform(), false);
    root->transform().setLocalPosition({5, 5, 0});
    child->transform().setLocalPosition({1, 0, 0});
    // Also makes the child hold a pose computed under the root (5 + 1 = 6), which the destruction
    // below has to invalidate.
    EXPECT_EQ(child->transform().position().x, 6);
    World::DestroyImmediate(child.get());
    ExpectPoseOfChain(child->transform());
    EXPECT_EQ(child->transform().position().x, 1);
}

TEST_F(WorldTest, SceneChangeKeepsPersistentRootsAndTheirChildren) {
    auto keep = GameObject::Create("keep");
    auto kid = GameObject::Create("kid");
    kid->transform().SetParent(&keep->transform());
    auto gone = GameObject::Create("gone");
    Add(*gone, "g");
    // Marking the child must keep its root, and through the root the child itself; the unmarked
    // object is destroyed within the scene change, without waiting for a frame.
    World::DontDestroyOnLoad(kid.get());  // applies to its root
    World::Get().ChangeScene("next");
    EXPECT_FALSE(keep->isDestroyed());
    EXPECT_FALSE(kid->isDestroyed());
    EXPECT_TRUE(gone->isDestroyed());
    EXPECT_EQ(j.lines.back(), "g:destroy");
}

TEST_F(WorldTest, HandlesReadNullAfterDestroyAndTypesDeriveStrictly) {
    auto go = GameObject::Create("x");
    Hooks* h = Add(*go, "x");
    Ref<Hooks> ref(h);
    Ref<GameObject> goRef(go);
    EXPECT_TRUE(ref);
    World::DestroyImmediate(go.get());
    // The references turn null even though go is still in scope, so they follow the destroyed
    // state rather than the lifetime of the memory.
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(Hooks::StaticType()->DerivesFrom(Behaviour::StaticType()));
    EXPECT_TRUE(Hooks::StaticType()->DerivesFrom(Component::StaticType()));
    // The relation is strict: a type does not derive from itself, so a test for "this type or
    // below" needs an equality check as well.
    EXPECT_FALSE(Hooks::StaticType()->DerivesFrom(Hooks::StaticType()));
    EXPECT_FALSE(Behaviour::StaticType()->DerivesFrom(Hooks::StaticType()));
}

TEST_F(WorldTest, DestroyingComponentKeepsObject) {
    auto go = GameObject::Create("x");
    Hooks* h = Add(*go, "x");
    World::Destroy(h);
    // The component is only queued above; the flush at the end of this frame removes it while its
    // object stays.
    Frame();
    EXPECT_FALSE(go->isDestroyed());
    EXPECT_EQ(go->GetComponent<Hooks>(), nullptr);
    EXPECT_EQ(j.lines.back(), "x:destroy");
}

namespace {

// Behaviours that implement some of the per-frame calls, to check that those without one are
// still called in registration order for the others.
struct Logger : Behaviour {
    ENGINE_TYPE(Logger, Behaviour)
public:
    Logger(Journal* j, std::string n) : j(j), tagName(std::move(n)) {}
    Journal* j;
    std::string tagName;
    void Log(const char* what) { j->lines.push_back(tagName + ":" + what); }
    void Start() override { Log("start"); }
};
struct OnlyFixed : Logger {
    ENGINE_TYPE(OnlyFixed, Logger)
public:
    using Logger::Logger;
    void FixedUpdate() override { Log("fixed"); }
};
struct OnlyLate : Logger {
    ENGINE_TYPE(OnlyLate, Logger)
public:
    using Logger::Logger;
    void LateUpdate() override { Log("late"); }
};
struct OnlyGui : Logger {
    ENGINE_TYPE(OnlyGui, Logger)
public:
    using Logger::Logger;
    void OnGUI() override { Log("gui"); }
};
// Its update does its own work and then the default's.
struct CallsBase : Logger {
    ENGINE_TYPE(CallsBase, Logger)
public:
    using Logger::Logger;
    // The log expects this update in both frames, so calling the default must not take the
    // behaviour out of the update pass.
    void Update() override {
        Log("update");
        Behaviour::Update();
    }
};
// Inherits its update from a class between it and Behaviour.
struct InheritsUpdate : CallsBase {
    ENGINE_TYPE(InheritsUpdate, CallsBase)
public:
    using CallsBase::CallsBase;
};
// Overrides out of reach of the world.
struct PrivateUpdate : Logger {
    ENGINE_TYPE(PrivateUpdate, Logger)
public:
    using Logger::Logger;

private:
    // Access is checked against the type a call is made through, so a call through the base still
    // arrives here. Code that named this override from outside would not compile, so finding out
    // what a class implements must not depend on that.
    void Update() override { Log("update"); }
};

}  // namespace

TEST_F(WorldTest, BehavioursAreCalledOnlyForWhatTheyImplementInRegistrationOrder) {
    auto go = GameObject::Create("a");
    go->AddComponent<OnlyLate>(&j, "late");
    go->AddComponent<Logger>(&j, "none");
    go->AddComponent<PrivateUpdate>(&j, "private");
    go->AddComponent<OnlyFixed>(&j, "fixed");
    go->AddComponent<InheritsUpdate>(&j, "inherits");
    go->AddComponent<OnlyGui>(&j, "gui");
    go->AddComponent<CallsBase>(&j, "base");
    // The second round shows that starts are not repeated and that the per-frame order is stable.
    for (int frame = 0; frame < 2; ++frame) {
        Frame();
        World::Get().RunGUI();
    }
    // Passes come first and registration order second: within the update pass it is private,
    // inherits, base, the order in which they were added, with the others left out.
    std::vector<std::string> frame{"fixed:fixed", "private:update", "inherits:update",
                                   "base:update", "late:late",      "gui:gui"};
    std::vector<std::string> expect{"late:start",     "none:start", "private:start", "fixed:start",
                                    "inherits:start", "gui:start",  "base:start"};
    expect.insert(expect.end(), frame.begin(), frame.end());
    expect.insert(expect.end(), frame.begin(), frame.end());
    EXPECT_EQ(j.lines, expect);
    // Start does not count as a callback, so a class with nothing else has an empty mask.
    EXPECT_EQ(Behaviour::CallbacksOf<Logger>(), 0);
    EXPECT_EQ(Behaviour::CallbacksOf<CallsBase>(), Behaviour::kUpdate);
}

TEST_F(WorldTest, ChangesDuringAnUpdateWalkFollowTheFrameOrder) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        // Position matters because the walk goes a, b, c: a change made by a concerns behaviours
        // still ahead, one made by c concerns those already passed.
        int walker;  // whose update of the second frame makes the change: 0 a, 1 b, 2 c
        std::function<void(Hooks* a, Hooks* b, Hooks* c)> change;
        Lines second, third;
    };
    const std::vector<Case> cases = {
        {"a later one destroyed at once is not called",
         0,
         [](Hooks*, Hooks*, Hooks* c) { World::DestroyImmediate(c); },
         {"a:update", "c:disable", "c:destroy", "b:update", "a:late", "b:late"},
         {"a:update", "b:update", "a:late", "b:late"}},
        {"a later one queued for destroy still runs this frame",
         0,
         [](Hooks*, Hooks*, Hooks* c) { World::Destroy(c); },
         {"a:update", "b:update", "c:update", "a:late", "b:late", "c:late", "c:disable", "c:destroy"},
         {"a:update", "b:update", "a:late", "b:late"}},
        {"an earlier one destroyed at once",
         2,
         [](Hooks* a, Hooks*, Hooks*) { World::DestroyImmediate(a); },
         {"a:update", "b:update", "c:update", "a:disable", "a:destroy", "b:late", "c:late"},
         {"b:update", "c:update", "b:late", "c:late"}},
        {"a later one disabled is skipped",
         0,
         [](Hooks*, Hooks*, Hooks* c) { c->setEnabled(false); },
         {"a:update", "c:disable", "b:update", "a:late", "b:late"},
         {"a:update", "b:update", "a:late", "b:late"}},
        {"an earlier one enabled again is called from the next pass on",
         1,
         [](Hooks* a, Hooks*, Hooks*) { a->setEnabled(true); },
         {"b:update", "a:enable", "c:update", "a:late", "b:late", "c:late"},
         {"a:update", "b:update", "c:update", "a:late", "b:late", "c:late"}},
        {"a later one disabled and enabled again keeps its place",
         0,
         [](Hooks*, Hooks* b, Hooks*) {
             b->setEnabled(false);
             b->setEnabled(true);
         },
         {"a:update", "b:disable", "b:enable", "b:update", "c:update", "a:late", "b:late", "c:late"},
         {"a:update", "b:update", "c:update", "a:late", "b:late", "c:late"}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto go = GameObject::Create("x");
        Hooks* hooks[] = {Add(*go, "a"), Add(*go, "b"), Add(*go, "c")};
        Frame();
        // Done before the journal is cleared, so its disable line is not expected. The first frame
        // has already started a, which is why enabling it again logs no start. The walk has passed
        // a's place by then, so it misses this update but gets the late one.
        if (tc.walker == 1) hooks[0]->setEnabled(false);  // the one enabled again
        Hooks* walker = hooks[tc.walker];
        bool changed = false;
        walker->onUpdate = [&] {
            // The change is made once. In the third frame it would otherwise be repeated, for
            // instance on a component that is already destroyed.
            if (!changed) tc.change(hooks[0], hooks[1], hooks[2]);
            changed = true;
        };
        j.lines.clear();
        Frame();
        EXPECT_EQ(j.lines, tc.second);
        j.lines.clear();
        Frame();
        EXPECT_EQ(j.lines, tc.third);
        World::Reset();
        // Drops what the teardown of this case logged, so the next one begins with an empty
        // journal.
        j.lines.clear();
    }
}

TEST_F(WorldTest, StartRunsOnceBeforeTheFirstUpdateWheneverTheBehaviourComesAlive) {
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b");
    Hooks* ha = Add(*a, "a");
    Hooks* hb = Add(*b, "b");
    // Awake and enable have already run for b, but it is switched off twice over before its first
    // start: by its object and by its own flag. Both must be undone before it is enabled.
    b->SetActive(false);
    hb->setEnabled(false);
    Frame();
    // Enabled during a's update, after the starts of this frame: not updated before its start.
    bool woken = false;
    ha->onUpdate = [&] {
        if (woken) return;
        woken = true;
        b->SetActive(true);
        hb->setEnabled(true);
    };
    j.lines.clear();
    Frame();
    Frame();
    // One enable line appears, since activating the object alone is not enough. In that frame b
    // gets no late update either, because it has not started; the next frame starts it first.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a:update", "b:enable", "a:late", "b:start", "a:update",
                                                 "b:update", "a:late", "b:late"}));
    // Off and on again: no second start.
    j.lines.clear();
    b->SetActive(false);
    b->SetActive(true);
    Frame();
    EXPECT_EQ(j.lines, (std::vector<std::string>{"b:disable", "b:enable", "a:update", "b:update", "a:late",
                                                 "b:late"}));
}

TEST_F(WorldTest, BehaviourMadeInStartStartsInTheSameFrameBeforeUpdates) {
    struct Maker : Logger {
        ENGINE_TYPE(Maker, Logger)
      public:
        using Logger::Logger;
        std::function<void()> onStart;
        void Start() override {
            Log("start");
            if (onStart) onStart();
        }
    };
    auto go = GameObject::Create("x");
    Maker* m = go->AddComponent<Maker>(&j, "m");
    // The new behaviour joins while the starts are running, so that pass must pick up additions
    // made during it. If it stopped at its initial count, the start and first update would slip to
    // the next frame.
    m->onStart = [&] { Add(*go, "made"); };
    Frame();
    EXPECT_EQ(j.lines, (std::vector<std::string>{"m:start", "made:awake", "made:enable", "made:start",
                                                 "made:update", "made:late"}));
}

TEST(RotateTest, UnturnedRotationGivesTheTrigonometricResultBitForBit) {
    // Signed zeros included: a save or a replay must not see -0 turn into 0.
    const float values[] = {0.f, -0.f, 1.5f, -2.25f, 1e-30f, -7e20f};
    for (float degrees : {0.f, -0.f})
        for (float x : values)
            for (float y : values) {
                // The full formula is the reference, because returning the input unchanged is not
                // the same: (1.5, -0) turned by 0 gives y = 1.5 * 0 + -0 * 1 = +0, not -0.
                float c = std::cos(degrees * kDeg2Rad), s = std::sin(degrees * kDeg2Rad);
                Vec2 want{x * c - y * s, x * s + y * c};
                Vec2 got = Rotate({x, y}, degrees);
                SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y) + " by " + std::to_string(degrees));
                EXPECT_EQ(std::signbit(got.x), std::signbit(want.x));
                EXPECT_EQ(std::signbit(got.y), std::signbit(want.y));
                EXPECT_EQ(got.x, want.x);
                EXPECT_EQ(got.y, want.y);
            }
}

namespace {
struct Shown : Behaviour {
    ENGINE_TYPE(Shown, Behaviour)
public:
    DrawnBy drawnBy() const override { return DrawnBy::Display; }
};
struct Painted : Behaviour {
    ENGINE_TYPE(Painted, Behaviour)
public:
    DrawnBy drawnBy() const override { return DrawnBy::Canvas; }
};
struct Plain : Behaviour {
    ENGINE_TYPE(Plain, Behaviour)
};

// Counts components, not objects, and includes the object's own. Inactive objects and components
// still queued for destroy count too, as nothing here filters them.
int CountBelow(const GameObject& go, Component::DrawnBy by) {
    int n = 0;
    for (const auto& c : go.components()) n += c->drawnBy() == by ? 1 : 0;
    for (const Transform* child : go.transform().children()) n += CountBelow(*child->gameObject(), by);
    return n;
}
}  // namespace

// The display and canvas walks skip trees by these counts, and the display looks only at the
// listed components: all must match the tree through every kind of change.
TEST_F(WorldTest, DrawnCountsAndListsFollowComponentsParentsAndDestruction) {
    // The fixed seed and plain remainders give the same sequence of changes on every run, so a
    // reported step can be reproduced.
    std::mt19937 rng(7);
    std::vector<Ref<GameObject>> objects;
    auto pick = [&]() -> GameObject* {
        std::vector<GameObject*> live;
        for (auto& r : objects)
            if (GameObject* g = r.get(); g && !g->isDestroyed()) live.push_back(g);
        return live.empty() ? nullptr : live[rng() % live.size()];
    };
    for (int step = 0; step < 600; ++step) {
        GameObject* a = pick();
        GameObject* b = pick();
        // The list keeps the handles of destroyed objects, so creation is forced only in the first
        // four steps. Later there may be nothing alive to pick, hence the null checks in the
        // cases.
        switch (objects.size() < 4 ? 0 : rng() % 8) {
            case 0: {
                // Appended rather than "o" + to_string(): GCC 12 reports a false -Wrestrict there.
                std::string name = "o";
                name += std::to_string(step);
                objects.emplace_back(GameObject::Create(name));
                break;
            }
            case 1: if (a) a->AddComponent<Shown>(); break;
            case 2:
                // A plain behaviour must leave both counts alone yet still appear in the list of
                // behaviours.
                if (a && rng() % 2) a->AddComponent<Plain>();
                else if (a) a->AddComponent<Painted>();
                break;
            // Both are picked independently, so b may be a itself or lie below it. Whatever
            // becomes of such a request, the counts must agree with the resulting tree.
            case 3: if (a && b) a->transform().SetParent(&b->transform()); break;
            case 4: if (a) a->transform().SetParent(nullptr); break;
            case 5: {
                Component* s = nullptr;
                if (a) s = rng() % 2 ? static_cast<Component*>(a->GetComponent<Shown>()) : a->GetComponent<Painted>();
                if (s) {
                    // Deferred or at once: the count may only drop when the component goes.
                    if (rng() % 2) World::DestroyImmediate(s);
                    else World::Destroy(s);
                }
                break;
            }
            // Only queues the object with its subtree; until a flush step comes, the counts must
            // still include it.
            case 6: if (a && rng() % 3 == 0) World::Destroy(a); break;
            case 7: World::Get().FlushDestroyed(); break;
        }
        // Every live object is checked after each step, as a change deep in a tree has to reach
        // the counts of all its ancestors. The first mismatch ends the test, since later steps
        // would build on the broken state.
        for (auto& r : objects)
            if (GameObject* g = r.get(); g && !g->isDestroyed()) {
                ASSERT_EQ(g->displayedInTree(), CountBelow(*g, Component::DrawnBy::Display)) << "step " << step;
                ASSERT_EQ(g->graphicsInTree(), CountBelow(*g, Component::DrawnBy::Canvas)) << "step " << step;
                std::vector<Component*> own;
                for (const auto& c : g->components())
                    if (c->drawnBy() == Component::DrawnBy::Display) own.push_back(c.get());
                // Compared as sequences, so the kept list must also follow the order of the
                // components, not merely hold the same ones.
                ASSERT_EQ(g->displayedComponents(), own) << "step " << step << " " << g->name();
                std::vector<Behaviour*> behaviours;
                for (const auto& c : g->components())
                    if (auto* be = TypeCast<Behaviour>(c.get())) behaviours.push_back(be);
                ASSERT_EQ(g->behaviours(), behaviours) << "step " << step << " " << g->name();
            }
    }
}
