#pragma once
#include <vector>

class MArchiveModule;
class GamingScene;

// One step of using a prop from its button.
enum class EPropStep { Pay, Action, Report, Take, Refresh, Label, Events, Lock, Tally, Task, Count };

// How one prop is used: its scene action, what it reports, and the order of the steps on the
// owned path (one owned prop is spent) and the paid path (coins are spent).
struct MPropUseRow {
    int key;
    int useIndex;         // raised with the scene's prop event
    const char* eventId;  // analytics event
    // The scene action with the prop row's `property`; false when the scene refused it.
    bool (*action)(GamingScene& scene, int property);
    // The action's answer is heeded: a refusal gives the coins back and ends the use.
    bool actionCanRefuse;
    // A refused use still locks the button.
    bool lockOnRefusal;
    // The button unlocks itself this long after the lock (unscaled seconds; 0: it stays locked).
    float unlockOwned;
    float unlockPaid;
    // Adds one to the prop's saved use counter; null when it keeps none.
    void (*count)(MArchiveModule& archive);
    std::vector<EPropStep> owned;
    std::vector<EPropStep> paid;
};

// The row of a prop key; null for any other key.
const MPropUseRow* FindPropUse(int key);
const std::vector<MPropUseRow>& PropUseTable();

// The steps of one use, carried out by the prop button.
class IPropUseSteps {
  public:
    virtual ~IPropUseSteps() = default;
    // False when the coins are short (the shop has been opened).
    virtual bool Pay() = 0;
    // False when the scene refused the action.
    virtual bool Action() = 0;
    virtual void GiveBack() = 0;
    virtual void Report() = 0;
    virtual void Take() = 0;
    virtual void Refresh() = 0;
    virtual void Label() = 0;
    virtual void Events(bool paid) = 0;
    virtual void Lock(float unlockAfter) = 0;
    virtual void Tally() = 0;
    virtual void Task() = 0;
    virtual void Count() = 0;
};

// Runs the row's order for the path; true when the use went through.
bool RunPropUse(const MPropUseRow& row, bool paid, IPropUseSteps& steps);
