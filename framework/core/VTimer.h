#pragma once

namespace framework {

// Countdown on the scaled game clock, polled by its owner. Main thread only.
class VTimer {
public:
    // -1 makes a stopped timer; any other value starts it with that interval.
    explicit VTimer(float time);

    void SetTimer(float second);
    // Moves the expiry by time seconds (negative brings it closer).
    void AddTimer(float time);

    float intervalTime() const { return _intervalTime; }
    float remaindTime() const;
    float lastTime() const;
    // With reStart an expired timer re-arms for a full interval counted from now.
    bool IsExpired(bool reStart);

private:
    float _intervalTime = 0;
    bool _isStart = false;
    double _expireTime = 0;  // double to match the engine clock
};

}  // namespace framework
