/*
 * Drives the UI module one frame at a time and checks how open, close and focus requests turn into
 * asset loads, state changes, callbacks and camera levels. A test typically registers small panels
 * through the fixture, makes a request and then steps frames, because loads are answered and
 * callbacks delivered during frames and not inside the request. Two journals, one of raised states
 * and one of callbacks run, record what happened and in which order; tests clear them between
 * phases so that a check sees one step alone. Events and log texts carry a panel's type name, such
 * as PanelA, while load paths carry its asset name, such as panel_a.
 */
#include <string>
#include <vector>

#include "framework/ui_data/VBaseLoadingPanel.h"
#include "tests/framework/UIModuleTestSupport.h"

using namespace ui_test;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// The constructor string is the asset name from which the load path is built. No depth is passed,
// so this panel takes its level from the order of opens and focuses, unlike TopDialog.
struct PanelA : VPanel {
    ENGINE_TYPE(PanelA, VPanel)
  public:
    PanelA() : VPanel("panel_a") {}
};
struct PanelB : VPanel {
    ENGINE_TYPE(PanelB, VPanel)
  public:
    PanelB() : VPanel("panel_b") {}
};
struct PanelC : VPanel {
    ENGINE_TYPE(PanelC, VPanel)
  public:
    PanelC() : VPanel("panel_c") {}
};
// The second argument gives a fixed depth of 500, which places the dialog above panels without
// one, whatever order they open in.
struct TopDialog : VPanel {
    ENGINE_TYPE(TopDialog, VPanel)
  public:
    TopDialog() : VPanel("top_dialog", 500) {}
};

// Adds the two journals to UiFixture. Their handlers capture this, which works because the base
// TearDown destroys the entry before these vectors go away.
class UIModuleTest : public UiFixture {
  protected:
    std::vector<std::string> events;  // "<type>:<state>" in the order raised
    // Labels of the callbacks made by Note, in the order they ran. A label missing here means that
    // its callback was dropped or is still waiting.
    std::vector<std::string> calls;

    void SetUp() override {
        // Must come first: the base creates the entry, runs one frame and sets ui, which the next
        // statement uses. States raised during that launch frame are therefore not in events.
        UiFixture::SetUp();
        ui->onPanelStateChange.Add([this](const VPanelPtr& p, EPanelState s) {
            events.push_back(std::string(p->GetType()->name) + ":" + EPanelStateName(s));
        });
    }
    // Builds a callback that appends its label when run. The label is captured by value, since the
    // callback runs in a later frame, after the argument has gone.
    VPanelCallBack Note(const std::string& what) {
        return [this, what](const VPanelPtr&) { calls.push_back(what); };
    }
    // Uses the module's own path function, so the key matches the one under which the fake source
    // counts and holds requests: "panel_a" gives "bundle_resources/assets/vpanels/panel_a.prefab".
    static std::string PathOf(const std::string& name) {
        return VUIModule::UIAssetShortPath(name, EUIAsset::Panel);
    }
    // Camera depth and z of a panel.
    static std::pair<float, float> Placement(const VPanelPtr& p) {
        return {p->camera()->depth, p->camera()->transform().position().z};
    }
};

TEST_F(UIModuleTest, OpeningTwiceInOneFrameLoadsOnceAndCallsBothCallbacksAfterTheOpen) {
    auto a = Register<PanelA>();
    EXPECT_TRUE(ui->OpenPanel<PanelA>(false, Note("first")));
    // Created after the first open, so the captured message can come from the second request
    // alone.
    LogCapture logs;
    EXPECT_FALSE(ui->OpenPanel<PanelA>(false, Note("second")));
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "PanelA,正在等待打开……"));
    EXPECT_TRUE(calls.empty()) << "never inside the call";
    EXPECT_TRUE(ui->IsPanelWillOpened<PanelA>());

    // FramesUntil returns the number of frames run, or -1 when its limit of 300 passes, so a
    // result above 0 means the condition was met.
    ASSERT_GT(FramesUntil([&] { return !calls.empty(); }), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(a->isOpened());
    Frames(3);
    EXPECT_EQ(calls.size(), 2u) << "each callback once";
    EXPECT_EQ(source.loads[PathOf("panel_a")], 1) << "one pre-load";
    EXPECT_EQ(events, (std::vector<std::string>{"PanelA:Opening", "PanelA:Opened"}));
}

TEST_F(UIModuleTest, ClosingBeforeThePreLoadEndsCancelsTheOpen) {
    auto a = Register<PanelA>();
    // Holds back the asset answers, which keeps the panel in its loading phase for as long as the
    // test needs.
    autoDeliver = false;
    ui->OpenPanel<PanelA>(true, Note("open"));
    Frame();
    ASSERT_EQ(source.Waiting(PathOf("panel_a")), 1) << "still loading";
    ui->ClosePanel<PanelA>(true, Note("close"));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(ui->IsPanelWillOpened<PanelA>());
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"close"})) << "the panel counts as closed";
    autoDeliver = true;
    // The held answer arrives in the first of these frames. The rest leave time for a wrongly
    // surviving open to show itself as an "open" label or an event.
    Frames(10);
    EXPECT_EQ(calls, (std::vector<std::string>{"close"}));
    EXPECT_FALSE(a->isOpened());
    EXPECT_TRUE(events.empty()) << "no state change is raised";
    EXPECT_NE(a->gameobject(), nullptr) << "the load completed silently";
}

TEST_F(UIModuleTest, OpeningAClosingPanelDropsItsCloseCallbacksAndFinishesTheCloseFirst) {
    auto a = Register<PanelA>();
    ui->OpenPanel<PanelA>(true, nullptr);
    // Waits for the request flag to clear as well as for the opened state, so that the events
    // cleared next belong to a finished open and none of them leaks into the expected list.
    ASSERT_GT(FramesUntil([&] { return a->isOpened() && !a->requestOpened(); }), 0);
    events.clear();
    ui->ClosePanel<PanelA>(false, Note("close"));
    Frame();
    ASSERT_TRUE(a->isClosing()) << "the closing animation runs";
    ui->OpenPanel<PanelA>(true, Note("open"));
    ASSERT_GT(FramesUntil([&] { return !calls.empty(); }), 0);
    // Runs on past the open callback, so leftovers of the earlier close, such as its callback or a
    // switched-off camera, would show in the checks below.
    Frames(20);
    EXPECT_EQ(calls, (std::vector<std::string>{"open"}));
    EXPECT_EQ(events, (std::vector<std::string>{"PanelA:Closing", "PanelA:Closed", "PanelA:Opening",
                                                "PanelA:Opened"}));
    EXPECT_TRUE(a->isOpened());
    EXPECT_TRUE(a->camera()->enabled()) << "no teardown of the finished close";
}

TEST_F(UIModuleTest, EachRequestDropsTheOtherKindsUndeliveredCallbacks) {
    auto a = Register<PanelA>();
    ui->OpenPanel<PanelA>(true, nullptr);
    ASSERT_GT(FramesUntil([&] { return a->isOpened(); }), 0);
    Frame();
    // Open callback of an open panel, then a close in the same frame.
    ui->OpenPanel<PanelA>(true, Note("open"));
    // Both requests fall between two updates, so the "open" label is still undelivered when the
    // close arrives and must never appear.
    ui->ClosePanel<PanelA>(true, Note("close"));
    // Close callback, then a new open in the same frame.
    ASSERT_GT(FramesUntil([&] { return a->isClosed() && !a->requestClosed(); }), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"close"}));
    calls.clear();
    ui->ClosePanel<PanelA>(true, Note("close again"));
    // The mirror case: closing a closed panel has only queued its callback, and this open discards
    // it before the next update can deliver it.
    ui->OpenPanel<PanelA>(true, Note("reopen"));
    ASSERT_GT(FramesUntil([&] { return !calls.empty(); }), 0);
    Frames(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"reopen"}));
}

TEST_F(UIModuleTest, RedundantRequestsAreLoggedNotRepeated) {
    auto a = Register<PanelA>();
    ui->OpenPanel<PanelA>(true, nullptr);
    ASSERT_GT(FramesUntil([&] { return a->isOpened(); }), 0);
    Frame();
    events.clear();
    LogCapture logs;
    EXPECT_FALSE(ui->OpenPanel<PanelA>(true, Note("again")));
    EXPECT_TRUE(logs.Contains(LogLevel::Info, "PanelA,已经是打开的……"));
    EXPECT_TRUE(calls.empty());
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"again"})) << "its callback still arrives, at the next update";
    EXPECT_TRUE(events.empty());

    ui->ClosePanel<PanelA>(true, nullptr);
    ASSERT_GT(FramesUntil([&] { return !a->requestClosed(); }), 0);
    events.clear();
    calls.clear();
    ui->ClosePanel<PanelA>(true, Note("closed twice"));
    EXPECT_TRUE(calls.empty());
    Frame();
    EXPECT_EQ(calls, (std::vector<std::string>{"closed twice"}));
    EXPECT_TRUE(events.empty()) << "closing a closed panel raises nothing";

    logs.Clear();
    // PanelB is never registered in this test, so both requests only warn. The null type below
    // gets the message without a panel name.
    EXPECT_FALSE(ui->OpenPanel<PanelB>(true, nullptr));
    ui->ClosePanel<PanelB>(true, nullptr);
    ui->ClosePanel(static_cast<VModule::Type>(nullptr), true, nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "PanelB,未注册，无法打开!"));
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "关闭一个未注册的界面,PanelB"));
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "关闭一个未注册的界面!"));
}

TEST_F(UIModuleTest, DirectAndAnimatedOpensRaiseTheirEventsAroundTheCallback) {
    struct Case {
        bool direct;
        // A direct open has raised both events before its callback. An animated one has raised
        // only Opening, although isOpened is already true and the panel accepts input.
        std::vector<std::string> atCallback;  // events raised by the time the callback runs
    };
    Register<PanelA>();
    for (const Case& c : {Case{true, {"PanelA:Opening", "PanelA:Opened"}}, Case{false, {"PanelA:Opening"}}}) {
        SCOPED_TRACE(c.direct ? "direct" : "animated");
        events.clear();
        std::vector<std::string> seen;
        ui->OpenPanel<PanelA>(c.direct, [&](const VPanelPtr& p) {
            seen = events;
            EXPECT_TRUE(p->isOpened());
            EXPECT_TRUE(p->canvasGroup()->interactable);
        });
        // A non-empty copy shows that the callback ran, because Opening is raised before it in
        // both cases.
        ASSERT_GT(FramesUntil([&] { return !seen.empty(); }), 0);
        EXPECT_EQ(seen, c.atCallback);
        Frame();
        EXPECT_EQ(events, (std::vector<std::string>{"PanelA:Opening", "PanelA:Opened"}));
        // Returns the panel to closed, so the second case starts from a real open and not from a
        // redundant request.
        ui->ClosePanel<PanelA>(true, nullptr);
        Frames(2);
        ASSERT_TRUE(ui->GetPanel<PanelA>()->isClosed());
    }
}

TEST_F(UIModuleTest, LevelsFollowOpenOrderAndFocusWithFixedDepthsAbove) {
    auto a = Register<PanelA>();
    auto b = Register<PanelB>();
    auto c = Register<PanelC>();
    auto loading = ui->GetPanel<VFirstLoadingPanel>();
    ASSERT_NE(loading, nullptr);
    for (VModule::Type t : {PanelA::StaticType(), PanelB::StaticType(), PanelC::StaticType()}) {
        ui->OpenPanel(t, true, nullptr);
        // Lets each panel finish loading and opening before the next request, which fixes the
        // stack order as A, B, C.
        Frames(2);
    }
    ASSERT_TRUE(a->isOpened() && b->isOpened() && c->isOpened());
    using P = std::pair<float, float>;
    // Level 1 has depth 24 and z -400; each further level adds 4 to the depth and takes 200 from
    // z, so level 3 has 32 and -800. The pairs compare exactly because these values have exact
    // float forms.
    EXPECT_EQ(Placement(a), (P{24, -400}));
    EXPECT_EQ(Placement(b), (P{28, -600}));
    EXPECT_EQ(Placement(c), (P{32, -800}));
    EXPECT_TRUE(ui->IsPanelOnTop(c, false, nullptr, false));

    // Focus moves A from level 1 to level 3, and B and C each drop one level to close the gap.
    ui->FocusPanel<PanelA>();
    EXPECT_EQ(Placement(b), (P{24, -400}));
    EXPECT_EQ(Placement(c), (P{28, -600}));
    EXPECT_EQ(Placement(a), (P{32, -800}));
    EXPECT_TRUE(ui->IsPanelOnTop(a, false, nullptr, true));

    ui->OpenPanel<VFirstLoadingPanel>(true, nullptr);
    Frames(2);
    EXPECT_EQ(Placement(loading), (P{36, -1000})) << "loading panels sit above every dynamic panel";
    EXPECT_EQ(ui->GetTopPanel(nullptr, true), loading);
    // With false as the last argument the loading panel is passed over, so the answer is the
    // highest dynamic panel.
    EXPECT_EQ(ui->GetTopPanel(nullptr, false), a);

    ui->ClosePanel<PanelC>(true, nullptr);
    Frames(2);
    // Closing C from level 2 leaves a hole at depth 28: B keeps level 1 and A keeps level 3.
    EXPECT_EQ(Placement(b), (P{24, -400})) << "levels stay until the next open or focus";
    EXPECT_EQ(Placement(a), (P{32, -800}));
    EXPECT_EQ(Placement(c), (P{20, 0})) << "a closed panel is parked at level 0";
}

TEST_F(UIModuleTest, FixedDepthsSortAscendingAboveTheDynamicStack) {
    auto a = Register<PanelA>();
    auto top = Register<TopDialog>();
    auto loading = ui->GetPanel<VFirstLoadingPanel>();
    // The panels open in the reverse of their expected order, so the depths below can come only
    // from sorting and not from the order of the requests.
    ui->OpenPanel<VFirstLoadingPanel>(true, nullptr);
    Frames(2);
    ui->OpenPanel<TopDialog>(true, nullptr);
    ui->OpenPanel<PanelA>(true, nullptr);
    Frames(2);
    EXPECT_EQ(a->camera()->depth, 24);
    EXPECT_EQ(top->camera()->depth, 28) << "fixed depth 500 below the loading panel's 1000";
    EXPECT_EQ(loading->camera()->depth, 32);
    EXPECT_FALSE(ui->IsPanelOnTop(a, true, nullptr, false));
    std::vector<VPanelPtr> exclude{loading};
    EXPECT_TRUE(ui->IsPanelOnTop(top, true, &exclude, true));
}

TEST_F(UIModuleTest, TopOfStackIsNothingWhenEveryPanelIsExcluded) {
    auto a = Register<PanelA>();
    auto b = Register<PanelB>();
    EXPECT_EQ(ui->GetTopPanel(nullptr, true), nullptr);
    ui->OpenPanel<PanelA>(true, nullptr);
    ui->OpenPanel<PanelB>(true, nullptr);
    Frames(2);
    std::vector<VPanelPtr> all{a, b};
    EXPECT_EQ(ui->GetTopPanel(&all, true), nullptr);
    EXPECT_FALSE(ui->IsPanelOnTop(b, true, &all, false));
    // A null panel is never on top, even though two panels are open.
    EXPECT_FALSE(ui->IsPanelOnTop(nullptr, true, nullptr, false));
    std::vector<VPanelPtr> onlyB{b};
    EXPECT_EQ(ui->GetTopPanel(&onlyB, false), a);
}

TEST_F(UIModuleTest, ClosingEverythingButAListLeavesTheLoadingPanelsOpen) {
    auto a = Register<PanelA>();
    auto b = Register<PanelB>();
    for (VModule::Type t : {PanelA::StaticType(), PanelB::StaticType(), VFirstLoadingPanel::StaticType()})
        ui->OpenPanel(t, true, nullptr);
    Frames(2);
    // With true the list names the panels to keep, so A closes and B stays.
    ui->ClosePanel(std::vector<VModule::Type>{PanelB::StaticType()}, true);
    Frames(2);
    EXPECT_FALSE(ui->IsPanelWillOpened(a.get()));
    EXPECT_TRUE(b->isOpened());
    EXPECT_TRUE(ui->IsPanelWillOpened<VFirstLoadingPanel>());
    // With false the listed B is closed instead, while the loading panel stays open although it is
    // listed too.
    ui->ClosePanel(std::vector<VModule::Type>{PanelB::StaticType(), VFirstLoadingPanel::StaticType()}, false);
    Frames(2);
    EXPECT_FALSE(b->isOpened());
    EXPECT_TRUE(ui->GetPanel<VFirstLoadingPanel>()->isOpened()) << "never closed this way";
}

TEST_F(UIModuleTest, ToggleOpensAClosedPanelAndClosesAnOpenOne) {
    auto a = Register<PanelA>();
    ui->TogglePanel<PanelA>(true, Note("opened"));
    ASSERT_GT(FramesUntil([&] { return !calls.empty(); }), 0);
    ui->TogglePanel<PanelA>(true, Note("closed"));
    // Waits for the second label without clearing the first, so one list shows both toggles in
    // order.
    ASSERT_GT(FramesUntil([&] { return calls.size() == 2; }), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_TRUE(a->isClosed());
}

TEST_F(UIModuleTest, ShortPathsByKind) {
    struct Case {
        EUIAsset kind;
        std::string name, path;
    };
    // The name is lowercased and the kind picks the folder. Prefab kinds get ".prefab" appended,
    // while a texture keeps the extension in its name: "Bg_Home.png" ends as "bg_home.png".
    const Case cases[] = {
        {EUIAsset::Panel, "Home_Panel", "bundle_resources/assets/vpanels/home_panel.prefab"},
        {EUIAsset::Component, "Item_Chall_Comp",
         "bundle_resources/assets/vcomponents/item_chall_comp.prefab"},
        {EUIAsset::Atlas, "Game_Atlas", "bundle_resources/assets/vatlases/game_atlas.prefab"},
        {EUIAsset::UIEffect, "Fx_Star", "bundle_resources/assets/veffects/fx_star.prefab"},
        {EUIAsset::Texture, "Bg_Home.png", "bundle_resources/assets/v2dtextures/bg_home.png"},
    };
    for (const Case& c : cases) EXPECT_EQ(ui->GetUIAssetShortPath(c.name, c.kind), c.path);
    LogCapture logs;
    // An unsupported kind yields the bare root folder, not an empty string, and its name appears
    // in the error.
    EXPECT_EQ(ui->GetUIAssetShortPath("font", EUIAsset::UIFont), "bundle_resources/");
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "未支持的类型=UIFont"));
}

TEST_F(UIModuleTest, TemplateSettingsReachEveryPanel) {
    auto a = Register<PanelA>();
    EXPECT_EQ(ui->templetCamera()->cullingMask, 0u) << "the template camera draws nothing";
    // No frame runs after Register, so the fixture's template values of 540 by 960 and 4.8 must
    // reach the panel at registration, before it is ever opened.
    EXPECT_EQ(a->canvasScale()->referenceResolution, (engine::Vec2{540, 960}));
    EXPECT_EQ(a->camera()->orthographicSize, 4.8f);
    EXPECT_FLOAT_EQ(ui->templetUIScale(), 1.f) << "the design size matches the reference";
    ui->setEnableUI(false);
    EXPECT_FALSE(ui->enableUI());
}

TEST_F(UIModuleTest, ModuleStateChangesComeFromEveryPanel) {
    Register<PanelA>();
    Register<PanelB>();
    ui->OpenPanel<PanelA>(true, nullptr);
    ui->OpenPanel<PanelB>(false, nullptr);
    // Leaves time for PanelB's animated open to end; PanelA opens directly. A count of 1 also
    // rules out a state raised twice.
    Frames(30);
    EXPECT_EQ(std::count(events.begin(), events.end(), "PanelA:Opened"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "PanelB:Opened"), 1);
}

TEST_F(UIModuleTest, DestroyClosesEveryPanelButTheLoadingPanelsAndDropsPendingCallbacks) {
    auto a = Register<PanelA>();
    ui->OpenPanel<PanelA>(true, Note("never"));
    // Runs before any frame, so the open and its callback are still pending. The frames that
    // follow would deliver "never" if the callback had outlived the module.
    ui->DoDestroy();
    Frames(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(a->isDestroyed());
}

}  // namespace
