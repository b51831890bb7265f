#pragma once
#include <memory>

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "framework/ui_data/VUIView.h"

class MPanel;

enum class MIconType { none = 0, homeIcon = 1, overIcon = 2 };

class MIconCompView : public framework::VUIView {
    ENGINE_TYPE(MIconCompView, framework::VUIView)
  public:
    engine::Button* icon_button() const { return GetField<engine::Button>("icon_button"); }
    engine::RectTransform* quan_recttransform() const {
        return GetField<engine::RectTransform>("quan_recttransform");
    }
    engine::Image* icon_image() const { return GetField<engine::Image>("icon_image"); }
    engine::RectTransform* video_recttransform() const {
        return GetField<engine::RectTransform>("video_recttransform");
    }
    engine::RectTransform* guang_recttransform() const {
        return GetField<engine::RectTransform>("guang_recttransform");
    }
    engine::Image* reward_image() const { return GetField<engine::Image>("reward_image"); }
    // Templates name it "MIconCompView".
    static void RegisterComponent();
};

// The icon on home and the level end that advertises another game: a tap opens its web link
// from the online parameters and, the first time, pays 100 coins.
class MItemIconComponent : public framework::VPoolUIComponent {
    ENGINE_TYPE(MItemIconComponent, framework::VPoolUIComponent)
  public:
    static constexpr const char* PREFAB_NAME = "item_icon_component";
    static constexpr const char* ICON_SPRITE = "icon_othergame";
    static constexpr int REWARD_COINS = 100;
    static constexpr float HIDDEN_X = -1000.f;

    MItemIconComponent(MPanel& owner, engine::RectTransform* parent, MIconType type);
    // The component with its tap hooked up.
    static std::shared_ptr<MItemIconComponent> Make(MPanel& owner, engine::RectTransform* parent,
                                                    MIconType type);

    // Shows the icon in style 1 to 4; other styles show it as it was.
    void ShowOtherGameIcon(int style);
    void ShowIcon();
    void HideIcon();
    void OnClickIcon();
    void DoDestroy() override;

    // What the home and level-end panels do once open: when the online settings allow it, the
    // icon (made on first need under `parent`, driven with the panel) is counted and shown.
    static void ShowOnPanel(std::shared_ptr<MItemIconComponent>& icon, MPanel& owner,
                            engine::RectTransform* parent, MIconType type);

    MIconType iconType() const { return _icon_type; }
    bool shown() const;
    MIconCompView* view() const { return MV.get(); }

  private:
    engine::Ref<engine::GameObject> _quan_effect, _guang_effect;
    engine::Ref<MIconCompView> MV;
    MIconType _icon_type = MIconType::none;
    int _clickHandle = 0;
};
