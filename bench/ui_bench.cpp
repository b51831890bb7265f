// Frame time of a busy screen: 50 widgets (images, texts, buttons) on a scaled canvas over a
// recycling list of 1,000 items that scrolls by code every frame, run headless through the
// frame loop and the renderer.
//
// Also: one frame of the level list while it scrolls: 2,000 level cells, four to a row, in the
// recycling list with the level list's geometry (130 x 130 cells, margins of 20, a 1,020 high
// view on the 720 x 1280 canvas), each cell with its number, lock and three stars, run headless
// through the frame loop and the renderer. The content moves by code every frame, back and forth
// over the whole list.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ScrollBenchSupport.h"
#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/UGUIEndlessScrollV.h"

using benchsupport::AddImage;
using benchsupport::Box;

namespace {

using engine::Vec2;

// Times whole frames of two scrolling screens, each built in code by its constructor: a canvas, a
// scroll view and a recycling list over shared data. The list gets its cells from a callback into
// the screen, which counts each one it builds, and refills existing cells through
// RefleshCompMessage. Both benchmarks pass ScrollFrames a speed, a factory for the screen and a
// report callback. The report compares the build count with its earlier value, which shows whether
// scrolling reuses cells or keeps making new ones.
struct Entry {
    int key = 0;
};

// A list row: a background with its number as text.
class EntryItem : public framework::VUIComponent, public framework::IEndlessScrollComp<Entry> {
    ENGINE_TYPE(EntryItem, framework::VUIComponent)
  public:
    // The caller has already built the object and its label; the item keeps a plain pointer to the
    // label and writes the first text at once.
    EntryItem(engine::GameObject* go, engine::Text* label, Entry e) : VUIComponent(go), label_(label) {
        Show(e);
    }
    // Hides the object but keeps it, so that RefleshCompMessage can fill it with another entry and
    // show it again.
    void HideCompSelf() override {
        if (auto* go = gameobject()) go->SetActive(false);
    }
    void RefleshCompMessage(const Entry& e) override {
        Show(e);
        if (auto* go = gameobject()) go->SetActive(true);
    }
    // Rewrites the text from the stored entry and leaves the active state alone, so a hidden row
    // stays hidden.
    void RefleshMessageSelf() override { Show(entry_); }
    void DoDestroy() override {
        if (auto* go = gameobject()) engine::World::Destroy(go);
        VUIComponent::DoDestroy();
    }

  private:
    void Show(const Entry& e) {
        entry_ = e;
        if (label_) label_->text = "Level " + std::to_string(e.key);
    }
    // Not owned: it sits on a child of the row's object. With a null label Show still stores the
    // entry.
    engine::Text* label_;
    Entry entry_;
};

engine::Text* AddText(engine::GameObject* go, const std::string& s, int size) {
    auto* t = go->AddComponent<engine::Text>();
    t->text = s;
    t->fontSize = size;
    t->alignment = engine::TextAnchor::MiddleCenter;
    return t;
}

// The screen: canvas units at the reference resolution, twice the headless display's pixels.
class Screen {
  public:
    // The view's box, the list and maxOffset all use this height; if they differed, the scroll
    // range would not match what is visible.
    static constexpr float kViewHeight = 1200;
    static constexpr int kItems = 1000;

    Screen() {
        auto canvasGo = engine::GameObject::Create("Canvas");
        canvasGo->setLayer(engine::kUiLayer);
        canvasGo->AddComponent<engine::Canvas>();
        auto* scaler = canvasGo->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {1080, 1920};
        scaler->matchWidthOrHeight = 1;
        canvasGo->AddComponent<engine::GraphicRaycaster>();
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        engine::GameObject* canvas = canvasGo.get();

        // 50 widgets around the list: 20 images, 15 texts, 15 labelled buttons.
        for (int i = 0; i < 20; ++i) {
            // Ten icons to a row: i = 13 is column 3 of row 1, at (-150, 790).
            Vec2 pos{-450.f + 100.f * float(i % 10), 880.f - 90.f * float(i / 10)};
            AddImage(Box(canvas, "icon" + std::to_string(i), pos, {80, 80}),
                     {0.2f + 0.04f * float(i), 0.5f, 0.8f, 1});
        }
        for (int i = 0; i < 15; ++i) {
            Vec2 pos{-400.f + 200.f * float(i % 5), 680.f - 60.f * float(i / 5)};
            AddText(Box(canvas, "text" + std::to_string(i), pos, {190, 50}),
                    "Score " + std::to_string(i * 100), 32);
        }
        for (int i = 0; i < 15; ++i) {
            Vec2 pos{-420.f + 210.f * float(i % 5), -760.f - 90.f * float(i / 5)};
            engine::GameObject* b = Box(canvas, "button" + std::to_string(i), pos, {190, 80});
            AddImage(b, {0.95f, 0.6f, 0.1f, 1});
            // The listener captures this, so the screen must not move in memory while its buttons
            // exist; the benchmark holds it in a unique_ptr.
            b->AddComponent<engine::Button>()->onClick.AddListener([this] { ++clicks; });
            AddText(Box(b, "label", {0, 0}, {180, 70}), "Play " + std::to_string(i), 30);
        }

        // The list between them.
        engine::GameObject* view = Box(canvas, "scroll", {0, -40}, {900, kViewHeight});
        AddImage(view, {0.1f, 0.1f, 0.2f, 1});
        view->AddComponent<engine::RectMask2D>();
        scroll = view->AddComponent<engine::ScrollRect>();
        engine::GameObject* contentGo = Box(view, "content", {0, 0}, {0, 0});
        content = contentGo->GetComponent<engine::RectTransform>();
        // A pivot at the top centre keeps the upper edge in place when the content's height
        // changes, so the list grows downwards.
        content->setPivot({0.5f, 1});
        scroll->setContent(content);

        auto data = std::make_shared<std::vector<Entry>>();
        for (int i = 0; i < kItems; ++i) data->push_back({i + 1});
        // One column of 860 x 100 cells. The callback parents new items to content, so content has
        // to be set before the list can ask for any.
        list = std::make_unique<framework::UGUIEndlessScrollV<EntryItem, Entry>>(
            scroll, kViewHeight, 1, Vec2{860, 100}, framework::VItemPadding{10, 10, 10, 10}, data, true,
            [this](const Entry& e) { return MakeItem(e); }, true);
    }
    // Only the list is taken down here; the canvas and the widgets around it are not destroyed by
    // the screen.
    ~Screen() {
        list->RemoveEndlessControll();
        list.reset();
    }

    // The farthest the content can travel: a content 5,000 units high would leave 5,000 - 1,200 =
    // 3,800.
    float maxOffset() const { return content->rect().height - kViewHeight; }

    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::unique_ptr<framework::UGUIEndlessScrollV<EntryItem, Entry>> list;
    int clicks = 0;
    // Goes up only in MakeItem, so a rise during scrolling means that new items were built.
    int made = 0;

  private:
    std::shared_ptr<EntryItem> MakeItem(const Entry& e) {
        ++made;
        engine::GameObject* go = Box(content->gameObject(), "item", {}, {860, 100});
        engine::RectTransform* rt = go->GetComponent<engine::RectTransform>();
        // Both anchors are the same point, the top centre of the content, so the item keeps its
        // own size whatever the content's size is.
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        // Cells sit at -row * height: the bottom edge there puts row 1 flush with the top.
        rt->setPivot({0.5f, 0});
        AddImage(go, {0.3f, 0.3f, 0.45f, 1});
        // The label starts empty because the EntryItem constructor writes its text.
        engine::Text* label = AddText(Box(go, "label", {0, 0}, {800, 80}), "", 36);
        return std::make_shared<EntryItem>(go, label, e);
    }
};

void BM_ScrollingScreenFrame(benchmark::State& state) {
    // At this speed a 100-unit cell passes in about 2.7 frames, so some frames bring in a new line
    // and others only move the existing ones.
    const float speed = 37.f;  // canvas units per frame: a line every few frames
    benchsupport::ScrollFrames<Screen>(
        state, speed, [] { return std::make_unique<Screen>(); },
        [](benchmark::State& st, Screen& screen, int madeBefore) {
            // Zero means that no item was built after madeBefore was taken: every line that came
            // into view reused an existing one.
            st.counters["items_made_while_scrolling"] = double(screen.made - madeBefore);
            st.counters["live_lines"] = double(screen.list->dictToShowingItem().size());
        });
}
BENCHMARK(BM_ScrollingScreenFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

namespace levellist {

using engine::Vec2;
using Row = std::shared_ptr<framework::LevelInfoRowData>;

constexpr int kLevels = 2000;
// Levels up to and including this one are open. The list is also sent to this position at the
// start, where open and locked cells meet.
constexpr int kUnlocked = 1000;
constexpr float kViewHeight = 1020;
constexpr float kCell = 130;
// Used for the list's padding and again in the cell's pivot; the two have to agree.
constexpr int kMargin = 20;

// Stars of each level, as the save file holds them: the open levels earned 1 to 3.
int StarsOf(int level) { return level <= kUnlocked ? 1 + level % 3 : 0; }

// A level cell: number, lock or open face, three stars coloured by the level's stars.
class LevelCell : public framework::VUIComponent, public framework::IEndlessScrollComp<Row> {
    ENGINE_TYPE(LevelCell, framework::VUIComponent)
  public:
    // Builds both faces at full size in the same place and later shows one of them. The stars are
    // children of the open face and vanish with it, while the number belongs to the root and stays
    // visible on either face.
    LevelCell(engine::GameObject* root, Row row) : VUIComponent(root) {
        open_ = Box(root, "Unlock", {0, 0}, {kCell, kCell});
        AddImage(open_, {0.18f, 0.66f, 1, 1});
        lock_ = Box(root, "Lock", {0, 0}, {kCell, kCell});
        AddImage(lock_, {0.56f, 0.58f, 0.7f, 1});
        // The stars are 36 wide and centred at -36, 0 and 36, so they touch without overlapping.
        for (int i = 0; i < 3; ++i)
            stars_[i] = AddImage(Box(open_, "Star", {-36.f + 36.f * float(i), -40}, {36, 36}), {1, 1, 1, 1});
        num_ = Box(root, "Num", {0, 14}, {120, 60})->AddComponent<engine::Text>();
        num_->fontSize = 44;
        num_->alignment = engine::TextAnchor::MiddleCenter;
        // Has to come last, since it writes to the number, both faces and the stars made above.
        RefleshCompMessage(row);
    }
    // The activeSelf check skips the call when the cell is already hidden.
    void HideCompSelf() override {
        if (auto* go = gameobject(); go && go->activeSelf()) go->SetActive(false);
    }
    // Stores the row first because RefleshMessageSelf reads it back from row_. The row must not be
    // null.
    void RefleshCompMessage(const Row& row) override {
        row_ = row;
        num_->text = std::to_string(row->sortIndex);
        RefleshMessageSelf();
    }
    // Derives the whole look from row_ and, unlike EntryItem's version, also shows the cell again
    // if it was hidden.
    void RefleshMessageSelf() override {
        const bool locked = row_->sortIndex > kUnlocked;
        lock_->SetActive(locked);
        open_->SetActive(!locked);
        // Level 1000 gets 1 + 1000 % 3 = 2 stars and level 1001 gets 0. All three colours are set
        // each time, so a reused cell keeps nothing of its previous level.
        const int stars = StarsOf(row_->sortIndex);
        for (int i = 0; i < 3; ++i)
            stars_[i]->color = i < stars ? engine::Color{1, 0.8f, 0, 1} : engine::Color{0.3f, 0.3f, 0.4f, 1};
        // Shown only after the contents are set, so the cell does not reappear with its former
        // level.
        if (auto* go = gameobject(); go && !go->activeSelf()) go->SetActive(true);
    }
    void DoDestroy() override {
        if (auto* go = gameobject()) engine::World::Destroy(go);
        VUIComponent::DoDestroy();
    }

  private:
    // Shares ownership with the data vector, so the row stays alive as long as a cell refers to
    // it.
    Row row_;
    // The pointers from here down refer to parts of the root object and are not owned; they must
    // not be used once DoDestroy has destroyed it.
    engine::GameObject* open_ = nullptr;
    engine::GameObject* lock_ = nullptr;
    std::array<engine::Image*, 3> stars_{};
    engine::Text* num_ = nullptr;
};

using LevelScroll = framework::UGUIEndlessScrollV<LevelCell, Row>;

// The level list's counterpart to Screen. It offers the same scroll, content, list, made and
// maxOffset members, as ScrollFrames is instantiated with both classes.
class LevelListScreen {
  public:
    LevelListScreen() {
        auto canvasGo = engine::GameObject::Create("Canvas");
        canvasGo->setLayer(engine::kUiLayer);
        canvasGo->AddComponent<engine::Canvas>();
        auto* scaler = canvasGo->AddComponent<engine::CanvasScaler>();
        scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {720, 1280};
        scaler->matchWidthOrHeight = 1;
        canvasGo->AddComponent<engine::GraphicRaycaster>();
        engine::GameObject::Create("EventSystem")->AddComponent<engine::EventSystem>();
        engine::GameObject* canvas = canvasGo.get();
        AddImage(Box(canvas, "Background", {0, 0}, {720, 1280}), {0.12f, 0.15f, 0.31f, 1});

        engine::GameObject* view = Box(canvas, "Scroll", {0, -115}, {700, kViewHeight});
        AddImage(view, {0.1f, 0.1f, 0.2f, 1});
        view->AddComponent<engine::RectMask2D>();
        scroll = view->AddComponent<engine::ScrollRect>();
        content = Box(view, "Content", {0, 0}, {0, 0})->GetComponent<engine::RectTransform>();
        content->setPivot({0.5f, 1});
        scroll->setContent(content);

        auto rows = std::make_shared<std::vector<Row>>();
        for (int i = 1; i <= kLevels; ++i) {
            auto row = std::make_shared<framework::LevelInfoRowData>();
            // The key differs from the level number: level 1 has key 10001. The cells read only
            // sortIndex.
            row->key = 10000 + i;
            row->sortIndex = i;
            rows->push_back(row);
        }
        // Four cells take 4 * 130 = 520 of the view's 700 units, which leaves 180 for the margins.
        list = std::make_unique<LevelScroll>(
            scroll, kViewHeight, 4, Vec2{kCell, kCell},
            framework::VItemPadding{kMargin, kMargin, kMargin, kMargin}, rows, true,
            [this](const Row& row) { return MakeCell(row); }, true);
        // Starts deep in the list, around the last open level, and not at the top.
        list->GoToItemPosition(kUnlocked);
    }
    ~LevelListScreen() {
        list->RemoveEndlessControll();
        list.reset();
    }

    float maxOffset() const { return content->rect().height - kViewHeight; }

    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::unique_ptr<LevelScroll> list;
    int made = 0;

  private:
    std::shared_ptr<LevelCell> MakeCell(const Row& row) {
        ++made;
        engine::GameObject* go = Box(content->gameObject(), "item_chall_comp", {}, {kCell, kCell});
        auto* rt = go->GetComponent<engine::RectTransform>();
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        // The pivot's y is -20 / 130, about -0.154 of the cell height, which puts it 20 units
        // below the bottom edge. The cell therefore sits one margin higher than the position it is
        // given.
        rt->setPivot({0.5f, -float(kMargin) / kCell});
        return std::make_shared<LevelCell>(go, row);
    }
};

// The argument is the speed in canvas units per frame. At 85 a 130-unit cell takes about one and a
// half frames to pass; at 400 about three cell heights go by in each frame, so several rows have
// to be refilled at once.
void BM_LevelListScrollFrame(benchmark::State& state) {
    benchsupport::ScrollFrames<LevelListScreen>(
        state, float(state.range(0)), [] { return std::make_unique<LevelListScreen>(); },
        [](benchmark::State& st, LevelListScreen& screen, int madeBefore) {
            st.counters["cells_made_while_scrolling"] = double(screen.made - madeBefore);
            // The size of the list's map of showing items, to be read next to the full level
            // count: it should depend on the view and not on the number of levels.
            st.counters["live_rows"] = double(screen.list->dictToShowingItem().size());
            st.counters["levels"] = double(kLevels);
        });
}
BENCHMARK(BM_LevelListScrollFrame)->Arg(85)->Arg(400)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace levellist

BENCHMARK_MAIN();
