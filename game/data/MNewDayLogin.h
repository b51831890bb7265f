#pragma once
#include <cstddef>
#include <vector>

// The new-day handling the game entry runs once its first panel is open: on the first run of a
// calendar day the daily counters and task chains are reset, the day's video-box prizes drawn
// and the login counted; on every run the daily-gift pop-up is hooked to the first minute of
// play, a subscriber's daily gift is granted once a day and the update prompt is asked for.
class MNewDayLogin {
  public:
    static constexpr int WATCH_AD_TIMES_DAILY = 10;
    static constexpr int LOGIN_MILESTONE_LAST_DAY = 30;
    static constexpr int LOGIN_MILESTONE_ROW_BASE = 10000;

    static void DealForNewDayLogin();
    // Redraws the day's four video-box prizes; nothing without the video-reward table.
    static void RefleshAdVideoReward();
    // Minute event of the player counters: after the first minute, the daily gift panel opens
    // while the day's login gift is not collected.
    static void popDailyGift(float minute);
    static void CheckPandrelUpdateVerson();

    // Hooks of popDailyGift still on the minute event (tests).
    static size_t pendingDailyGiftHooks() { return _dailyGiftHandles.size(); }
    // Test hook: the hooks of a fresh process (none).
    static void ForgetHooksForTests() { _dailyGiftHandles.clear(); }

  private:
    static void ResetDailyValues();
    static void GrantSubscriberGift();
    static inline std::vector<int> _dailyGiftHandles;
};
