/*
 * Drives a progress bar from the game machine's trunk state. Each update takes the state's
 * progress as the target, moves the shown rate towards it in small steps and writes the result to
 * the slider and text, while a separate line reports waiting for the network. Opening resets both
 * rates, so a reused panel starts from zero. The launch panel adds a once-per-process record of
 * the launch time, made when the rate is practically full.
 */
#include "framework/ui_data/VBaseLoadingPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataText.h"

namespace framework {

void VBaseLoadingPanelView::RegisterComponent() {
    RegisterViewType<VBaseLoadingPanelView>("VBaseLoadingPanelView");
}

VBaseLoadingPanel::VBaseLoadingPanel(std::string prefabName)
    : VPanel(std::move(prefabName), kLoadingPanelDepth) {}

void VBaseLoadingPanel::DoStart() { _myView = GetView<VBaseLoadingPanelView>(); }

void VBaseLoadingPanel::Open(bool direct, const ObjectArray& args) {
    VPanel::Open(direct, args);
    if (!requestOpened()) return;  // refused
    _targetRate = 0;
    _currentRate = 0;
    if (!_myView) return;
    if (engine::Slider* bar = _myView->progress_bar()) bar->setValue(0);
    if (engine::Text* text = _myView->progress_text()) text->text = "00%";
    _showsNetworkNotice = true;  // so that the line is hidden whatever the template says
    ShowNetworkNotice(false);
}

void VBaseLoadingPanel::Opened() {
    VPanel::Opened();
    // The archive's lazy save joins here once the framework archive exists.
}

void VBaseLoadingPanel::DoUpdate() {
    VPanel::DoUpdate();
    ProgressStep();
}

// Without a usable trunk state the target keeps its last value, so the bar can still finish its
// climb. The notice is handled before the early return and therefore still changes when the bar is
// full.
void VBaseLoadingPanel::ProgressStep() {
    auto machine = V::GameMachine();
    auto state = machine ? LogicCast<VGameState>(machine->trunkState()) : nullptr;
    if (state) {
        _currentGameState = state;
        _targetRate = state->progress();
    } else {
        _currentGameState = nullptr;
    }
    ShowNetworkNotice(state && state->waitingForNetwork());
    if (_currentRate >= 1) return;
    // Steps are kept to whole ten-thousandths so that a hundred steps of 0.01 make exactly 1.
    const float stepped = std::round((_currentRate + 0.01f) * 10000.f) / 10000.f;
    // The smaller of step and target wins, but the rate never drops: at 0.37 a target of 0.372
    // gives 0.372, while a target of 0.2 leaves 0.37.
    _currentRate = std::max(_currentRate, std::min(stepped, _targetRate));
    // Assets nothing holds any more are freed with their last holder; the bar is full now.
    if (_currentRate > 0.999f) _currentRate = 1;
    Show();
}

void VBaseLoadingPanel::Show() {
    // Slider and text share one value rounded to hundredths: 0.123 gives 0.12 and "12%".
    const float value = std::round(_currentRate * 100.f) / 100.f;
    if (!_myView) return;
    if (engine::Slider* bar = _myView->progress_bar()) bar->setValue(value);
    if (engine::Text* text = _myView->progress_text())
        text->text = std::to_string(static_cast<int>(std::lround(value * 100.f))) + "%";
}

void VBaseLoadingPanel::ShowNetworkNotice(bool on) {
    // Acting only on a change keeps the log to one line per wait, although this is called in every
    // update.
    if (on == _showsNetworkNotice) return;
    _showsNetworkNotice = on;
    engine::Text* notice = _myView ? _myView->notice_text() : nullptr;
    if (on) {
        LogInfo("网络不通,等待服务器响应……");
        // The text is kept once found; while both sources give nothing, the lookup is repeated at
        // the next wait.
        if (notice && _noticeText.empty()) {
            // The tables load after the content; before that the packaged table has the text.
            _noticeText = VTools::GetLanguageText(WAITING_NETWORK_TEXT);
            VConfig* config = V::GameConfig();
            if (_noticeText.empty() && config)
                _noticeText = VSheetDataText::PackagedText(config->pack_asset_root_path(),
                                                           WAITING_NETWORK_TEXT, config->currentLanguage);
        }
        if (notice) notice->text = _noticeText;
    }
    if (notice && notice->gameObject()) notice->gameObject()->SetActive(on);
}

VFirstLoadingPanel::VFirstLoadingPanel() : VBaseLoadingPanel(VDefine::FIRST_LOADING_PANEL) {}

void VFirstLoadingPanel::DoStart() {
    VBaseLoadingPanel::DoStart();
    // The flag is static, so a panel started after the record was made skips the read and its own
    // count stays 0.
    if (!_recordLaunchTime)
        _currentVersionCompleteLaunchTimes = engine::PlayerPrefs::GetInt(
            CurrentVersionCompleteLaunchTimeKey(engine::Application::version()), 0);
}

void VFirstLoadingPanel::DoUpdate() {
    // The base call advances the rate first, so the record is made in the same update that fills
    // the bar.
    VBaseLoadingPanel::DoUpdate();
    RecordLaunchTime(_currentRate);
}

void VFirstLoadingPanel::Opened() {
    VBaseLoadingPanel::Opened();
    if (VLaunchManager* launch = VLaunchManager::instance()) launch->CloseStartUI();
}

void VFirstLoadingPanel::Close(bool direct) {
    VBaseLoadingPanel::Close(direct);
    // The shown rate lags behind, so the target is tested here: closing at 0.8 shown with a target
    // of 1 still counts as a complete launch, while a target of 0.6 records nothing.
    RecordLaunchTime(_targetRate);
}

void VFirstLoadingPanel::RecordLaunchTime(float testedRate) {
    if (_recordLaunchTime || testedRate < 0.999f) return;
    _recordLaunchTime = true;
    const std::string version = engine::Application::version();
    const long seconds = std::lround(engine::Time::unscaledTime());
    engine::Log::Warning(version +
                         (_currentVersionCompleteLaunchTimes == 0 ? " 首次启动耗时 " : " 非首次启动耗时 ") +
                         std::to_string(seconds) + " 秒");
    // Raised only after the message, whose wording depends on the old count: 0 means no earlier
    // launch of this version was recorded. The key contains the version, so each version counts
    // separately.
    ++_currentVersionCompleteLaunchTimes;
    engine::PlayerPrefs::SetInt(CurrentVersionCompleteLaunchTimeKey(version),
                                _currentVersionCompleteLaunchTimes);
    engine::PlayerPrefs::Save();
}

VOtherLoadingPanel::VOtherLoadingPanel() : VBaseLoadingPanel(VDefine::OTHER_LOADING_PANEL) {}

}  // namespace framework
