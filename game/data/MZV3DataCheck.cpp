#include "game/data/MZV3DataCheck.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SaveFile.h"
#include "framework/core/VLogSwitch.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MTag.h"

using engine::Log;
using engine::PlayerPrefs;
using engine::SaveFile;
using engine::SaveStatus;

namespace {

// A save-file step that failed; raised and caught inside one check only.
struct SaveError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Require(const SaveStatus& status) {
    if (status.code == SaveStatus::Code::Unreadable || status.code == SaveStatus::Code::IoError ||
        status.code == SaveStatus::Code::BadValue)
        throw SaveError(status.message.empty() ? "save file error" : status.message);
}

// Backs the save file up only when its records all read back, so the one good copy of a
// record is never replaced by a damaged one. A damaged record is first taken from the backup
// when the backup's copy reads; one that cannot be mended keeps the old backup as it is.
SaveStatus RefreshBackup(const SaveFile& file) {
    const std::vector<MTag> damaged = MArchiveModule::DamagedRecords(file);
    const SaveFile backup(file.backupPath());
    if (!damaged.empty() && backup.Check().ok()) {
        const std::vector<MTag> backupDamaged = MArchiveModule::DamagedRecords(backup);
        for (MTag tag : damaged) {
            const std::string key(MTagName(tag));
            const bool usable = backup.KeyExists(key) && std::find(backupDamaged.begin(), backupDamaged.end(),
                                                                   tag) == backupDamaged.end();
            if (!usable) {
                Log::Error("存档记录损坏,备份里也没有可用的,key = " + key);
                continue;
            }
            const SaveStatus saved = file.Save(key, backup.Load(key, std::string()));
            if (!saved.ok()) return saved;
            Log::Warning("存档记录损坏,已用备份修复,key = " + key);
        }
        if (!MArchiveModule::DamagedRecords(file).empty()) {
            Log::Warning("存档记录损坏,保留原来的备份");
            return {};
        }
    }
    return file.Backup();
}

// The default save file, its mirrors and its backup, as the checks see them.
class CoreStore {
  public:
    explicit CoreStore(const ICoreDataAccess& keys)
        : file(SaveFile::Default()),
          pfCoin(keys.GetPFCoinString()),
          pfStage(keys.GetPFUnlockStageCountString()),
          zCoin(keys.GetZV3CoinString()),
          zStage(keys.GetZV3UnlockStageCountString()) {}

    bool MirrorsPresent() const { return PlayerPrefs::HasKey(pfCoin) && PlayerPrefs::HasKey(pfStage); }
    int pc() const { return PlayerPrefs::GetInt(pfCoin, 0); }
    int ps() const { return PlayerPrefs::GetInt(pfStage, 1); }
    void SetMirrors(int stages, int coins) const {
        PlayerPrefs::SetInt(pfStage, stages);
        PlayerPrefs::SetInt(pfCoin, coins);
        PlayerPrefs::Save();
    }
    // Preferences lost with their backup leave the mirrors missing beside a good save: they
    // are written again from it, so the next loss of the save still has them to fall back on.
    void FillMissingMirrors(int stages, int coins) const {
        bool wrote = false;
        for (const auto& [key, value] : {std::pair{pfStage, stages}, std::pair{pfCoin, coins}}) {
            if (PlayerPrefs::HasKey(key)) continue;
            PlayerPrefs::SetInt(key, value);
            framework::LogInfo("镜像数据缺失,从存档写回 " + key + " = " + std::to_string(value));
            wrote = true;
        }
        if (wrote) PlayerPrefs::Save();
    }

    // Raises on a file that cannot be parsed.
    void TestCoinKey() const {
        SaveStatus status;
        file.KeyExists(zCoin, &status);
        Require(status);
    }
    int zc() const { return LoadInt(file, zCoin, 0); }
    int zs() const { return LoadInt(file, zStage, 1); }
    int BackupStages() const { return LoadInt(SaveFile(file.backupPath()), zStage, 1); }

    // Unlocked levels first, then coins; a missing file is created.
    void Write(int stages, int coins) const {
        Require(file.Save(zStage, stages));
        Require(file.Save(zCoin, coins));
    }
    // True when a backup was found and copied back.
    bool Restore() const {
        const SaveStatus status = file.RestoreBackup();
        if (status.code == SaveStatus::Code::IoError) throw SaveError(status.message);
        return status.ok();
    }
    void Backup() const { Require(RefreshBackup(file)); }
    void Delete() const { Require(file.Delete()); }

    SaveFile file;

  private:
    static int LoadInt(const SaveFile& from, const std::string& key, int fallback) {
        SaveStatus status;
        const int value = from.Load(key, fallback, &status);
        Require(status);
        return value;
    }

    std::string pfCoin, pfStage, zCoin, zStage;
};

}  // namespace

std::string ZKQCoreDataAccess::GetPFCoinString() const {
    return std::string(MTagName(MTag::PFBPZV3CoinNumber));
}
std::string ZKQCoreDataAccess::GetPFUnlockStageCountString() const {
    return std::string(MTagName(MTag::PFBPZV3UnlockStageCount));
}
std::string ZKQCoreDataAccess::GetZV3CoinString() const { return std::string(MTagName(MTag::CoinsNumber)); }
std::string ZKQCoreDataAccess::GetZV3UnlockStageCountString() const {
    return std::string(MTagName(MTag::UnlockStageCount));
}

int MZV3OpenCheckStrategy::CheckAndBackupZV3Data() {
    try {
        const CoreStore store(*_coreData);
        if (!store.file.Exists()) {
            Log::Warning("文件都没有的吗！");
            if (!store.MirrorsPresent()) {
                // Preferences lost along with the save: a readable backup is this player's
                // progress, not a new player's empty one.
                if (store.Restore()) {
                    Log::Warning("备份存档恢复成功");
                    store.SetMirrors(store.zs(), store.zc());
                    store.Backup();
                    return MErrorDefine::ERROR_OP_NOFILE_BP;
                }
                framework::LogInfo("新玩家咯。");
                return MErrorDefine::NO_ERROR;
            }
            Log::Warning("居然不是新玩家，我勒个去。");
            const int pc = store.pc();
            const int ps = store.ps();
            if (store.Restore()) {
                Log::Warning("备份存档恢复成功");
                store.Write(std::max(ps, store.zs()), std::max(pc, store.zc()));
            } else {
                Log::Error("那就删了存档，用Zarnek的数据好过。");
                store.Write(ps, pc);
            }
            store.Backup();
            return MErrorDefine::ERROR_OP_NOFILE_BP;
        }

        bool readable = true;
        try {
            store.TestCoinKey();
        } catch (const SaveError& e) {
            Log::Error(std::string("DataError: ") + e.what());
            readable = false;
        }
        if (readable) return CheckReadable();

        if (!store.MirrorsPresent()) {
            if (store.Restore()) {
                Log::Warning("运气不错啊，可以恢复存档。");
                return MErrorDefine::ERROR_OP_FORMAT_BP;
            }
            Log::Error("文档读取不了,估计没法修复,删了好过。");
            store.Delete();
            return MErrorDefine::ERROR_OP_FORMAT_DELETE;
        }
        const int pc = store.pc();
        const int ps = store.ps();
        if (store.Restore()) {
            Log::Warning("备份存档恢复成功");
            store.Write(std::max(ps, store.zs()), std::max(pc, store.zc()));
        } else {
            Log::Error("那就删了存档，用Zarnek的数据好过。");
            store.Delete();
            store.Write(ps, pc);
        }
        store.Backup();
        return MErrorDefine::ERROR_OP_FORMAT_BP;
    } catch (const std::exception& e) {
        // A repair step itself failed (disk full, unreadable backup): the code says what was
        // found; the game archive still reads the larger of file and mirror.
        Log::Error(std::string("存档修复失败 ") + e.what());
        return CoreStore(*_coreData).file.Exists() ? MErrorDefine::ERROR_OP_FORMAT_BP
                                                   : MErrorDefine::ERROR_OP_NOFILE_BP;
    }
}

int MZV3OpenCheckStrategy::CheckReadable() {
    const CoreStore store(*_coreData);
    int result = MErrorDefine::NO_ERROR;
    try {
        int zc = store.zc();
        int zs = store.zs();
        store.FillMissingMirrors(zs, zc);
        const int pc = store.pc();
        const int ps = store.ps();
        if (zs == ps) {
            framework::LogInfo("存档没问题的");
        } else if (zs > ps) {
            framework::LogInfo("不需要修正数据");
        } else if (zs == 1) {
            if (store.Restore()) {
                result = MErrorDefine::ERROR_OP_LOSE_BP;
                Log::Warning("存档恢复成功，提示玩家部分存档丢失了。");
                zs = store.zs();
                zc = store.zc();
                store.Write(std::max(ps, zs), std::max(pc, zc));
            } else {
                result = MErrorDefine::ERROR_OP_LOSE_PF;
                Log::Error("存档恢复失败，提示玩家,并恢复关键数据");
                store.Write(std::max(ps, 1), std::max(pc, zc));
            }
        } else {
            // zs above 1, or a corrupt count below 1: both are repaired from the backup or mirror.
            if (SaveFile::FileExists(store.file.backupPath())) {
                const int bs = store.BackupStages();
                if (zs < bs) {
                    if (store.Restore()) {
                        Log::Warning("备份存档恢复成功");
                        zs = store.zs();
                        zc = store.zc();
                    } else {
                        Log::Error("备份存档恢复失败");
                    }
                } else {
                    Log::Warning("备份存档没啥用，就直接修正数据");
                }
            } else {
                Log::Warning("如果没有备份，就直接修复修正数据");
            }
            store.Write(std::max(ps, zs), std::max(pc, zc));
            result = MErrorDefine::ERROR_OP_PARTLOSE;
        }
        framework::LogInfo("没有异常，创建新的备份");
        store.Backup();
        return result;
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return result;
    }
}

int MZV3RestartCheckStrategy::CheckAndBackupZV3Data() {
    const CoreStore store(*_coreData);
    if (store.file.Exists()) {
        bool readable = true;
        try {
            store.TestCoinKey();
        } catch (const std::exception& e) {
            Log::Error(std::string("DataError: ") + e.what());
            Log::Error("从网络上下载存档出错");
            readable = false;
        }
        if (readable) {
            // The copy is good: a failing backup afterwards must not bring the old save back.
            try {
                const int zs = store.zs();
                const int zc = store.zc();
                store.SetMirrors(zs, zc);
                store.Backup();
                Log::Warning("正常存档");
            } catch (const std::exception& e) {
                Log::Error(std::string("备份云端存档失败 ") + e.what());
            }
            return MErrorDefine::NO_ERROR;
        }
    } else {
        Log::Error("从网络上下载存档不存在");
    }
    try {
        store.Restore();
    } catch (const std::exception& e) {
        Log::Error(e.what());
    }
    return MErrorDefine::ERROR_NET_FORMAT_NO;
}

int MZV3GaimgCheckStrategy::CheckAndBackupZV3Data() {
    const CoreStore store(*_coreData);
    if (!store.file.Exists()) {
        Log::Error("文件不存在，提示玩家");
        return MErrorDefine::ERROR_BP_NOFILE;
    }
    try {
        store.zc();
    } catch (const std::exception& e) {
        Log::Error(std::string("Error,") + e.what());
        Log::Error("无法读取文件，提示玩家");
        return MErrorDefine::ERROR_BP_ZV3_READ;
    }
    const SaveStatus backup = RefreshBackup(store.file);
    if (!backup.ok()) {
        Log::Error("无法备份游戏。" + backup.message);
        return MErrorDefine::ERROR_BP_IO;
    }
    framework::LogInfo("备份成功");
    return MErrorDefine::NO_ERROR;
}
