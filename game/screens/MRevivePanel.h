/*
 * Declares the revive panel, its view and the strategies that choose between the video and coin
 * buttons. The caller hands Open a ReviveArgs with the revive's number and the action that
 * performs it. The number sets both the button and the price, and the action is kept until a
 * revive is earned or bought. The panel's progress is held in the clock, where a positive value
 * means time is left and anything else means stopped or run out.
 */
#pragma once
#include <functional>
#include <memory>
#include <optional>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"

// Typed access to the widgets of the panel's template. Each getter looks its field up by name, so
// the strings must match the names in the template; callers test the results for null.
class MRevivePanelView : public framework::VUIView {
    ENGINE_TYPE(MRevivePanelView, framework::VUIView)
  public:
    engine::RectTransform* addspeed_recttransform() const {
        return GetField<engine::RectTransform>("addspeed_recttransform");
    }
    engine::Button* shop_button() const { return GetField<engine::Button>("shop_button"); }
    engine::Text* diamond_text() const { return GetField<engine::Text>("diamond_text"); }
    engine::Text* title_text() const { return GetField<engine::Text>("title_text"); }
    engine::Text* content_text() const { return GetField<engine::Text>("content_text"); }
    engine::Button* currency_button() const { return GetField<engine::Button>("currency_button"); }
    engine::Text* cc_text() const { return GetField<engine::Text>("cc_text"); }
    engine::Text* currency_text() const { return GetField<engine::Text>("currency_text"); }
    engine::Button* close_button() const { return GetField<engine::Button>("close_button"); }
    engine::Button* video_button() const { return GetField<engine::Button>("video_button"); }
    engine::Text* video_text() const { return GetField<engine::Text>("video_text"); }
    engine::Image* bg_progress_image() const { return GetField<engine::Image>("bg_progress_image"); }
    engine::Image* progress_image() const { return GetField<engine::Image>("progress_image"); }
    engine::Text* num_text() const { return GetField<engine::Text>("num_text"); }
};

// Which revive button the panel offers.
class UIReviveStrategy {
  public:
    UIReviveStrategy(engine::Button* videoBtn, engine::Button* coinBtn);
    virtual ~UIReviveStrategy() = default;
    // Called from Open on each showing, since the choice may change with the revive's number.
    virtual void AdaptBtnShowStyle(int reviveTime) = 0;

  protected:
    void Show(engine::Button* shown, engine::Button* hidden);
    // The panel replaces neither button after construction, so a strategy serves for as long as
    // the view it was built from.
    engine::Ref<engine::Button> mVideoBtn, mCoinBtn;
};

// The video at the first revive, coins at any other.
class FirstVideoReviveStrategy : public UIReviveStrategy {
  public:
    using UIReviveStrategy::UIReviveStrategy;
    void AdaptBtnShowStyle(int reviveTime) override;
};

class OnlyCoinReviveStrategy : public UIReviveStrategy {
  public:
    using UIReviveStrategy::UIReviveStrategy;
    void AdaptBtnShowStyle(int reviveTime) override;
};

class OnlyVideoReviveStrategy : public UIReviveStrategy {
  public:
    using UIReviveStrategy::UIReviveStrategy;
    void AdaptBtnShowStyle(int reviveTime) override;
};

// The one second chance when a block reaches the fail line: 3 s counted down while the panel is
// on top, a revive by rewarded video (or by coins), and once the count has run out a close
// button that ends the level.
class MRevivePanel : public MPanel {
    ENGINE_TYPE(MRevivePanel, MPanel)
  public:
    // Passed as the first element of Open's argument array. It must be stored there as exactly
    // this type, or Open does not take it up.
    struct ReviveArgs {
        ReviveArgs(int reviveState, std::function<void()> getAction)
            : ReviveState(reviveState), GetAction(std::move(getAction)) {}
        // Counts from 1 for the first revive, the value at which FirstVideoReviveStrategy offers
        // the video.
        int ReviveState;
        std::function<void()> GetAction;
    };

    // Full length of the count in seconds, and the divisor that turns the clock into the ring's
    // fill of 0 to 1.
    static constexpr float TIME = 3.0f;
    static constexpr int TITLE_TEXT = 105001, CONTENT_TEXT = 105002, BUTTON_TEXT = 105003;
    static constexpr int NO_VIDEO_TEXT = 102027, GIFT_TITLE_TEXT = 110001, GIFT_CONTENT_TEXT = 110002;
    static constexpr const char* PAGE = "relive";

    MRevivePanel();

    // Rises by 100 with each state: 100 at state 0, 200 at 1, 300 at 2. Open shows this price and
    // OnPayCoinReviveGame charges it, so both must keep using this one function.
    static int RevivePrice(int reviveState) { return 100 * reviveState + 100; }

    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Opened() override;
    void Close(bool direct) override;
    void UpdateLanguage() override;

    void OnWatchAD();
    void WatchAdSuccessed();
    void OnPayCoinReviveGame();
    void OnOverGame();
    void OnClickOpenShop();
    void OnTouchDown(engine::GameObject* pressed);
    void OnTouchUp(engine::GameObject* pressed);

    const std::optional<ReviveArgs>& openArgs() const { return _reviveArgs; }
    float timeClock() const { return _timeClock; }
    MRevivePanelView* view() const { return MV.get(); }

  private:
    void OnUpdateCoins(int coins);
    void ResetCountdownLook();

    engine::Ref<MRevivePanelView> MV;
    std::unique_ptr<UIReviveStrategy> _UIReviveStrategy;
    // Empty until an Open brings arguments; the state then counts as 0 and there is no callback.
    std::optional<ReviveArgs> _reviveArgs;
    // Seconds left. It starts at -1 so that DoUpdate counts nothing before Opened sets it to TIME.
    float _timeClock = -1;
    // Multiplier on the frame time: 3 while touched, otherwise 1.
    float _speed = 1;
    // Taken from the arguments at each Open; empty when none were given, and a coin revive is then
    // refused before payment.
    std::function<void()> reviveCallBack;
    bool _isCounting = true;
    // Listener handle of the archive's coin event; 0 while not subscribed.
    int _coinHandle = 0;
};
