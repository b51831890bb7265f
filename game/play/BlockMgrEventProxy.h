#pragma once
#include "framework/core/VCallBackModule.h"

// Relay of the block manager's events, shared by the play scene, the block manager and the
// in-game bar. Raising an event nobody listens to does nothing.
class BlockMgrEventProxy {
  public:
    // level
    framework::VMulticast<int> onAllBlockCrashed;
    // score, fillCount (score over the three-star score)
    framework::VMulticast<int, float> onChangeScore;
    // level
    framework::VMulticast<int> onChangeLevel;
    // the next level line to enter; -1 when none is left
    framework::VMulticast<int> onChangeRemainRow;
    // a block stands one move above the lowest line
    framework::VMulticast<> onClosedDeadWarning;

    void NotifyAllBlockCrashedAct(int level) {
        if (onAllBlockCrashed) onAllBlockCrashed(level);
    }
    void NotifyChangeScore(int score, float fillCount) {
        if (onChangeScore) onChangeScore(score, fillCount);
    }
    void NotifyChangeLevel(int level) {
        if (onChangeLevel) onChangeLevel(level);
    }
    void NotifyChangeRemainRow(int remainRow) {
        if (onChangeRemainRow) onChangeRemainRow(remainRow);
    }
    void NotifyClosedDeadWarning() {
        if (onClosedDeadWarning) onClosedDeadWarning();
    }
};
