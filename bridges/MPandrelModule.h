#pragma once
#include <string>

#include "framework/core/VModule.h"

// The game's module over the maker back end's online settings: the update check, the social
// event link and switch, the cross-promotion icon's show and reward rules, the festival links.
// A missing group or key, or a number that does not parse, leaves each answer at "no".
class MPandrelModule : public framework::VModule {
    ENGINE_TYPE(MPandrelModule, framework::VModule)
  public:
    static constexpr const char* IN_GAME_OPTS = "in_game_opts";
    static constexpr const char* Probability = "icon_show_rate";
    static constexpr const char* ClickMax = "icon_click_max";
    static constexpr const char* ShowMax = "icon_show_max";
    static constexpr const char* IconVerson = "icon_ver";
    static constexpr const char* FREE_COIN_SWT = "free_coin_swt";
    static constexpr const char* IN_GAME_URL = "in_game_url";
    static constexpr const char* FB_EVENT_ICON_URL = "FB_event_icon_url";
    static constexpr const char* GUIDE_ICON_URL_HOME = "guide_icon_url_home";
    static constexpr const char* GUIDE_ICON_URL_RESULT = "guide_icon_url_result";
    static constexpr const char* IN_APP_OPTS = "in_app_opts";
    static constexpr const char* FB_EVENT_ICON_SWT = "FB_event_icon_swt";
    static constexpr const char* VERSON_UPGRATE_TIPS = "upgrade_tips";
    static constexpr const char* VERSON_UPGRATE_TIPS_VERSION = "version";
    static constexpr const char* FESTIVAL = "festival";
    static constexpr const char* FESTIVAL_FB_01 = "fb01";
    static constexpr const char* FESTIVAL_FB_02 = "fb02";
    static constexpr const char* CHAN_UNLOCK = "challenge_accu_unlock";
    static constexpr const char* PROP_UNLOCK = "prop_accu_unlock";
    static constexpr const char* UPDATE_PREF_KEY = "check2updateurl";

    MPandrelModule() = default;

    // True once for each announced version above the one last seen; the first sighting is
    // only recorded.
    bool CheckAPKVerson();
    std::string GetFacebookEventURL();
    bool IsShowFacebookEvent();
    bool IsNeed2ShowIcon();
    bool IsNeed2GetIconReward();
    std::string GetFestivalFB01URL();
    std::string GetFestivalFB02URL();

    // The store's details page of this application; empty when the store address is no
    // http/https address. Without an argument, the setting STORE_URL.
    static std::string StoreDetailsLink();
    static std::string StoreDetailsLink(std::string store);
    // Only absolute http or https links may be opened.
    static bool IsWebLink(const std::string& url);

  protected:
    // A group's text from the maker SDK's online parameters ("" when absent).
    virtual std::string OnlineGroup(const std::string& name) const;

  private:
    std::string FestivalLink(const char* key);

    std::string _facebookEvent_URL;
    int _showFBEventType = -1;
    int _iconShowRate = -1;
    int _maxClickTime = -1;
    int _maxShowTime = -1;
    std::string _IconVerson;
    std::string _iconReward;
};
