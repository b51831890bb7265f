/*
 * Puts a promotion icon on a panel and handles its tap. ShowOnPanel is the way in: it checks the
 * online settings, makes the component through Make when there is none yet, counts the showing and
 * passes on a style. Hiding moves the button aside and destroys nothing, so the same component
 * serves later openings. A tap finds the link for the icon's type, opens and counts it, pays a
 * reward if one is due, and hides the icon.
 */
#include "bridges/MItemIconComponent.h"

#include "bridges/MPandrelModule.h"
#include "bridges/TolvicSDKUtil.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/screens/MPanel.h"
#include "game/screens/MScreenTools.h"
#include "game/store/MGiftTipsPanel.h"

using framework::V;
using framework::VTools;

namespace {

constexpr int kUiLayer = 5;

void SetOn(engine::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}

// The link and the analytics event of an icon's tap.
struct Target {
    const char* linkKey;
    const char* eventName;
};
// A type without a target gets two null pointers. OnClickIcon tests linkKey before using it, so
// the link then stays empty.
Target TargetOf(MIconType type) {
    switch (type) {
        case MIconType::overIcon:
            return {MPandrelModule::GUIDE_ICON_URL_RESULT, "Guide_btn_result"};
        case MIconType::homeIcon:
            return {MPandrelModule::GUIDE_ICON_URL_HOME, "Guide_btn_home"};
        default:
            return {nullptr, nullptr};
    }
}

}  // namespace

void MIconCompView::RegisterComponent() { RegisterViewType<MIconCompView>("MIconCompView"); }

// Without a view this logs and stops early. The component still exists, and the methods that show,
// hide, query and destroy it all test MV for that reason.
MItemIconComponent::MItemIconComponent(MPanel&, engine::RectTransform* parent, MIconType type)
    : VPoolUIComponent(PREFAB_NAME, parent ? &parent->gameObject()->transform() : nullptr), _icon_type(type) {
    MV = engine::Ref<MIconCompView>(GetView<MIconCompView>());
    if (!MV) {
        engine::Log::Error("item_icon_component 没有 MIconCompView");
        return;
    }
    if (engine::Image* icon = MV->icon_image())
        if (auto sprite = screens::AtlasSprite(screens::GAME_ATLAS, ICON_SPRITE)) icon->sprite = sprite;
    screens::SetActive(MV->reward_image(), false);
    if (MV->quan_recttransform())
        _quan_effect = engine::Ref<engine::GameObject>(MV->quan_recttransform()->gameObject());
    if (MV->guang_recttransform())
        _guang_effect = engine::Ref<engine::GameObject>(MV->guang_recttransform()->gameObject());
    // The effects draw in the panel's own canvas order, on the UI layer.
    for (engine::GameObject* effect : {_quan_effect.get(), _guang_effect.get()})
        if (effect) effect->SetLayerRecursively(kUiLayer);
}

std::shared_ptr<MItemIconComponent> MItemIconComponent::Make(MPanel& owner, engine::RectTransform* parent,
                                                             MIconType type) {
    auto icon = std::make_shared<MItemIconComponent>(owner, parent, type);
    // Bound once the component is shared, so a tap after it is destroyed does nothing.
    if (icon->MV)
        icon->_clickHandle =
            screens::BindClick(icon->MV->icon_button(), icon.get(), &MItemIconComponent::OnClickIcon);
    return icon;
}

// Both effects go off first, so nothing lingers from an earlier style: style 4 followed by style 1
// ends with both off. Style 3 turns on _guang_effect, style 4 _quan_effect, and 1 and 2 neither. A
// style such as 0 or 5 leaves the picture and the video part as they were.
void MItemIconComponent::ShowOtherGameIcon(int style) {
    if (!MV) return;
    SetOn(_quan_effect.get(), false);
    SetOn(_guang_effect.get(), false);
    auto online = MM::MPandrelModule();
    screens::SetActive(MV->reward_image(), online && online->IsNeed2GetIconReward());
    if (style >= 1 && style <= 4) {
        // No video is ever played: the picture stands in every style. The styles' animations
        // are the two effects here.
        screens::SetActive(MV->video_recttransform(), false);
        screens::SetActive(MV->icon_image(), true);
        if (style == 3) SetOn(_guang_effect.get(), true);
        if (style == 4) SetOn(_quan_effect.get(), true);
    }
    ShowIcon();
}

// Brings the button back from HIDDEN_X. The reward image can be turned on here but not off; that
// is done by ShowOtherGameIcon and the constructor.
void MItemIconComponent::ShowIcon() {
    if (!MV || !MV->icon_button()) return;
    MV->icon_button()->gameObject()->transform().setLocalPosition({0, 0, 0});
    auto online = MM::MPandrelModule();
    if (online && online->IsNeed2GetIconReward()) screens::SetActive(MV->reward_image(), true);
}

// The button is moved and not deactivated, so its active state and its listener are kept, and
// shown() can tell from the position alone.
void MItemIconComponent::HideIcon() {
    if (!MV || !MV->icon_button()) return;
    MV->icon_button()->gameObject()->transform().setLocalPosition({HIDDEN_X, 0, 0});
}

bool MItemIconComponent::shown() const {
    if (!MV || !MV->icon_button() || isDestroyed()) return false;
    // HideIcon writes this same constant, and -1000 is exact in a float, so the comparison needs
    // no tolerance.
    return MV->icon_button()->gameObject()->transform().localPosition().x != HIDDEN_X;
}

// A web link is opened and counted, other non-empty text is logged as a warning, and an empty link
// is passed over. The icon is hidden in all three cases.
void MItemIconComponent::OnClickIcon() {
    const Target target = TargetOf(_icon_type);
    std::string link;
    if (target.linkKey)
        link = TolvicSDKUtil::ParseUMengOnlineConfig(
            TolvicSDKUtil::TolvicGetOnlineParam(MPandrelModule::IN_GAME_URL), target.linkKey);
    engine::Log::Info("url = " + link);
    if (MPandrelModule::IsWebLink(link)) {
        TolvicSDKUtil::OpenLink(link);
        TolvicSDKUtil::TolvicOnEvent(target.eventName);
        auto archive = V::ArchiveModule<MArchiveModule>();
        auto online = MM::MPandrelModule();
        if (archive && online && online->IsNeed2GetIconReward()) {
            // The tip shows the amount CreditCoins returned, not REWARD_COINS itself.
            const int added = archive->CreditCoins(REWARD_COINS);
            if (auto ui = V::UIModule())
                ui->OpenPanel<MGiftTipsPanel>(
                    true, nullptr,
                    {GiftTipsArgs{EGiftType::Coin, added, VTools::GetLanguageText(110001),
                                  VTools::GetLanguageText(110002)}});
        }
        // Raised after the reward was decided, so this tap is not yet in the count when
        // IsNeed2GetIconReward is asked.
        if (archive) archive->ClickIconTrack(counters::Add(archive->ClickIconTrack(), 1));
    } else if (!link.empty()) {
        // Only web pages leave the game from here; anything else is neither opened nor counted.
        engine::Log::Warning("cross-promotion link is not an http or https address: not opened");
    }
    HideIcon();
}

void MItemIconComponent::DoDestroy() {
    if (isDestroyed()) return;
    // The listener is removed before the base class tears the component down, while the button can
    // still be reached. Zeroing the handle marks it as released.
    if (MV && MV->icon_button() && _clickHandle) MV->icon_button()->onClick.RemoveListener(_clickHandle);
    _clickHandle = 0;
    VPoolUIComponent::DoDestroy();
}

// The slot belongs to the caller and is passed by reference, so the component made here is found
// again at the next opening. An empty slot or a destroyed component leads to a new one.
void MItemIconComponent::ShowOnPanel(std::shared_ptr<MItemIconComponent>& icon, MPanel& owner,
                                     engine::RectTransform* parent, MIconType type) {
    auto online = MM::MPandrelModule();
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!online || !archive || !parent || !online->IsNeed2ShowIcon()) return;
    if (!icon || icon->isDestroyed()) {
        icon = Make(owner, parent, type);
        // Done at creation and not at each showing, so a reused component is not added to the
        // panel's list twice.
        owner.AddToDirveList(icon);
    }
    archive->ShowIconTrack(counters::Add(archive->ShowIconTrack(), 1));
    // A type other than overIcon takes the home icon's style.
    icon->ShowOtherGameIcon(type == MIconType::overIcon ? TolvicSDKUtil::GetInfo2OverIcon()
                                                        : TolvicSDKUtil::GetInfo2HomeIcon());
}
