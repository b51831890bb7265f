#pragma once
#include <climits>

// The one place where coins, prop counts and the other saved counters change: every change is
// kept within 0 .. CEILING, so no sum wraps and no count goes negative.
namespace counters {

// The save file and the preference mirror hold these counts as 32-bit ints and the screens show
// them as such: past this value a sum would wrap to a negative balance.
inline constexpr int CEILING = INT_MAX;

// `value` brought into 0 .. CEILING.
int Clamp(long long value);
// `value` changed by `delta`, within 0 .. CEILING.
int Add(int value, long long delta);

}  // namespace counters
