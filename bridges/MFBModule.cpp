/*
 * Runs the account login as a chain of steps spread over several frames. A request queues a step
 * and calls the platform; the answer crosses to the main thread and raises a flag, and DoUpdate
 * then runs the queued steps, which make the next request: init, login, account info, then the
 * download of that account's save. A player whose save is already bound first confirms, is logged
 * out and has the save uploaded before this chain starts. It ends with the cloud copy applied and
 * a restart, with the local save bound, or with no change for the account already bound.
 */
#include "bridges/MFBModule.h"

#include <algorithm>

#include "bridges/MContrastPanel.h"
#include "engine/android/PlatformHost.h"
#include "engine/runtime/Log.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/V.h"
#include "framework/core/VAtlasPool.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MEntry.h"
#include "game/data/MM.h"
#include "game/screens/MConfirmPanel.h"
#include "game/screens/MErrorTipPanel.h"
#include "game/screens/MScreenTools.h"
#include "game/store/MSettingPanels.h"

using framework::V;
using framework::VTools;

namespace {

// Hands the platform's answers to the main thread, where the module that is current then (a
// restart makes a new one) takes them.
class LoginAnswers : public engine::SocialLoginListener {
  public:
    void OnSocialInited(bool ok) override {
        HandOver([ok](MFBModule& m) { m.OnFBInitDone(ok); });
    }
    void OnSocialLogin(bool ok) override {
        HandOver([ok](MFBModule& m) { m.OnFBLoginDone(ok); });
    }
    void OnSocialAccountInfo(bool ok, const std::string& id, const std::string& name) override {
        HandOver([ok, id, name](MFBModule& m) { m.OnFBAccountInfo(ok, id, name); });
    }
    void OnSocialLoggedOut(bool ok) override {
        HandOver([ok](MFBModule& m) { m.Begin2LoginOut(ok); });
    }

  private:
    // The handlers capture their answer by value, strings included, because they may run after the
    // platform's call has returned and its arguments are gone.
    template <class F>
    static void HandOver(F handle) {
        auto callbacks = framework::VCallBackModule::Current();
        if (!callbacks) {
            engine::Log::Warning("social login answer lost: no callback module");
            return;
        }
        callbacks->AddCallBack(0, [handle](const framework::ObjectArray&) {
            if (auto module = MM::MFBModule(); module && !module->isDestroyed()) handle(*module);
        });
    }
};

// Silent unless IsShowLog is on. Messages that must appear regardless go straight to engine::Log,
// as in UseCloud.
void SwitchError(const std::string& text) {
    if (framework::IsShowLog()) engine::Log::Error(text);
}
void SwitchInfo(const std::string& text) {
    if (framework::IsShowLog()) engine::Log::Info(text);
}

void OpenWaiting() {
    if (auto ui = V::UIModule()) ui->OpenPanel<MWaitingPanel>(true);
}
void CloseWaiting() {
    if (auto ui = V::UIModule()) ui->ClosePanel<MWaitingPanel>(true);
}
// The text is a language id and the icon a sprite looked up in a named atlas. FailTip's atlas is
// the one DoUpdate asks for.
void Tip(int text, const char* atlas, const char* sprite) {
    if (auto ui = V::UIModule())
        ui->OpenPanel<MErrorTipPanel>(
            false, nullptr,
            {ErrorTipArgs(VTools::GetLanguageText(text), screens::AtlasSprite(atlas, sprite),
                          MFBModule::TIP_ICON_SIZE, MFBModule::TIP_ICON_SIZE)});
}
void FailTip() { Tip(MFBModule::FAIL_TEXT, MFBModule::FAIL_SPRITE_ATLAS, MFBModule::FAIL_SPRITE); }
void BoundTip() { Tip(MFBModule::BOUND_TEXT, MFBModule::BOUND_SPRITE_ATLAS, MFBModule::BOUND_SPRITE); }

// A null step is dropped and a step already waiting is not stored twice, so two quick logins still
// run the next step once per answer.
void Add(std::vector<MFBModule::Step>& list, MFBModule::Step step) {
    if (step && std::find(list.begin(), list.end(), step) == list.end()) list.push_back(step);
}

// Queues the step and asks the platform once while an answer is owed.
void Ask(std::vector<MFBModule::Step>& list, MFBModule::Step step, bool& asked,
         void (engine::PlatformHost::*request)()) {
    // The step joins the list even while a request is out: two callers with different steps share
    // one platform call and both get its result. The flag belongs to that kind of request and is
    // lowered by its completion method.
    Add(list, step);
    if (asked) return;
    // Raised before the call, so a further request made during it finds the flag set and does not
    // call the platform again.
    asked = true;
    (engine::PlatformHost::Current().*request)();
}

}  // namespace

void MFBModule::Initialize() {
    VModule::Initialize();
    // The listener holds no pointer to this module, so it may stay registered after the module is
    // gone.
    engine::PlatformHost::Current().SetSocialLoginListener(std::make_shared<LoginAnswers>());
}

// Empties the list before running the steps, because a step may make the same request again and
// push onto that list. Such a step then waits for the next answer instead of disturbing the loop.
void MFBModule::RunAll(std::vector<Step>& list, MFBModule& self, bool result) {
    const std::vector<Step> steps = std::move(list);
    list.clear();
    for (Step step : steps) (self.*step)(result);
}

// The completion methods raise flags and the steps run here, in the order of the login. A flag is
// lowered before its steps run, so one raised again by those steps is kept and handled on a later
// check.
void MFBModule::DoUpdate() {
    VModule::DoUpdate();
    if (isDestroyed()) return;
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!_tipAtlasAsked && archive && archive->readAll()) {
        // The failure tip's icon lives in an atlas no screen loads; it is asked for once the
        // launch is done.
        _tipAtlasAsked = true;
        if (auto atlases = V::Pool<framework::VAtlasPool>()) atlases->LoadUGUIAtlas(FAIL_SPRITE_ATLAS);
    }
    // The name is static and so survives the restart that replaces this module. While the save is
    // not ready it stays queued and is tried again at the next update.
    if (_pendingFBName) {
        // Written after the read-back, which would otherwise put the old value back.
        if (archive && archive->readAll() && archive->pendingReadCount() == 0) {
            archive->SetFBName(*_pendingFBName);
            _pendingFBName.reset();
        }
    }
    if (_doInitCallBack) {
        _doInitCallBack = false;
        RunAll(_initCallBackList, *this, _initResult);
    }
    if (_doLoginCallBack) {
        _doLoginCallBack = false;
        RunAll(_loginCallBackList, *this, _loginResult);
    }
    if (_doGetAccountInfoCallBack) {
        _doGetAccountInfoCallBack = false;
        // Success here means that a name came back. OnFBAccountInfo empties _userName on failure,
        // and a good answer with an empty name counts as a failure too.
        RunAll(_getAccountInfoCallBackList, *this, !_userName.empty());
    }
    // Failed log-outs do not pass through here, hence the fixed true; Begin2LoginOut reports those
    // at once.
    if (_inLogingOut) {
        _inLogingOut = false;
        RunAll(_loginOutAccountBackList, *this, true);
    }
}

// ---- requests and the platform's completions ----

void MFBModule::RequestInit(Step callBack) {
    Ask(_initCallBackList, callBack, _inInit, &engine::PlatformHost::SocialInit);
}
void MFBModule::RequestLogin(Step callBack) {
    Ask(_loginCallBackList, callBack, _inLogin, &engine::PlatformHost::SocialLogin);
}
void MFBModule::RequestAccountInfo(Step callBack) {
    Ask(_getAccountInfoCallBackList, callBack, _accountAsked, &engine::PlatformHost::SocialAccountInfo);
}

// _inLogingOut is up from a successful log-out answer until the next DoUpdate. A step arriving in
// that gap is told false immediately and does not join the list about to run.
void MFBModule::CancelLogin(Step callBack) {
    if (_inLogingOut) {
        if (callBack) (this->*callBack)(false);
        return;
    }
    Ask(_loginOutAccountBackList, callBack, _logOutAsked, &engine::PlatformHost::SocialLogOut);
}

// The result is stored before the flag goes up. This calls the overload without parameters, not
// the login step of the same name.
void MFBModule::OnFBInitDone(bool success) {
    _initResult = success;
    OnFBInited();
}

void MFBModule::OnFBInited() {
    _inInit = false;
    _doInitCallBack = true;
}

void MFBModule::OnFBLoginDone(bool success) {
    _inLogin = false;
    _loginResult = success;
    _doLoginCallBack = true;
}

// A failure empties both fields, so no earlier account's id or name is left for the later steps.
void MFBModule::OnFBAccountInfo(bool success, const std::string& id, const std::string& name) {
    _accountAsked = false;
    _userID = success ? id : std::string();
    _userName = success ? name : std::string();
    _doGetAccountInfoCallBack = true;
}

// A failure runs the waiting steps at once, while a success is left to DoUpdate. _logOutAsked is
// lowered first in both cases, so a step can ask for another log-out.
void MFBModule::Begin2LoginOut(bool success) {
    _logOutAsked = false;
    if (!success) {
        engine::Log::Info("FB初始化失败");
        RunAll(_loginOutAccountBackList, *this, false);
        return;
    }
    _inLogingOut = true;
}

// ---- the login ----

void MFBModule::OnLogin(std::function<void()> callBack) {
    // Replaces the callback of an earlier login. It is not cleared after use and stays until the
    // next OnLogin.
    LoginSuccessAct = std::move(callBack);
    auto archive = V::ArchiveModule();
    // A missing name or a missing id counts as unbound, and an unbound player goes straight to the
    // platform login. A bound one has to confirm the switch first.
    if (!archive || archive->bind_platform_name().empty() || archive->bind_platform_id().empty()) {
        OpenWaiting();
        StartPlatformLogin();
        return;
    }
    SwitchInfo("OnLogin,打开切换账号界面");
    // A weak pointer, so that an open panel neither keeps this module alive nor calls into a
    // destroyed one. The upload, download and choice callbacks further down follow the same rule.
    std::weak_ptr<framework::VLogic> weak = weak_from_this();
    MConfirmArgs args(
        [weak] {
            if (auto self = framework::LogicCast<MFBModule>(weak.lock()); self && !self->isDestroyed())
                self->SureChangeAccount();
        },
        nullptr, VTools::GetLanguageText(SWITCH_TITLE), VTools::GetLanguageText(SWITCH_CONTENT),
        VTools::GetLanguageText(SWITCH_LEFT), VTools::GetLanguageText(SWITCH_RIGHT));
    if (auto ui = V::UIModule()) ui->OpenPanel<MConfirmPanel>(true, nullptr, {args});
}

// The cast names the overload that takes a bool, which is the login step; the other one is the
// platform's completion point.
void MFBModule::StartPlatformLogin() { RequestInit(static_cast<Step>(&MFBModule::OnFBInited)); }

void MFBModule::SureChangeAccount() {
    OpenWaiting();
    CancelLogin(&MFBModule::WaittingLoginOut);
}

void MFBModule::WaittingLoginOut(bool success) {
    if (!success) {
        CloseWaiting();
        FailTip();
        return;
    }
    // The save goes up under the old account first: the new account's copy replaces it only
    // once the server has it.
    auto archive = V::ArchiveModule();
    if (!archive) return;
    std::weak_ptr<framework::VLogic> weak = weak_from_this();
    archive->UploadArchive2Cloud([weak](bool ok) {
        if (auto self = framework::LogicCast<MFBModule>(weak.lock()); self && !self->isDestroyed())
            self->OnUpLoadCallBack(ok);
    });
}

void MFBModule::OnUpLoadCallBack(bool success) {
    if (!success) {
        CloseWaiting();
        FailTip();
        return;
    }
    // From here a switch follows the same path as a first login. The old binding is still in
    // place, and OnArchiveLoadCallBack later recognises the switch by it.
    StartPlatformLogin();
}

// First of three steps built alike: success moves on to the next stage, failure closes the waiting
// panel and shows the failure tip.
void MFBModule::OnFBInited(bool success) {
    if (success) {
        RequestLogin(&MFBModule::OnFBLogin);
        return;
    }
    CloseWaiting();
    SwitchError("OnFBInited,关闭等待界面，打开错误提示");
    FailTip();
}

void MFBModule::OnFBLogin(bool success) {
    if (success) {
        RequestAccountInfo(&MFBModule::OnGetFBAccountInfo);
        return;
    }
    SwitchError("OnFBLogin,关闭等待界面，打开错误提示");
    CloseWaiting();
    FailTip();
}

void MFBModule::OnGetFBAccountInfo(bool success) {
    if (success) {
        OnLoginPlatformSuccess(MFBTAG, _userID);
        return;
    }
    SwitchError("OnGetFBAccountInfo,打开FB登陆失败界面");
    CloseWaiting();
    FailTip();
}

// Compares the account with the bound one. An unbound save has an empty name or id and therefore
// differs, so it leads to a download as well. For the same account there is nothing to fetch and
// the binding stays as it is.
void MFBModule::OnLoginPlatformSuccess(const std::string& platform, const std::string& id) {
    auto archive = V::ArchiveModule();
    if (!archive) return;
    if (platform != archive->bind_platform_name() || id != archive->bind_platform_id()) {
        std::weak_ptr<framework::VLogic> weak = weak_from_this();
        archive->DownloadSpecifyArchive(
            platform, id,
            [weak](const std::string& p, const std::string& i, bool ok, const std::string& file) {
                if (auto self = framework::LogicCast<MFBModule>(weak.lock()); self && !self->isDestroyed())
                    self->OnArchiveLoadCallBack(p, i, ok, file);
            });
        return;
    }
    CloseWaiting();
    SwitchError("OnLoginPlatformSuccess, 登陆的是当前绑定的账号,你在逗我吗? 直接无视");
}

// Chooses between the two saves. Success does not mean that the account has a copy, so the file is
// tested separately. With a binding present this is a switch, and the cloud copy is taken without
// asking. Without one, a copy that was found opens the choice panel, and no copy means the local
// save is bound.
void MFBModule::OnArchiveLoadCallBack(const std::string& platform, const std::string& id, bool success,
                                      const std::string& archiveName) {
    CloseWaiting();
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!archive) return;
    if (!success) {
        SwitchError("我们的存档服务器网络相关错误，让他再去走登陆………………");
        FailTip();
        return;
    }
    // Copied now because the player chooses later, when _userName may already hold another answer.
    const std::string name = _userName;
    if (!archive->bind_platform_name().empty() && !archive->bind_platform_id().empty()) {
        SwitchError("说明正在执行账号切换操作，应用存档并且重启游戏");
        UseCloud(platform, id, name);
        return;
    }
    SwitchError("如果服务器有存档，并且本地也有存档，检查主要数据是否相同，提示玩家");
    if (engine::SaveFile::FileExists(archiveName)) {
        SwitchInfo("弹出选择界面，让玩家选择使用哪个存档");
        std::weak_ptr<framework::VLogic> weak = weak_from_this();
        auto self = [weak] { return framework::LogicCast<MFBModule>(weak.lock()); };
        MContrastData cloud = MContrastData::FromCloudFile(archiveName);
        cloud.onAct = [self, platform, id, name] {
            auto module = self();
            if (!module || module->isDestroyed()) return;
            // A refused copy skips the success callback, but the panel closes either way.
            if (module->UseCloud(platform, id, name) && module->LoginSuccessAct) module->LoginSuccessAct();
            if (auto ui = V::UIModule()) ui->ClosePanel<MContrastPanel>(true);
        };
        MContrastData local = MContrastData::FromLocal(*archive);
        local.onAct = [self, platform, id, name] {
            if (auto module = self(); module && !module->isDestroyed()) module->KeepLocal(platform, id, name);
        };
        if (auto ui = V::UIModule()) ui->OpenPanel<MContrastPanel>(false, nullptr, {cloud, local});
        return;
    }
    // The account has no copy yet: this save becomes it.
    KeepLocal(platform, id, name);
}

bool MFBModule::UseCloud(const std::string& platform, const std::string& id, const std::string& name) {
    auto archive = V::ArchiveModule();
    if (!archive) return false;
    // When no file lies at this path the check below counts as passed, and the decision falls to
    // the waiting count after ApplyCloudArchive.
    const std::filesystem::path copy = archive->TempDownloadPath(platform, id);
    // A copy that is not a whole save file never replaces the save.
    bool accepted = !engine::SaveFile::FileExists(copy) || engine::SaveFile(copy).Check().ok();
    if (accepted) {
        // Both values are set before the copy is applied, so that they are in place however soon
        // the restart begins. A refusal takes both back below.
        MEntry::IsRestart = true;
        _pendingFBName = name;
        // A restart is recognised by the launch manager's waiting count growing during the call: 0
        // before and 1 after means the copy was accepted, 0 and 0 means it was refused.
        const size_t retiring = framework::VLaunchManager::waitingCount();
        archive->ApplyCloudArchive(platform, id);
        accepted = framework::VLaunchManager::waitingCount() > retiring;
    }
    if (accepted) return true;
    engine::Log::Error("云端存档无法使用,保留本地存档");
    MEntry::IsRestart = false;
    _pendingFBName.reset();
    FailTip();
    return false;
}

// Reached from the choice panel, or directly when the account has no copy. The name is saved and
// the success callback run after the binding has succeeded, so a failed binding ends with the
// failure tip and neither of them.
void MFBModule::KeepLocal(const std::string& platform, const std::string& id, const std::string& name) {
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!archive) return;
    if (auto ui = V::UIModule()) ui->ClosePanel<MContrastPanel>(true);
    if (!archive->BindAccountInfo(platform, id)) {
        FailTip();
        return;
    }
    archive->SetFBName(name);
    if (LoginSuccessAct) LoginSuccessAct();
    BoundTip();
}
