#pragma once
#include <memory>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "game/screens/MPropUseTable.h"

class GamingScene;

class MBtnPropCompView : public framework::VUIView {
    ENGINE_TYPE(MBtnPropCompView, framework::VUIView)
  public:
    engine::Text* price_text() const { return GetField<engine::Text>("price_text"); }
    engine::Text* count_text() const { return GetField<engine::Text>("count_text"); }
    engine::Button* use_button() const { return GetField<engine::Button>("use_button"); }
};

// One prop button of the in-game bar, made from its row of the prop-button table: it shows the
// owned count, or the price when none is owned, and on a tap spends one owned prop or pays the
// price and runs the prop's steps (the prop use table), then stays locked until the bar unlocks
// its group.
class MPropBtnComp : public framework::VPoolUIComponent, private IPropUseSteps {
    ENGINE_TYPE(MPropBtnComp, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "btn_prop_comp";
    // The shop's opening argument: a one-element flag array holding true.
    static constexpr const char* SHOP_POSITION = "UseProp";

    MPropBtnComp(std::shared_ptr<framework::PropbtnRowData> data, engine::RectTransform* parent);

    void RefleshText();
    void SetInteractable(bool value);
    bool interactable() const;
    // The current scene when it is the play scene, else null.
    GamingScene* gamingScene();
    // The tap: one use on the owned or the paid path.
    void OnUse();

    const std::shared_ptr<framework::PropbtnRowData>& data() const { return _data; }
    MBtnPropCompView* view() const { return MV.get(); }

    void DoDestroy() override;

  private:
    void ChooseAnOnClickEven();
    void ShowMoneyNoEnoughTips();

    bool Pay() override;
    bool Action() override;
    void GiveBack() override;
    void Report() override;
    void Take() override;
    void Refresh() override;
    void Label() override;
    void Events(bool paid) override;
    void Lock(float unlockAfter) override;
    void Tally() override;
    void Task() override;
    void Count() override;

    std::shared_ptr<framework::PropbtnRowData> _data;
    const MPropUseRow* _use = nullptr;
    std::weak_ptr<framework::VLogic> _gamingScene;
    engine::Ref<MBtnPropCompView> MV;
    // What the current use paid, given back exactly when the scene refuses the action.
    int _paid = 0;
    // Lives as long as the button; delayed unlocks and clicks hold it weakly.
    std::shared_ptr<char> _alive = std::make_shared<char>();
};

using MPropBtnCompPtr = std::shared_ptr<MPropBtnComp>;
