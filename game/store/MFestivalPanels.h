/*
 * The reward notice of a festival offer is a panel paired with a view class that exposes its
 * texts, image and confirm button.
 */
#pragma once
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/screens/MPanel.h"
#include "game/store/MStoreTools.h"

class MHLWRewardPanelView : public framework::VUIView {
    ENGINE_TYPE(MHLWRewardPanelView, framework::VUIView)
  public:
    STORE_VIEW_FIELD(engine::Text, title_text)
    STORE_VIEW_FIELD(engine::Text, content_text)
    STORE_VIEW_FIELD(engine::Button, ok_button)
    STORE_VIEW_FIELD(engine::Text, nopic_text)
    STORE_VIEW_FIELD(engine::Image, content_image)
};

// The reward notice of a festival offer, opened with the sprite of the reward.
class MSpecialFestivalRewardPanel : public MPanel {
    ENGINE_TYPE(MSpecialFestivalRewardPanel, MPanel)
  public:
    MSpecialFestivalRewardPanel();
    void DoStart() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void UpdateLanguage() override;
    // The view stays owned by MV; callers get a bare pointer, null while MV holds no view, so test
    // it before use.
    MHLWRewardPanelView* view() const { return MV.get(); }

  private:
    void OnClose();
    engine::Ref<MHLWRewardPanelView> MV;
};
