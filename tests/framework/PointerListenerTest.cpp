/*
 * Sends simulated pointer moves, presses and releases through the event system and checks which
 * listener callbacks run, in what order and with what data. Two images that do not overlap serve
 * as targets, and listeners are attached to them through the static Get functions. Click-type
 * callbacks hold one function each, while the drag callback can hold several. Positions are given
 * relative to the canvas centre and converted to screen points first.
 */
#include <string>
#include <vector>

#include "framework/ui_data/MDragEventTriggerListener.h"
#include "framework/ui_data/VEventTriggerListener.h"
#include "tests/engine/UiTestSupport.h"

namespace {

using namespace engine;
using framework::MDragEventTriggerListener;
using framework::VEventTriggerListener;

class PointerListenerTest : public uitest::UiFixture {
  protected:
    void SetUp() override {
        UiFixture::SetUp();
        OpenScreen();
        MakeEventSystem();
        Canvas* canvas = MakeCanvas("canvas");
        // The board covers -200 to 200 on both axes and the other image starts at y 300, so a
        // point hits at most one of them.
        board = MakeImage(canvas->gameObject(), "board", {0, 0}, {400, 400})->gameObject();
        other = MakeImage(canvas->gameObject(), "other", {0, 350}, {100, 100})->gameObject();
    }
    // Screen point of a canvas position (y up from the centre) on the 540 x 960 screen.
    static Vec2 At(Vec2 canvas) { return {270 + canvas.x, 480 - canvas.y}; }

    // Records each callback with the object it was given.
    void RecordAll(VEventTriggerListener* l) {
        auto rec = [this](const char* name) {
            // The name is captured as a pointer, which is fine for the string literals passed
            // below but would not be for a temporary string.
            return [this, name](GameObject* go) { events.push_back(std::string(name) + ":" + go->name()); };
        };
        l->onEnter = rec("enter");
        l->onExit = rec("exit");
        l->onDown = rec("down");
        l->onUp = rec("up");
        l->onClick = rec("click");
        l->onSelect = rec("select");
    }

    GameObject* board = nullptr;
    GameObject* other = nullptr;
    std::vector<std::string> events;
};

TEST_F(PointerListenerTest, PressAndReleaseReachTheCallbacksWithTheObject) {
    VEventTriggerListener* l = VEventTriggerListener::Get(board);
    ASSERT_NE(l, nullptr);
    // The first Get adds the listener and later calls return the same one, so separate users of an
    // object share its callback fields.
    EXPECT_EQ(VEventTriggerListener::Get(board), l) << "one listener per object";
    RecordAll(l);
    Move(At({0, 0}));
    Down(At({0, 0}));
    Up(At({0, 0}));
    // Moving on to the other image is what produces the exit from the board.
    Move(At({0, 350}));
    // Selection follows the press rather than the click, and the release is reported before the
    // click.
    EXPECT_EQ(events, (std::vector<std::string>{"enter:board", "down:board", "select:board", "up:board",
                                                "click:board", "exit:board"}));
}

TEST_F(PointerListenerTest, AReplacedCallbackNoLongerHearsAndAnEmptyOneIsIgnored) {
    VEventTriggerListener* l = VEventTriggerListener::Get(board);
    int first = 0, second = 0;
    l->onDown = [&](GameObject*) { ++first; };
    Down(At({0, 0}));
    Up(At({0, 0}));
    l->onDown = [&](GameObject*) { ++second; };  // as the in-game bar takes over the board
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // An empty callback is skipped, so this press must neither fail nor reach the function
    // assigned before.
    l->onDown = nullptr;
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(second, 1);
}

TEST_F(PointerListenerTest, TheTriggersOwnEntriesDoNotRunForTheSevenEvents) {
    VEventTriggerListener* l = VEventTriggerListener::Get(board);
    int entryCalls = 0;
    // Entries are added for two events that the press and release below do produce, so a count of
    // zero means they were passed over.
    for (auto type : {EventTrigger::EventType::PointerDown, EventTrigger::EventType::PointerClick}) {
        l->triggers.push_back({type, {}});
        l->triggers.back().callback.AddListener([&](BaseEventData&) { ++entryCalls; });
    }
    int downs = 0;
    l->onDown = [&](GameObject*) { ++downs; };
    Down(At({0, 0}));
    Up(At({0, 0}));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(entryCalls, 0);
}

TEST_F(PointerListenerTest, DragCallbacksGetThePointerDataAndAddedOnesAllRun) {
    MDragEventTriggerListener* l = MDragEventTriggerListener::Get(board);
    ASSERT_EQ(MDragEventTriggerListener::Get(board), l);
    std::vector<std::string> seen;
    l->onBeginDrag = [&](PointerEventData& e) { seen.push_back("begin:" + e.pointerDrag->name()); };
    // Added functions run in the order they were added, for each drag event.
    l->onDrag.Add([&](PointerEventData& e) { seen.push_back("drag:" + std::to_string(int(e.position.x))); });
    l->onDrag.Add([&](PointerEventData&) { seen.push_back("drag2"); });
    l->onEndDrag = [&](PointerEventData& e) {
        seen.push_back(std::string("end:") + (e.dragging ? "1" : "0"));
    };
    Down(At({0, 0}));
    Move(At({-60, 0}));
    Move(At({-120, 0}));
    Up(At({-120, 0}));
    // One begin, two moves with two drag callbacks each and one end make six entries.
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen.front(), "begin:board");
    EXPECT_EQ(seen[1], "drag:" + std::to_string(int(At({-60, 0}).x)));
    EXPECT_EQ(seen[2], "drag2");
    // Just the prefix is compared, so the test does not fix the value of the dragging flag at the
    // end.
    EXPECT_EQ(seen.back().rfind("end:", 0), 0u);

    // Assigning replaces every callback the field held.
    seen.clear();
    l->onDrag = [&](PointerEventData&) { seen.push_back("only"); };
    Down(At({0, 0}));
    Move(At({-60, 0}));
    Up(At({-60, 0}));
    // The begin and end callbacks are still set and write to the same list, so single entries are
    // counted instead of comparing the whole list. One move gives one call.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "only"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "drag2"), 0);
}

TEST_F(PointerListenerTest, ListenersOnOtherObjectsStayQuiet) {
    int boardDowns = 0, otherDowns = 0;
    VEventTriggerListener::Get(board)->onDown = [&](GameObject*) { ++boardDowns; };
    VEventTriggerListener::Get(other)->onDown = [&](GameObject*) { ++otherDowns; };
    // The point lies on the other image, well above the board.
    Down(At({0, 350}));
    Up(At({0, 350}));
    EXPECT_EQ(boardDowns, 0);
    EXPECT_EQ(otherDowns, 1);
    // A null object gives a null listener, so callers that may pass null have to check the result.
    EXPECT_EQ(VEventTriggerListener::Get(nullptr), nullptr);
}

}  // namespace
