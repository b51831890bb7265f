#pragma once

namespace framework {

// An item of a recycling scroll list, bound to one data element M at a time.
template <class M>
class IEndlessScrollComp {
  public:
    virtual ~IEndlessScrollComp() = default;
    // Its line was recycled.
    virtual void HideCompSelf() = 0;
    // Bound to a new element: redraw and show again.
    virtual void RefleshCompMessage(const M& message) = 0;
    // Redraw from the current element, e.g. after the player's state changed.
    virtual void RefleshMessageSelf() = 0;
};

// What screens do with any recycling list.
class IEndlessScroll {
  public:
    virtual ~IEndlessScroll() = default;
    virtual void ResetItemPostion() = 0;
    virtual void RefleshAllShowingItemsState() = 0;
    virtual void RemoveEndlessControll() = 0;
};

// Margins around each item of a list.
struct VItemPadding {
    int left = 0, right = 0, top = 0, bottom = 0;
};

}  // namespace framework
