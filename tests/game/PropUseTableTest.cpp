// The prop buttons' steps: each prop's order on the owned and the paid path, short coins, and a
// scene that refuses the action (the coins come back exactly, no owned prop is taken).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/MPropUseTable.h"

namespace {

// Records the steps as letters; the answers of Pay and Action are set per case.
class Recorder : public IPropUseSteps {
  public:
    // Both answers start as yes, so a fresh Recorder runs the full path; a test turns one off
    // before it calls RunPropUse.
    bool payOk = true, actionOk = true;
    std::vector<std::string> steps;
    // Gets one entry per Lock call, so its size also tells how often the button was locked.
    std::vector<float> unlockDelays;
    // The comma operator records the step before the answer is returned, so a refused Pay still
    // appears in steps.
    bool Pay() override { return Add("Pay"), payOk; }
    bool Action() override { return Add("Action"), actionOk; }
    void GiveBack() override { Add("GiveBack"); }
    void Report() override { Add("Report"); }
    void Take() override { Add("Take"); }
    void Refresh() override { Add("Refresh"); }
    void Label() override { Add("Label"); }
    // The flag becomes part of the name, so a wrong flag fails the order comparison like a wrong
    // step.
    void Events(bool paid) override { Add(paid ? "Events(paid)" : "Events(owned)"); }
    void Lock(float unlockAfter) override {
        Add("Lock");
        unlockDelays.push_back(unlockAfter);
    }
    void Tally() override { Add("Tally"); }
    void Task() override { Add("Task"); }
    void Count() override { Add("Count"); }

  private:
    void Add(const char* s) { steps.emplace_back(s); }
};

using Steps = std::vector<std::string>;

// One prop's expected run on each path, with the delay that its Lock call must receive there.
struct OrderCase {
    int key;
    Steps owned;
    Steps paid;
    float unlockOwned, unlockPaid;
};

// Compares whole step lists with both answers yes, so a missing, extra or swapped step fails. The
// order differs by prop: 10002 reports before its action, 10001 after it.
TEST(PropUseTableTest, EachPropRunsItsStepsInOrderOnBothPaths) {
    const std::vector<OrderCase> cases = {
        {10001,
         {"Action", "Report", "Take", "Refresh", "Events(owned)", "Lock", "Count", "Task"},
         {"Pay", "Action", "Report", "Label", "Events(paid)", "Lock", "Task", "Tally", "Count"},
         0,
         0},
        {10002,
         {"Report", "Action", "Take", "Refresh", "Events(owned)", "Lock", "Task"},
         {"Pay", "Label", "Report", "Action", "Events(paid)", "Lock", "Tally", "Task"},
         0,
         0},
        {10003,
         {"Report", "Action", "Take", "Refresh", "Events(owned)", "Lock", "Task", "Count"},
         {"Pay", "Label", "Report", "Action", "Events(paid)", "Lock", "Tally", "Task", "Count"},
         0,
         0},
        {10004,
         {"Report", "Action", "Take", "Refresh", "Events(owned)", "Lock", "Task"},
         {"Pay", "Label", "Report", "Action", "Events(paid)", "Lock", "Tally", "Task"},
         0.3f,
         0.5f},
        {10005,
         {"Action", "Report", "Take", "Refresh", "Events(owned)", "Task", "Count", "Lock"},
         {"Pay", "Action", "Label", "Report", "Events(paid)", "Tally", "Task", "Count", "Lock"},
         0,
         0},
        {10006,
         {"Action", "Take", "Report", "Refresh", "Events(owned)", "Lock", "Task", "Count"},
         {"Pay", "Label", "Report", "Action", "Events(paid)", "Lock", "Tally", "Task", "Count"},
         0,
         0},
    };
    // The loop looks up just the keys listed here, so this size check is what catches a table row
    // without a case.
    ASSERT_EQ(PropUseTable().size(), cases.size());
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.key);
        const MPropUseRow* row = FindPropUse(c.key);
        ASSERT_NE(row, nullptr);
        // The index counts from zero: key 10004 has useIndex 3.
        EXPECT_EQ(row->useIndex, c.key - 10001);
        for (bool paid : {false, true}) {
            // A new Recorder for each path, since steps and delays pile up over calls.
            Recorder r;
            EXPECT_TRUE(RunPropUse(*row, paid, r));
            EXPECT_EQ(r.steps, paid ? c.paid : c.owned) << (paid ? "paid" : "owned");
            // Exactly one Lock per run; this also makes reading element 0 valid.
            ASSERT_EQ(r.unlockDelays.size(), 1u);
            EXPECT_FLOAT_EQ(r.unlockDelays[0], paid ? c.unlockPaid : c.unlockOwned);
        }
    }
    // The neighbours of the range 10001 to 10006 have no row, and the lookup answers null.
    EXPECT_EQ(FindPropUse(10000), nullptr);
    EXPECT_EQ(FindPropUse(10007), nullptr);
}

// Pay comes first on the paid path and its refusal ends the run with false. No GiveBack follows,
// because no coins were taken.
TEST(PropUseTableTest, ShortCoinsStopBeforeAnything) {
    for (const MPropUseRow& row : PropUseTable()) {
        Recorder r;
        r.payOk = false;
        EXPECT_FALSE(RunPropUse(row, true, r));
        EXPECT_EQ(r.steps, Steps{"Pay"}) << row.key;
    }
}

struct RefusalCase {
    int key;
    bool paid;
    Steps steps;
    bool used;
};

// Pay still succeeds here, so on the paid path the refusal comes after the coins are gone and
// GiveBack must follow at once, before a Lock.
TEST(PropUseTableTest, ARefusedActionGivesTheCoinsBackAndNeverTakesAnOwnedProp) {
    const std::vector<RefusalCase> cases = {
        // Change blocks on a field without blocks: the button stays usable.
        {10001, false, {"Action"}, false},
        {10001, true, {"Pay", "Action", "GiveBack"}, false},
        // Temporary balls still active: the button locks, nothing is spent.
        {10005, false, {"Action", "Lock"}, false},
        {10005, true, {"Pay", "Action", "GiveBack", "Lock"}, false},
        // The other actions have no answer to heed.
        {10003,
         false,
         {"Report", "Action", "Take", "Refresh", "Events(owned)", "Lock", "Task", "Count"},
         true},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.paid ? " paid" : " owned"));
        Recorder r;
        r.actionOk = false;
        // The row is dereferenced directly, so a key added to these cases must exist in the table.
        // The result tells whether the prop counts as used.
        EXPECT_EQ(RunPropUse(*FindPropUse(c.key), c.paid, r), c.used);
        EXPECT_EQ(r.steps, c.steps);
    }
}

}  // namespace
