#pragma once
#include <array>
#include <functional>
#include <optional>

#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"
#include "game/store/MStoreTools.h"

class MRatePanelView : public framework::VUIView {
    ENGINE_TYPE(MRatePanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Button, rate_button)
    STORE_VIEW_FIELD(engine::Text, rate_text)
    STORE_VIEW_FIELD(engine::Button, no_button)
    STORE_VIEW_FIELD(engine::Text, no_text)
};

// The rating prompt: the rate button opens the store page; its report pays the rating reward.
//
// Trust: the publisher's SDK reports only that the store page was opened. Nothing tells whether
// the player rated, so the reward follows the report, and every run re-arms the button.
class MRatePanel : public MPanel {
    ENGINE_TYPE(MRatePanel, MPanel)
  public:
    static constexpr int RATE_REWARD = 500;
    // The opener's callback hears the outcome: 1 rated, 0 declined.
    struct MRatePanelArgs {
        explicit MRatePanelArgs(std::function<void(int)> callback_) : callback(std::move(callback_)) {}
        std::function<void(int)> callback;
    };

    MRatePanel();
    void DoStart() override;
    void DoDestroy() override;
    void UpdateLanguage() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void OnPressBack() override;
    MRatePanelView* view() const { return MV.get(); }

  private:
    void OnRate();
    void OnRateCallback();
    void OnClose();

    engine::Ref<MRatePanelView> MV;
    std::optional<MRatePanelArgs> mArgs;
    std::function<void(int)> callback;
};

class MThankPanelView : public framework::VUIView {
    ENGINE_TYPE(MThankPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, close_button)
    STORE_VIEW_FIELD(engine::Text, close_text)
};

// The thanks after rating.
class MThankPanel : public MPanel {
    ENGINE_TYPE(MThankPanel, MPanel)
  public:
    MThankPanel();
    void DoStart() override;
    void Opened() override;
    void DoDestroy() override;
    void UpdateLanguage() override;
    void OnPressBack() override;
    MThankPanelView* view() const { return MV.get(); }

  private:
    void OnClose();
    engine::Ref<MThankPanelView> MV;
};

class MSRatePanelView : public framework::VUIView {
    ENGINE_TYPE(MSRatePanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, gstar1_button)
    STORE_VIEW_FIELD(engine::Button, gstar2_button)
    STORE_VIEW_FIELD(engine::Button, gstar3_button)
    STORE_VIEW_FIELD(engine::Button, gstar4_button)
    STORE_VIEW_FIELD(engine::Button, gstar5_button)
    STORE_VIEW_FIELD(engine::Image, star1_image)
    STORE_VIEW_FIELD(engine::Image, star2_image)
    STORE_VIEW_FIELD(engine::Image, star3_image)
    STORE_VIEW_FIELD(engine::Image, star4_image)
    STORE_VIEW_FIELD(engine::Image, star5_image)
};

// The five-star board: four or five stars mark the game rated; every answer ends with the thanks.
// It is shown at most once in a run.
class MStarRatePanel : public MPanel {
    ENGINE_TYPE(MStarRatePanel, MPanel)
  public:
    static constexpr float STAR_TWEEN_TIME = 0.5f;
    static constexpr float CLOSE_DELAY = 0.8f;

    MStarRatePanel();
    void DoStart() override;
    void DoDestroy() override;
    void UpdateLanguage() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void Closed() override;
    void OnPressBack() override;
    MSRatePanelView* view() const { return MV.get(); }
    // The stars lit by a tap (1 to 5).
    void OnStar(int count);

  private:
    void DontRateONE() { OnStar(1); }
    void DontRateTWO() { OnStar(2); }
    void DontRateTHREE() { OnStar(3); }
    void OnRateFOUR() { OnStar(4); }
    void OnRateFIVE() { OnStar(5); }
    void ClosePanelAndDoNothing();
    void ClosePanelAndOpenRateURL();
    void CloseLater(bool markRated);
    void OnClose();
    void SetInteractable(bool on);
    void Unbind();

    std::array<engine::Ref<engine::Image>, 5> stars;
    engine::Ref<MSRatePanelView> MV;
};
