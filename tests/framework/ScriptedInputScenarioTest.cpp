// A headless run driven by an input script, as the app runs one: the script clicks a button of a
// test panel and drags its recycling list; the frame loop, the scene's event system and the
// renderer do the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Png.h"
#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/InputScript.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/UGUIEndlessScrollV.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec2;

struct Entry {
    int key = 0;
};

// A list row made of one label. The list reuses these: HideCompSelf takes a row out of sight
// without destroying it, and RefleshCompMessage gives it another entry and shows it again. Entries
// are written through Show, so entry and label text stay in step.
class EntryItem : public framework::VUIComponent, public framework::IEndlessScrollComp<Entry> {
    ENGINE_TYPE(EntryItem, framework::VUIComponent)
  public:
    EntryItem(engine::GameObject* go, engine::Text* label, Entry e) : VUIComponent(go), label_(label) { Show(e); }
    void HideCompSelf() override {
        if (auto* go = gameobject()) go->SetActive(false);
    }
    void RefleshCompMessage(const Entry& e) override {
        Show(e);
        if (auto* go = gameobject()) go->SetActive(true);
    }
    void RefleshMessageSelf() override { Show(entry); }
    void DoDestroy() override {
        if (auto* go = gameobject()) engine::World::Destroy(go);
        VUIComponent::DoDestroy();
    }
    Entry entry;

  private:
    void Show(const Entry& e) {
        entry = e;
        if (label_) label_->text = std::to_string(e.key);
    }
    engine::Text* label_;
};

using List = framework::UGUIEndlessScrollV<EntryItem, Entry>;

// The panel is laid out at 1080 x 1920 and shown on the 540 x 960 headless screen: a canvas unit
// is half a pixel, y up from the centre.
class ScriptedInputScenarioTest : public ::testing::Test {
  protected:
    // Canvas units: ten rows of 120, or 600 pixels on the headless screen.
    static constexpr float kViewHeight = 1200;
    static constexpr Vec2 kButtonAt{0, 720};
    static constexpr Vec2 kListAt{0, -240};
    const engine::Color kButtonColor{0.95f, 0.55f, 0.1f, 1};

    // The video driver has to be chosen before the display opens. If opening fails, the assertion
    // leaves before BuildPanel, the test body is skipped and TearDown still runs, which is why
    // that checks list for null.
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        Reset();
        framework::SetShowLog(false);
        engine::DisplayConfig cfg;
        cfg.headless = true;
        ASSERT_TRUE(engine::Display::Open(cfg));
        BuildPanel();
    }
    void TearDown() override {
        // The list goes first, while the scroll view and the row objects it works on still exist;
        // Reset then clears the world.
        if (list) list->RemoveEndlessControll();
        list.reset();
        Reset();
        engine::Display::Close();
    }
    static void Reset() {
        engine::World::Reset();
        engine::Input::Reset();
        engine::Time::Reset();
        engine::Application::ClearQuitRequest();
    }

    // Halves the units, moves the origin from the centre to the top left and flips y: the button
    // at (0, 720) is at pixel (270, 480 - 360) = (270, 120).
    static Vec2 ScreenAt(Vec2 canvas) { return {270 + canvas.x / 2, 480 - canvas.y / 2}; }

    static engine::GameObject* Box(engine::GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
        auto go = engine::GameObject::Create(name);
        go->setLayer(engine::kUiLayer);
        go->transform().SetParent(&parent->transform(), false);
        engine::RectTransform& rt = engine::RequireRectTransform(*go);
        rt.setAnchoredPosition(pos);
        rt.setSizeDelta(size);
        // A plain pointer is enough: the scene keeps the object once the local shared_ptr is gone.
        return go.get();
    }
    static engine::Text* Label(engine::GameObject* parent, const std::string& s, Vec2 size) {
        auto* t = Box(parent, "label", {0, 0}, size)->AddComponent<engine::Text>();
        t->text = s;
        t->fontSize = 40;
        t->alignment = engine::TextAnchor::MiddleCenter;
        // The text must not take the pointer from the button or row it lies on.
        t->raycastTarget = false;
        return t;
    }

    void BuildPanel() {
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        auto canvasGo = engine::GameObject::Create("Canvas");
        canvasGo->setLayer(engine::kUiLayer);
        canvasGo->AddComponent<engine::Canvas>();
        auto* scaler = canvasGo->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1080, 1920};
        scaler->matchWidthOrHeight = 1;
        canvasGo->AddComponent<engine::GraphicRaycaster>();

        engine::GameObject* panel = Box(canvasGo.get(), "TestPanel", {0, 0}, {0, 0});
        engine::RectTransform* panelRt = panel->GetComponent<engine::RectTransform>();
        // Anchors in opposite corners with a zero size delta stretch the panel over the whole
        // canvas.
        panelRt->setAnchorMin({0, 0});
        panelRt->setAnchorMax({1, 1});
        panel->AddComponent<engine::Image>()->color = {0.12f, 0.14f, 0.3f, 1};

        engine::GameObject* buttonGo = Box(panel, "PlayButton", kButtonAt, {420, 140});
        buttonGo->AddComponent<engine::Image>()->color = kButtonColor;
        buttonGo->AddComponent<engine::Button>()->onClick.AddListener([this] { ++clicks; });
        Label(buttonGo, "Play", {300, 100});

        engine::GameObject* view = Box(panel, "LevelScroll", kListAt, {900, kViewHeight});
        view->AddComponent<engine::Image>()->color = {0.05f, 0.05f, 0.1f, 1};
        view->AddComponent<engine::RectMask2D>();
        scroll = view->AddComponent<engine::ScrollRect>();
        content = Box(view, "content", {0, 0}, {0, 0})->GetComponent<engine::RectTransform>();
        // With the pivot on the top edge, the content's anchored y is the distance scrolled, which
        // the test reads as its offset.
        content->setPivot({0.5f, 1});
        scroll->setContent(content);

        auto data = std::make_shared<std::vector<Entry>>();
        for (int i = 1; i <= 1000; ++i) data->push_back({i});
        // The constructor already builds the first rows through the factory, at a time when list
        // is still null because the assignment comes after it. A row is 100 high with 10 above and
        // below, so rows are 120 apart.
        list = std::make_unique<List>(
            scroll, kViewHeight, 1, Vec2{860, 100}, framework::VItemPadding{10, 10, 10, 10}, data, true,
            [this](const Entry& e) { return MakeItem(e); }, true);
    }

    std::shared_ptr<EntryItem> MakeItem(const Entry& e) {
        ++made;
        // Skipped during the first build, when list is null. Later, a new item while hidden ones
        // wait would mean that the list does not reuse them.
        if (list && !list->tempItemList().empty()) ++madeWhileRecycledWaited;
        engine::GameObject* go = Box(content->gameObject(), "item", {}, {860, 100});
        auto* rt = go->GetComponent<engine::RectTransform>();
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        rt->setPivot({0.5f, 0});
        go->AddComponent<engine::Image>()->color = {0.3f, 0.5f, 0.8f, 1};
        return std::make_shared<EntryItem>(go, Label(go, "", {800, 80}), e);
    }

    // The keys bound to the live items, and the items themselves.
    std::set<int> LiveKeys() const {
        std::set<int> keys;
        for (const auto& [line, items] : list->dictToShowingItem())
            for (const auto& item : items) keys.insert(item->entry.key);
        return keys;
    }
    std::map<EntryItem*, int> Bindings() const {
        // Keyed by the item's address, so an item that was reused appears in a later snapshot
        // under the same address with another key.
        std::map<EntryItem*, int> out;
        for (const auto& [line, items] : list->dictToShowingItem())
            for (const auto& item : items) out[item.get()] = item->entry.key;
        return out;
    }

    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::unique_ptr<List> list;
    int clicks = 0;
    int made = 0;
    int madeWhileRecycledWaited = 0;
};

// One script line: frame, action and whole pixels, as in 5 down 270 120. Fractions are cut off.
std::string Line(int frame, const char* action, Vec2 p) {
    return std::to_string(frame) + " " + action + " " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)) +
           "\n";
}

TEST_F(ScriptedInputScenarioTest, ClickOnTheButtonAndDragOfTheListThroughTheFrameLoop) {
    const Vec2 button = ScreenAt(kButtonAt);
    // Canvas y -640 is pixel 800. Eight moves of 50 on frames 13 to 20 end at pixel 400, still
    // within the list's 300 to 900 and clear of the button, which ends at 155.
    const Vec2 dragFrom = ScreenAt({kListAt.x, kListAt.y - 400});
    std::string text = "# the button, then a drag of the list upwards\n";
    text += Line(5, "down", button);
    text += Line(7, "up", button);
    text += Line(12, "down", dragFrom);
    for (int i = 1; i <= 8; ++i) text += Line(12 + i, "move", {dragFrom.x, dragFrom.y - 50.f * float(i)});
    text += Line(21, "up", {dragFrom.x, dragFrom.y - 400});
    engine::InputScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(text, error)) << error;

    const int madeAtStart = made;
    const std::set<int> keysAtStart = LiveKeys();
    const std::map<EntryItem*, int> bindingsAtStart = Bindings();
    ASSERT_EQ(*keysAtStart.begin(), 1);

    const fs::path shot = fs::path(BOUNCE_BINARY_DIR) / "screenshots" / "scripted_input_scenario.png";
    fs::create_directories(shot.parent_path());
    // A picture left from an earlier run must not pass for the one this run writes.
    fs::remove(shot);
    engine::Loop loop;
    loop.pumpEvents = [] { engine::Display::PumpEvents(); };
    loop.takeFocusChanges = [] { return engine::Display::TakeFocusChanges(); };
    loop.render = [] { engine::Display::RenderFrame(); };
    loop.screenshot = [](const std::string& path) { return engine::Display::SaveScreenshot(path); };
    loop.script = &script;
    engine::LoopOptions options;
    options.headless = true;
    // The last scripted event is on frame 21; the rest gives the list time to glide, and the
    // picture is taken at the end, on frame 60.
    options.maxFrames = 60;
    options.screenshotPath = shot.string();
    options.screenshotAt = 60;
    ASSERT_EQ(loop.Run(options), 0);
    ASSERT_TRUE(loop.screenshotWritten());

    EXPECT_EQ(clicks, 1) << "the press and release on the button click it once; the drag clicks nothing";

    // The drag begins past the press threshold and carries the content 700 canvas units; the list
    // glides on after the release.
    const float offset = content->anchoredPosition().y;
    EXPECT_GT(offset, 600);
    EXPECT_FALSE(scroll->dragging());
    const std::set<int> keys = LiveKeys();
    // Rows are numbered like their keys, from 1. At an offset of 700 the top row is int(5.83) + 1
    // = 6 and the bottom one int(15.83) = 15, the last row whose cell is wholly in view.
    const int topRow = int(offset / 120) + 1, bottomRow = int((offset + kViewHeight) / 120);
    EXPECT_FALSE(keys.count(1)) << "the first row scrolled out of the live lines";
    EXPECT_TRUE(keys.count(topRow)) << "offset " << offset;
    EXPECT_TRUE(keys.count(bottomRow)) << "offset " << offset;
    // The rows that came into view reuse the items of those that left: at most the one line the
    // list keeps ahead is new, and nothing is made while recycled items wait.
    EXPECT_LE(made, madeAtStart + 1);
    EXPECT_EQ(madeWhileRecycledWaited, 0);
    // Counts items present in both snapshots that now carry another key, which is reuse seen
    // directly; new items are left out.
    int rebound = 0;
    for (const auto& [item, key] : Bindings()) {
        auto it = bindingsAtStart.find(item);
        if (it != bindingsAtStart.end() && it->second != key) ++rebound;
    }
    EXPECT_GT(rebound, 0);

    std::ifstream in(shot, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto img = engine::DecodePng(bytes.str());
    ASSERT_TRUE(img.has_value());
    // The size is asserted because the sampling below does no bounds check.
    ASSERT_EQ(img->width, 540);
    ASSERT_EQ(img->height, 960);
    auto at = [&](Vec2 p) {
        const uint8_t* px = &img->pixels[(size_t(p.y) * size_t(img->width) + size_t(p.x)) * 4];
        return std::vector<int>{px[0], px[1], px[2]};
    };
    // The button's own colour beside its label, and more than the panel's backdrop on screen.
    const auto side = at({button.x - 90, button.y});
    // The sample lies at x = 180: the button runs from 165 to 375 and its label box from 195 to
    // 345, so it falls between the two edges. The button colour has red well above green and green
    // well above blue, and the margins leave room for rounding.
    EXPECT_GT(side[0], 200);
    EXPECT_GT(side[0], side[1] + 40);
    EXPECT_GT(side[1], side[2] + 40);
    std::set<std::vector<int>> colours;
    for (int y = 0; y < img->height; y += 4)
        for (int x = 0; x < img->width; x += 4) colours.insert(at({float(x), float(y)}));
    EXPECT_GT(colours.size(), 4u) << "backdrop, button, list, rows and text";
}

}  // namespace
