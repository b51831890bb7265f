// Frame time of a busy screen: 50 widgets (images, texts, buttons) on a scaled canvas over a
// recycling list of 1,000 items that scrolls by code every frame, run headless through the
// frame loop and the renderer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
#include "framework/ui_data/UGUIEndlessScrollV.h"

namespace {

using engine::Vec2;

struct Entry {
    int key = 0;
};

// A list row: a background with its number as text.
class EntryItem : public framework::VUIComponent, public framework::IEndlessScrollComp<Entry> {
    ENGINE_TYPE(EntryItem, framework::VUIComponent)
  public:
    EntryItem(engine::GameObject* go, engine::Text* label, Entry e) : VUIComponent(go), label_(label) {
        Show(e);
    }
    void HideCompSelf() override {
        if (auto* go = gameobject()) go->SetActive(false);
    }
    void RefleshCompMessage(const Entry& e) override {
        Show(e);
        if (auto* go = gameobject()) go->SetActive(true);
    }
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
    engine::Text* label_;
    Entry entry_;
};

engine::GameObject* Box(engine::GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
    auto go = engine::GameObject::Create(name);
    go->setLayer(engine::kUiLayer);
    go->transform().SetParent(&parent->transform(), false);
    engine::RectTransform& rt = engine::RequireRectTransform(*go);
    rt.setAnchoredPosition(pos);
    rt.setSizeDelta(size);
    return go.get();
}

engine::Image* AddImage(engine::GameObject* go, engine::Color c) {
    auto* img = go->AddComponent<engine::Image>();
    img->color = c;
    return img;
}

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
            Vec2 pos{-450.f + 100.f * float(i % 10), 880.f - 90.f * float(i / 10)};
            AddImage(Box(canvas, "icon" + std::to_string(i), pos, {80, 80}),
                     {0.2f + 0.04f * float(i), 0.5f, 0.8f, 1});
        }
        for (int i = 0; i < 15; ++i) {
            Vec2 pos{-400.f + 200.f * float(i % 5), 680.f - 60.f * float(i / 5)};
            AddText(Box(canvas, "text" + std::to_string(i), pos, {190, 50}), "Score " + std::to_string(i * 100),
                    32);
        }
        for (int i = 0; i < 15; ++i) {
            Vec2 pos{-420.f + 210.f * float(i % 5), -760.f - 90.f * float(i / 5)};
            engine::GameObject* b = Box(canvas, "button" + std::to_string(i), pos, {190, 80});
            AddImage(b, {0.95f, 0.6f, 0.1f, 1});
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
        content->setPivot({0.5f, 1});
        scroll->setContent(content);

        auto data = std::make_shared<std::vector<Entry>>();
        for (int i = 0; i < kItems; ++i) data->push_back({i + 1});
        list = std::make_unique<framework::UGUIEndlessScrollV<EntryItem, Entry>>(
            scroll, kViewHeight, 1, Vec2{860, 100}, framework::VItemPadding{10, 10, 10, 10}, data, true,
            [this](const Entry& e) { return MakeItem(e); }, true);
    }
    ~Screen() {
        list->RemoveEndlessControll();
        list.reset();
    }

    float maxOffset() const { return content->rect().height - kViewHeight; }

    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::unique_ptr<framework::UGUIEndlessScrollV<EntryItem, Entry>> list;
    int clicks = 0;
    int made = 0;

  private:
    std::shared_ptr<EntryItem> MakeItem(const Entry& e) {
        ++made;
        engine::GameObject* go = Box(content->gameObject(), "item", {}, {860, 100});
        engine::RectTransform* rt = go->GetComponent<engine::RectTransform>();
        rt->setAnchorMin({0.5f, 1});
        rt->setAnchorMax({0.5f, 1});
        // Cells sit at -row * height: the bottom edge there puts row 1 flush with the top.
        rt->setPivot({0.5f, 0});
        AddImage(go, {0.3f, 0.3f, 0.45f, 1});
        engine::Text* label = AddText(Box(go, "label", {0, 0}, {800, 80}), "", 36);
        return std::make_shared<EntryItem>(go, label, e);
    }
};

void BM_ScrollingScreenFrame(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    engine::World::Reset();
    engine::Input::Reset();
    engine::Time::Reset();
    framework::SetShowLog(false);
    engine::DisplayConfig cfg;
    cfg.headless = true;
    if (!engine::Display::Open(cfg)) {
        state.SkipWithError("the headless display did not open");
        return;
    }
    {
        Screen screen;
        engine::Loop loop;
        loop.render = [] { engine::Display::RenderFrame(); };
        const float speed = 37.f;  // canvas units per frame: a line every few frames
        float offset = 0, step = speed;
        for (int i = 0; i < 3; ++i) loop.RunFrame(1.f / 60.f);  // starts, fonts and first layout
        const int madeBefore = screen.made;
        for (auto _ : state) {
            offset += step;
            if (offset >= screen.maxOffset() || offset <= 0) step = -step;
            screen.content->setAnchoredPosition({0, offset});
            loop.RunFrame(1.f / 60.f);
        }
        state.counters["items_made_while_scrolling"] = double(screen.made - madeBefore);
        state.counters["live_lines"] = double(screen.list->dictToShowingItem().size());
    }
    engine::World::Reset();
    engine::Display::Close();
}
BENCHMARK(BM_ScrollingScreenFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
