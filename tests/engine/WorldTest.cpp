#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;

namespace {

struct Journal {
    std::vector<std::string> lines;
};

struct Hooks : Behaviour {
    ENGINE_TYPE(Hooks, Behaviour)
public:
    Hooks(Journal* j, std::string n) : j(j), tagName(std::move(n)) {}
    Journal* j;
    std::string tagName;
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
    void TearDown() override { World::Reset(); }
    Journal j;
    Hooks* Add(GameObject& go, const std::string& name) {
        return go.AddComponent<Hooks>(&j, name);
    }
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
        if (!b) b = Add(*go, "b");
    };
    Frame();
    Frame();
    std::vector<std::string> expect{"a:awake", "a:enable", "a:start", "a:update", "b:awake", "b:enable",
                                    "a:late", "b:start", "a:update", "b:update", "a:late", "b:late"};
    EXPECT_EQ(j.lines, expect);
}

TEST_F(WorldTest, InactiveParentHidesChildrenAndDefersAwake) {
    auto parent = GameObject::Create("p");
    auto child = GameObject::Create("c");
    child->transform().SetParent(&parent->transform());
    parent->SetActive(false);
    Add(*child, "c");
    EXPECT_TRUE(j.lines.empty());
    EXPECT_EQ(World::Find("c"), nullptr);
    EXPECT_EQ(World::FindObjectOfType<Hooks>(), nullptr);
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

TEST_F(WorldTest, SceneChangeKeepsPersistentRootsAndTheirChildren) {
    auto keep = GameObject::Create("keep");
    auto kid = GameObject::Create("kid");
    kid->transform().SetParent(&keep->transform());
    auto gone = GameObject::Create("gone");
    Add(*gone, "g");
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
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(Hooks::StaticType()->DerivesFrom(Behaviour::StaticType()));
    EXPECT_TRUE(Hooks::StaticType()->DerivesFrom(Component::StaticType()));
    EXPECT_FALSE(Hooks::StaticType()->DerivesFrom(Hooks::StaticType()));
    EXPECT_FALSE(Behaviour::StaticType()->DerivesFrom(Hooks::StaticType()));
}

TEST_F(WorldTest, DestroyingComponentKeepsObject) {
    auto go = GameObject::Create("x");
    Hooks* h = Add(*go, "x");
    World::Destroy(h);
    Frame();
    EXPECT_FALSE(go->isDestroyed());
    EXPECT_EQ(go->GetComponent<Hooks>(), nullptr);
    EXPECT_EQ(j.lines.back(), "x:destroy");
}
