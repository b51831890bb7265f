/*
 * Drives a paged slider that shows its pages with three reused items. The fixture builds it with
 * Make, feeds pointer events to its drag listener and steps frames by hand, so drags and glides
 * run without real time. Page turns are collected in changes through onPageChange, while
 * CheckItems compares the three items with the current page. Make must come before a drag or a
 * frame, since it creates the slider that both rely on.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "framework/ui_data/UISliderViewController.h"

namespace {

using namespace framework;
using engine::Vec2;

class Page : public VUIComponent, public ISliderScrollComp<std::string> {
    ENGINE_TYPE(Page, VUIComponent)
  public:
    using VUIComponent::VUIComponent;
    void RefleshCompMessage(int key, const std::string& message) override {
        shown = message;
        lastKey = key;
    }
    void RefleshMessageSelf() override {}
    void DoRecycleItems() override { recycled = true; }
    std::string shown;
    int lastKey = -1;
    bool recycled = false;
};

using Slider = UISliderViewController<Page, std::string>;
// Distance between neighbouring items, and so how far the content moves per page; dragging past
// half of it, 300, turns the page.
constexpr float B = 600;

class SliderViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::World::Reset();
        engine::Time::Reset();
        sliderGo = engine::GameObject::Create("slider");
        engine::RequireRectTransform(*sliderGo);
        group = sliderGo->AddComponent<engine::CanvasGroup>();
        auto contentGo = engine::GameObject::Create("content");
        contentGo->transform().SetParent(&sliderGo->transform(), false);
        content = &engine::RequireRectTransform(*contentGo);
    }
    void TearDown() override {
        // The slider goes first, as it was built from raw pointers to objects of the world being
        // reset.
        slider.reset();
        engine::World::Reset();
    }

    // Lays three items at x = -600, 0 and 600. Make(5) gives keys 501 to 505 for page0 to page4; a
    // page index mistaken for a key would find no record.
    void Make(int pages) {
        std::vector<int> keys;
        std::map<int, std::string> records;
        for (int i = 0; i < pages; ++i) {
            keys.push_back(501 + i);
            records[501 + i] = "page" + std::to_string(i);
        }
        std::vector<std::shared_ptr<Page>> items;
        for (int i = 0; i < 3; ++i) {
            auto go = engine::GameObject::Create("item" + std::to_string(i));
            go->transform().SetParent(&content->transform(), false);
            engine::RequireRectTransform(*go).setAnchoredPosition({(i - 1) * B, 20});
            items.push_back(std::make_shared<Page>(go.get()));
        }
        // The owner fills the three items before use.
        items[0]->RefleshCompMessage(0, "page" + std::to_string(pages - 1));
        items[1]->RefleshCompMessage(0, "page0");
        items[2]->RefleshCompMessage(0, "page1");
        slider = std::make_unique<Slider>(sliderGo.get(), keys, records, Vec2{B, 400}, items, content, 20.f);
        slider->onPageChange.Add([this](int page) { changes.push_back(page); });
        this->pages = pages;
    }

    // pointerDrag names the object being dragged: the slider itself unless a target is given.
    engine::PointerEventData Event(float x, engine::GameObject* target = nullptr) {
        engine::PointerEventData e;
        e.position = {x, 500};
        e.pointerDrag = engine::Ref<engine::GameObject>(target ? target : sliderGo.get());
        e.dragging = true;
        return e;
    }

    MDragEventTriggerListener* listener() const {
        return sliderGo->GetComponent<MDragEventTriggerListener>();
    }
    void Begin(float x) {
        auto e = Event(x);
        listener()->OnBeginDrag(e);
    }
    void DragTo(float x) {
        auto e = Event(x);
        listener()->OnDrag(e);
    }
    void End(float x) {
        auto e = Event(x);
        listener()->OnEndDrag(e);
    }
    // Time advances before the update so that the glide step sees dt; the flush then carries out
    // queued destroys.
    void Frame(float dt = 1.f / 60.f) {
        engine::Time::BeginFrame(dt);
        slider->DoLateUpdate();
        engine::World::Get().FlushDestroyed();
    }
    void Settle() {
        for (int i = 0; i < 300; ++i) Frame();
    }

    // The items sit left, centre and right of the resting content and show the pages around
    // the current one.
    void CheckItems(const char* where) {
        SCOPED_TRACE(where);
        const int cur = slider->PreItemIndex();
        const auto& items = slider->itemList();
        ASSERT_EQ(items.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            // C++ gives -1 % 5 = -1, so pages is added before the second %: on page 0 of 5 the
            // left item maps to (-1 + 5) % 5 = 4.
            const int page = ((cur + i - 1) % pages + pages) % pages;
            EXPECT_EQ(items[i]->shown, "page" + std::to_string(page)) << "item " << i;
            Vec2 p = items[i]->recttransform()->anchoredPosition();
            // Item positions are relative to the content, so its rest is subtracted. With a
            // resting x of -1200 the items stand at 600, 1200 and 1800, which appears as -600, 0
            // and 600.
            EXPECT_FLOAT_EQ(p.x, (i - 1) * B - slider->restingPosition().x) << "item " << i;
            EXPECT_FLOAT_EQ(p.y, 20);
        }
    }

    std::shared_ptr<engine::GameObject> sliderGo;
    engine::CanvasGroup* group = nullptr;
    engine::RectTransform* content = nullptr;
    std::unique_ptr<Slider> slider;
    std::vector<int> changes;
    int pages = 0;
};

TEST_F(SliderViewTest, DraggingPastHalfAnItemTurnsOncePerHalf) {
    Make(5);
    Begin(1000);
    float x = 1000;
    for (int i = 0; i < 7; ++i) DragTo(x -= 50);  // content at -350: past half of 600
    EXPECT_EQ(changes, std::vector<int>{1});
    CheckItems("after one turn");
    // The next threshold counts from the new rest at -600, so it lies at -600 - 300 = -900.
    for (int i = 0; i < 6; ++i) DragTo(x -= 100);  // at -950: past the next half
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    CheckItems("after two turns");
    End(x);
    EXPECT_FALSE(group->blocksRaycasts) << "input waits while the content settles";
    Settle();
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, -2 * B);
    EXPECT_TRUE(group->blocksRaycasts);
    // Back the other way: dragging right past half turns to the previous page.
    Begin(0);
    // Seven steps of 50 bring the content from -1200 to -850, past the midpoint -900 between pages
    // 2 and 1.
    for (int i = 0; i < 7; ++i) DragTo((i + 1) * 50.f);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 1}));
    CheckItems("after turning back");
}

// A move of 30 is far below half an item, so a turn here comes from the swipe alone. 30 in 0.1 s
// turns; 10 in 0.1 s or 30 in 0.3 s does not. From page 0, left gives page 1 and right wraps to 4.
TEST_F(SliderViewTest, QuickSwipesTurnSmallOrSlowOnesDoNot) {
    struct Case {
        float dx;
        float seconds;
        std::vector<int> changes;
    };
    const Case cases[] = {
        {-30, 0.1f, {1}}, {30, 0.1f, {4}}, {-10, 0.1f, {}}, {10, 0.1f, {}}, {-30, 0.3f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        SetUp();
        changes.clear();
        Make(5);
        Begin(500);
        DragTo(500 + c.dx / 2);
        // The clock moves between the two drag steps, so the whole swipe lasts c.seconds.
        engine::Time::BeginFrame(c.seconds);
        DragTo(500 + c.dx);
        End(500 + c.dx);
        EXPECT_EQ(changes, c.changes);
        CheckItems("after the swipe");
        Settle();
        EXPECT_FLOAT_EQ(content->anchoredPosition().x, slider->restingPosition().x);
        TearDown();
    }
}

TEST_F(SliderViewTest, PagesWrapAtBothEnds) {
    Make(5);
    // GoToAimPosition counts pages from 1 while PreItemIndex counts from 0, so 5 means index 4.
    slider->GoToAimPosition(5);
    EXPECT_EQ(slider->PreItemIndex(), 4);
    CheckItems("on the last page");
    Settle();
    ASSERT_TRUE(slider->GoToRightAimPosition());
    EXPECT_EQ(slider->PreItemIndex(), 0);
    EXPECT_EQ(slider->itemList()[0]->shown, "page4");
    CheckItems("wrapped to the first page");
    Settle();
    ASSERT_TRUE(slider->GoToLeftAimPosition());
    EXPECT_EQ(slider->PreItemIndex(), 4);
    EXPECT_EQ(changes, (std::vector<int>{4, 0, 4}));
    // The setter wraps as well: with five pages, -1 becomes 4 and 5 becomes 0.
    slider->PreItemIndex(-1);
    EXPECT_EQ(slider->PreItemIndex(), 4);
    slider->PreItemIndex(5);
    EXPECT_EQ(slider->PreItemIndex(), 0);
}

TEST_F(SliderViewTest, GoToAimPositionRefusesBadNumbersAndTheCurrentPage) {
    Make(5);
    for (unsigned bad : {0u, 6u}) {
        engine::LogCapture log;
        slider->GoToAimPosition(bad);
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "这里传值错误了")) << bad;
    }
    // Page 1 is already current: no change is reported and input stays open, so no glide began.
    slider->GoToAimPosition(1);
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(group->blocksRaycasts);
    slider->GoToAimPosition(3);
    EXPECT_EQ(changes, std::vector<int>{2});
    CheckItems("after the jump");
    Settle();
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, slider->restingPosition().x);
    // No jump while a drag is on.
    Begin(0);
    slider->GoToAimPosition(5);
    EXPECT_EQ(slider->PreItemIndex(), 2);
}

TEST_F(SliderViewTest, CodeStepsWaitForTheGlideToSettle) {
    Make(5);
    ASSERT_TRUE(slider->GoToRightAimPosition());
    EXPECT_FALSE(slider->GoToLeftAimPosition()) << "still gliding";
    EXPECT_FALSE(slider->GoToRightAimPosition());
    EXPECT_EQ(slider->PreItemIndex(), 1);
    int frames = 0;
    // blocksRaycasts coming back marks the end of the glide; the cap of 300 keeps an endless glide
    // from hanging the test.
    while (!group->blocksRaycasts && frames < 300) {
        Frame();
        ++frames;
    }
    EXPECT_GT(frames, 1);
    EXPECT_LT(frames, 300);
    EXPECT_TRUE(slider->GoToLeftAimPosition());
    Begin(0);
    EXPECT_FALSE(slider->GoToRightAimPosition()) << "refused while dragging";
}

TEST_F(SliderViewTest, OtherObjectsDragsAreIgnoredAndDestroyReleases) {
    Make(3);
    auto stranger = engine::GameObject::Create("stranger");
    auto e = Event(0, stranger.get());
    // The event reaches the slider's listener, but its pointerDrag is another object, so neither
    // the drag state nor the content may change.
    listener()->OnBeginDrag(e);
    e.position.x = -500;
    listener()->OnDrag(e);
    EXPECT_FALSE(slider->isDraging());
    EXPECT_FLOAT_EQ(content->anchoredPosition().x, 0);

    // auto copies the list, so the pages can be checked even if the controller lets go of them.
    auto items = slider->itemList();
    slider->DoDestroySliderController();
    for (const auto& item : items) EXPECT_TRUE(item->recycled);
    // Queued destroys take effect here, so the lookup that expects no listener comes after.
    engine::World::Get().FlushDestroyed();
    EXPECT_EQ(listener(), nullptr);
}

}  // namespace
