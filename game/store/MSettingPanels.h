#pragma once
#include "game/screens/MPlaceholderPanel.h"

// Least form of the player profile.
class MPlayerPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MPlayerPanel, MPlaceholderPanel)
  public:
    MPlayerPanel() : MPlaceholderPanel("player_panel", MPanelType::Full) {}
};

// Least form of the save upload panel.
class MUploadPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MUploadPanel, MPlaceholderPanel)
  public:
    MUploadPanel() : MPlaceholderPanel("upload_panel", MPanelType::Full) {}
};

// Least form of the waiting panel.
class MWaitingPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MWaitingPanel, MPlaceholderPanel)
  public:
    MWaitingPanel() : MPlaceholderPanel("waiting_panel", MPanelType::Full) {}
};

// Least form of the settings.
class MSettingpanel : public MPlaceholderPanel {
    ENGINE_TYPE(MSettingpanel, MPlaceholderPanel)
  public:
    MSettingpanel() : MPlaceholderPanel("setting_panel", MPanelType::Full) {}
};

// Least form of the newer settings.
class MNewSettingpanel : public MPlaceholderPanel {
    ENGINE_TYPE(MNewSettingpanel, MPlaceholderPanel)
  public:
    MNewSettingpanel() : MPlaceholderPanel("newsetting_panel", MPanelType::Full) {}
};

// Least form of the about page.
class MAboutUsPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MAboutUsPanel, MPlaceholderPanel)
  public:
    MAboutUsPanel() : MPlaceholderPanel("aboutus_panel", MPanelType::Full) {}
};

// Least form of the redemption code panel.
class MRedemptionPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MRedemptionPanel, MPlaceholderPanel)
  public:
    MRedemptionPanel() : MPlaceholderPanel("redemption_panel", MPanelType::Full) {}
};

// Least form of the old-save recovery notice; its fixed depth keeps it above everything.
class MOldToNewPanel : public MPlaceholderPanel {
    ENGINE_TYPE(MOldToNewPanel, MPlaceholderPanel)
  public:
    MOldToNewPanel() : MPlaceholderPanel("oldtonew_panel", MPanelType::Full, 1500) {}
};
