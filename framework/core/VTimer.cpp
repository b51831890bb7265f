/*
 * Stores an absolute expiry time and compares it with the engine clock on each query, so nothing
 * has to tick it.
 */
#include "framework/core/VTimer.h"

#include <algorithm>

#include "engine/runtime/Time.h"

namespace framework {

VTimer::VTimer(float time) {
    if (time != -1) SetTimer(time);
}

void VTimer::SetTimer(float second) {
    _isStart = true;
    _intervalTime = second;
    _expireTime = engine::Time::time() + second;
}

void VTimer::AddTimer(float time) { _expireTime += time; }

float VTimer::remaindTime() const {
    if (!_isStart) return 0;
    return static_cast<float>(std::max(0.0, _expireTime - engine::Time::time()));
}

float VTimer::lastTime() const { return _intervalTime - remaindTime(); }

bool VTimer::IsExpired(bool reStart) {
    if (!_isStart) return false;
    const double now = engine::Time::time();
    if (now < _expireTime) return false;
    // Counted from now, not from the missed expiry: with interval 5, an expiry at 10 polled at
    // 10.4 re-arms for 15.4. Without reStart it keeps answering true.
    if (reStart) _expireTime = now + _intervalTime;
    return true;
}

}  // namespace framework
