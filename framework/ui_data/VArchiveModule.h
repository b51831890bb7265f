#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/VEntry.h"
#include "framework/core/VModule.h"

namespace framework {

// The framework's save archive. After the launch loader has finished it reads every saved
// value back, one every second frame, and refuses to save until that is done. It saves at
// once or spread over frames, binds the save file to an account (platform, id) and keeps a
// copy of the whole file on the save server: upload, download into a temporary file, and
// applying a downloaded copy followed by a restart.
class VArchiveModule : public VModule {
    ENGINE_TYPE(VArchiveModule, VModule)
  public:
    // Save methods carry this prefix in their names.
    static constexpr const char* ZV3_SAVE_PREFIX = "ZV_";
    // A text field not read from the save file yet.
    static constexpr const char* DEFAULT_STRING_FIELD = "Empty……";
    static constexpr const char* UPLOAD_PAGE = "upload_data_file.php";
    static constexpr const char* CLOUD_FILE_SUFFIX = ".zv3";

    using UploadCallBack = std::function<void(bool ok)>;
    using DownloadCallBack = std::function<void(const std::string& platform, const std::string& id, bool ok,
                                                const std::string& filePath)>;

    // A value the read-back fills, and a method that writes values; both by name.
    struct ArchiveProperty {
        std::string name;
        std::function<void()> read;
    };
    struct SaveMethod {
        std::string name;
        std::function<void()> save;
    };

    VArchiveModule();

    // The default save file.
    const engine::SaveFile& default_setting() const { return _default_setting; }
    // Root address of the save server and the product name it files copies under; read from
    // the run configuration when the module is made.
    std::string cloud_url;
    std::string product_name;
    std::string upload_full_url() const;

    // "" means not bound. Read from the save file on first use.
    const std::string& bind_platform_name();
    const std::string& bind_platform_id();
    void ZV_bind_platform_name();
    void ZV_bind_platform_id();

    // Starts the read-back; called once the launch loader has finished.
    void ReadAll();
    bool readAll() const { return _readAll; }
    // Values still to be read back.
    size_t pendingReadCount();
    // True while a save spread over frames is under way.
    bool spreadSaving() const { return _saveMethodIndex != -1; }

    virtual void SaveAll(bool disposable);
    bool BindAccountInfo(const std::string& platform, const std::string& id);
    void UploadArchive2Cloud(UploadCallBack callBack);
    void DownloadSpecifyArchive(const std::string& platform, const std::string& id,
                                DownloadCallBack callBack);
    virtual void ApplyCloudArchive(const std::string& platform, const std::string& id);

    // MD5 of platform followed by id, upper-case hex, plus ".zv3".
    static std::string CloudFileName(const std::string& platform, const std::string& id);
    // Where a download of that account's copy is kept, beside the save file.
    std::filesystem::path TempDownloadPath(const std::string& platform, const std::string& id) const;

    // What the entry object's focus, pause and quit hooks call; both do nothing until the
    // read-back has been started, so leaving the game during the launch saves nothing.
    VEntry::ArchiveSaving SavingHook();

    void Initialize() override;
    void DoUpdate() override;
    void DoDestroy() override;

  protected:
    // The values to read back and the save methods, in order. A derived archive adds its own
    // and then calls the base.
    virtual void CollectProperties(std::vector<ArchiveProperty>& out);
    virtual void CollectSaveMethods(std::vector<SaveMethod>& out);

  private:
    const std::string& BoundField(std::string& field, const char* key);
    void SaveBoundField(const std::string& field, const char* key);
    void EnsureLists();
    void StepReadBack();
    void StepUpload();
    void StepDownload();
    bool DoUpLoad();
    void FinishDownload();

    engine::SaveFile _default_setting;
    std::string _bind_platform_name = DEFAULT_STRING_FIELD;
    std::string _bind_platform_id = DEFAULT_STRING_FIELD;
    int _saveMethodIndex = -1;
    std::vector<SaveMethod> _saveMethodInfoList;
    std::vector<ArchiveProperty> _propertyInfoList;
    bool _listsFilled = false;
    std::shared_ptr<engine::WebRequest> _uploadRequest;
    std::vector<UploadCallBack> _archiveUploadCallBackList;
    std::vector<std::string> _watingPlatformList;
    std::vector<std::string> _watingIDList;
    std::vector<DownloadCallBack> _waitingLoadCallBackList;
    std::shared_ptr<engine::WebRequest> _currentDownloadRequest;
    bool _readAll = false;
};

using VArchiveModulePtr = std::shared_ptr<VArchiveModule>;

}  // namespace framework
