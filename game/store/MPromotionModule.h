#pragma once
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/VCallBackModule.h"
#include "framework/core/VModule.h"
#include "framework/ui_data/TableRowData.h"

// Countdown texts and dates of the promotions.
namespace MPromotionTime {
using TimePoint = std::chrono::system_clock::time_point;
// "No date": nothing the game stores lies before it.
inline constexpr TimePoint MinDate() { return TimePoint{}; }
// The hours, minutes and seconds of `end` minus `now` as "{0:00}:{1:00}:{2:00}" (whole days
// dropped); "00:00:00" once `end` has passed.
std::string Countdown(TimePoint end, TimePoint now);
}  // namespace MPromotionTime

// One time-limited offer.
class MBasePromotion {
  public:
    using TimePoint = MPromotionTime::TimePoint;
    using ShowEvent = framework::VMulticast<bool, std::string>;
    virtual ~MBasePromotion() = default;
    virtual void Init() = 0;
    virtual std::vector<int> GetWaitingList2Other() = 0;
    // Whether it opened a panel.
    virtual bool ShowPromotion(const std::shared_ptr<framework::PromotionRowData>& row) = 0;
    virtual void SaveWatingList(const std::vector<int>& keys) = 0;
    virtual std::vector<int> GetWatingList() = 0;
    virtual void Tick() = 0;

  protected:
    [[noreturn]] static void NotImplemented(const char* what) {
        throw std::logic_error(std::string(what) + " is not implemented");
    }
};

// The one-day sale of the value pack, from the player's first opening of the game.
class MLimitPromotion : public MBasePromotion {
  public:
    // The countdown is formatted only every this many frames while the sale runs.
    static constexpr int TICK_FRAMES = 40;

    void Init() override;
    std::vector<int> GetWaitingList2Other() override;
    // Shows nothing: the sale has no pop-up of its own.
    bool ShowPromotion(const std::shared_ptr<framework::PromotionRowData>&) override { return false; }
    void SaveWatingList(const std::vector<int>&) override { NotImplemented("SaveWatingList"); }
    std::vector<int> GetWatingList() override { NotImplemented("GetWatingList"); }
    void Tick() override;

    bool isShowingPrePromotion() const { return _isShowing; }
    TimePoint preLimitPromoTime() const { return _preLimitPromoTime; }
    int preShowKey() const { return _preShowKey; }

    ShowEvent onShowLimitProm;

  private:
    bool _inited = false;
    bool _isShowing = false;
    int _preShowKey = -1;
    TimePoint _preLimitPromoTime = MPromotionTime::MinDate();
};

// The free new-player gift, collectable from the gift time saved on the first run.
class MNewPlayerGiftPromotion : public MBasePromotion {
  public:
    // Shared by the whole game: the gift has been collected.
    static inline bool IsColloctNewPlayerGift = false;

    void Init() override;
    std::vector<int> GetWaitingList2Other() override { NotImplemented("GetWaitingList2Other"); }
    bool ShowPromotion(const std::shared_ptr<framework::PromotionRowData>&) override {
        NotImplemented("ShowPromotion");
    }
    void SaveWatingList(const std::vector<int>&) override { NotImplemented("SaveWatingList"); }
    std::vector<int> GetWatingList() override { NotImplemented("GetWatingList"); }
    void Tick() override;

    bool isShowingPrePromotion() const { return _isShowing; }
    TimePoint giftTime() const { return _preNewPlayerGiftPromoTime; }
    void giftTime(TimePoint t) { _preNewPlayerGiftPromoTime = t; }

    ShowEvent onShowLimitProm;  // declared for symmetry; never raised
    ShowEvent onNewPlayerGiftProm;

  private:
    bool _inited = false;
    bool _isShowing = false;
    int _preShowKey = -1;
    TimePoint _preNewPlayerGiftPromoTime = MPromotionTime::MinDate();
};

// Owns the two promotions, ticks them each frame and relays their countdowns to the screens;
// also holds the rule for a promotion pop-up after the level-start panel closes.
class MPromotionModule : public framework::VModule {
    ENGINE_TYPE(MPromotionModule, framework::VModule)
  public:
    static constexpr float RETRY_SECONDS = 3.0f;

    MPromotionModule() = default;
    void InitModule();
    void DoUpdate() override;

    bool isInited() const { return _inited; }
    bool isShowingLimit() const {
        return _inited && limitPromotion && limitPromotion->isShowingPrePromotion();
    }
    bool isShowingNewPlayerGift() const {
        return _inited && newPlayerPromotion && newPlayerPromotion->isShowingPrePromotion();
    }
    void SetNewPlayerEndTime(MPromotionTime::TimePoint t);
    // Whether a promotion panel was opened.
    virtual bool ShowOverPromotion();
    // Told of every level that ends, won or lost; the level is not read.
    virtual bool Try2AddLevelTypePromotion(int /*level*/) { return _inited; }

    void OnShowLimitProm(bool showing, const std::string& time);
    void OnNewPlayerGiftProm(bool showing, const std::string& time);

    std::shared_ptr<MLimitPromotion> limitPromotion;
    std::shared_ptr<MNewPlayerGiftPromotion> newPlayerPromotion;
    MBasePromotion::ShowEvent onShowLimitProm;
    MBasePromotion::ShowEvent onNewPlayerGiftProm;

  private:
    void TrySetUp();
    bool _inited = false;
    bool _initing = false;
};
