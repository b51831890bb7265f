/*
 * Implements the settings panels and several smaller ones: about, redemption code, player profile,
 * waiting, save comparison and a two-picture message. The usual path is that the constructor
 * registers the view type, DoStart takes the view and binds its buttons, UpdateLanguage writes
 * texts by id, and Open fills in what can differ between openings. Game state is not kept here: it
 * is read from the archive, data, audio, sheet and config objects, which are tested for null
 * first. Requests go out to the SDK manager, the social module or the UI module.
 */
#include "game/store/MSettingPanels.h"

#include <nlohmann/json.hpp>

#include "bridges/MFBModule.h"
#include "bridges/SDKManager.h"
#include "bridges/TolvicSdk.h"
#include "engine/assets/Prefab.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MConfig.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/screens/MScreenTools.h"
#include "game/store/MRatePanels.h"
#include "game/store/MRewardTools.h"

using namespace framework;
using store::SetActive;
using store::SetLanguageText;
using store::SetText;

namespace {

const engine::Color kLoginTint = engine::Color::FromRgba8(86, 118, 202, 255);

// Templates carry the redemption field as "InputField"; its owner links the text children.
void RegisterInputField() {
    // The factory is shared and each MRedemptionPanel constructor comes through here, so a
    // registration that already exists is kept.
    if (engine::ComponentFactory::IsRegistered("InputField")) return;
    engine::ComponentFactory::Register(
        "InputField", [](engine::GameObject& go, const nlohmann::json& f, const engine::InstantiateContext&) {
            auto* field = go.AddComponent<engine::InputField>();
            // A template that names no characterLimit gets 0.
            if (field) field->characterLimit = f.value("characterLimit", 0);
            return static_cast<engine::Component*>(field);
        });
}

template <class P>
void OpenDirect() {
    if (auto ui = V::UIModule()) ui->OpenPanel<P>(true, nullptr, {});
}

}  // namespace

// --- The sound toggle both settings panels have -------------------------------------------------

void MSoundSettingPanel::StartSound(MSoundSettingView* view) {
    // Called from DoStart of both settings panels. It keeps their view under the shared base type,
    // so the toggle code need not know which panel it serves. The view may be null, and the two
    // sprites are still fetched then.
    _soundView = engine::Ref<MSoundSettingView>(view);
    sound_on = store::Sprite(store::GAME_ATLAS, "btn_on");
    sound_off = store::Sprite(store::GAME_ATLAS, "btn_off");
    if (!view) return;
    store::Bind(view->sound_button(), this, &MSoundSettingPanel::OnSound);
    store::Bind(view->close_button(), this, &MSoundSettingPanel::ClosePanel);
}

void MSoundSettingPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // The volume can change while the panel is closed, so the picture is derived again on each
    // opening.
    UpdateAudioButtonState();
}

void MSoundSettingPanel::UpdateAudioButtonState() {
    auto audio = V::AudioModule();
    MSoundSettingView* v = soundView();
    if (!audio || !v || !v->sound_button()) return;
    // The toggle has no flag of its own: an effect volume above 0 shows the on picture, and 0 the
    // off picture.
    if (auto* image = v->sound_button()->gameObject()->GetComponent<engine::Image>())
        image->sprite = audio->effect_volume() > 0 ? sound_on : sound_off;
}

// Reads back what the button really shows, and gives null when the view, the button or its Image
// is missing. The sprite still belongs to the image.
engine::Sprite* MSoundSettingPanel::soundSprite() const {
    MSoundSettingView* v = soundView();
    auto* image =
        v && v->sound_button() ? v->sound_button()->gameObject()->GetComponent<engine::Image>() : nullptr;
    return image ? image->sprite.get() : nullptr;
}

// The test of sound_on keeps a failed sprite lookup from counting as on, since two null pointers
// would compare equal.
bool MSoundSettingPanel::soundShowsOn() const { return sound_on && soundSprite() == sound_on.get(); }

void MSoundSettingPanel::OnSound() {
    // The click is requested before the volume changes, so switching the sound off is still asked
    // to click at the old volume.
    store::PlaySound(store::CLICK_SOUND);
    if (auto audio = V::AudioModule()) {
        // Switches between 0 and full and remembers no level between: from 0.4 one tap gives 0 and
        // the next gives 1, not 0.4.
        audio->effect_volume(audio->effect_volume() > 0 ? 0.f : 1.f);
        audio->music_volume(0.f);
    }
    UpdateAudioButtonState();
}

void MSoundSettingPanel::ClosePanel() { CloseSelfPanel(true); }

// --- Settings -----------------------------------------------------------------------------------

MNewSettingpanel::MNewSettingpanel() : MSoundSettingPanel("newsetting_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MNewSettingPanelView>("MNewSettingPanelView");
}

void MNewSettingpanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MNewSettingPanelView>(GetView<MNewSettingPanelView>());
    StartSound(MV.get());
    if (!MV) return;
    // StartSound has already bound the sound and close buttons, so only this panel's own buttons
    // are bound here.
    store::Bind(MV->redemption_button(), this, &MNewSettingpanel::OnRedemptionClick);
    store::Bind(MV->about_button(), this, &MNewSettingpanel::OnAboutUsClick);
}

void MNewSettingpanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 150001);
    SetLanguageText(MV->sound_text(), 150002);
    SetLanguageText(MV->about_text(), 150005);
    SetLanguageText(MV->redemption_text(), 150006);
}

void MNewSettingpanel::OnAboutUsClick() {
    store::PlaySound(store::CLICK_SOUND);
    // Closed before the next panel is opened, so the settings do not stay beneath it.
    CloseSelfPanel(true);
    OpenDirect<MAboutUsPanel>();
}

void MNewSettingpanel::OnRedemptionClick() {
    store::PlaySound(store::CLICK_SOUND);
    CloseSelfPanel(true);
    OpenDirect<MRedemptionPanel>();
}

MSettingpanel::MSettingpanel() : MSoundSettingPanel("setting_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MSettingPanelView>("MSettingPanelView");
}

void MSettingpanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MSettingPanelView>(GetView<MSettingPanelView>());
    StartSound(MV.get());
    if (!MV) return;
    store::Bind(MV->rate_button(), this, &MSettingpanel::OnRate);
    store::Bind(MV->restore_button(), this, &MSettingpanel::OnRestore);
}

void MSettingpanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 150001);
    SetLanguageText(MV->sound_text(), 150002);
    // The a and b labels of a button share one text id, so they have to be changed together.
    SetLanguageText(MV->rate_a_text(), 150003);
    SetLanguageText(MV->rate_b_text(), 150003);
    SetLanguageText(MV->restore_a_text(), 150004);
    SetLanguageText(MV->restore_b_text(), 150004);
}

void MSettingpanel::OnRate() {
    store::PlaySound(store::CLICK_SOUND);
    // Unlike the about and redemption buttons of the other settings panel, this leaves its panel
    // open. The rating prompt still needs its argument record, here with an empty callback, as the
    // settings have no use for the outcome.
    if (auto ui = V::UIModule())
        ui->OpenPanel<MRatePanel>(true, nullptr, {MRatePanel::MRatePanelArgs(nullptr)});
}

// --- About --------------------------------------------------------------------------------------

MAboutUsPanel::MAboutUsPanel() : MPanel("aboutus_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MAboutUsView>("MAboutUsView");
}

void MAboutUsPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MAboutUsView>(GetView<MAboutUsView>());
    if (MV) store::Bind(MV->close_button(), this, &MAboutUsPanel::OnClose);
}

void MAboutUsPanel::UpdateLanguage() {
    if (!MV) return;
    // The config's version wins when it is there and not empty; otherwise the application's own
    // version is shown.
    MConfig* config = MConfig::Get();
    const std::string version =
        config && !config->app_version.empty() ? config->app_version : engine::Application::version();
    SetLanguageText(MV->title_text(), 150001);
    SetText(MV->version_text(), VTools::GetLanguageText(150016, {version}));
    SetLanguageText(MV->phone_text(), 150014);
    SetLanguageText(MV->email_text(), 150015);
    SetLanguageText(MV->qq_text(), 150013);
    // Without a config the three contact values are cleared, so no sample text from the template
    // stays beside the labels.
    SetText(MV->qq_num_text(), config ? config->support_qq : "");
    SetText(MV->email_address_text(), config ? config->support_mail : "");
    SetText(MV->phone_num_text(), config ? config->support_phone : "");
}

void MAboutUsPanel::OnClose() { CloseSelfPanel(false); }

// --- Redemption code ----------------------------------------------------------------------------

MRedemptionPanel::MRedemptionPanel() : MPanel("redemption_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MRedemptionView>("MRedemptionView");
    // The factory has to know the field type before the template is built; DoStart, where the view
    // is already looked up, would be too late.
    RegisterInputField();
}

void MRedemptionPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MRedemptionView>(GetView<MRedemptionView>());
    if (!MV) return;
    // The two children are found by name. Renaming "Text" or "Placeholder" in the template leaves
    // that part unlinked, and no error is logged.
    if (engine::InputField* field = MV->code_inputfield()) {
        if (engine::Transform* t = field->transform().Find("Text"))
            field->setTextComponent(t->gameObject()->GetComponent<engine::Text>());
        if (engine::Transform* t = field->transform().Find("Placeholder"))
            field->setPlaceholder(t->gameObject()->GetComponent<engine::Text>());
    }
    store::Bind(MV->close_button(), this, &MRedemptionPanel::OnClose);
    store::Bind(MV->redemption_button(), this, &MRedemptionPanel::OnUseRedemptionCode);
}

void MRedemptionPanel::DoDestroy() {
    // Mirrors the bindings in DoStart: a button added there needs its line here, or its listener
    // outlives the panel's teardown.
    if (MV) {
        if (engine::Button* b = MV->close_button()) b->onClick.RemoveAllListeners();
        if (engine::Button* b = MV->redemption_button()) b->onClick.RemoveAllListeners();
    }
    MPanel::DoDestroy();
}

void MRedemptionPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->title_text(), 150006);
    SetLanguageText(MV->redemption_text(), 150017);
    SetLanguageText(MV->redemption_desc_text(), 150019);
}

void MRedemptionPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // A code typed during an earlier opening must not be waiting in the field.
    if (MV && MV->code_inputfield()) MV->code_inputfield()->setText("");
}

void MRedemptionPanel::OnUseRedemptionCode() {
    store::PlaySound(store::CLICK_SOUND);
    // A missing view or field reads as an empty code and so ends in the toast, not in a request.
    const std::string code = MV && MV->code_inputfield() ? MV->code_inputfield()->text() : std::string();
    if (code.empty()) {
        if (TolvicSdk* sdk = TolvicSdk::Instance())
            sdk->ShowAndroidToast(VTools::GetLanguageText(EMPTY_CODE_TEXT));
        return;
    }
    // The code is a secret that grants a product: the log gets only its shape.
    engine::Log::Info("----->OnUseRedemptionCode : " + engine::Log::Masked(code));
    // The code goes out just as it was typed, with no trimming. The panel stays open and does not
    // wait for a result.
    if (SDKManager* sdk = SDKManager::Instance()) sdk->UseRedemptionCode(code);
}

void MRedemptionPanel::OnClose() { CloseSelfPanel(false); }

// --- Profile ------------------------------------------------------------------------------------

MPlayerPanel::MPlayerPanel() : MPanel("player_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MPlayerPanelView>("MPlayerPanelView");
    screens::RegisterScreenComponents();
}

void MPlayerPanel::DoStart() {
    MPanel::DoStart();
    // Both account pictures are fetched once and kept, because UpdateUserInfo can swap them again
    // whenever a login ends.
    _loginedSp = store::Sprite(store::GAME_ATLAS, "btn_id_a");
    _loginOutSp = store::Sprite(store::GAME_ATLAS, "btn_id_b");
    MV = engine::Ref<MPlayerPanelView>(GetView<MPlayerPanelView>());
    if (!MV) return;
    // The scroll area gets its content by child name. Without a "Content" child it keeps whatever
    // content it had.
    if (engine::ScrollRect* scroll = MV->scroll_scrollrect())
        if (engine::Transform* content = scroll->transform().Find("Content"))
            scroll->setContent(content->gameObject()->GetComponent<engine::RectTransform>());
    store::Bind(MV->back_button(), this, &MPlayerPanel::OnClose);
    store::Bind(MV->login_button(), this, &MPlayerPanel::OnLogin);
    store::Bind(MV->restore_button(), this, &MPlayerPanel::OnRestore);
}

void MPlayerPanel::DoDestroy() {
    // The list is built from the view's accessors, so a button the template lacks appears in it as
    // null and is skipped.
    if (MV)
        for (engine::Button* b : {MV->back_button(), MV->login_button(), MV->restore_button()})
            if (b) b->onClick.RemoveAllListeners();
    MPanel::DoDestroy();
}

void MPlayerPanel::UpdateLanguage() {
    if (!MV) return;
    SetLanguageText(MV->msg10_text(), 116001);
    SetLanguageText(MV->msg20_text(), 116002);
    SetLanguageText(MV->msg30_text(), 116003);
    SetLanguageText(MV->msg40_text(), 116004);
    // The fifth row's id breaks the sequence, because 116005 to 116007 belong to the login,
    // restore and title texts.
    SetLanguageText(MV->msg50_text(), 116008);
    SetLanguageText(MV->login_text(), 116005);
    SetLanguageText(MV->restore_text(), 116006);
    SetLanguageText(MV->title_text(), 116007);
}

void MPlayerPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    auto archive = V::ArchiveModule<MArchiveModule>();
    auto data = MM::MDataAssetModule();
    // The numbers are written only when both the view and the archive exist. A missing data module
    // or ball sheet does not stop them; the total it would give reads 0, as in "12/0".
    if (MV && archive) {
        const size_t levels = data ? data->levelInfoDataList().size() : 0;
        const size_t splits = data ? data->StageSplitList().size() : 0;
        auto balls = V::SheetData<BallSheetData>();
        const size_t skins = balls ? balls->rows().size() : 0;
        SetText(MV->msg11_text(),
                std::to_string(archive->UnlockedStageCount()) + "/" + std::to_string(levels));
        // The total assumes three stars a level: with 40 levels and 75 stars earned the text is
        // "75/120".
        SetText(MV->msg21_text(),
                std::to_string(archive->GetAllStarsCount()) + "/" + std::to_string(3 * levels));
        // The first number has no source: it always reads 0.
        SetText(MV->msg31_text(), "0/" + std::to_string(splits));
        SetText(MV->msg41_text(),
                std::to_string(archive->UnlockedBalls().size()) + "/" + std::to_string(skins));
        SetText(MV->msg51_text(), std::to_string(archive->GameCoin()));
    }
    // Kept outside the block above, so the account part is refreshed even when the archive is
    // missing.
    UpdateUserInfo();
}

// Runs on each Open and again when a login reports back, so it sets the text and picture for both
// states and relies on nothing left from the last run.
void MPlayerPanel::UpdateUserInfo() {
    if (!MV) return;
    if (engine::Button* login = MV->login_button())
        if (auto* image = login->gameObject()->GetComponent<engine::Image>()) image->color = kLoginTint;
    auto save = V::ArchiveModule();
    // The platform name and id must both be set; one without the other counts as not logged in.
    const bool bound = save && !save->bind_platform_name().empty() && !save->bind_platform_id().empty();
    if (!bound) {
        SetLanguageText(MV->login_text(), 116005);
        SetLanguageText(MV->player_text(), 116021);
        if (engine::Image* image = MV->player_image()) image->sprite = _loginOutSp;
        return;
    }
    auto archive = V::ArchiveModule<MArchiveModule>();
    const std::string name = archive ? archive->GetFBName() : std::string();
    SetLanguageText(MV->login_text(), 116016);
    // A bound account without a name falls back to the same player text as a logged-out one, but
    // keeps the logged-in button text and picture.
    if (name.empty())
        SetLanguageText(MV->player_text(), 116021);
    else
        SetText(MV->player_text(), name);
    if (engine::Image* image = MV->player_image()) image->sprite = _loginedSp;
}

void MPlayerPanel::OnLogin() {
    auto social = MM::MFBModule();
    if (!social) {
        engine::Log::Warning("MPlayerPanel: no social login module");
        return;
    }
    // The login may answer after the panel is gone. The weak pointer does not keep the panel alive
    // for the callback, and isDestroyed() catches one that was torn down but is still referenced
    // elsewhere.
    std::weak_ptr<VLogic> weak = weak_from_this();
    social->OnLogin([weak] {
        if (auto self = LogicCast<MPlayerPanel>(weak.lock()); self && !self->isDestroyed())
            self->UpdateUserInfo();
    });
}

void MPlayerPanel::OnClose() {
    store::PlaySound(store::CLICK_SOUND);
    CloseSelfPanel(false);
}

void MPlayerPanel::OnPressBack() {
    // The base handler runs first, then OnClose, so the back key gives the same click and closing
    // as the back button.
    MPanel::OnPressBack();
    OnClose();
}

// --- Waiting ------------------------------------------------------------------------------------

MWaitingPanel::MWaitingPanel() : MPanel("waiting_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MWatingPanelView>("MWatingPanelView");
}

void MWaitingPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    // Each opening gets the full limit again, whatever an earlier one had used up.
    _openedTime = 0;
}

void MWaitingPanel::DoUpdate() {
    MPanel::DoUpdate();
    // Below zero means the limit has already run out. Without this test a panel that is still
    // updated after the timeout would warn and close again on later frames.
    if (_openedTime < 0) return;
    // A long frame (the app was away) does not count toward the limit.
    const float dt = engine::Time::unscaledDeltaTime();
    // Frames of 0.5 s add 0.5, but one of 1 s or more adds nothing, so the real wait can be longer
    // than the limit. Unscaled time keeps the count going while the game's time scale is 0.
    if (dt < 1.f) _openedTime += dt;
    if (_openedTime > LimitTime) {
        _openedTime = -1;
        engine::Log::Warning("MWaitingPanel: no answer in 30 s, closed");
        CloseSelfPanel(false);
    }
}

// --- Old-to-new comparison ----------------------------------------------------------------------

MOldToNewPanel::MOldToNewPanel() : MPanel("oldtonew_panel", MPanelType::Full, 1500) {
    VUIView::RegisterViewType<MoldtonewPanelView>("MoldtonewPanelView");
}

void MOldToNewPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MoldtonewPanelView>(GetView<MoldtonewPanelView>());
    if (MV) store::Bind(MV->close_button(), this, &MOldToNewPanel::OnClose);
}

void MOldToNewPanel::UpdateLanguage() {
    if (!MV) return;
    // These four rows reuse the label ids of the profile's rows 1, 2, 4 and 5, so a changed text
    // shows in both panels. Row 3 has no counterpart here.
    SetLanguageText(MV->line11_text(), 116001);
    SetLanguageText(MV->line21_text(), 116002);
    SetLanguageText(MV->line41_text(), 116004);
    SetLanguageText(MV->line51_text(), 116008);
    SetLanguageText(MV->old_text(), 119001);
    SetLanguageText(MV->pre_text(), 119002);
    SetLanguageText(MV->content_text(), 119003);
    SetLanguageText(MV->close_text(), 119004);
}

void MOldToNewPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    if (!MV) return;
    // Order matters: the first record is the state before, the second the state after. With a
    // count other than two, or a wrong type in either place, no number is written at all.
    const auto* before = args.size() == 2 ? std::any_cast<MOldToNewData>(&args[0]) : nullptr;
    const auto* after = args.size() == 2 ? std::any_cast<MOldToNewData>(&args[1]) : nullptr;
    if (!before || !after) {
        engine::Log::Warning("MOldToNewPanel wants the two save states; only its texts are shown");
        return;
    }
    // One helper fills both columns, so a row cannot show different fields on its two sides.
    const auto column = [](const MOldToNewData& d, engine::Text* level, engine::Text* stars,
                           engine::Text* skins, engine::Text* coin) {
        SetText(level, std::to_string(d.Level));
        SetText(stars, std::to_string(d.Stars));
        SetText(skins, std::to_string(d.Skins));
        SetText(coin, std::to_string(d.Coin));
    };
    // In the widget names the first digit is the row and the second the column: 2 holds the state
    // before, 3 the state after.
    column(*before, MV->line12_text(), MV->line22_text(), MV->line42_text(), MV->line52_text());
    column(*after, MV->line13_text(), MV->line23_text(), MV->line43_text(), MV->line53_text());
}

void MOldToNewPanel::OnClose() { CloseSelfPanel(false); }

// --- Two-picture message ------------------------------------------------------------------------

MUploadPanel::MUploadPanel() : MPanel("upload_panel", MPanelType::Full) {
    VUIView::RegisterViewType<MUploadPanelView>("MUploadPanelView");
}

void MUploadPanel::DoStart() {
    MPanel::DoStart();
    MV = engine::Ref<MUploadPanelView>(GetView<MUploadPanelView>());
}

void MUploadPanel::Open(bool direct, const ObjectArray& args) {
    MPanel::Open(direct, args);
    const auto* record = args.empty() ? nullptr : std::any_cast<MUPanelArgs>(&args.front());
    if (!record) {
        engine::Log::Warning("MUploadPanel opened without its MUPanelArgs; it keeps what it showed");
        return;
    }
    // Kept even when there is no view, because OnClose takes its action from here.
    _args = *record;
    if (!MV) return;
    if (engine::Image* left = MV->left_image()) left->sprite = record->leftSprite;
    if (engine::Image* right = MV->right_image()) right->sprite = record->rightSprite;
    SetText(MV->title_text(), record->titleStr);
    SetText(MV->content_text(), record->contentStr);
}

void MUploadPanel::OnClose() {
    if (_args && _args->getAction) {
        // Runs from a copy: an action that opens this panel again would replace _args, and with it
        // the function being executed.
        auto action = _args->getAction;
        action();
    }
    CloseSelfPanel(false);
}

// The toggle and account pictures are looked up by name.
std::vector<std::string> MSoundSettingPanel::PreLoadUGUIAtlas(const ObjectArray&) {
    // StartSound asks for btn_on and btn_off during DoStart, so the atlas is needed by then.
    return {store::GAME_ATLAS};
}
std::vector<std::string> MPlayerPanel::PreLoadUGUIAtlas(const ObjectArray&) { return {store::GAME_ATLAS}; }
