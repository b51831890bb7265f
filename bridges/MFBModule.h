#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/VModule.h"

// Logs in to a social-network account and binds the save to it, so that the save server keeps
// a copy under that account. When the account already has a copy, the archive choice shows both
// saves and the player keeps one. The platform's answers come through the host's login
// listener on a platform thread and are handed to the main thread.
//
// Trust: the save server files a copy under MD5(platform + id) and asks for no credential, so
// anyone who knows an account id can read or replace its copy. The game cannot mend that on its
// side; it only never logs the ids.
class MFBModule : public framework::VModule {
    ENGINE_TYPE(MFBModule, framework::VModule)
  public:
    static constexpr const char* MFBTAG = "FBAndroid";
    static constexpr int FAIL_TEXT = 112007;
    static constexpr int BOUND_TEXT = 116014;
    static constexpr int SWITCH_TITLE = 116017, SWITCH_CONTENT = 116018, SWITCH_LEFT = 116019,
                         SWITCH_RIGHT = 116020;
    static constexpr const char* FAIL_SPRITE_ATLAS = "OhterUI_Atlas";
    static constexpr const char* FAIL_SPRITE = "img_regret_expression";
    static constexpr const char* BOUND_SPRITE_ATLAS = "Game_Atlas";
    static constexpr const char* BOUND_SPRITE = "btn_id_a";
    static constexpr float TIP_ICON_SIZE = 85.f;

    // A step of the login that takes the previous step's result.
    using Step = void (MFBModule::*)(bool);

    MFBModule() = default;

    const std::string& userID() const { return _userID; }
    const std::string& userName() const { return _userName; }

    // Starts a login from the profile panel; callBack runs once the account is bound or the
    // cloud save chosen.
    void OnLogin(std::function<void()> callBack);

    void RequestInit(Step callBack);
    void RequestLogin(Step callBack);
    void RequestAccountInfo(Step callBack);
    void CancelLogin(Step callBack);

    // The platform's completion points (main thread). OnFBInited marks the init done with the
    // result OnFBInitDone gave.
    void OnFBInitDone(bool success);
    void OnFBInited();
    void OnFBLoginDone(bool success);
    void OnFBAccountInfo(bool success, const std::string& id, const std::string& name);
    void Begin2LoginOut(bool success);

    // The login sequence.
    void OnFBInited(bool success);
    void OnFBLogin(bool success);
    void OnGetFBAccountInfo(bool success);
    void OnLoginPlatformSuccess(const std::string& platform, const std::string& id);
    void OnArchiveLoadCallBack(const std::string& platform, const std::string& id, bool success,
                               const std::string& archiveName);

    void SureChangeAccount();
    void WaittingLoginOut(bool success);
    void OnUpLoadCallBack(bool success);

    // The user name to save once the next start has read the save back (the restart after a
    // cloud save was applied); none when nothing waits.
    static const std::optional<std::string>& pendingFBName() { return _pendingFBName; }

    void Initialize() override;
    void DoUpdate() override;

  private:
    void StartPlatformLogin();
    // Applies the downloaded copy of (platform, id) and restarts; false, with IsRestart cleared,
    // the save untouched and the failure tip shown, when the copy is refused.
    bool UseCloud(const std::string& platform, const std::string& id, const std::string& name);
    void KeepLocal(const std::string& platform, const std::string& id, const std::string& name);
    static void RunAll(std::vector<Step>& list, MFBModule& self, bool result);

    std::string _userID, _userName;
    std::vector<Step> _initCallBackList, _loginCallBackList, _getAccountInfoCallBackList,
        _loginOutAccountBackList;
    bool _inInit = false, _doInitCallBack = false, _inLogin = false, _doLoginCallBack = false,
         _doGetAccountInfoCallBack = false, _inLogingOut = false;
    bool _initResult = false, _loginResult = false, _logOutAsked = false, _accountAsked = false,
         _tipAtlasAsked = false;
    std::function<void()> LoginSuccessAct;

    inline static std::optional<std::string> _pendingFBName;
};
