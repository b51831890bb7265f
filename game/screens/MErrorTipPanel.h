/*
 * Declares the timed tip, its view and the argument with message, icon and size. The panel keeps a
 * copy of the last valid argument and owns the countdown, which exists only between an opening and
 * its expiry.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VTimer.h"
#include "game/screens/MPanel.h"

// The timed tip's open argument: a message with an icon (none: the default icon) and the icon's
// size ((0, 0): the sprite's own size).
struct ErrorTipArgs {
    // Leaves size at its default (0, 0), so the icon takes the sprite's own size.
    ErrorTipArgs(std::string content, std::shared_ptr<engine::Sprite> tipSprite)
        : content(std::move(content)), tipSprite(std::move(tipSprite)) {}
    // Passing 80 and 60 sets the icon's size delta to (80, 60), whatever the sprite measures.
    ErrorTipArgs(std::string content, std::shared_ptr<engine::Sprite> tipSprite, float width, float height)
        : content(std::move(content)), tipSprite(std::move(tipSprite)), size{width, height} {}
    std::string content;
    // Shared ownership keeps the sprite loaded as long as a copy of the argument exists. Null
    // selects the panel's default icon.
    std::shared_ptr<engine::Sprite> tipSprite;
    engine::Vec2 size{0, 0};
};

class MErrorTipPanelView : public framework::VUIView {
    ENGINE_TYPE(MErrorTipPanelView, framework::VUIView)
  public:
    // The getters find widgets by name; the panel tests for null before writing the text or the
    // icon.
    engine::Button* close_button() const { return GetField<engine::Button>("close_button"); }
    engine::Image* icon_image() const { return GetField<engine::Image>("icon_image"); }
    engine::Text* content_text() const { return GetField<engine::Text>("content_text"); }
};

// A short message with an icon that goes away by itself after 3 s of game time.
class MErrorTipPanel : public MPanel {
    ENGINE_TYPE(MErrorTipPanel, MPanel)
  public:
    static constexpr const char* DEFAULT_ICON = "img_costom_gem";
    static constexpr float CLOSE_TIME = 3.f;
    // Seconds, like CLOSE_TIME, used when Open gets no ErrorTipArgs as its first argument.
    static constexpr float BAD_ARGS_CLOSE_TIME = 0.5f;

    MErrorTipPanel();

    std::vector<std::string> PreLoadUGUIAtlas(const framework::ObjectArray& args) override;
    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const framework::ObjectArray& args) override;
    void OnClose();

    const std::optional<ErrorTipArgs>& errorTipsArgs() const { return _errorTipsArgs; }
    MErrorTipPanelView* view() const { return MV.get(); }

  private:
    engine::Ref<MErrorTipPanelView> MV;
    // The default icon, looked up once in DoStart and used for tips without a sprite.
    std::shared_ptr<engine::Sprite> _normal_sprite;
    // Empty after an opening with a wrong argument, so it never shows data from an earlier tip.
    std::optional<ErrorTipArgs> _errorTipsArgs;
    // Null before the first opening and after expiry; DoUpdate then has nothing to do.
    std::unique_ptr<framework::VTimer> _closeTimeCounter;
};
