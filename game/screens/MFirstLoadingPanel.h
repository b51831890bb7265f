#pragma once
#include "framework/ui_data/VBaseLoadingPanel.h"

// Least form of the game's first loading panel: the framework's panel, which closes itself
// 3 s (real time) after the shown progress has passed 0.999. The splash pictures come later.
class MFirstLoadingPanel : public framework::VFirstLoadingPanel {
    ENGINE_TYPE(MFirstLoadingPanel, framework::VFirstLoadingPanel)
  public:
    static constexpr double CLOSE_DELAY = 3.0;
    void DoUpdate() override;
    void Open(bool direct, const framework::ObjectArray& args) override;

  private:
    double _fullSince = -1;
    bool _closeAsked = false;
};
