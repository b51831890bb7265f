/*
 * Describes the use of each prop as data and runs it. A row holds the scene action, the refusal
 * flags, the relock times, an optional archive counter and two step lists, one for an owned prop
 * and one for a paid one. FindPropUse picks the row, and RunPropUse walks the fitting list and
 * calls the matching method of IPropUseSteps. The order of a use thus lives in the table and its
 * effects in the caller.
 */
#include "game/screens/MPropUseTable.h"

#include "game/data/Counters.h"
#include "game/data/MArchiveModule.h"
#include "game/play/GamingScene.h"

namespace {
using S = EPropStep;
}  // namespace

const std::vector<MPropUseRow>& PropUseTable() {
    // Built on the first call and constant afterwards, so pointers to its rows stay valid. Values
    // are given by position and must follow the member order of MPropUseRow. Each paid list begins
    // with Pay, and each owned list has Take after Action and before Refresh, so the button shows
    // the lowered count.
    static const std::vector<MPropUseRow> table = {
        {10001,
         0,
         "changeblocks",
         [](GamingScene& s, int) { return s.Deal2ChangeBlocksToBoomBlock(); },
         true,
         false,
         0,
         0,
         [](MArchiveModule& a) {
             // The same name reads without an argument and writes with one.
             a.MPlayUseChangeblocksTimes(counters::Add(a.MPlayUseChangeblocksTimes(), 1));
         },
         {S::Action, S::Report, S::Take, S::Refresh, S::Events, S::Lock, S::Count, S::Task},
         {S::Pay, S::Action, S::Report, S::Label, S::Events, S::Lock, S::Task, S::Tally, S::Count}},
        {10002,
         1,
         "row",
         [](GamingScene& s, int p) {
             s.Deal2CrashLowestRowBlock(p);
             // Always true, so these lists can report the use before the action. Rows 10001 and
             // 10005 return the scene's own answer and act first, so a refused use is not
             // reported.
             return true;
         },
         false,
         false,
         0,
         0,
         nullptr,
         {S::Report, S::Action, S::Take, S::Refresh, S::Events, S::Lock, S::Task},
         {S::Pay, S::Label, S::Report, S::Action, S::Events, S::Lock, S::Tally, S::Task}},
        {10003,
         2,
         "column",
         [](GamingScene& s, int) {
             s.DealCrashRandomColumn();
             return true;
         },
         false,
         false,
         0,
         0,
         [](MArchiveModule& a) { a.MPlayUseColumnTimes(counters::Add(a.MPlayUseColumnTimes(), 1)); },
         {S::Report, S::Action, S::Take, S::Refresh, S::Events, S::Lock, S::Task, S::Count},
         {S::Pay, S::Label, S::Report, S::Action, S::Events, S::Lock, S::Tally, S::Task, S::Count}},
        // Hit-all may be used again within the turn, once its short relock has passed.
        {10004,
         3,
         "hitblocks",
         [](GamingScene& s, int) {
             s.Deal2HitAllBlock();
             return true;
         },
         false,
         false,
         0.3f,
         0.5f,
         nullptr,
         {S::Report, S::Action, S::Take, S::Refresh, S::Events, S::Lock, S::Task},
         {S::Pay, S::Label, S::Report, S::Action, S::Events, S::Lock, S::Tally, S::Task}},
        {10005,
         4,
         "addball",
         [](GamingScene& s, int p) { return s.Deal2AddTempBalls(p, 1); },
         true,
         true,
         0,
         0,
         [](MArchiveModule& a) { a.MPlayUseAddballsTimes(counters::Add(a.MPlayUseAddballsTimes(), 1)); },
         {S::Action, S::Report, S::Take, S::Refresh, S::Events, S::Task, S::Count, S::Lock},
         {S::Pay, S::Action, S::Label, S::Report, S::Events, S::Tally, S::Task, S::Count, S::Lock}},
        // From stock the field is restored before the use is reported; paid, it is reported first.
        {10006,
         5,
         "backstep",
         [](GamingScene& s, int) {
             s.Deal2Back2LastStep();
             return true;
         },
         false,
         false,
         0,
         0,
         [](MArchiveModule& a) { a.MPlayUseBackstepTimes(counters::Add(a.MPlayUseBackstepTimes(), 1)); },
         {S::Action, S::Take, S::Report, S::Refresh, S::Events, S::Lock, S::Task, S::Count},
         {S::Pay, S::Label, S::Report, S::Action, S::Events, S::Lock, S::Tally, S::Task, S::Count}},
    };
    return table;
}

const MPropUseRow* FindPropUse(int key) {
    for (const MPropUseRow& row : PropUseTable())
        if (row.key == key) return &row;
    // A caller must take null as a prop that cannot be used.
    return nullptr;
}

bool RunPropUse(const MPropUseRow& row, bool paid, IPropUseSteps& steps) {
    // True means that the whole list ran, false that a payment or an action stopped it.
    for (EPropStep step : paid ? row.paid : row.owned) {
        switch (step) {
            case S::Pay:
                // Pay is the first step of its list, so there is nothing to undo when it fails.
                if (!steps.Pay()) return false;
                break;
            // A false answer stops the run only in rows with actionCanRefuse; in the others the
            // later steps still follow.
            case S::Action:
                // Only the steps before the action have run, so a refusal never takes an owned prop.
                if (!steps.Action() && row.actionCanRefuse) {
                    // For a paid 10005 that the scene refuses, the calls are Pay, Action, GiveBack
                    // and Lock(0), then false is returned; the label, report, events and counters
                    // are never reached. An owned use has no coins to return.
                    if (paid) steps.GiveBack();
                    if (row.lockOnRefusal) steps.Lock(0);
                    return false;
                }
                break;
            case S::Report:
                steps.Report();
                break;
            case S::Take:
                steps.Take();
                break;
            case S::Refresh:
                steps.Refresh();
                break;
            case S::Label:
                steps.Label();
                break;
            case S::Events:
                steps.Events(paid);
                break;
            case S::Lock:
                // Row 10004 has waits of 0.3 and 0.5 for its two paths; the other rows have 0,
                // which MPropBtnComp takes as no timed unlock.
                steps.Lock(paid ? row.unlockPaid : row.unlockOwned);
                break;
            case S::Tally:
                steps.Tally();
                break;
            case S::Task:
                steps.Task();
                break;
            case S::Count:
                steps.Count();
                break;
        }
    }
    return true;
}
