/*
 * Shows the key figures of a cloud save and a local save next to each other and runs the action
 * attached to the one the player picks. A caller fills two MContrastData, for example with
 * FromCloudFile and FromLocal, sets their onAct and passes them to Open in the order cloud, local.
 * Open keeps copies until Closed drops them, and the left and right buttons call the matching
 * onAct.
 */
#include "bridges/MContrastPanel.h"

#include <any>
#include <string>

#include "engine/runtime/Log.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/LevelsStateToJson.h"
#include "game/data/MArchiveModule.h"

using framework::VTools;

namespace {

// Label widget, its text key, and the two value widgets of each row.
struct Row {
    const char* label;
    int key;
    const char* cloud;
    const char* local;
    // A pointer to member, so one table row reads the same figure from both the cloud and the
    // local summary.
    int MContrastData::*value;
};
constexpr Row kRows[] = {
    {"line11_text", 116001, "line12_text", "line13_text", &MContrastData::level},
    {"line21_text", 116002, "line22_text", "line23_text", &MContrastData::star},
    {"line31_text", 116003, "line32_text", "line33_text", &MContrastData::cup},
    {"line41_text", 116004, "line42_text", "line43_text", &MContrastData::skin},
    {"line51_text", 116008, "line52_text", "line53_text", &MContrastData::diamond},
};
// Widgets that show a fixed text and no value from either save.
constexpr std::pair<const char*, int> kCaptions[] = {
    {"title_text", 116015},   {"cloud_text", 116009}, {"local_text", 116010},
    {"content_text", 116011}, {"left_text", 116012},  {"right_text", 116013},
};

// Old listeners are removed first, so binding again does not make one click count twice. The
// listener holds only a weak pointer: it does not keep the panel alive and does nothing once the
// panel is gone or destroyed.
void Bind(engine::Button* button, const std::weak_ptr<framework::VLogic>& weak, void (MContrastPanel::*f)()) {
    if (!button) return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([weak, f] {
        if (auto self = framework::LogicCast<MContrastPanel>(weak.lock()); self && !self->isDestroyed())
            ((*self).*f)();
    });
}

}  // namespace

MContrastData MContrastData::FromLocal(MArchiveModule& archive) {
    MContrastData d;
    d.level = archive.UnlockedStageCount();
    // Index `level` itself is included, here and in FromCloudFile, so both star totals cover the
    // same range and can be compared.
    for (int i = 0; i <= d.level; ++i) d.star += archive.GetStageStarsByIndexFormJson(i);
    d.skin = static_cast<int>(archive.UnlockedBalls().size());
    d.diamond = archive.GameCoin();
    return d;
}

MContrastData MContrastData::FromCloudFile(const std::filesystem::path& file) {
    const engine::SaveFile save(file);
    MContrastData d;
    d.level = save.Load<int>("UnlockStageCount", 1);
    if (save.KeyExists("StageAllMessageJson")) {
        if (auto states =
                LevelsStateToJson::FromJson(save.Load<std::string>("StageAllMessageJson", std::string())))
            for (int i = 0; i <= d.level; ++i) d.star += states->GetLevelStars(i);
    }
    // A file without the list counts as one skin, because the default array has a single entry.
    d.skin = static_cast<int>(
        save.Load<engine::SaveIntArray>("UnLockedBallsList", engine::SaveIntArray{10001}).size());
    d.diamond = save.Load<int>("CoinsNumber", 0);
    return d;
}

MContrastPanel::MContrastPanel() : MPanel("contrast_panel", MPanelType::Full) {
    framework::VUIView::RegisterViewType<MContrastPanelView>("MContrastPanelView");
}

void MContrastPanel::DoStart() {
    MPanel::DoStart();
    MV = GetView<MContrastPanelView>();
    if (!MV) return;
    Bind(MV->left_button(), weak_from_this(), &MContrastPanel::OnUseCloudData);
    Bind(MV->right_button(), weak_from_this(), &MContrastPanel::OnUseLocalData);
    // Closing keeps both saves as they are: nothing is chosen.
    Bind(MV->close_button(), weak_from_this(), &MContrastPanel::OnClickClose);
}

// MV is a raw pointer to the view, so the listeners are removed before the base class does its own
// teardown.
void MContrastPanel::DoDestroy() {
    if (MV) {
        for (engine::Button* b : {MV->left_button(), MV->right_button(), MV->close_button()})
            if (b) b->onClick.RemoveAllListeners();
    }
    MPanel::DoDestroy();
}

void MContrastPanel::UpdateLanguage() {
    // Fetches the view itself if DoStart has not set MV yet; Open relies on this.
    if (!MV) MV = GetView<MContrastPanelView>();
    if (!MV) return;
    for (const Row& r : kRows)
        if (engine::Text* t = MV->text(r.label)) t->text = VTools::GetLanguageText(r.key);
    for (const auto& [name, key] : kCaptions)
        if (engine::Text* t = MV->text(name)) t->text = VTools::GetLanguageText(key);
}

void MContrastPanel::Open(bool direct, const framework::ObjectArray& args) {
    MPanel::Open(direct, args);
    // Cleared first, so that wrong arguments leave blank value cells and buttons without effect
    // instead of the figures from the last opening. Both arguments must be exactly MContrastData,
    // otherwise neither is taken.
    _data1.reset();
    _data2.reset();
    if (args.size() >= 2 && args[0].type() == typeid(MContrastData) &&
        args[1].type() == typeid(MContrastData)) {
        _data1 = std::any_cast<MContrastData>(args[0]);
        _data2 = std::any_cast<MContrastData>(args[1]);
    } else {
        engine::Log::Error("MContrastPanel 需要两个 MContrastData 参数");
    }
    // Must come before the check of MV, since it may be the call that sets it.
    UpdateLanguage();
    if (!MV) return;
    for (const Row& r : kRows) {
        if (engine::Text* t = MV->text(r.cloud)) t->text = _data1 ? std::to_string((*_data1).*r.value) : "";
        if (engine::Text* t = MV->text(r.local)) t->text = _data2 ? std::to_string((*_data2).*r.value) : "";
    }
}

void MContrastPanel::Closed() {
    MPanel::Closed();
    // Also releases whatever the two onAct functions have captured.
    _data1.reset();
    _data2.reset();
}

// Does not close the panel; if a choice should close it, onAct has to do so. Without data or
// without an action the click does nothing.
void MContrastPanel::OnUseCloudData() {
    if (_data1 && _data1->onAct) _data1->onAct();
}

void MContrastPanel::OnUseLocalData() {
    if (_data2 && _data2->onAct) _data2->onAct();
}

void MContrastPanel::OnClickClose() {
    if (auto ui = framework::V::UIModule()) ui->ClosePanel<MContrastPanel>(true);
}
