/*
 * Runs four endless lists, vertical and horizontal, each also in reverse, in a scroll view and
 * checks that they recycle items instead of making new ones. A traits struct per layout turns a
 * distance from the first line into a content position and back, so one typed fixture drives all
 * four. Build creates the list, MoveTo or a velocity scrolls it, Frame lets it react, and
 * CheckLines compares the live lines with the data. The counts hold for one list at a time: before
 * building another, a test removes the old one and sets created to zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/UGUIEndlessScrollH.h"
#include "framework/ui_data/UGUIEndlessScrollReverseH.h"
#include "framework/ui_data/UGUIEndlessScrollReverseV.h"
#include "framework/ui_data/UGUIEndlessScrollV.h"

namespace {

using namespace framework;
using engine::Vec2;

struct Row {
    int key = 0;
};

// Records what the list does to an item. binds counts rebinding only: the first row comes in
// through the constructor, so an item that was never reused has binds at 0.
class RowItem : public VUIComponent, public IEndlessScrollComp<Row> {
    ENGINE_TYPE(RowItem, VUIComponent)
  public:
    RowItem(engine::GameObject* go, Row r) : VUIComponent(go), row(r) {}
    void HideCompSelf() override {
        hidden = true;
        if (auto* go = gameobject()) go->SetActive(false);
    }
    void RefleshCompMessage(const Row& m) override {
        row = m;
        hidden = false;
        ++binds;
        if (auto* go = gameobject()) go->SetActive(true);
    }
    void RefleshMessageSelf() override { ++selfRefreshes; }
    void DoDestroy() override {
        if (auto* go = gameobject()) engine::World::Destroy(go);
        VUIComponent::DoDestroy();
    }
    Row row;
    bool hidden = false;
    int binds = 0;
    int selfRefreshes = 0;
};

using Data = std::shared_ptr<std::vector<Row>>;

// Keys are the index plus 10001, so a key read from an item tells which element it shows: 10040 is
// index 39.
Data MakeData(int count) {
    auto data = std::make_shared<std::vector<Row>>();
    for (int i = 0; i < count; ++i) data->push_back({10001 + i});
    return data;
}

// How each list lays its lines out, for the checks: the distance scrolled from the first line
// and the speed that scrolls towards the last one.
struct VTraits {
    template <class T, class M>
    using List = UGUIEndlessScrollV<T, M>;
    static constexpr bool vertical = true;
    static Vec2 ContentPivot() { return {0.5f, 1}; }
    // Offset and PositionFor are inverses in each traits struct and have to be changed together;
    // MoveTo uses one and the checks read through the other.
    static float Offset(const engine::RectTransform& c, float, float) { return c.anchoredPosition().y; }
    static Vec2 PositionFor(float off, float, float) { return {0, off}; }
    static Vec2 SpeedTowardsEnd(float v) { return {0, v}; }
};
struct HTraits {
    template <class T, class M>
    using List = UGUIEndlessScrollH<T, M>;
    static constexpr bool vertical = false;
    static Vec2 ContentPivot() { return {0, 0.5f}; }
    static float Offset(const engine::RectTransform& c, float, float) { return -c.anchoredPosition().x; }
    static Vec2 PositionFor(float off, float, float) { return {-off, 0}; }
    static Vec2 SpeedTowardsEnd(float v) { return {-v, 0}; }
};
// The first line is at the bottom, so offset 0 is where the content is raised most. With a length
// of 3000 and a view of 1280 that is y = 1720, and 100 further on it is 1620.
struct ReverseVTraits {
    template <class T, class M>
    using List = UGUIEndlessScrollReverseV<T, M>;
    static constexpr bool vertical = true;
    static Vec2 ContentPivot() { return {0.5f, 1}; }
    static float Offset(const engine::RectTransform& c, float length, float view) {
        return length - c.anchoredPosition().y - view;
    }
    static Vec2 PositionFor(float off, float length, float view) { return {0, length - view - off}; }
    static Vec2 SpeedTowardsEnd(float v) { return {0, -v}; }
};
struct ReverseHTraits {
    template <class T, class M>
    using List = UGUIEndlessScrollReverseH<T, M>;
    static constexpr bool vertical = false;
    static Vec2 ContentPivot() { return {0, 0.5f}; }
    static float Offset(const engine::RectTransform& c, float length, float view) {
        return length + c.anchoredPosition().x - view;
    }
    static Vec2 PositionFor(float off, float length, float view) { return {off + view - length, 0}; }
    static Vec2 SpeedTowardsEnd(float v) { return {v, 0}; }
};

// A scroll view on a canvas with a list of rows built by a counting factory.
template <class Traits>
class ScrollListFixture : public ::testing::Test {
  protected:
    using List = typename Traits::template List<RowItem, Row>;

    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    std::unique_ptr<List> list;
    Data data;
    int created = 0;
    int createdWhileRecycledWaited = 0;
    float viewLength = 1280;
    // Item 130 x 130 with margins 20 on every side: cells of 170, as the level list has.
    Vec2 standSize{130, 130};
    VItemPadding padding{20, 20, 20, 20};
    int perLine = 4;

    void SetUp() override {
        engine::Time::Reset();
        SetShowLog(true);
        auto canvasGo = engine::GameObject::Create("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        auto viewGo = engine::GameObject::Create("scroll");
        viewGo->transform().SetParent(&canvasGo->transform(), false);
        auto& viewRt = engine::RequireRectTransform(*viewGo);
        viewRt.setSizeDelta(Traits::vertical ? Vec2{700, viewLength} : Vec2{viewLength, 700});
        scroll = viewGo->AddComponent<engine::ScrollRect>();
        auto contentGo = engine::GameObject::Create("content");
        contentGo->transform().SetParent(&viewGo->transform(), false);
        content = &engine::RequireRectTransform(*contentGo);
        content->setPivot(Traits::ContentPivot());
        content->setSizeDelta({0, 0});
        scroll->setContent(content);
    }
    // Copes with a list that a test has already dropped. The world goes last because the items'
    // objects live in it.
    void TearDown() override {
        if (list) list->RemoveEndlessControll();
        list.reset();
        engine::World::Reset();
    }

    // The first lines are made inside the list's constructor, before list is assigned, so Make has
    // to cope with a null list. The layout is read from perLine, standSize and padding; set those
    // before the call.
    void Build(int count, bool endless = true, bool sortType = true) {
        data = MakeData(count);
        list = std::make_unique<List>(
            scroll, viewLength, perLine, standSize, padding, data, endless,
            [this](const Row& r) { return Make(r); }, sortType);
    }

    std::shared_ptr<RowItem> Make(const Row& r) {
        ++created;
        if (list && !list->tempItemList().empty()) ++createdWhileRecycledWaited;
        auto go = engine::GameObject::Create("item");
        go->transform().SetParent(&content->transform(), false);
        engine::RequireRectTransform(*go).setSizeDelta(standSize);
        return std::make_shared<RowItem>(go.get(), r);
    }

    void Frame() {
        engine::Time::BeginFrame(1.f / 60.f);
        engine::World::Get().RunStarts();
        engine::World::Get().RunUpdate();
        engine::World::Get().RunLateUpdate();
        engine::World::Get().FlushDestroyed();
    }

    // 130 plus 20 on both sides. It does not follow standSize or padding, so CheckLines holds only
    // for the default sizes; tests with other sizes ask the list itself or use their own numbers.
    float cell() const { return Traits::vertical ? 170.f : 170.f; }
    float length() const { return Traits::vertical ? content->rect().height : content->rect().width; }
    float offset() const { return Traits::Offset(*content, length(), viewLength); }
    float maxOffset() const { return length() - viewLength; }
    // Rounds up, so a partly filled last line counts: 30 rows at 4 per line are 33 / 4 = 8 lines.
    int lines() const { return (static_cast<int>(data->size()) + perLine - 1) / perLine; }

    void MoveTo(float off) {
        content->setAnchoredPosition(Traits::PositionFor(off, length(), viewLength));
        Frame();
    }

    // Every line in view is live and bound to its own elements at its own cells; nothing more
    // than the view and its margins is live; every item made is either live or waiting.
    void CheckLines(const char* where) {
        SCOPED_TRACE(where);
        const auto& live = list->dictToShowingItem();
        // 1280 / 170 rounded up is 8 lines, so up to 12 may be live: a spare at either end and up
        // to two more kept while scrolling.
        const int s = static_cast<int>(std::ceil(viewLength / cell()));
        EXPECT_LE(static_cast<int>(live.size()), s + 2 + 2) << "offset " << offset();
        const float off = offset();
        // Past either end, as in an elastic return, the lines in view are not asked for; the
        // checks on bindings and counts below still run.
        if (off >= 0 && off <= maxOffset()) {
            // At offset 860 the view covers 860 to 2140: floor(5.06) + 1 = 6 up to ceil(12.59) =
            // 13. The upper bound is cut to the last line.
            const int from = static_cast<int>(std::floor(off / cell())) + 1;
            const int to = std::min(lines(), static_cast<int>(std::ceil((off + viewLength) / cell())));
            for (int r = from; r <= to; ++r)
                EXPECT_TRUE(live.count(r)) << "line " << r << " in view at " << off;
        }
        size_t items = list->tempItemList().size();
        for (const auto& [r, lineItems] : live) {
            items += lineItems.size();
            const int expected = std::min(perLine, static_cast<int>(data->size()) - (r - 1) * perLine);
            ASSERT_EQ(static_cast<int>(lineItems.size()), expected) << "line " << r;
            for (int i = 0; i < expected; ++i) {
                const auto& item = lineItems[i];
                EXPECT_EQ(item->row.key, (*data)[(r - 1) * perLine + i].key) << "line " << r << " item " << i;
                EXPECT_FALSE(item->hidden);
                Vec2 p = item->recttransform()->anchoredPosition();
                // Compares with the list's own formula, so this shows that reused items were moved
                // to their new cells; the formula itself is checked with fixed numbers in
                // CellsAreCentredAndAlternateWhenNotSorted.
                Vec2 want = list->GetPositionByIndex(i, r);
                EXPECT_FLOAT_EQ(p.x, want.x);
                EXPECT_FLOAT_EQ(p.y, want.y);
            }
        }
        for (const auto& item : list->tempItemList()) EXPECT_TRUE(item->hidden);
        // Live and waiting items together must be everything the factory made, or an item was lost
        // or held twice.
        EXPECT_EQ(static_cast<int>(items), created);
        EXPECT_EQ(createdWhileRecycledWaited, 0);
    }
};

using Layouts = ::testing::Types<VTraits, HTraits, ReverseVTraits, ReverseHTraits>;
// Runs each typed test once per layout. The base class depends on the type, which is why its
// members are reached through this.
TYPED_TEST_SUITE(ScrollListFixture, Layouts);

TYPED_TEST(ScrollListFixture, CodeMovesRecycleLinesBothWays) {
    this->Build(1000);
    ASSERT_EQ(this->lines(), 250);
    EXPECT_EQ(this->list->dictToShowingItem().size(), 10u);
    this->CheckLines("start");
    const int afterStart = this->created;
    // Towards the end in uneven steps, then back to the start.
    for (float off = 0; off <= this->maxOffset(); off += 61.3f) {
        this->MoveTo(off);
        this->CheckLines("towards the end");
    }
    this->MoveTo(this->maxOffset());
    this->CheckLines("at the end");
    auto last = this->list->dictToShowingItem().rbegin();
    EXPECT_EQ(last->first, 250);
    EXPECT_EQ(last->second.back()->row.key, 10001 + 999);
    for (float off = this->maxOffset(); off >= 0; off -= 97.1f) {
        this->MoveTo(off);
        this->CheckLines("towards the start");
    }
    this->MoveTo(0);
    this->CheckLines("back at the start");
    EXPECT_EQ(this->list->dictToShowingItem().begin()->second.front()->row.key, 10001);
    // A view of 8 lines plus a spare on each side and the one the update keeps ahead.
    EXPECT_LE(this->created, afterStart + 2 * this->perLine);
}

TYPED_TEST(ScrollListFixture, FlingGlidesAndRecyclesUntilItStops) {
    this->Build(1000);
    this->scroll->setVelocity(TypeParam::SpeedTowardsEnd(6000));
    int frames = 0;
    float previous = this->offset();
    bool moved = false;
    // 600 frames are ten seconds; the cap ends the loop if the velocity does not reach zero, and
    // the check after it reports that.
    for (; frames < 600 && (this->scroll->velocity().x != 0 || this->scroll->velocity().y != 0); ++frames) {
        this->Frame();
        this->CheckLines("fling towards the end");
        moved = moved || this->offset() > previous;
        previous = this->offset();
    }
    EXPECT_TRUE(moved);
    EXPECT_LT(frames, 600) << "the fling never stopped";
    const float far = this->offset();
    EXPECT_GT(far, 5 * this->cell());
    this->scroll->setVelocity(TypeParam::SpeedTowardsEnd(-6000));
    for (frames = 0; frames < 600 && (this->scroll->velocity().x != 0 || this->scroll->velocity().y != 0);
         ++frames) {
        this->Frame();
        this->CheckLines("fling towards the start");
    }
    EXPECT_LT(this->offset(), far);
    // Let the elastic edge settle, if the fling ran past it.
    for (int i = 0; i < 120; ++i) this->Frame();
    this->CheckLines("settled");
}

TYPED_TEST(ScrollListFixture, ShortListsKeepEveryLine) {
    engine::LogCapture log;
    this->Build(30);  // 8 lines: fewer than the view's 8 plus 2 spares
    EXPECT_EQ(this->list->dictToShowingItem().size(), 8u);
    EXPECT_FALSE(this->list->isListening());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "的总数量少于预计数量，不启用无限循环"));
    // Scrolling must neither make items nor bind them again: with every line built, the list has
    // no reason to listen.
    const int made = this->created;
    this->MoveTo(this->cell() * 0.5f);
    this->MoveTo(0);
    EXPECT_EQ(this->created, made);
    for (const auto& [r, items] : this->list->dictToShowingItem())
        for (const auto& item : items) EXPECT_EQ(item->binds, 0);
}

class ScrollListV : public ScrollListFixture<VTraits> {};

TEST_F(ScrollListV, LineCountsAndStartBuild) {
    struct Case {
        int count, perLine;
        Vec2 size;
        VItemPadding padding;
        int rows, showRows, built, lastRowItems;
    };
    // Rows are the count over perLine, rounded up. The lines built at once are the rows in view
    // plus 2, but not more than there are: 4 of a possible 8, 10 of 250, 7 of a possible 12. The
    // last row takes the remainder, as 10 - 3 * 3 = 1.
    const Case cases[] = {
        {10, 3, {200, 200}, {15, 15, 15, 15}, 4, 6, 4, 1},       // ceiling(1280 / 230) = 6 rows in view
        {1000, 4, {130, 130}, {20, 20, 20, 20}, 250, 8, 10, 4},  // the level list
        {7, 1, {540, 120}, {0, 0, 10, 10}, 7, 10, 7, 1},         // prop descriptions
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        perLine = c.perLine;
        standSize = c.size;
        padding = c.padding;
        Build(c.count);
        EXPECT_EQ(list->itemAllRowCount(), c.rows);
        EXPECT_EQ(list->showRowCount(), c.showRows);
        EXPECT_EQ(static_cast<int>(list->dictToShowingItem().size()), c.built);
        EXPECT_EQ(static_cast<int>(list->dictToShowingItem().rbegin()->second.size()), c.lastRowItems);
        EXPECT_FLOAT_EQ(content->rect().height, list->itemSize().y * c.rows + c.padding.bottom);
        list->RemoveEndlessControll();
        list.reset();
        created = 0;
    }
}

// The number of live lines depends on the way the list came, not only on where it is: 10 after the
// build, 11 after scrolling on and 12 after coming back, which is the limit in CheckLines.
TEST_F(ScrollListV, KeepsOneMoreRowEachWayAsTheLevelListDoes) {
    Build(1000);
    EXPECT_EQ(list->dictToShowingItem().size(), 10u);
    MoveTo(5 * 170 + 10);
    EXPECT_EQ(list->dictToShowingItem().size(), 11u);
    MoveTo(2 * 170 + 10);
    EXPECT_EQ(list->dictToShowingItem().size(), 12u);
    CheckLines("after scrolling back");
}

TEST_F(ScrollListV, DragMovesTheListThroughTheScrollView) {
    Build(1000);
    engine::PointerEventData e;
    e.position = {270, 800};
    scroll->OnInitializePotentialDrag(e);
    scroll->OnBeginDrag(e);
    for (int i = 0; i < 40; ++i) {
        e.position.y -= 30;  // the finger moves up the screen: the list scrolls on
        scroll->OnDrag(e);
        Frame();
        CheckLines("dragging");
    }
    scroll->OnEndDrag(e);
    EXPECT_GT(offset(), 1000.f);
    for (int i = 0; i < 240; ++i) {
        Frame();
        CheckLines("gliding after the drag");
    }
}

TEST_F(ScrollListV, GoToItemPositionJumpsAndBindsTheRightRows) {
    Build(1000);
    // The content is moved within the call, as the position is checked before any frame has run.
    list->GoToItemPosition(40);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 1360.f);  // (10 - 2) rows of 170
    EXPECT_EQ(list->lastIndexOfLines(), 10);
    Frame();
    CheckLines("after the jump to 40");
    // Jumps across the whole list, both ways, with no item made while recycled ones wait.
    for (int index : {999, 0, 512, 3, 998, 17}) {
        SCOPED_TRACE(index);
        list->GoToItemPosition(index);
        for (int i = 0; i < 90; ++i) Frame();
        CheckLines("after a jump");
        std::shared_ptr<RowItem> item;
        // Row counts from 1 and column from 0: index 999 is row 250, column 3, and 512 is row 129,
        // column 0.
        const int row = index / 4 + 1;
        ASSERT_TRUE(list->TryToGetScrollItemByIndex(row, index % 4, item));
        EXPECT_EQ(item->row.key, 10001 + index);
    }
    list->GoToItemPosition(7);  // row 1, below half the view: the top
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0.f);
}

TEST_F(ScrollListV, TryToGetScrollItemByIndex) {
    Build(1000);
    std::shared_ptr<RowItem> item;
    ASSERT_TRUE(list->TryToGetScrollItemByIndex(2, 3, item));
    EXPECT_EQ(item->row.key, 10001 + 7);
    // Column 4 is one past the last. item still holds the result of the call before, so the null
    // check shows that a failed lookup clears it.
    EXPECT_FALSE(list->TryToGetScrollItemByIndex(2, 4, item));
    EXPECT_EQ(item, nullptr);
    MoveTo(20 * 170);
    EXPECT_FALSE(list->TryToGetScrollItemByIndex(1, 0, item)) << "row 1 was recycled";
    EXPECT_EQ(item, nullptr);
    ASSERT_TRUE(list->TryToGetScrollItemByIndex(25, 0, item));
    EXPECT_EQ(item->row.key, 10001 + 96);
}

TEST_F(ScrollListV, RefreshesLiveItemsOnlyAndRemovalDestroysAll) {
    Build(1000);
    // Back two rows and on one: a row's items wait for reuse.
    MoveTo(20 * 170);
    MoveTo(18 * 170);
    MoveTo(19 * 170);
    ASSERT_FALSE(list->tempItemList().empty());
    // Holding the pointers keeps the items readable after the list lets go of them, so isDestroyed
    // can be asked below.
    std::vector<std::shared_ptr<RowItem>> all(list->tempItemList().begin(), list->tempItemList().end());
    for (const auto& [r, items] : list->dictToShowingItem())
        all.insert(all.end(), items.begin(), items.end());
    list->RefleshAllShowingItemsState();
    for (const auto& item : list->tempItemList()) EXPECT_EQ(item->selfRefreshes, 0);
    for (const auto& [r, items] : list->dictToShowingItem())
        for (const auto& item : items) EXPECT_EQ(item->selfRefreshes, 1);
    list->RemoveEndlessControll();
    EXPECT_TRUE(list->dictToShowingItem().empty());
    EXPECT_TRUE(list->tempItemList().empty());
    for (const auto& item : all) EXPECT_TRUE(item->isDestroyed());
    // No longer listening: scrolling makes and binds nothing.
    const int made = created;
    MoveTo(40 * 170);
    EXPECT_EQ(created, made);
    EXPECT_TRUE(list->dictToShowingItem().empty());
}

TEST_F(ScrollListV, DroppingTheListStopsItsListener) {
    Build(1000);
    ASSERT_TRUE(list->isListening());
    const int listeners = scroll->onValueChanged.listenerCount();
    struct Cell {
        engine::Vec2 at;
        bool active;
    };
    // Reads the cells from the scene rather than from the list, since the list is gone when the
    // second snapshot is taken.
    auto cells = [this] {
        std::vector<Cell> out;
        for (engine::Transform* child : content->transform().children()) {
            auto* rt = child->gameObject()->GetComponent<engine::RectTransform>();
            out.push_back({rt ? rt->anchoredPosition() : engine::Vec2{}, child->gameObject()->activeSelf()});
        }
        return out;
    };
    const std::vector<Cell> before = cells();
    ASSERT_FALSE(before.empty());
    // Dropped without RemoveEndlessControll: destroying the list has to detach its listener by
    // itself, while the item objects stay in the content, as the equal child counts show.
    list.reset();
    // Checked before scrolling: a listener left behind would run on a dead list.
    ASSERT_EQ(scroll->onValueChanged.listenerCount(), listeners - 1);
    const int made = created;
    MoveTo(20 * 170);
    EXPECT_EQ(created, made);
    const std::vector<Cell> after = cells();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(after[i].at.x, before[i].at.x);
        EXPECT_EQ(after[i].at.y, before[i].at.y);
        EXPECT_EQ(after[i].active, before[i].active);
    }
}

TEST_F(ScrollListV, SlowScrollIsStoppedFastOneIsNot) {
    struct Case {
        float speed;
        bool stopped;
    };
    for (const Case c : {Case{4.9f, true}, Case{60.f, false}}) {
        SCOPED_TRACE(c.speed);
        Build(1000);
        content->setAnchoredPosition({0, 3 * 170});
        Frame();
        engine::LogCapture log;
        scroll->setVelocity({0, c.speed});
        Frame();
        EXPECT_EQ(scroll->velocity().y == 0, c.stopped);
        EXPECT_EQ(log.Contains("停止滚动"), c.stopped);
        // The next case builds on the same content, so the old list goes first and the content
        // returns to the start.
        list->RemoveEndlessControll();
        list.reset();
        created = 0;
        content->setAnchoredPosition({0, 0});
        Frame();
    }
}

TEST_F(ScrollListV, NotEndlessBuildsEveryRowAndSaysSo) {
    engine::LogCapture log;
    perLine = 3;
    standSize = {200, 300};
    padding = {20, 20, 20, 40};
    Build(20, false);
    // 20 items at 3 per line are 7 rows. At 300 or more each they exceed the view of 1280, so rows
    // out of sight are built as well.
    EXPECT_EQ(list->dictToShowingItem().size(), 7u);
    EXPECT_TRUE(log.Contains("不启用无限循环"));
    EXPECT_FALSE(list->isListening());
}

TEST_F(ScrollListV, CellsAreCentredAndAlternateWhenNotSorted) {
    perLine = 3;
    standSize = {200, 200};
    padding = {15, 15, 15, 15};
    struct Case {
        bool sortType;
        int column, row;
        Vec2 at;
    };
    // Cells are 230 wide and high, so three columns stand at -230, 0 and 230 and row n at -230 *
    // n. Without sortType even rows run the other way: column 0 of row 2 is at 230 and column 2 at
    // -230, while the middle column stays at 0.
    const Case cases[] = {
        {true, 0, 1, {-230, -230}}, {true, 2, 2, {230, -460}},   {false, 0, 1, {-230, -230}},
        {false, 0, 2, {230, -460}}, {false, 2, 2, {-230, -460}}, {false, 1, 4, {0, -920}},
    };
    for (const Case& c : cases) {
        Build(30, true, c.sortType);
        Vec2 p = list->GetPositionByIndex(c.column, c.row);
        EXPECT_FLOAT_EQ(p.x, c.at.x) << c.sortType << " " << c.column << " " << c.row;
        EXPECT_FLOAT_EQ(p.y, c.at.y);
        list->RemoveEndlessControll();
        list.reset();
        created = 0;
    }
}

class ScrollListReverseV : public ScrollListFixture<ReverseVTraits> {};

TEST_F(ScrollListReverseV, ShowsTheFirstRowAtTheBottomAndRaisesShortContent) {
    engine::LogCapture log;
    Build(1000);
    // The list opens at its lower end: the content is raised by all it exceeds the view, and row 1
    // sits the full content height below the top.
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, content->rect().height - viewLength);
    EXPECT_FLOAT_EQ(list->GetPositionByIndex(0, 1).y, -content->rect().height);
    list->RemoveEndlessControll();
    list.reset();
    created = 0;
    Build(8);  // two rows of 170 in a view of 1280
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "内容太少了"));
    // The two rows alone need far less than the view, so the content is stretched to 1280.
    EXPECT_FLOAT_EQ(content->rect().height, viewLength);
}

class ScrollListH : public ScrollListFixture<HTraits> {};

TEST_F(ScrollListH, OutOfRangeIsIgnoredWithAMessage) {
    Build(1000);
    engine::LogCapture log;
    // In this layout x = 50 is an offset of -50, before the first line. The list must leave its
    // lines as they are, and CheckLines then confirms bindings and counts.
    content->setAnchoredPosition({50, 0});
    Frame();
    EXPECT_TRUE(log.Contains("超出范围了，不变化！"));
    CheckLines("past the start");
}

}  // namespace
