/*
 * Manages the local save file, the account it is bound to and the copies on the save server,
 * driven by DoUpdate. Uploads and downloads are queued, and StepUpload and StepDownload each run
 * one request at a time and answer the waiting callbacks. StepReadBack first drains
 * _propertyInfoList and afterwards carries out spread saves; while that list holds anything,
 * SaveAll writes nothing. ReadAll must therefore have run before a save or an upload can get
 * through. ApplyCloudArchive works on the temporary file that a finished download left behind and
 * ends in a restart.
 */
#include "framework/ui_data/VArchiveModule.h"

#include <exception>

#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/EPlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VLaunchManager.h"
#include "framework/core/VLogSwitch.h"
#include "framework/core/VTools.h"

namespace framework {

namespace {

// HTTP status with which the save server says it holds no copy of an account.
constexpr long kNoCloudCopyStatus = 404;
// Spread saves wait until the game has run this long (scaled seconds).
constexpr double kSpreadSaveDelay = 10.0;
// Characters an address keeps when it is escaped as a whole.
constexpr const char* kUriReserved = ":/?#[]@!$&'()*+,;=";

const char* BindPlatformKey() { return EPlayerPrefsName(EPlayerPrefs::Archive_bind_platform).data(); }
const char* BindIdKey() { return EPlayerPrefsName(EPlayerPrefs::Archive_bind_id).data(); }

// Account ids and the cloud names derived from them are personal data: logs show only a
// short prefix.
std::string Mask(const std::string& text) {
    // Texts of up to four characters are hidden whole, since two visible ones would show half or
    // more of them. "abcdef" becomes "ab****", which does not show the length either.
    if (text.size() <= 4) return "****";
    return text.substr(0, 2) + "****";
}

// `text` with every occurrence of each secret replaced by its masked form.
std::string Scrub(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        const std::string masked = Mask(secret);
        // The search resumes behind the inserted mask, so a secret equal to its own mask, such as
        // "****", cannot loop for ever.
        for (size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + masked.size()))
            text.replace(at, secret.size(), masked);
    }
    return text;
}

// This hash names both the cloud copy and the temporary file, so a change to its input or order
// would cut accounts off from copies already stored.
std::string CloudHash(const std::string& platform, const std::string& id) {
    return VTools::CalculateMD5Hash(platform + id);
}

std::string WithSlash(std::string root) {
    if (root.empty() || root.back() != '/') root += "/";
    return root;
}

}  // namespace

VArchiveModule::VArchiveModule() : _default_setting(engine::SaveFile::Default()) {
    if (VConfig* config = V::GameConfig()) {
        cloud_url = config->archive_url;
        product_name = config->product_name;
    }
}

std::string VArchiveModule::upload_full_url() const { return WithSlash(cloud_url) + UPLOAD_PAGE; }

std::string VArchiveModule::CloudFileName(const std::string& platform, const std::string& id) {
    return CloudHash(platform, id) + CLOUD_FILE_SUFFIX;
}

// Staying in the save file's own directory lets ApplyCloudArchive put the download in place with a
// rename.
std::filesystem::path VArchiveModule::TempDownloadPath(const std::string& platform,
                                                       const std::string& id) const {
    return _default_setting.path().parent_path() /
           (CloudHash(platform, id) + std::string(engine::SaveFile::kTempSuffix));
}

// DEFAULT_STRING_FIELD marks a field not loaded yet, and the first call replaces it with the
// stored value. A missing key gives an empty string, which differs from the marker, so an unbound
// account is not looked up again.
const std::string& VArchiveModule::BoundField(std::string& field, const char* key) {
    if (field == DEFAULT_STRING_FIELD) field = _default_setting.Load(key, std::string());
    return field;
}

const std::string& VArchiveModule::bind_platform_name() {
    return BoundField(_bind_platform_name, BindPlatformKey());
}
const std::string& VArchiveModule::bind_platform_id() { return BoundField(_bind_platform_id, BindIdKey()); }

// A field that is unread or empty is skipped, so a save cannot put the marker or a blank over a
// binding already in the file.
void VArchiveModule::SaveBoundField(const std::string& field, const char* key) {
    if (field == DEFAULT_STRING_FIELD || field.empty()) return;
    _default_setting.Save(key, field);
}

void VArchiveModule::ZV_bind_platform_name() { SaveBoundField(_bind_platform_name, BindPlatformKey()); }
void VArchiveModule::ZV_bind_platform_id() { SaveBoundField(_bind_platform_id, BindIdKey()); }

// The first entry reads nothing but still takes a read-back turn. The other two call the getters
// for their side effect of loading the field.
void VArchiveModule::CollectProperties(std::vector<ArchiveProperty>& out) {
    out.push_back({"default_setting", [] {}});
    out.push_back({"bind_platform_name", [this] { bind_platform_name(); }});
    out.push_back({"bind_platform_id", [this] { bind_platform_id(); }});
}

void VArchiveModule::CollectSaveMethods(std::vector<SaveMethod>& out) {
    out.push_back({"ZV_bind_platform_name", [this] { ZV_bind_platform_name(); }});
    out.push_back({"ZV_bind_platform_id", [this] { ZV_bind_platform_id(); }});
}

void VArchiveModule::EnsureLists() {
    // Filled on first use rather than in the constructor, where a derived archive's
    // overrides cannot be reached yet.
    if (_listsFilled) return;
    // Set before collecting, so an override that comes back here, for instance through
    // pendingReadCount, does not fill the lists twice.
    _listsFilled = true;
    CollectProperties(_propertyInfoList);
    CollectSaveMethods(_saveMethodInfoList);
}

size_t VArchiveModule::pendingReadCount() {
    EnsureLists();
    return _propertyInfoList.size();
}

void VArchiveModule::ReadAll() {
    EnsureLists();
    _readAll = true;
    // From now on a restart that asks for a save reaches whichever archive is registered then.
    VLaunchManager::SetArchiveSaveAll([](bool disposable) {
        if (auto archive = V::ArchiveModule(); archive && !archive->isDestroyed())
            archive->SaveAll(disposable);
    });
}

// Needs a module already owned by a shared_ptr, because of shared_from_this. The callbacks hold a
// weak pointer and lock it when called, so they do nothing once the module is gone.
VEntry::ArchiveSaving VArchiveModule::SavingHook() {
    std::weak_ptr<VArchiveModule> self = std::static_pointer_cast<VArchiveModule>(shared_from_this());
    VEntry::ArchiveSaving hook;
    hook.module = std::static_pointer_cast<VModule>(shared_from_this());
    hook.saveAll = [self](bool disposable) {
        auto archive = self.lock();
        if (archive && archive->_readAll) archive->SaveAll(disposable);
    };
    hook.uploadArchive2Cloud = [self] {
        auto archive = self.lock();
        if (archive && archive->_readAll) archive->UploadArchive2Cloud(nullptr);
    };
    return hook;
}

void VArchiveModule::Initialize() {
    VModule::Initialize();
    EnsureLists();
}

// With disposable true the save methods all run now, and a spread save under way is ended because
// its work has just been done. With false only the index is set to 0, and StepReadBack then runs
// one method per turn; a second such call starts the round over. Calls during the read-back are
// ignored, so values not loaded yet cannot overwrite the file.
void VArchiveModule::SaveAll(bool disposable) {
    if (isDestroyed()) return;
    EnsureLists();
    if (!_propertyInfoList.empty()) return;
    if (!disposable) {
        if (engine::Time::time() <= kSpreadSaveDelay) return;
        _saveMethodIndex = 0;
        return;
    }
    for (const SaveMethod& method : _saveMethodInfoList) {
        // Caught per method, so one failing value does not keep the later ones from being saved.
        try {
            method.save();
        } catch (const std::exception& e) {
            engine::Log::Error("存档发生错误, " + method.name + ",error " + e.what());
        }
    }
    LogInfo("存档写盘成功……");
    _saveMethodIndex = -1;
}

void VArchiveModule::DoUpdate() {
    VModule::DoUpdate();
    if (isDestroyed()) return;
    EnsureLists();
    // Reading back and spread saving share this pace, so the three base entries take about six
    // frames. Transfers are polled on each update.
    if (_readAll && engine::Time::frameCount() % 2 == 0) StepReadBack();
    StepUpload();
    StepDownload();
}

void VArchiveModule::StepReadBack() {
    if (!_propertyInfoList.empty()) {
        // Copied and removed before the read: the erase would invalidate a reference, and a read
        // that throws is dropped instead of being tried again.
        const ArchiveProperty property = _propertyInfoList.front();
        _propertyInfoList.erase(_propertyInfoList.begin());
        try {
            property.read();
        } catch (const std::exception& e) {
            engine::Log::Error("读取存档失败,name = " + property.name + ",error " + e.what());
        }
        return;
    }
    if (_saveMethodIndex == -1) return;
    // With two methods the index goes 0, 1, 2, and the turn that finds it at 2 runs nothing and
    // ends the round. It is raised before the call, so a method that throws is passed over.
    if (_saveMethodIndex < static_cast<int>(_saveMethodInfoList.size())) {
        const SaveMethod& method = _saveMethodInfoList[static_cast<size_t>(_saveMethodIndex)];
        ++_saveMethodIndex;
        try {
            method.save();
        } catch (const std::exception& e) {
            engine::Log::Error("存档发生错误, " + method.name + ",error " + e.what());
        }
        return;
    }
    LogInfo("存档写盘成功……");
    _saveMethodIndex = -1;
}

// Only queues the request; StepUpload does the work during an update. An empty callback still
// takes a place, since each entry stands for one upload.
void VArchiveModule::UploadArchive2Cloud(UploadCallBack callBack) {
    if (isDestroyed()) return;
    _archiveUploadCallBackList.push_back(std::move(callBack));
}

// Gives true only when a request is on its way. An incomplete binding, an empty save file or a
// failed send gives false, which StepUpload turns into a failed answer. The immediate save comes
// first so that the bytes read after it hold the current values.
bool VArchiveModule::DoUpLoad() {
    if (bind_platform_name().empty() || bind_platform_id().empty() || _uploadRequest) return false;
    SaveAll(true);
    const std::string bytes = _default_setting.LoadRaw();
    if (bytes.empty()) {
        if (IsShowLog()) engine::Log::Warning("当前存档文件内容为空");
        return false;
    }
    const std::string cloudName = CloudFileName(bind_platform_name(), bind_platform_id());
    engine::WebForm form;
    form.AddField("gameName", product_name);
    form.AddField("accountPlatform", bind_platform_name());
    form.AddBinaryData("archive", std::vector<uint8_t>(bytes.begin(), bytes.end()), cloudName,
                       "application/octet-stream");
    auto request = engine::WebRequest::Post(upload_full_url(), std::move(form));
    if (!request->Send()) return false;
    _uploadRequest = std::move(request);
    LogInfo("开始上传存档," + Mask(cloudName));
    return true;
}

void VArchiveModule::StepUpload() {
    if (_uploadRequest) {
        if (!_uploadRequest->isDone()) return;
        const bool ok = !_uploadRequest->isNetworkError() && !_uploadRequest->isHttpError();
        // The reply may repeat the account id or the hashed file name, so both are masked in what
        // gets logged.
        const std::vector<std::string> secrets = {bind_platform_id(),
                                                  CloudHash(bind_platform_name(), bind_platform_id())};
        if (!ok) {
            engine::Log::Error("存档上传错误 error " + Scrub(_uploadRequest->error(), secrets));
        } else {
            LogInfo("存档上传成功,result " + Scrub(_uploadRequest->text(), secrets));
        }
        _uploadRequest.reset();
        if (_archiveUploadCallBackList.empty()) return;
        // The front entry is the one this request was started for, as new ones join at the back.
        // It leaves the list before the call, so the callback may queue another upload.
        UploadCallBack callBack = std::move(_archiveUploadCallBackList.front());
        _archiveUploadCallBackList.erase(_archiveUploadCallBackList.begin());
        if (callBack) callBack(ok);
        return;
    }
    // The copy waits for the read-back: before it, a save writes nothing, so the file would go
    // up without what changed since the start (a new binding among them).
    if (_archiveUploadCallBackList.empty() || !_propertyInfoList.empty() || DoUpLoad()) return;
    // The upload could not start, so its caller hears of it now; an entry left here would hold up
    // those behind it.
    UploadCallBack callBack = std::move(_archiveUploadCallBackList.front());
    _archiveUploadCallBackList.erase(_archiveUploadCallBackList.begin());
    if (callBack) callBack(false);
}

// Claims the local save for an account while it is bound to none. The same account again gives
// true without a new upload. Another account is refused if either field is set, because switching
// means replacing the save, which ApplyCloudArchive does.
bool VArchiveModule::BindAccountInfo(const std::string& platform, const std::string& id) {
    if (platform.empty() || id.empty()) {
        engine::Log::Error("参数无效……");
        return false;
    }
    if (bind_platform_name() == platform && bind_platform_id() == id) return true;
    if (!bind_platform_name().empty() || !bind_platform_id().empty()) {
        engine::Log::Error("需要切换存放,请调用别的接口……");
        return false;
    }
    // Reaches the file with the full save that the upload below runs first.
    _bind_platform_name = platform;
    _bind_platform_id = id;
    LogInfo("存档成功认领,平台 " + platform + " id " + Mask(id));
    // The local save now stands for this account, so an earlier download of its cloud copy is
    // discarded.
    engine::SaveFile::DeleteFile(TempDownloadPath(platform, id));
    UploadArchive2Cloud(nullptr);
    return true;
}

void VArchiveModule::DownloadSpecifyArchive(const std::string& platform, const std::string& id,
                                            DownloadCallBack callBack) {
    if (platform.empty() || id.empty()) {
        engine::Log::Error("参数无效");
        return;
    }
    if (isDestroyed()) return;
    // The three lists run in parallel, one index per request, so they must grow and shrink
    // together. A request turned away above gets no callback.
    _watingPlatformList.push_back(platform);
    _watingIDList.push_back(id);
    _waitingLoadCallBackList.push_back(std::move(callBack));
}

// A written file gives ok true. A 404 also gives ok true, but with the temporary file deleted, so
// a callback recognises "no copy" by the missing file. Network errors, other server errors and a
// failed write give ok false.
void VArchiveModule::FinishDownload() {
    // Copies, because the loop below erases the entries they come from. The front entry belongs to
    // the finished request, since later ones join at the back.
    const std::string platform = _watingPlatformList.front();
    const std::string id = _watingIDList.front();
    const std::filesystem::path temp = TempDownloadPath(platform, id);
    const std::vector<std::string> secrets = {id, CloudHash(platform, id)};
    std::shared_ptr<engine::WebRequest> request = std::move(_currentDownloadRequest);
    _currentDownloadRequest = nullptr;

    bool ok = !request->isNetworkError();
    if (!ok) {
        engine::Log::Error(Scrub(request->error(), secrets));
    } else if (!request->isHttpError()) {
        const std::vector<uint8_t>& data = request->data();
        const engine::SaveStatus written = engine::SaveFile(temp).SaveRaw(
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!written.ok()) {
            engine::Log::Error("下载存档写入失败,error " + Scrub(written.message, secrets));
            ok = false;
        }
    } else if (request->responseCode() == kNoCloudCopyStatus) {
        // The account has no copy on the server.
        engine::SaveFile::DeleteFile(temp);
    } else {
        // Any other server error is a failure: an older download stays as it was, and the
        // caller must not take it for "no copy".
        engine::Log::Error("下载存档错误 error " + Scrub(request->error(), secrets));
        ok = false;
    }

    // One download answers every waiting request of the same account; others keep their order.
    std::vector<DownloadCallBack> answered;
    // With A, B, A waiting and A finished, both A entries are answered and B moves to the front.
    // After an erase the next entry slides into slot i, so i stays put.
    for (size_t i = 0; i < _watingPlatformList.size();) {
        if (_watingPlatformList[i] != platform || _watingIDList[i] != id) {
            ++i;
            continue;
        }
        answered.push_back(std::move(_waitingLoadCallBackList[i]));
        const auto at = static_cast<std::ptrdiff_t>(i);
        _watingPlatformList.erase(_watingPlatformList.begin() + at);
        _watingIDList.erase(_watingIDList.begin() + at);
        _waitingLoadCallBackList.erase(_waitingLoadCallBackList.begin() + at);
    }
    const std::string filePath = temp.string();
    for (const DownloadCallBack& callBack : answered)
        if (callBack) callBack(platform, id, ok, filePath);
}

void VArchiveModule::StepDownload() {
    if (_currentDownloadRequest) {
        if (_currentDownloadRequest->isDone()) FinishDownload();
        return;
    }
    if (_watingPlatformList.empty()) return;
    // Runs before the references below are taken, since a save method that queued a download could
    // reallocate the lists. Unlike an upload, a download does not wait for the read-back; until
    // that is done this save writes nothing.
    SaveAll(true);
    const std::string& platform = _watingPlatformList.front();
    const std::string& id = _watingIDList.front();
    const std::string prefix = WithSlash(cloud_url) + product_name + "/" + platform + "/";
    const std::string cloudName = CloudFileName(platform, id);
    auto request = engine::WebRequest::Get(VTools::EscapeUri(prefix + cloudName, kUriReserved));
    // A request that cannot be sent stays at the front and is tried again on the next update.
    if (!request->Send()) return;
    _currentDownloadRequest = std::move(request);
    LogInfo("开始下载存档URL:" + VTools::EscapeUri(prefix + Mask(cloudName), kUriReserved));
}

// Switches to another account in an order that leaves the save untouched when a check fails: a
// restart must be possible, the downloaded copy must open, and the backup must not fail for a
// readable save. Only then is the file replaced, or deleted if no copy was downloaded, so that the
// account starts afresh.
void VArchiveModule::ApplyCloudArchive(const std::string& platform, const std::string& id) {
    if (platform.empty() || id.empty()) return;
    if (platform == bind_platform_name() && id == bind_platform_id()) return;
    VLaunchManager* launchManager = VLaunchManager::instance();
    if (!launchManager) {
        engine::Log::Error("无法重启游戏，不能更换存档……");
        return;
    }
    const std::filesystem::path temp = TempDownloadPath(platform, id);
    const bool hasCopy = engine::SaveFile::FileExists(temp);
    // A copy that does not open as a save file changes nothing.
    if (hasCopy && !engine::SaveFile(temp).Check().ok()) {
        engine::Log::Error("下载的存档无法读取,保留本地存档");
        return;
    }
    // The local save is kept as the backup; an unreadable one has nothing worth keeping.
    if (_default_setting.Exists()) {
        const engine::SaveStatus backup = _default_setting.Backup();
        if (!backup.ok() && backup.code != engine::SaveStatus::Code::Unreadable) {
            engine::Log::Error("本地存档备份失败,不能更换存档 " + backup.message);
            return;
        }
    }
    if (hasCopy) {
        // One rename replaces the save, so a crash leaves the old file or the new one.
        const engine::SaveStatus moved = engine::SaveFile::RenameFile(temp, _default_setting.path());
        if (!moved.ok()) {
            engine::Log::Error("更换存档失败 " + moved.message);
            return;
        }
        // The fields in memory still belong to the old save, so a full save at this point would
        // write them into the new file.
        launchManager->ReStart(false);
        return;
    }
    _default_setting.Delete();
    // The save file was just deleted, so the new binding lives only in these fields until a save
    // writes it.
    _bind_platform_name = platform;
    _bind_platform_id = id;
    launchManager->ReStart(true);
}

// Saves nothing itself, so changed values must be written before this is called. Aborting comes
// before the pointers are cleared, as they are needed for it.
void VArchiveModule::DoDestroy() {
    if (isDestroyed()) return;
    // Answers still owed are dropped with the module; requests in flight are abandoned.
    if (_uploadRequest) _uploadRequest->Abort();
    if (_currentDownloadRequest) _currentDownloadRequest->Abort();
    _uploadRequest = nullptr;
    _currentDownloadRequest = nullptr;
    VModule::DoDestroy();
}

}  // namespace framework
