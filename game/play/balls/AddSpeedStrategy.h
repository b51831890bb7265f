#pragma once
#include "framework/core/VCallBackModule.h"

// Raises the game's time scale while a turn drags on after its stream; the ball manager owns
// it, starts its clock at every shot and resets it at every turn start and clear.
class AddSpeedStrategy {
  public:
    virtual ~AddSpeedStrategy() = default;

    framework::VMulticast<int> onChangeTimeScale;

    virtual void DoUpdate() = 0;

    // Idle again, at time scale 1.
    void ResetState();
    void BeginTiming() { _addSpeedTimeClock = 0; }
    // Sets the engine's time scale and tells the listeners; the level in force does nothing.
    void ChangeTimeScale(int speed);

    float addSpeedTimeClock() const { return _addSpeedTimeClock; }
    int addSpeedLevel() const { return _addSpeedLevel; }

  protected:
    float _addSpeedTimeClock = -1;
    int _addSpeedLevel = 1;
};

// 2x two seconds after the stream, then 4x and 6x two real seconds apart.
class APlanAddSpeedStrategy : public AddSpeedStrategy {
  public:
    void DoUpdate() override;
};
