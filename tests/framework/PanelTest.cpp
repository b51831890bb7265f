#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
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
    void DoStart() override {
        ++starts;
        if (controller) animator()->setRuntimeAnimatorController(controller);
    }
};

struct NamelessPanel : VPanel {
    ENGINE_TYPE(NamelessPanel, VPanel)
public:
};

struct BasePanel : VPanel {
    ENGINE_TYPE(BasePanel, VPanel)
public:
    BasePanel() : VPanel("shared_panel") {}
};
struct ReplacingPanel : BasePanel {
    ENGINE_TYPE(ReplacingPanel, BasePanel)
public:
};

struct TestView : VUIView {
    ENGINE_TYPE(TestView, VUIView)
public:
};
struct OtherView : VUIView {
    ENGINE_TYPE(OtherView, VUIView)
public:
};

// A controller with the given states, each a clip of `length` seconds that only scales.
std::shared_ptr<engine::AnimatorController> ControllerWith(const std::vector<std::string>& states, float length) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& s : states) {
        nlohmann::json keys = nlohmann::json::array({nlohmann::json::array({0.f, 1.f}), nlohmann::json::array({length, 1.f})});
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
    EXPECT_EQ(panel->camera()->cullingMask, 32u);
    EXPECT_EQ(panel->camera()->clearFlags, engine::CameraClearFlags::DepthOnly);
    EXPECT_EQ(panel->camera()->transform().position(), (engine::Vec3{0, -100, 0}));
    EXPECT_TRUE(panel->isClosed()) << "no state yet counts as closed";
    EXPECT_EQ(panel->GetView<VUIView>(), nullptr) << "no root object before the first pre-load";

    auto nameless = Register<NamelessPanel>();
    EXPECT_NE(root->transform().Find("NamelessPanel_canvas"), nullptr) << "named after its type";
    ui->OpenPanel<NamelessPanel>(true, nullptr);
    Frames(2);
    EXPECT_TRUE(nameless->isOpened());
    EXPECT_NE(nameless->gameobject(), nullptr) << "an empty root object";
    EXPECT_EQ(source.loads.size(), 0u) << "nothing requested from the panel pool";
}

TEST_F(PanelTest, AReplacingPanelWithTheSameAssetNameReusesCanvasAndCamera) {
    auto base = Register<BasePanel>();
    engine::Canvas* canvas = base->canvas();
    engine::Camera* camera = base->camera();
    auto replacing = Register<ReplacingPanel>();
    EXPECT_TRUE(base->isDestroyed());
    EXPECT_EQ(ui->GetPanel<BasePanel>(), replacing);
    EXPECT_EQ(replacing->canvas(), canvas);
    EXPECT_EQ(replacing->camera(), camera);
}

TEST_F(PanelTest, AnimatedOpenAndCloseFollowTheAnimatorStates) {
    ui->OpenPanel<AnimPanel>(false, Note("open"));
    ASSERT_GT(FramesUntil([&] { return panel->isOpening(); }), 0);
    EXPECT_EQ(AnimatorState(), "opening");
    EXPECT_FALSE(Interactable());
    EXPECT_TRUE(Blocks()) << "a panel in transition swallows touches";
    EXPECT_TRUE(panel->canvas()->enabled() && panel->camera()->enabled() && panel->graphicRaycaster()->enabled());
    EXPECT_EQ(panel->animator()->updateMode, engine::Animator::UpdateMode::UnscaledTime);
    EXPECT_EQ(panel->starts, 1);

    engine::Time::setTimeScale(0);  // panel animations run on unscaled time
    const int opening = FramesUntil([&] { return !calls.empty(); });
    engine::Time::setTimeScale(1);
    EXPECT_GE(opening, 10) << "the 0.2 s opening plays out first";
    EXPECT_LE(opening, 14);
    EXPECT_TRUE(panel->isOpened());
    EXPECT_TRUE(Interactable());
    Frame();
    EXPECT_EQ(AnimatorState(), "opened");
    EXPECT_FALSE(panel->isOpening());

    ui->ClosePanel<AnimPanel>(false, Note("close"));
    EXPECT_FALSE(panel->graphicRaycaster()->enabled());
    Frame();
    EXPECT_EQ(AnimatorState(), "closing");
    EXPECT_TRUE(panel->isClosing());
    ASSERT_GT(FramesUntil([&] { return calls.size() == 2; }), 5);
    EXPECT_EQ(AnimatorState(), "closed");
    EXPECT_FALSE(Blocks());
    EXPECT_TRUE(panel->camera()->enabled()) << "hidden at the update after the close callback";
    Frame();
    EXPECT_FALSE(panel->camera()->enabled());
    EXPECT_FALSE(panel->canvas()->enabled());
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
    const Case cases[] = {
        {"opening", {"closed", "opened", "closing"}},
        {"closing", {"closed", "opening", "opened"}},
        {"both", {"closed", "opened"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        TearDown();
        engine::World::Reset();
        UiFixture::SetUp();
        panel = std::make_shared<AnimPanel>();
        panel->controller = ControllerWith(c.states, 0.5f);
        ASSERT_TRUE(ui->AddLogic(panel, true));
        calls.clear();
        ui->OpenPanel<AnimPanel>(false, Note("open"));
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
    panel->animator()->setRuntimeAnimatorController(nullptr);
    ASSERT_EQ(FramesUntil([&] { return !calls.empty(); }, 3), 1);
}

TEST_F(PanelTest, OpenAndCloseOnlyThroughTheModule) {
    LogCapture logs;
    panel->Open(true, {});
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "调用不规范,界面的打开只能通过VUIModule的接口进行操作"));
    EXPECT_FALSE(panel->isOpening());
    panel->Close(true);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "逻辑异常……"));

    ui->OpenPanel<AnimPanel>(true, nullptr);
    Frames(2);
    logs.Clear();
    panel->Open(true, {});
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "逻辑异常……"));
    logs.Clear();
    panel->Close(true);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "调用不规范,界面的关闭只能通过VUIModule的接口进行操作……"));
    EXPECT_TRUE(panel->isOpened());
}

TEST_F(PanelTest, PreLoadCompletesAtALaterUpdateAndTwoPreLoadsTogether) {
    autoDeliver = false;
    std::vector<std::string> done;
    panel->PreLoad([&](const VPanelPtr&) { done.push_back("first"); }, {});
    panel->PreLoad([&](const VPanelPtr&) { done.push_back("second"); }, {});
    EXPECT_EQ(source.Waiting(VUIModule::UIAssetShortPath("anim_panel", EUIAsset::Panel)), 1) << "asked once";
    Frame();
    EXPECT_TRUE(done.empty()) << "waits for the pool";
    DeliverAll();
    EXPECT_TRUE(done.empty()) << "the pool answers in its own update";
    Frame();
    EXPECT_EQ(done, (std::vector<std::string>{"first", "second"}));

    done.clear();
    panel->PreLoad([&](const VPanelPtr&) { done.push_back("nothing to load"); }, {});
    EXPECT_TRUE(done.empty()) << "never inside the call";
    Frame();
    EXPECT_EQ(done, (std::vector<std::string>{"nothing to load"}));
    EXPECT_EQ(panel->starts, 1) << "the root is attached once";
}

TEST_F(PanelTest, TheRootFillsTheCanvasAndHoldsTheView) {
    assets[VUIModule::UIAssetShortPath("anim_panel", EUIAsset::Panel)] =
        PanelTemplate("anim_panel", nlohmann::json::array({{{"type", "TestView"}}}));
    VUIView::RegisterViewType<TestView>("TestView");
    ui->OpenPanel<AnimPanel>(true, nullptr);
    Frames(2);
    ASSERT_NE(panel->gameobject(), nullptr);
    EXPECT_NE(panel->GetView<TestView>(), nullptr);
    EXPECT_NE(panel->GetView<VUIView>(), nullptr);
    EXPECT_EQ(panel->GetView<OtherView>(), nullptr) << "wrong view type";
    engine::RectTransform* rt = panel->rectTransform();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->anchorMin(), (engine::Vec2{0, 0}));
    EXPECT_EQ(rt->anchorMax(), (engine::Vec2{1, 1}));
    EXPECT_EQ(rt->sizeDelta(), (engine::Vec2{0, 0}));
    EXPECT_EQ(panel->gameobject()->transform().parent(), &panel->canvas()->transform());
    EXPECT_EQ(panel->gameobject()->layer(), engine::kUiLayer);
    EXPECT_EQ(panel->animator()->runtimeAnimatorController(), ui->defaultAnimatorController());
}

TEST_F(PanelTest, ARootPlacedInTheSceneIsUsedAndDestroyedWithThePanel) {
    auto placed = engine::GameObject::Create("anim_panel");
    engine::RequireRectTransform(*placed);
    placed->transform().SetParent(&panel->canvas()->transform(), false);
    ui->OpenPanel<AnimPanel>(true, nullptr);
    Frames(2);
    EXPECT_EQ(panel->gameobject(), placed.get());
    EXPECT_TRUE(source.loads.empty()) << "nothing requested";
    engine::Ref<engine::GameObject> ref(placed.get());
    panel->DoDestroy();
    engine::World::Get().FlushDestroyed();
    EXPECT_FALSE(ref) << "destroyed, not given to the pool";
}

TEST_F(PanelTest, UpdateLevelsPlacesTheCamera) {
    for (int level : {0, 1, 5}) {
        panel->UpdateLevels(level);
        EXPECT_EQ(panel->camera()->depth, 20 + 4 * level);
        EXPECT_EQ(panel->camera()->transform().position(), (engine::Vec3{0, -100, -200.f * (level + 1)}));
    }
}

}  // namespace
