// The daily task panel on its shipped templates, with the shipped task and language tables: one
// item per chain drawn from the chain's stored progress, claiming a step from an item, and a
// panel that is closed and opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "framework/ui_data/VBaseLoadingPanel.h"
#include "game/data/MM.h"
#include "game/screens/MTaskPanel.h"
#include "game/screens/MUIModule.h"
#include "game/store/MGiftTipsPanel.h"
#include "tests/game/ShippedPanelFixture.h"
#include "tests/support/SourceFiles.h"

namespace {

using namespace gametest;

// Differs from the level 4 stored in one of the cases below, so a level taken from the wrong
// source shows up.
constexpr int kUnlocked = 5;
// Also the order in which the panel must list its items.
const char* const kTypes[] = {"1", "2", "3", "4", "5"};

struct TaskStep {
    int key = 0, describe = 0, reward = 0, requirement = 0;
};

// The shipped task table read by the test itself: each chain's steps by requirement.
std::map<std::string, std::vector<TaskStep>> ShippedChains() {
    std::istringstream in(testsupport::ReadSourceFile("assets/tables/TaskSheetData.csv"));
    // Splits at each comma with no handling of quotes, and an empty cell at the very end of a line
    // is not returned.
    auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
        return cells;
    };
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> header = split(line);
    // Finds columns by name, so their order in the table may change. A missing name would give
    // header.size(), one past the last cell, so each name asked for must exist.
    auto column = [&](const char* name) {
        return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const size_t key = column("key"), describe = column("describe"), type = column("tasktype"),
                 reward = column("reward"), requirement = column("requirement");
    std::map<std::string, std::vector<TaskStep>> chains;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::vector<std::string> cells = split(line);
        // Skips blank and short lines, which also keeps the column indexes below within the row.
        if (cells.size() < header.size()) continue;
        chains[cells[type]].push_back({std::stoi(cells[key]), std::stoi(cells[describe]),
                                       std::stoi(cells[reward]), std::stoi(cells[requirement])});
    }
    // Stable, so steps with equal requirements keep the order they have in the table.
    for (auto& [type, steps] : chains)
        std::stable_sort(steps.begin(), steps.end(),
                         [](const TaskStep& a, const TaskStep& b) { return a.requirement < b.requirement; });
    return chains;
}

// The three looks of an item: a reward to collect, a step still to be worked on, or a chain with
// all its steps claimed.
enum class Shows { Claim, Go, Finished };

struct Rgb8 {
    long r, g, b, a;
    bool operator==(const Rgb8&) const = default;
};
// Rounds the float channels to whole values from 0 to 255, so colours can be compared exactly: 37
// / 255 held as a float comes back as 37.
Rgb8 ToRgb8(const engine::Color& c) {
    return {std::lround(c.r * 255), std::lround(c.g * 255), std::lround(c.b * 255), std::lround(c.a * 255)};
}

// Holds the task panel, the gift panel that follows a claim, and the expected steps read
// independently of the game's own table code.
class TaskPanelTest : public ShippedPanelFixture {
  protected:
    void SetUp() override {
        ShippedPanelFixture::SetUp();
        for (const char* name : {"task_panel", "gifttips_panel"}) AddTemplate("assets/vpanels/", name);
        AddTemplate("assets/vcomponents/", "task_comp");
        LoadTable("TaskSheetData", testsupport::ReadSourceFile("assets/tables/TaskSheetData.csv"));
        LoadTable("TextSheetData", testsupport::ReadSourceFile("assets/tables/TextSheetData.csv"));
        chains_ = ShippedChains();
        // Indexing the map creates an empty chain for an unknown type. Stopping here lets the
        // tests use steps[0] and steps.size() - 1 without checking again.
        for (const char* type : kTypes) ASSERT_FALSE(chains_[type].empty()) << type;
        // Must be set before the panel initialises the chains, because the level chain takes its
        // level from this count at that point.
        archive()->UnlockedStageCount(kUnlocked);
        archive()->GameCoin(100);
        panel_ = ui_->GetPanel<MTaskPanel>();
        gift_ = ui_->GetPanel<MGiftTipsPanel>();
        ASSERT_TRUE(panel_ && gift_);
        // Counts completed closings, so a test can wait for the next one even if the panel has
        // been closed before.
        panel_->onPanelStateChange.Add([this](const VPanelPtr&, EPanelState state) {
            if (state == EPanelState::Closed) ++closings_;
        });
    }
    // Stores a chain's progress; a chain already initialised reads it back as after a restart.
    void SetChain(const std::string& type, int counter, int claimed, int level = 0) {
        archive()->SaveTaskProgress(type, {counter, claimed, level});
        // The archive is written first because the refresh reads from it. A chain not yet
        // initialised is left alone, as it picks up the stored values when it is initialised.
        for (const auto& logic : MM::MTaskModule()->allLogicList())
            if (auto task = LogicCast<MTask>(logic); task && task->taskType() == type && task->IsInited())
                task->ReFreshTaskInfo();
    }
    // A chain with nothing stored reads as three zeros, so the slots can be indexed either way.
    std::vector<int> Stored(const std::string& type) { return archive()->GetTaskProgress(type, {0, 0, 0}); }

    void OpenPanel() {
        ui_->OpenPanel<MTaskPanel>(true);
        ASSERT_TRUE(StepUntil([&] { return panel_->isOpened(); }));
    }
    // Until the panel has run its closing work.
    void ClosePanel(bool direct) {
        // Taken before the request, so a closing that completes within the call itself is not
        // missed.
        const int closings = closings_;
        ui_->ClosePanel<MTaskPanel>(direct);
        ASSERT_TRUE(StepUntil([&] { return closings_ > closings; }));
    }
    // Null when the view, its scroll or the scroll's content is missing, which lets a test assert
    // on it before use.
    engine::Transform* Content() const {
        auto* view = panel_->GetView<MTaskPanelView>();
        engine::ScrollRect* scroll = view ? view->scroll_scrollrect() : nullptr;
        return scroll && scroll->content() ? &scroll->content()->gameObject()->transform() : nullptr;
    }
    // An unknown type records a failure and falls back to the first item, since a reference has to
    // be returned; the list must therefore not be empty.
    MTaskComp& Item(const std::string& type) {
        for (const auto& comp : panel_->taskCompList())
            if (comp->task()->taskType() == type) return *comp;
        ADD_FAILURE() << "no item for chain " << type;
        return *panel_->taskCompList().front();
    }

    // The item as it must look for a chain at `step` with `counter`.
    void ExpectDrawn(MTaskComp& item, size_t step, int counter, Shows shows, int level) {
        const std::string& type = item.task()->taskType();
        // The expected numbers come from the test's own reading of the table; a step past the end
        // throws here instead of reading a wrong row.
        const TaskStep& row = chains_[type].at(step);
        MTaskCompView* view = item.view();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->num_text()->text, "+ " + std::to_string(row.reward));
        // Only the level chain fills its text with something other than the requirement, namely
        // the level it is bound to.
        const int shown = type == "2" ? level : row.requirement;
        // The level chain names a level; the others count their target (a text of its own for one).
        EXPECT_EQ(view->content_text()->text,
                  type == "2" ? VTools::GetLanguageText(row.describe, {std::to_string(shown)})
                              : VTools::GetCountText(row.describe, shown));
        // A counter past the target shows as the target.
        const int reached = std::min(counter, row.requirement);
        EXPECT_EQ(view->pro_text()->text, std::to_string(reached) + "/" + std::to_string(row.requirement));
        engine::Slider* bar = view->bar_slider();
        // The raw ratio is limited by the slider's own range, not by the text's cap: a counter of
        // 250 for a target of 100 gives 2.5, and the bar ends at its maximum.
        const float ratio = static_cast<float>(counter) / static_cast<float>(row.requirement);
        EXPECT_FLOAT_EQ(bar->value(), std::clamp(ratio, bar->minValue(), bar->maxValue()));

        engine::Button* button = view->act_button();
        const bool finished = shows == Shows::Finished;
        EXPECT_EQ(button->gameObject()->activeSelf(), !finished);
        EXPECT_EQ(view->finished_image()->gameObject()->activeSelf(), finished);
        // Exactly one listener while the button is in use and none once the chain is finished; a
        // leftover one would make a single press act twice.
        EXPECT_EQ(button->onClick.listenerCount(), finished ? 0 : 1);
        // The button is hidden from here on, so its label and colour have no expected value.
        if (finished) return;
        const bool claim = shows == Shows::Claim;
        EXPECT_EQ(view->act_text()->text,
                  VTools::GetLanguageText(claim ? MTaskComp::CLAIM_TEXT : MTaskComp::GO_TEXT));
        // If the language key were missing, both sides of the comparison above could be empty and
        // still agree.
        EXPECT_FALSE(view->act_text()->text.empty());
        auto* image = button->gameObject()->GetComponent<engine::Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(ToRgb8(image->color), claim ? (Rgb8{37, 182, 197, 255}) : (Rgb8{28, 183, 131, 255}));
    }

    std::shared_ptr<MTaskPanel> panel_;
    std::shared_ptr<MGiftTipsPanel> gift_;
    std::map<std::string, std::vector<TaskStep>> chains_;
    int closings_ = 0;
};

// Where a chain stands: its current step, its counter as that step's target plus an offset, and
// for the level chain the stored level (0: fixed at the next refresh).
struct ChainState {
    const char* type;
    Shows shows;
    size_t step;  // for a finished chain: ignored, the last step is current
    int offset;
    int level = 0;
};

TEST_F(TaskPanelTest, EachChainIsDrawnFromItsStoredState) {
    // Each chain has a different look on the second day, so an item still drawn from the first
    // day's progress would be noticed. The last number is added to the step's target: offset -1 is
    // one short of it, 0 meets it exactly.
    const std::vector<std::vector<ChainState>> days = {
        {
            {"1", Shows::Claim, 0, 4},
            {"2", Shows::Go, 0, -1},
            {"3", Shows::Finished, 0, 0},
            {"4", Shows::Claim, 0, 0},
            {"5", Shows::Go, 1, -150},
        },
        {
            {"1", Shows::Finished, 0, 2},
            {"2", Shows::Claim, 0, 0, 4},
            {"3", Shows::Go, 1, -1},
            {"4", Shows::Finished, 0, 0},
            {"5", Shows::Claim, 2, 100},
        },
    };
    for (size_t d = 0; d < days.size(); ++d) {
        SCOPED_TRACE("day " + std::to_string(d));
        for (const ChainState& c : days[d]) {
            const std::vector<TaskStep>& steps = chains_[c.type];
            const size_t step = c.shows == Shows::Finished ? steps.size() - 1 : c.step;
            ASSERT_LT(step, steps.size()) << c.type;
            // Claimed steps are a count while step is an index. A finished chain of three steps
            // has 3 claimed with step 2 current; an unfinished one at step 1 has 1 claimed.
            const int claimed =
                c.shows == Shows::Finished ? static_cast<int>(steps.size()) : static_cast<int>(step);
            // On the first day the chains are not initialised and read this when the panel opens;
            // on the second they are, and SetChain() refreshes them at once.
            SetChain(c.type, steps[step].requirement + c.offset, claimed, c.level);
        }
        OpenPanel();
        ASSERT_EQ(panel_->taskCompList().size(), 5u);
        EXPECT_EQ(panel_->GetView<MTaskPanelView>()->title_text()->text,
                  VTools::GetLanguageText(MTaskPanel::TITLE_TEXT));
        ASSERT_NE(Content(), nullptr);
        EXPECT_EQ(Content()->childCount(), 5);
        const auto& items = panel_->taskCompList();
        EXPECT_TRUE(LogicCast<MAddStarsTask>(items[0]->task()));
        EXPECT_TRUE(LogicCast<MPassLevelTask>(items[1]->task()));
        EXPECT_TRUE(LogicCast<MUsePropTask>(items[2]->task()));
        EXPECT_TRUE(LogicCast<MUnlockSkinTask>(items[3]->task()));
        EXPECT_TRUE(LogicCast<MBreakBlockTask>(items[4]->task()));
        for (size_t i = 0; i < items.size(); ++i) {
            const ChainState& c = days[d][i];
            SCOPED_TRACE(std::string("chain ") + c.type);
            // The states are listed in panel order, so this also guards the pairing of item and
            // expectation by index.
            ASSERT_EQ(items[i]->task()->taskType(), c.type);
            EXPECT_EQ(items[i]->gameobject()->transform().parent(), Content());
            const std::vector<TaskStep>& steps = chains_[c.type];
            const size_t step = c.shows == Shows::Finished ? steps.size() - 1 : c.step;
            ExpectDrawn(*items[i], step, steps[step].requirement + c.offset, c.shows,
                        c.level > 0 ? c.level : kUnlocked);
        }
        // The level chain keeps the level it fixed at its first refresh of the day.
        EXPECT_EQ(Stored("2")[2], days[d][1].level > 0 ? days[d][1].level : kUnlocked);
        // The next day's progress is to be drawn by a new opening, not by changing items on an
        // open panel.
        ClosePanel(true);
    }
}

TEST_F(TaskPanelTest, ClaimingPaysTheStepAndRedrawsTheItemWithTheNextOne) {
    struct Case {
        const char* what;
        const char* type;
        int claimed;
        size_t counterStep;  // the counter is this step's target plus the offset
        int offset;
        std::vector<Shows> after;  // the item after each claim
    };
    const std::vector<Case> cases = {
        {"stars: two steps reached at once", "1", 0, 1, 0, {Shows::Claim, Shows::Go}},
        {"level: its only step", "2", 0, 0, 0, {Shows::Finished}},
        {"props: every step reached", "3", 0, 2, 3, {Shows::Claim, Shows::Claim, Shows::Finished}},
        {"skins: its only step, counter beyond", "4", 0, 0, 2, {Shows::Finished}},
        {"blocks: the last step", "5", 2, 2, 50, {Shows::Finished}},
    };
    for (const Case& c : cases) {
        const std::vector<TaskStep>& steps = chains_[c.type];
        ASSERT_LT(c.counterStep, steps.size()) << c.what;
        if (c.after.back() == Shows::Finished) {
            // Ties the case to the shipped table: steps already claimed plus claims made here must
            // use up the chain. For the props that is 0 + 3, for the blocks 2 + 1.
            ASSERT_EQ(static_cast<size_t>(c.claimed) + c.after.size(), steps.size()) << c.what;
        }
        // All chains are prepared before the panel opens, so a claim on one is made while the
        // others wait with their own progress.
        SetChain(c.type, steps[c.counterStep].requirement + c.offset, c.claimed);
    }
    OpenPanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TaskStep>& steps = chains_[c.type];
        const int counter = steps[c.counterStep].requirement + c.offset;
        // The same item is used for all claims of its chain, so a claim must redraw it in place
        // and not replace it.
        MTaskComp& item = Item(c.type);
        for (size_t i = 0; i < c.after.size(); ++i) {
            SCOPED_TRACE("claim " + std::to_string(i + 1));
            // The step being paid by this press: with 2 already claimed, the first press pays the
            // step at index 2.
            const size_t step = static_cast<size_t>(c.claimed) + i;
            const int coins = archive()->GameCoin();
            item.view()->act_button()->onClick.Invoke();
            EXPECT_EQ(archive()->GameCoin(), coins + steps[step].reward);
            // A claim raises the claimed count by one and leaves the counter as it was. The type
            // is compared as a std::string because comparing two char pointers would compare
            // addresses.
            EXPECT_EQ(Stored(c.type), (std::vector<int>{counter, static_cast<int>(step) + 1,
                                                        c.type == std::string("2") ? kUnlocked : 0}));
            // After the final claim there is no next row, so the item stays on the last step and
            // is drawn as finished.
            ExpectDrawn(item, std::min(step + 1, steps.size() - 1), counter, c.after[i], kUnlocked);

            ASSERT_TRUE(StepUntil([&] { return gift_->isOpened(); }));
            EXPECT_EQ(gift_->args().giftType, EGiftType::Coin);
            EXPECT_EQ(gift_->args().number, steps[step].reward);
            EXPECT_EQ(gift_->args().title_text, VTools::GetLanguageText(MTaskComp::GIFT_TITLE_TEXT));
            EXPECT_EQ(gift_->args().content_text, VTools::GetLanguageText(MTaskComp::GIFT_CONTENT_TEXT));
            // Closed before the next press, so that the wait above sees the gift panel open anew
            // for each claim and not still open from the last one.
            ui_->ClosePanel<MGiftTipsPanel>(true);
            ASSERT_TRUE(StepUntil([&] { return gift_->isClosed(); }));
        }
    }
    // The gift panel opening and closing over it must neither close the task panel nor change its
    // number of items.
    EXPECT_TRUE(panel_->isOpened());
    EXPECT_EQ(panel_->taskCompList().size(), 5u);
}

TEST_F(TaskPanelTest, EveryOpeningBuildsFiveFreshItemsAndInitialisesTheChainsFirst) {
    const std::vector<TaskStep>& stars = chains_["1"];
    const int counter = stars[0].requirement + 1;
    // One past the first star target, so the item must offer a claim. No chain is initialised yet,
    // so this just fills the archive.
    SetChain("1", counter, 0);
    // With nothing initialised beforehand, the checks after OpenPanel() prove that opening the
    // panel does it.
    for (const auto& logic : MM::MTaskModule()->allLogicList())
        ASSERT_FALSE(LogicCast<MTask>(logic)->IsInited()) << "the launch has not run";
    OpenPanel();
    for (const auto& logic : MM::MTaskModule()->allLogicList())
        EXPECT_TRUE(LogicCast<MTask>(logic)->IsInited());
    ExpectDrawn(Item("1"), 0, counter, Shows::Claim, kUnlocked);

    engine::Button* back = panel_->GetView<MTaskPanelView>()->back_button();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("reopening " + std::to_string(round + 1));
        // A copy of the shared pointers keeps the old items alive after the panel drops them. They
        // can then be asked whether they were destroyed, and no new item can reuse an old one's
        // address.
        const std::vector<MTaskCompPtr> before = panel_->taskCompList();
        const int closings = closings_;
        back->onClick.Invoke();  // animated close
        ASSERT_TRUE(StepUntil([&] { return closings_ > closings; }));
        EXPECT_TRUE(panel_->isClosed());
        // Both the list and the scroll's children must be emptied; items left in either would pile
        // up with the next opening.
        EXPECT_TRUE(panel_->taskCompList().empty());
        EXPECT_EQ(Content()->childCount(), 0);
        for (const auto& comp : before) {
            EXPECT_TRUE(comp->isDestroyed());
            // The object goes back to the pool without the old listener.
            if (comp->view()) {
                EXPECT_EQ(comp->view()->act_button()->onClick.listenerCount(), 0);
            }
        }

        OpenPanel();
        const auto& items = panel_->taskCompList();
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(Content()->childCount(), 5);
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i]->task()->taskType(), kTypes[i]);
            // Compares pointers, so an old item handed out again would be found even if it showed
            // the right chain.
            EXPECT_EQ(std::count(before.begin(), before.end(), items[i]), 0) << "a fresh item";
            EXPECT_EQ(items[i]->view()->act_button()->onClick.listenerCount(), 1);
        }
        // The back button belongs to the view, which lives on through closing, so a listener added
        // at each opening has to be removed again.
        EXPECT_EQ(back->onClick.listenerCount(), 1);
    }
    // One listener on the reused button: one claim pays once.
    const int coins = archive()->GameCoin();
    Item("1").view()->act_button()->onClick.Invoke();
    // Reopening claimed nothing, so the chain still stands on its first step and pays that reward;
    // a doubled listener would add more.
    EXPECT_EQ(archive()->GameCoin(), coins + stars[0].reward);
}

TEST_F(TaskPanelTest, TheListStandsStillInItsViewportWhileThePanelOpens) {
    ui_->OpenPanel<MTaskPanel>(false);  // animated
    // Waits for the opening to begin, not to end, so that the measurements cover the animation.
    ASSERT_TRUE(StepUntil([&] { return panel_->isOpening(); }));
    auto* view = panel_->GetView<MTaskPanelView>();
    ASSERT_TRUE(view && view->viewport());
    // Fetched once the panel is opening and kept through the loop, so each frame measures the same
    // object.
    engine::RectTransform* content = Content()->gameObject()->GetComponent<engine::RectTransform>();
    // The content's top edge and the viewport's, in canvas units.
    auto top = [](engine::RectTransform* rt) {
        engine::Vec2 corners[4];
        rt->GetWorldCorners(corners);
        return corners[1].y;
    };
    for (int frame = 0; frame < 90; ++frame) {
        Step();
        SCOPED_TRACE("frame " + std::to_string(frame));
        // The content's own offset must be exactly 0, while the edges compared next have passed
        // through the panel's moving transforms and are allowed a small rounding error.
        EXPECT_EQ(content->anchoredPosition().y, 0.f);
        EXPECT_NEAR(top(content), top(view->viewport()), 1e-3f);
    }
    // Confirms that the 90 frames reached the end of the animation; otherwise the loop would have
    // checked just a part of it.
    EXPECT_TRUE(panel_->isOpened());
}

}  // namespace
