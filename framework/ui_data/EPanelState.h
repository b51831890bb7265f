#pragma once
#include <cstdint>

namespace framework {

// Where a panel is in its open and close cycle; the values are reported to every listener.
enum class EPanelState : int32_t { Closed = 0, Opening = 1, Opened = 2, Closing = 3 };

constexpr const char* EPanelStateName(EPanelState s) {
    switch (s) {
        case EPanelState::Closed:
            return "Closed";
        case EPanelState::Opening:
            return "Opening";
        case EPanelState::Opened:
            return "Opened";
        case EPanelState::Closing:
            return "Closing";
    }
    return "";
}

}  // namespace framework
