/*
 * Exercises the life of a UI panel through the UI module: registration, pre-load, opening, closing
 * and destruction, together with its canvas, camera, animator and pooled list items. Tests
 * register small panel types, put templates into the fixture's asset table, then open or close
 * through the module and step frames. Loading, transitions and hiding finish in later updates, so
 * most checks depend on the exact frame at which they are made. Callbacks append to a shared list,
 * which tells the tests when a transition has ended and in what order.
 */
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/assets/Prefab.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/ui/Selectable.h"
#include "framework/core/VPools.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "tests/framework/UIModuleTestSupport.h"

using namespace ui_test;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// A panel whose root may get its own animator controller once attached.
struct AnimPanel : VPanel {
    ENGINE_TYPE(AnimPanel, VPanel)
  public:
    AnimPanel() : VPanel("anim_panel") {}
    std::shared_ptr<engine::AnimatorController> controller;
    int starts = 0;
    // Runs when the root object is attached, so the animator exists by then. A controller has to
    // be set before the first open to take effect here.
    void DoStart() override {
        ++starts;
        if (controller) animator()->setRuntimeAnimatorController(controller);
    }
};

// Passes no asset name, so its canvas is named after the type and its root is an empty object
// instead of a loaded template.
struct NamelessPanel : VPanel {
    ENGINE_TYPE(NamelessPanel, VPanel)
  public:
};

struct BasePanel : VPanel {
    ENGINE_TYPE(BasePanel, VPanel)
  public:
    BasePanel() : VPanel("shared_panel") {}
};
// Takes the asset name shared_panel from its base and can stand in wherever a BasePanel is asked
// for.
struct ReplacingPanel : BasePanel {
    ENGINE_TYPE(ReplacingPanel, BasePanel)
  public:
};

// A panel whose list items are made ahead by its pre-load.
struct ListPanel : VPanel {
    ENGINE_TYPE(ListPanel, VPanel)
  public:
    ListPanel() : VPanel("list_panel") {}
    // Returns asset paths, not names. The panel's pre-load fetches them along with its own root,
    // so the items are ready once it is open.
    std::vector<std::string> PreLoadComponents(const ObjectArray&) override {
        return {VUIModule::UIAssetShortPath("item_comp", EUIAsset::Component)};
    }
};

// Registered by name in the tests that use it, so that a template can ask for it by a type string.
struct TestView : VUIView {
    ENGINE_TYPE(TestView, VUIView)
  public:
};
// Appears in no template; it serves to check that asking for the wrong view type gives null.
struct OtherView : VUIView {
    ENGINE_TYPE(OtherView, VUIView)
  public:
};

// A controller with the given states, each a clip of `length` seconds that only scales.
std::shared_ptr<engine::AnimatorController> ControllerWith(const std::vector<std::string>& states,
                                                           float length) {
    // Both keys of a curve hold 1, so nothing visibly changes and just the length counts. A length
    // of 0.5 gives the keys [0, 1] and [0.5, 1].
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : states) {
        nlohmann::json keys =
            nlohmann::json::array({nlohmann::json::array({0.f, 1.f}), nlohmann::json::array({length, 1.f})});
        nlohmann::json curve = {{"property", "scale"}, {"keys", keys}};
        nlohmann::json clip = {{"length", length}, {"curves", nlohmann::json::array({curve})}};
        list.push_back({{"name", s}, {"clip", clip}});
    }
    return engine::AnimatorController::FromJson({{"name", "test_ctl"}, {"states", list}});
}

class PanelTest : public UiFixture {
  protected:
    std::shared_ptr<AnimPanel> panel;
    std::vector<std::string> calls;

    void SetUp() override {
        UiFixture::SetUp();
        panel = Register<AnimPanel>();
    }
    VPanelCallBack Note(const std::string& what) {
        // The text is captured by value because the callback runs frames later, when the argument
        // of Note is gone.
        return [this, what](const VPanelPtr&) { calls.push_back(what); };
    }
    std::string AnimatorState() const { return panel->animator()->GetCurrentAnimatorStateInfo(0).name; }
    bool Interactable() const { return panel->canvasGroup()->interactable; }
    bool Blocks() const { return panel->canvasGroup()->blocksRaycasts; }
};

TEST_F(PanelTest, CanvasAndCameraAreMadeUnderTheEntryObjectAndStayOffUntilOpened) {
    engine::GameObject* root = entry->gameObject();
    engine::Transform* canvas = root->transform().Find("anim_panel_canvas");
    engine::Transform* camera = root->transform().Find("anim_panel_camera");
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(canvas->gameObject()->layer(), engine::kUiLayer);
    EXPECT_FALSE(panel->canvas()->enabled());
    EXPECT_FALSE(panel->camera()->enabled());
    EXPECT_FALSE(panel->graphicRaycaster()->enabled());
    EXPECT_EQ(panel->canvas()->worldCamera(), panel->camera());
    // 32 is 1 << 5, so the camera draws a single layer.
    EXPECT_EQ(panel->camera()->cullingMask, 32u);
    EXPECT_EQ(panel->camera()->clearFlags, engine::CameraClearFlags::DepthOnly);
    EXPECT_EQ(panel->camera()->transform().position(), (engine::Vec3{0, -100, 0}));
    EXPECT_TRUE(panel->isClosed()) << "no state yet counts as closed";
    EXPECT_EQ(panel->GetView<VUIView>(), nullptr) << "no root object before the first pre-load";

    auto nameless = Register<NamelessPanel>();
    EXPECT_NE(root->transform().Find("NamelessPanel_canvas"), nullptr) << "named after its type";
    ui->OpenPanel<NamelessPanel>(true, nullptr);
    // Opening is not finished inside the call even when there is no animation and nothing to load.
    Frames(2);
    EXPECT_TRUE(nameless->isOpened());
    EXPECT_NE(nameless->gameobject(), nullptr) << "an empty root object";
    EXPECT_EQ(source.loads.size(), 0u) << "nothing requested from the panel pool";
}

TEST_F(PanelTest, AReplacingPanelWithTheSameAssetNameReusesCanvasAndCamera) {
    auto base = Register<BasePanel>();
    // Both pointers are taken first, because registering the second panel destroys the base panel.
    engine::Canvas* canvas = base->canvas();
    engine::Camera* camera = base->camera();
    auto replacing = Register<ReplacingPanel>();
    EXPECT_TRUE(base->isDestroyed());
    // Looking up the base type now gives the replacement, so code that knows just BasePanel keeps
    // working.
    EXPECT_EQ(ui->GetPanel<BasePanel>(), replacing);
    EXPECT_EQ(replacing->canvas(), canvas);
    EXPECT_EQ(replacing->camera(), camera);
}

TEST_F(PanelTest, AnimatedOpenAndCloseFollowTheAnimatorStates) {
    // With false as first argument the transition is played; true skips it.
    ui->OpenPanel<AnimPanel>(false, Note("open"));
    ASSERT_GT(FramesUntil([&] { return panel->isOpening(); }), 0);
    EXPECT_EQ(AnimatorState(), "opening");
    // The two flags differ on purpose: controls do not react yet, but the panel still catches
    // touches so they do not reach what lies below.
    EXPECT_FALSE(Interactable());
    EXPECT_TRUE(Blocks()) << "a panel in transition swallows touches";
    EXPECT_TRUE(panel->canvas()->enabled() && panel->camera()->enabled() &&
                panel->graphicRaycaster()->enabled());
    EXPECT_EQ(panel->animator()->updateMode, engine::Animator::UpdateMode::UnscaledTime);
    EXPECT_EQ(panel->starts, 1);

    engine::Time::setTimeScale(0);  // panel animations run on unscaled time
    // Counts the frames until the open callback. At 60 frames a second 0.2 s is 12 frames, and the
    // limits of 10 and 14 leave some room.
    const int opening = FramesUntil([&] { return !calls.empty(); });
    // The time scale is global, so it goes back to 1 as soon as the count is taken.
    engine::Time::setTimeScale(1);
    EXPECT_GE(opening, 10) << "the 0.2 s opening plays out first";
    EXPECT_LE(opening, 14);
    EXPECT_TRUE(panel->isOpened());
    EXPECT_TRUE(Interactable());
    // The panel counts as opened from the callback on, but the animator's own state is checked one
    // frame later.
    Frame();
    EXPECT_EQ(AnimatorState(), "opened");
    EXPECT_FALSE(panel->isOpening());

    ui->ClosePanel<AnimPanel>(false, Note("close"));
    // Raycasts stop inside the close call, before any frame has run, so a closing panel takes no
    // further input from here on.
    EXPECT_FALSE(panel->graphicRaycaster()->enabled());
    Frame();
    EXPECT_EQ(AnimatorState(), "closing");
    EXPECT_TRUE(panel->isClosing());
    // The second entry in the list is the close callback, as the open callback left the first.
    ASSERT_GT(FramesUntil([&] { return calls.size() == 2; }), 5);
    EXPECT_EQ(AnimatorState(), "closed");
    EXPECT_FALSE(Blocks());
    EXPECT_TRUE(panel->camera()->enabled()) << "hidden at the update after the close callback";
    Frame();
    EXPECT_FALSE(panel->camera()->enabled());
    EXPECT_FALSE(panel->canvas()->enabled());
    // The canvas of a hidden panel is parked at y -100.
    EXPECT_EQ(panel->canvas()->transform().localPosition(), (engine::Vec3{0, -100, 0}));
    EXPECT_TRUE(ui->dirveList().empty()) << "no longer driven";
    EXPECT_EQ(panel->gameobject()->transform().GetSiblingIndex(), 0);
}

// A controller that lacks a transition's state must not leave the panel stuck.
TEST_F(PanelTest, AMissingTransitionStateCountsAsAFinishedTransition) {
    struct Case {
        const char* missing;
        std::vector<std::string> states;
    };
    // The states closed and opened exist in each case; what varies is which transition between
    // them is absent.
    const Case cases[] = {
        {"opening", {"closed", "opened", "closing"}},
        {"closing", {"closed", "opening", "opened"}},
        {"both", {"closed", "opened"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // Each case tears down what the previous one, or the fixture at first, has set up. The
        // final teardown is left to the test framework.
        TearDown();
        engine::World::Reset();
        // The base SetUp is used, since this class's own would register a panel before a
        // controller could be given to it.
        UiFixture::SetUp();
        panel = std::make_shared<AnimPanel>();
        panel->controller = ControllerWith(c.states, 0.5f);
        ASSERT_TRUE(ui->AddLogic(panel, true));
        // The list is a member of the test and survives the restart, so old entries would satisfy
        // the waits below at once.
        calls.clear();
        ui->OpenPanel<AnimPanel>(false, Note("open"));
        // A clip of 0.5 s takes 30 frames at 60 frames a second, so a limit of 60 is enough unless
        // the panel is stuck.
        ASSERT_GT(FramesUntil([&] { return !calls.empty(); }, 60), 0) << "the open callback arrives";
        EXPECT_TRUE(Interactable());
        ui->ClosePanel<AnimPanel>(false, Note("close"));
        ASSERT_GT(FramesUntil([&] { return calls.size() == 2; }, 60), 0) << "the close callback arrives";
        Frame();
        EXPECT_FALSE(panel->camera()->enabled());
    }
}

TEST_F(PanelTest, WithoutAControllerTransitionsEndAtTheirFirstUpdate) {
    panel->controller = nullptr;
    ui->OpenPanel<AnimPanel>(false, Note("open"));
    Frame();  // loaded and opening
    // The panel received the module's default controller while loading. Taking it away during the
    // opening leaves no state to wait for, so the callback must come at the very next frame.
    panel->animator()->setRuntimeAnimatorController(nullptr);
    ASSERT_EQ(FramesUntil([&] { return !calls.empty(); }, 3), 1);
}

TEST_F(PanelTest, OpenAndCloseOnlyThroughTheModule) {
    LogCapture logs;
    // Which error is logged depends on the state. A direct call that would fit the state is told
    // to use the module; one that does not fit is a logic error.
    panel->Open(true, {});
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "调用不规范,界面的打开只能通过VUIModule的接口进行操作"));
    EXPECT_FALSE(panel->isOpening());
    panel->Close(true);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "逻辑异常……"));

    ui->OpenPanel<AnimPanel>(true, nullptr);
    Frames(2);
    // The logic error was already logged above, so without clearing the next check would pass on
    // the old entry.
    logs.Clear();
    panel->Open(true, {});
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "逻辑异常……"));
    logs.Clear();
    panel->Close(true);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "调用不规范,界面的关闭只能通过VUIModule的接口进行操作……"));
    // Neither direct call has changed the state of the open panel.
    EXPECT_TRUE(panel->isOpened());
}

TEST_F(PanelTest, PreLoadCompletesAtALaterUpdateAndTwoPreLoadsTogether) {
    // Answers are held back so that the frames before and after the delivery can be told apart.
    autoDeliver = false;
    std::vector<std::string> done;
    panel->PreLoad([&](const VPanelPtr&) { done.push_back("first"); }, {});
    // The second call finds the first request still waiting and joins it, so the source is asked
    // once and both callbacks run in the order they were added.
    panel->PreLoad([&](const VPanelPtr&) { done.push_back("second"); }, {});
    EXPECT_EQ(source.Waiting(VUIModule::UIAssetShortPath("anim_panel", EUIAsset::Panel)), 1) << "asked once";
    Frame();
    EXPECT_TRUE(done.empty()) << "waits for the pool";
    DeliverAll();
    EXPECT_TRUE(done.empty()) << "the pool answers in its own update";
    Frame();
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));

    done.clear();
    // The root is already there, yet the callback still waits for an update. Callers can rely on
    // it not running before PreLoad returns.
    panel->PreLoad([&](const VPanelPtr&) { done.push_back("nothing to load"); }, {});
    EXPECT_TRUE(done.empty()) << "never inside the call";
    Frame();
    EXPECT_EQ(done, (std::vector<std::string>{"nothing to load"}));
    EXPECT_EQ(panel->starts, 1) << "the root is attached once";
}

TEST_F(PanelTest, TheRootFillsTheCanvasAndHoldsTheView) {
    // The template has to be in the asset table before the open, or the fixture's stock panel
    // would be loaded without the view.
    assets[VUIModule::UIAssetShortPath("anim_panel", EUIAsset::Panel)] =
        PanelTemplate("anim_panel", nlohmann::json::array({{{"type", "TestView"}}}));
    // The template names its view by string, so the type is registered before the template is
    // instantiated.
    VUIView::RegisterViewType<TestView>("TestView");
    ui->OpenPanel<AnimPanel>(true, nullptr);
    Frames(2);
    ASSERT_NE(panel->gameobject(), nullptr);
    EXPECT_NE(panel->GetView<TestView>(), nullptr);
    // A view is also found through its base type.
    EXPECT_NE(panel->GetView<VUIView>(), nullptr);
    EXPECT_EQ(panel->GetView<OtherView>(), nullptr) << "wrong view type";
    engine::RectTransform* rt = panel->rectTransform();
    ASSERT_NE(rt, nullptr);
    // Anchors at opposite corners with a zero size delta make the root exactly as large as its
    // canvas, whatever size that has.
    EXPECT_EQ(rt->anchorMin(), (engine::Vec2{0, 0}));
    EXPECT_EQ(rt->anchorMax(), (engine::Vec2{1, 1}));
    EXPECT_EQ(rt->sizeDelta(), (engine::Vec2{0, 0}));
    EXPECT_EQ(panel->gameobject()->transform().parent(), &panel->canvas()->transform());
    EXPECT_EQ(panel->gameobject()->layer(), engine::kUiLayer);
    // This panel brings no controller of its own, so the module's default one is in use.
    EXPECT_EQ(panel->animator()->runtimeAnimatorController(), ui->defaultAnimatorController());
}

TEST_F(PanelTest, EffectsOnTheRootAndItsActiveDescendantsRunWhileTheClockIsStopped) {
    // The lifetime of 5 s outlasts the frames run below, so particles that were emitted are still
    // there to be counted.
    const nlohmann::json emitter = {
        {"type", "ParticleEmitter"}, {"loop", true}, {"rate", 60}, {"lifetime", {5, 5}}};
    auto node = [&](const char* name, bool active) {
        return nlohmann::json{{"name", name}, {"active", active}, {"components", {emitter}}};
    };
    nlohmann::json root = {{"name", "anim_panel"},
                           {"components", {{{"type", "RectTransform"}}, emitter}},
                           {"children", {node("shown", true), node("hidden", false)}}};
    assets[VUIModule::UIAssetShortPath("anim_panel", EUIAsset::Panel)] = engine::Prefab::FromJson(root);
    // The clock stops before the open, so an effect on scaled time would emit nothing at all.
    engine::Time::setTimeScale(0);  // the pause panel stops the game clock
    ui->OpenPanel<AnimPanel>(true, nullptr);
    Frames(30);
    // Restored before the assertions, since a failed ASSERT returns at once and would leave the
    // clock stopped for later tests.
    engine::Time::setTimeScale(1);
    ASSERT_NE(panel->gameobject(), nullptr);
    engine::Transform& top = panel->gameobject()->transform();
    auto* onRoot = top.gameObject()->GetComponent<engine::ParticleEmitter>();
    auto* shown = top.Find("shown")->gameObject()->GetComponent<engine::ParticleEmitter>();
    auto* hidden = top.Find("hidden")->gameObject()->GetComponent<engine::ParticleEmitter>();
    ASSERT_TRUE(onRoot && shown && hidden);
    EXPECT_TRUE(onRoot->unscaledTime);
    EXPECT_TRUE(shown->unscaledTime);
    EXPECT_FALSE(hidden->unscaledTime) << "only active descendants are switched";
    EXPECT_GT(onRoot->particleCount(), 0) << "still emitting at time scale 0";
    EXPECT_GT(shown->particleCount(), 0);
}

TEST_F(PanelTest, ARootPlacedInTheSceneIsUsedAndDestroyedWithThePanel) {
    auto placed = engine::GameObject::Create("anim_panel");
    engine::RequireRectTransform(*placed);
    // The panel recognises a placed root by its asset name and its place below the panel's canvas,
    // so both must match.
    placed->transform().SetParent(&panel->canvas()->transform(), false);
    ui->OpenPanel<AnimPanel>(true, nullptr);
    Frames(2);
    EXPECT_EQ(panel->gameobject(), placed.get());
    EXPECT_TRUE(source.loads.empty()) << "nothing requested";
    // The reference turns false when the object is destroyed, even though the test still holds its
    // own pointer to it.
    engine::Ref<engine::GameObject> ref(placed.get());
    panel->DoDestroy();
    // Destruction is deferred, so the queue is flushed before the reference is checked.
    engine::World::Get().FlushDestroyed();
    EXPECT_FALSE(ref) << "destroyed, not given to the pool";
}

TEST_F(PanelTest, PooledComponentsComeFromThePanelsPreLoadAndAreReused) {
    const std::string path = VUIModule::UIAssetShortPath("item_comp", EUIAsset::Component);
    EXPECT_EQ(path, "bundle_resources/assets/vcomponents/item_comp.prefab");
    VUIView::RegisterViewType<TestView>("TestView");
    assets[path] = engine::Prefab::FromJson(
        {{"name", "item_comp"},
         {"components", nlohmann::json::array({{{"type", "RectTransform"}}, {{"type", "TestView"}}})},
         {"children",
          nlohmann::json::array(
              {{{"name", "Icon"}, {"components", nlohmann::json::array({{{"type", "RectTransform"}}})}}})}});
    // A component does not load its template itself. Without a pre-load it simply has no object,
    // and destroying it must still work.
    auto early = std::make_shared<VPoolUIComponent>("item_comp", nullptr);
    EXPECT_EQ(early->gameobject(), nullptr) << "the template is not in the pool yet";
    early->DoDestroy();

    auto list = Register<ListPanel>();
    // Opening this panel runs the pre-load that brings the item template into the pool.
    ui->OpenPanel<ListPanel>(true, nullptr);
    ASSERT_GT(FramesUntil([&] { return list->isOpened(); }), 0);
    engine::Transform* parent = &list->gameobject()->transform();

    auto item = std::make_shared<VPoolUIComponent>("item_comp", parent);
    engine::GameObject* go = item->gameobject();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->transform().parent(), parent);
    EXPECT_EQ(go->layer(), engine::kUiLayer);
    EXPECT_EQ(go->transform().Find("Icon")->gameObject()->layer(), engine::kUiLayer) << "descendants too";
    EXPECT_TRUE(go->activeInHierarchy());
    EXPECT_EQ(item->transform(), item->recttransform());
    EXPECT_NE(item->GetView<TestView>(), nullptr);
    EXPECT_EQ(item->GetView<OtherView>(), nullptr);

    // The pre-load made ten ready instances; with all of them in use, a given-back object is
    // the one the next component gets.
    std::vector<std::shared_ptr<VPoolUIComponent>> others;
    // Counting from 1 makes nine, which with the first item uses up all ten instances.
    for (int i = 1; i < 10; ++i) others.push_back(std::make_shared<VPoolUIComponent>("item_comp", parent));
    auto pool = VPoolModule::Find<VComponentPool>();
    EXPECT_EQ(pool->IdleCount(path), 0u);
    // Position, scale and rotation are changed so that the checks on the reused object can tell a
    // reset from values that were never touched.
    item->recttransform()->setAnchoredPosition({30, 40});
    go->transform().setLocalScale({2, 2, 1});
    go->transform().setLocalRotation(45);
    item->DoDestroy();
    EXPECT_NE(go->transform().parent(), parent) << "back in the pool";
    EXPECT_EQ(pool->IdleCount(path), 1u);
    // The pool holds a single idle object at this point, so the new component must get that one.
    auto next = std::make_shared<VPoolUIComponent>("item_comp", parent);
    EXPECT_EQ(next->gameobject(), go) << "the same object again";
    EXPECT_EQ(next->recttransform()->anchoredPosition(), (engine::Vec2{0, 0}));
    EXPECT_EQ(go->transform().localScale(), (engine::Vec3{1, 1, 1}));
    EXPECT_EQ(go->transform().localRotation(), 0.f);
    // All instances came from one load of the template.
    EXPECT_EQ(source.loads[path], 1);
}

TEST_F(PanelTest, APanelInTransitionSwallowsTouchesAndItsButtonsWaitForTheOpen) {
    assets[VUIModule::UIAssetShortPath("anim_panel", EUIAsset::Panel)] = engine::Prefab::FromJson(
        {{"name", "anim_panel"},
         {"components", nlohmann::json::array({{{"type", "RectTransform"}}})},
         {"children",
          nlohmann::json::array(
              {{{"name", "Button"},
                {"components", nlohmann::json::array({{{"type", "RectTransform"}, {"sizeDelta", {200, 100}}},
                                                      {{"type", "Image"}},
                                                      {{"type", "Button"}}})}}})}});
    engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
    // The middle of the 540 x 960 screen, where the button of 200 x 100 sits.
    const engine::Vec2 centre{270, 480};
    EXPECT_FALSE(ui->IsTouchOrMouseOnUI(centre));
    ui->OpenPanel<AnimPanel>(false, nullptr);
    ASSERT_GT(FramesUntil([&] { return panel->isOpening(); }), 0);
    // The button is looked up after the open has begun, because the root does not exist before.
    auto* button =
        panel->gameobject()->transform().Find("Button")->gameObject()->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(ui->IsTouchOrMouseOnUI(centre)) << "the opening panel blocks the touch";
    // The button itself is enabled; the panel's canvas group is what holds it back until the
    // opening ends.
    EXPECT_FALSE(button->IsInteractable());
    ASSERT_GT(FramesUntil([&] { return panel->isOpened(); }), 0);
    EXPECT_TRUE(button->IsInteractable());
    // This point near the corner misses the button, and the open panel's root has no image to
    // catch it.
    EXPECT_FALSE(ui->IsTouchOrMouseOnUI({10, 10})) << "nothing there";
    ui->ClosePanel<AnimPanel>(true, nullptr);
    // The frames let the hiding finish, as it happens in an update after the close.
    Frames(2);
    EXPECT_FALSE(ui->IsTouchOrMouseOnUI(centre)) << "a closed panel receives nothing";
}

TEST_F(PanelTest, UpdateLevelsPlacesTheCamera) {
    // Level 0 gives depth 20 and z -200, level 1 gives 24 and -400, level 5 gives 40 and -1200.
    // Higher levels draw later and their cameras stand further back.
    for (int level : {0, 1, 5}) {
        panel->UpdateLevels(level);
        EXPECT_EQ(panel->camera()->depth, 20 + 4 * level);
        EXPECT_EQ(panel->camera()->transform().position(), (engine::Vec3{0, -100, -200.f * (level + 1)}));
    }
}

}  // namespace
