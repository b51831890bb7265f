#pragma once
#include <memory>
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "framework/core/VGameState.h"
#include "framework/ui_data/VPanel.h"
#include "framework/ui_data/VUIView.h"

namespace framework {

// The loading panels' view: a slider from 0 to 1 and a percentage text; either may be missing.
class VBaseLoadingPanelView : public VUIView {
    ENGINE_TYPE(VBaseLoadingPanelView, VUIView)
  public:
    engine::Slider* progress_bar() const { return GetField<engine::Slider>("progress_bar"); }
    engine::Text* progress_text() const { return GetField<engine::Text>("progress_text"); }
    // The line that says the launch waits for the network; hidden otherwise. May be missing.
    engine::Text* notice_text() const { return GetField<engine::Text>("notice_text"); }

    // Templates name it "VBaseLoadingPanelView".
    static void RegisterComponent();
};

// A panel drawn above every dynamic panel that shows the progress of the game machine's
// current state. The shown value never jumps: it moves towards the state's progress by at most
// 0.01 per update and never falls.
class VBaseLoadingPanel : public VPanel {
    ENGINE_TYPE(VBaseLoadingPanel, VPanel)
  public:
    static constexpr int32_t kLoadingPanelDepth = 1000;
    // Language text of the waiting-for-the-network line.
    static constexpr int WAITING_NETWORK_TEXT = 190001;

    explicit VBaseLoadingPanel(std::string prefabName);

    float showRate() const { return _currentRate; }
    float targetRate() const { return _targetRate; }
    bool showsNetworkNotice() const { return _showsNetworkNotice; }

    void DoStart() override;
    void DoUpdate() override;
    void Open(bool direct, const ObjectArray& args) override;
    void Opened() override;

  protected:
    VBaseLoadingPanelView* _myView = nullptr;
    float _targetRate = 0;
    float _currentRate = 0;
    std::shared_ptr<VGameState> _currentGameState;

  private:
    void ProgressStep();
    void Show();
    void ShowNetworkNotice(bool on);

    bool _showsNetworkNotice = false;
    std::string _noticeText;
};

// The loading panel of the launch; it also records how long the first launch of a version took.
class VFirstLoadingPanel : public VBaseLoadingPanel {
    ENGINE_TYPE(VFirstLoadingPanel, VBaseLoadingPanel)
  public:
    VFirstLoadingPanel();

    int currentVersionCompleteLaunchTimes() const { return _currentVersionCompleteLaunchTimes; }

    void DoStart() override;
    void DoUpdate() override;
    void Opened() override;
    void Close(bool direct) override;

    // The record is kept once per process; a test standing for a new process forgets it.
    static bool launchTimeRecorded() { return _recordLaunchTime; }
    static void ForgetLaunchTimeRecord() { _recordLaunchTime = false; }

  private:
    void RecordLaunchTime(float testedRate);

    int _currentVersionCompleteLaunchTimes = 0;
    static inline bool _recordLaunchTime = false;
};

// The loading panel of later scene changes.
class VOtherLoadingPanel : public VBaseLoadingPanel {
    ENGINE_TYPE(VOtherLoadingPanel, VBaseLoadingPanel)
  public:
    VOtherLoadingPanel();
};

}  // namespace framework
