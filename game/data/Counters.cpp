#include "game/data/Counters.h"

#include <algorithm>

namespace counters {

int Clamp(long long value) { return static_cast<int>(std::clamp<long long>(value, 0, CEILING)); }

int Add(int value, long long delta) {
    // Any delta beyond the range moves the count to an end; clamping it first keeps the sum
    // itself from overflowing.
    const long long span = static_cast<long long>(CEILING) + 1;
    return Clamp(static_cast<long long>(value) + std::clamp(delta, -span, span));
}

}  // namespace counters
