/*
 * Runs a clock that raises the time scale in steps; a negative clock means idle, so nothing
 * happens until BeginTiming.
 */
#include "game/play/balls/AddSpeedStrategy.h"

#include "engine/runtime/Time.h"

void AddSpeedStrategy::ResetState() {
    _addSpeedTimeClock = -1;
    ChangeTimeScale(1);
}

void AddSpeedStrategy::ChangeTimeScale(int speed) {
    if (speed == _addSpeedLevel) return;
    _addSpeedLevel = speed;
    engine::Time::setTimeScale(static_cast<float>(speed));
    onChangeTimeScale(speed);
}

void APlanAddSpeedStrategy::DoUpdate() {
    if (_addSpeedTimeClock < 0) return;
    // Once sped up the clock follows real time, else the later steps would come ever sooner.
    float delta = engine::Time::timeScale() <= 1 ? engine::Time::deltaTime() : engine::Time::unscaledDeltaTime();
    // A frame longer than a second counts as 0.05, so one stall cannot jump several steps.
    if (delta > 1) delta = 0.05f;
    _addSpeedTimeClock += delta;
    // Highest step first: a clock at 4.5 picks 4, not 2.
    if (_addSpeedTimeClock >= 6)
        ChangeTimeScale(6);
    else if (_addSpeedTimeClock >= 4)
        ChangeTimeScale(4);
    else if (_addSpeedTimeClock >= 2)
        ChangeTimeScale(2);
}
