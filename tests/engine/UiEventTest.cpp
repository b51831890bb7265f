/*
 * Feeds simulated pointer and keyboard input to UI objects and checks which of them respond, and
 * in what order. The tests place elements by canvas position, turn that position into a screen
 * point, and then either ask the event system for its hits or feed presses, moves and releases.
 * Click counters, listener vectors and a shared event log collect the results. The screen and
 * event system exist before a test body runs. Steps within a test build on each other, so counters
 * and settings carry over from one block to the next.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Records the pointer events that reach its object.
class Recorder : public Behaviour,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
    ENGINE_TYPE(Recorder, Behaviour)
public:
    // Set by MakeRecorder to the fixture's log_, so events of different objects end up in one
    // sequence. Add dereferences it without a check, so it must be set before the first event
    // arrives.
    std::vector<std::string>* log = nullptr;
    std::vector<Vec2> dragDeltas;
    void Add(const std::string& e) { log->push_back(gameObject()->name() + ":" + e); }
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnBeginDrag(PointerEventData&) override { Add("begin"); }
    void OnDrag(PointerEventData& e) override {
        Add("drag");
        dragDeltas.push_back(e.delta);
    }
    void OnEndDrag(PointerEventData&) override { Add("end"); }
};

class UiEventTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        OpenScreen();
        MakeEventSystem();
    }
    // Screen point of a canvas position on the 540x960 screen at scale 1.
    static Vec2 At(Vec2 canvas) { return {270 + canvas.x, 480 - canvas.y}; }
    // Keeps the order in which RaycastAllAt returned the hits, so a comparison checks both what
    // was hit and what lies on top. No hit gives an empty list.
    static std::vector<std::string> HitNames(Vec2 screen) {
        std::vector<RaycastResult> hits;
        EventSystem::RaycastAllAt(screen, hits);
        std::vector<std::string> names;
        for (auto& h : hits) names.push_back(h.gameObject->name());
        return names;
    }
    // The image supplies the 100x60 area that receives hits. The listener holds a copy of the
    // counter's address, so the int must outlive the last click on the button.
    Button* MakeButton(GameObject* parent, const std::string& name, Vec2 pos, int* clicks) {
        Image* img = MakeImage(parent, name, pos, {100, 60});
        Button* b = img->gameObject()->AddComponent<Button>();
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
    Recorder* MakeRecorder(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
        Recorder* r = MakeImage(parent, name, pos, size)->gameObject()->AddComponent<Recorder>();
        r->log = &log_;
        return r;
    }
    std::vector<std::string> log_;
};

}  // namespace

TEST_F(UiEventTest, HitsComeTopmostFirstAcrossCanvasesAndSiblings) {
    Canvas* low = MakeCanvas("low", 0);
    Canvas* high = MakeCanvas("high", 1);
    // At the origin all three images overlap: lowA spans x -50 to 50, lowB -30 to 70 and highA -25
    // to 25. At x = -40 just lowA is left.
    MakeImage(low->gameObject(), "lowA", {0, 0}, {100, 100});
    MakeImage(low->gameObject(), "lowB", {20, 0}, {100, 100});
    MakeImage(high->gameObject(), "highA", {0, 0}, {50, 50});
    EXPECT_EQ(HitNames(At({0, 0})), (std::vector<std::string>{"highA", "lowB", "lowA"}));
    // Outside the small image only the low canvas is hit; outside everything nothing.
    EXPECT_EQ(HitNames(At({-40, 0})), (std::vector<std::string>{"lowA"}));
    EXPECT_TRUE(HitNames(At({200, 300})).empty());

    // Sibling order and sorting order decide; so does the camera depth before sorting order.
    World::Find("low/lowB")->transform().SetAsFirstSibling();
    high->sortingOrder = -1;
    EXPECT_EQ(HitNames(At({0, 0})), (std::vector<std::string>{"lowA", "lowB", "highA"}));

    auto camGo = GameObject::Create("cam");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->depth = 5;
    Canvas* withCamera = MakeCanvas("withCamera", 100, cam);
    MakeImage(withCamera->gameObject(), "camImg", {0, 0}, {50, 50});
    auto camGo2 = GameObject::Create("cam2");
    Camera* cam2 = camGo2->AddComponent<Camera>();
    cam2->depth = 10;
    // The sorting orders are set against the camera depths: -100 at depth 10 must still beat 100
    // at depth 5, which shows that depth is compared first.
    Canvas* above = MakeCanvas("above", -100, cam2);
    MakeImage(above->gameObject(), "aboveImg", {0, 0}, {50, 50});
    // Camera canvases draw under the canvases without a camera, the deeper camera on top.
    EXPECT_EQ(HitNames(At({0, 0})), (std::vector<std::string>{"lowA", "lowB", "highA", "aboveImg", "camImg"}));
    // A camera that does not draw the UI layer hides its canvas from hits as well.
    cam2->cullingMask = 0;
    EXPECT_EQ(HitNames(At({0, 0})).back(), "camImg");
    EXPECT_EQ(HitNames(At({0, 0})).size(), 4u);
}

TEST_F(UiEventTest, CanvasGroupsMasksAndFlagsLimitHits) {
    Canvas* c = MakeCanvas("c");
    MakeImage(c->gameObject(), "back", {0, 0}, {200, 200});
    GameObject* panel = MakeBox(c->gameObject(), "panel", {0, 0}, {200, 200});
    Image* front = MakeImage(panel, "front", {0, 0}, {100, 100});
    auto* group = panel->AddComponent<CanvasGroup>();

    EXPECT_EQ(HitNames(At({0, 0})).front(), "front");
    group->blocksRaycasts = false;
    EXPECT_EQ(HitNames(At({0, 0})), (std::vector<std::string>{"back"}));
    // A group below that ignores its parents blocks again.
    auto* inner = front->gameObject()->AddComponent<CanvasGroup>();
    inner->ignoreParentGroups = true;
    EXPECT_EQ(HitNames(At({0, 0})).front(), "front");
    // Both settings go back before the next check, so that front missing from the hits can then be
    // put down to raycastTarget alone.
    inner->ignoreParentGroups = false;
    group->blocksRaycasts = true;

    front->raycastTarget = false;
    EXPECT_EQ(HitNames(At({0, 0})), (std::vector<std::string>{"back"}));
    front->raycastTarget = true;
    front->gameObject()->SetActive(false);
    EXPECT_EQ(HitNames(At({0, 0})), (std::vector<std::string>{"back"}));
    front->gameObject()->SetActive(true);

    // A rect mask clips hits to its rect.
    panel->GetComponent<RectTransform>()->setSizeDelta({40, 40});
    // The mask is 40 wide and reaches x = 20, while front still reaches 50. The point at x = 30 is
    // inside front but outside the mask, so the hit falls through to back.
    panel->AddComponent<RectMask2D>();
    EXPECT_EQ(HitNames(At({0, 0})).front(), "front");
    EXPECT_EQ(HitNames(At({30, 0})), (std::vector<std::string>{"back"}));
    // A disabled raycaster takes its canvas out of the hit test.
    c->gameObject()->GetComponent<GraphicRaycaster>()->setEnabled(false);
    EXPECT_TRUE(HitNames(At({0, 0})).empty());
}

TEST_F(UiEventTest, AClickIsDownAndUpOnTheSameButton) {
    Canvas* c = MakeCanvas("c");
    int a = 0, b = 0;
    Button* ba = MakeButton(c->gameObject(), "a", {0, 100}, &a);
    MakeButton(c->gameObject(), "b", {0, -100}, &b);

    Down(At({0, 100}));
    Up(At({0, 100}));
    EXPECT_EQ(a, 1);
    // Down and up in one frame is a click too.
    Input::FeedPointerDown(At({0, 100}));
    // Both events are queued before the one Frame call, so the press must not be lost although the
    // pointer is already up again when input is handled.
    Input::FeedPointerUp(At({0, 100}));
    Frame();
    EXPECT_EQ(a, 2);

    // Pressed on one button, released on the other: no click anywhere.
    Down(At({0, 100}));
    Move(At({0, -100}));
    Up(At({0, -100}));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);
    // Pressed outside, released on a button: no click.
    Down(At({200, 400}));
    Up(At({0, -100}));
    EXPECT_EQ(b, 0);

    // A removed listener is not called; others are.
    int other = 0;
    int id = ba->onClick.AddListener([&] { ++other; });
    ba->onClick.RemoveListener(id);
    Down(At({0, 100}));
    Up(At({0, 100}));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(other, 0);

    ba->setInteractable(false);
    Down(At({0, 100}));
    Up(At({0, 100}));
    EXPECT_EQ(a, 3);
}

TEST_F(UiEventTest, NonInteractableGroupAndPanelInTransitionSwallowClicks) {
    Canvas* under = MakeCanvas("under", 0);
    Canvas* over = MakeCanvas("over", 1);
    int below = 0, top = 0;
    MakeButton(under->gameObject(), "below", {0, 0}, &below);
    GameObject* panel = MakeElement(over->gameObject(), "panel", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    MakeImage(panel, "panelBack", {0, 0}, {540, 960});
    Button* topButton = MakeButton(panel, "top", {0, 0}, &top);
    auto* group = panel->AddComponent<CanvasGroup>();

    // In transition: not interactable but blocking. Neither button reacts.
    group->interactable = false;
    group->blocksRaycasts = true;
    EXPECT_FALSE(topButton->IsInteractable());
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(top, 0);
    EXPECT_EQ(below, 0);

    group->interactable = true;
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(top, 1);

    // Not blocking: the click goes through to the canvas below.
    group->blocksRaycasts = false;
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(top, 1);
    EXPECT_EQ(below, 1);
}

TEST_F(UiEventTest, DragStartsPastTheThresholdAndEndsTheClick) {
    Canvas* c = MakeCanvas("c");
    Recorder* r = MakeRecorder(c->gameObject(), "r", {0, 0}, {300, 300});
    Down(At({0, 0}));
    Move(At({6, 0}));  // under 10 pixels: still a press
    EXPECT_EQ(log_, (std::vector<std::string>{"r:enter", "r:down"}));
    // This step is just 6 pixels long, but the pointer is now 12 from where it went down. The
    // threshold is measured from the press, not from the last move.
    Move(At({12, 0}));
    Move(At({20, 0}));
    Up(At({20, 0}));
    // No click after a drag.
    EXPECT_EQ(log_, (std::vector<std::string>{"r:enter", "r:down", "r:begin", "r:drag", "r:drag", "r:up", "r:end"}));
    ASSERT_EQ(r->dragDeltas.size(), 2u);
    // Deltas count from the previous pointer position: 12 - 6 = 6, then 20 - 12 = 8. The 6 pixels
    // moved before the threshold was passed are not added to the first drag.
    EXPECT_EQ(r->dragDeltas[0], (Vec2{6, 0}));
    EXPECT_EQ(r->dragDeltas[1], (Vec2{8, 0}));
}

TEST_F(UiEventTest, EnterAndExitFollowTheHoveredPath) {
    Canvas* c = MakeCanvas("c");
    Recorder* parent = MakeRecorder(c->gameObject(), "p", {0, 0}, {300, 300});
    // a covers x -75 to -25 and b 25 to 75, both inside the parent's -150 to 150. Entering a child
    // also enters its parent, with the child reported first.
    MakeRecorder(parent->gameObject(), "a", {-50, 0}, {50, 50});
    MakeRecorder(parent->gameObject(), "b", {50, 0}, {50, 50});
    Move(At({-50, 0}));
    EXPECT_EQ(log_, (std::vector<std::string>{"a:enter", "p:enter"}));
    log_.clear();
    Move(At({50, 0}));
    // p is on both the old and the new path, so it gets neither an exit nor an enter.
    EXPECT_EQ(log_, (std::vector<std::string>{"a:exit", "b:enter"}));
    log_.clear();
    Move(At({0, 100}));
    EXPECT_EQ(log_, (std::vector<std::string>{"b:exit"}));
    log_.clear();
    Move(At({250, 400}));
    EXPECT_EQ(log_, (std::vector<std::string>{"p:exit"}));
    EXPECT_FALSE(EventSystem::current()->IsPointerOverGameObject());
}

TEST_F(UiEventTest, WidgetsTakeThePointer) {
    Canvas* c = MakeCanvas("c");
    // Toggle: a click flips it and shows or hides its check mark.
    Image* box = MakeImage(c->gameObject(), "toggle", {0, 200}, {60, 60});
    Toggle* toggle = box->gameObject()->AddComponent<Toggle>();
    Image* check = MakeImage(box->gameObject(), "check", {0, 0}, {40, 40});
    check->raycastTarget = false;
    toggle->setGraphic(check);
    std::vector<bool> changes;
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });
    Down(At({0, 200}));
    Up(At({0, 200}));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_FALSE(check->enabled());
    EXPECT_EQ(changes, (std::vector<bool>{false}));

    // Slider: press and drag set the value along the bar; the fill follows.
    Image* bar = MakeImage(c->gameObject(), "slider", {0, 0}, {200, 20});
    Slider* slider = bar->gameObject()->AddComponent<Slider>();
    GameObject* fill = MakeElement(bar->gameObject(), "fill", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    slider->setFillRect(fill->GetComponent<RectTransform>());
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    Down(At({-50, 0}));
    // The bar runs from x = -100 to 100, so pressing at -50 gives (-50 + 100) / 200 = 0.25, and
    // dragging to 50 gives 0.75.
    EXPECT_NEAR(slider->value(), 0.25f, 1e-4);
    Move(At({50, 0}));
    Up(At({50, 0}));
    EXPECT_NEAR(slider->value(), 0.75f, 1e-4);
    EXPECT_NEAR(fill->GetComponent<RectTransform>()->anchorMax().x, 0.75f, 1e-4);
    EXPECT_EQ(values.size(), 2u);
    slider->setWholeNumbers(true);
    // The maximum goes up before the value is set, because 3.4 lies outside the 0 to 1 range used
    // so far and the check is about rounding to 3.
    slider->setMaxValue(10);
    slider->setValue(3.4f);
    EXPECT_FLOAT_EQ(slider->value(), 3);

    // Button tint: pressed colour while held on it, back to normal after the fade.
    Image* bg = MakeImage(c->gameObject(), "tinted", {0, -200}, {100, 60});
    Button* button = bg->gameObject()->AddComponent<Button>();
    // With no fade time the tint reaches its target at once, so one Frame call is enough before
    // each colour check.
    button->colors.fadeDuration = 0;
    Down(At({0, -200}));
    Frame();
    EXPECT_EQ(bg->tintColor(), button->colors.pressedColor);
    Up(At({0, -200}));
    // Releasing is not enough: the pointer also leaves the button, so that it is neither pressed
    // nor hovered when normalColor is expected.
    Move(At({250, 470}));
    Frame();
    EXPECT_EQ(bg->tintColor(), button->colors.normalColor);
}

TEST_F(UiEventTest, InputFieldTakesTypedTextWhileFocused) {
    Canvas* c = MakeCanvas("c");
    Image* bg = MakeImage(c->gameObject(), "field", {0, 0}, {300, 50});
    InputField* field = bg->gameObject()->AddComponent<InputField>();
    Text* text = MakeBox(bg->gameObject(), "text", {0, 0}, {300, 50})->AddComponent<Text>();
    text->raycastTarget = false;
    field->setTextComponent(text);
    field->characterLimit = 4;
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& s) { ended.push_back(s); });

    InputField::FeedText("ignored");  // nobody is focused
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_TRUE(field->isFocused());
    // The limit counts characters, not bytes: two Chinese characters plus a and b make 4, though
    // they take 8 bytes in UTF-8. The line break and the letters after it are dropped.
    InputField::FeedText("兑换ab\ncd");
    Frame();
    EXPECT_EQ(field->text(), "兑换ab");
    // Three backspaces remove b, a and one whole Chinese character. Removing single bytes would
    // leave a broken UTF-8 sequence behind.
    InputField::FeedKey(InputField::EditKey::Backspace);
    InputField::FeedKey(InputField::EditKey::Backspace);
    InputField::FeedKey(InputField::EditKey::Backspace);
    Frame();
    EXPECT_EQ(field->text(), "兑");
    EXPECT_EQ(text->text, "兑");
    // Pressing elsewhere ends the edit.
    Down(At({200, 400}));
    Up(At({200, 400}));
    EXPECT_FALSE(field->isFocused());
    // A single entry shows that typing and deleting did not call the listener; losing focus did,
    // with the final text.
    EXPECT_EQ(ended, (std::vector<std::string>{"兑"}));
}
