#pragma once
#include <memory>
#include <string>

// Result codes of the save checks: 0 nothing to report, 1-6 at opening, 11-13 after a cloud
// copy was applied, 31-33 at the end of a level.
struct MErrorDefine {
    static constexpr int NO_ERROR = 0;
    static constexpr int ERROR_OP_LOSE_BP = 1;
    static constexpr int ERROR_OP_LOSE_PF = 2;
    static constexpr int ERROR_OP_PARTLOSE = 3;
    static constexpr int ERROR_OP_FORMAT_BP = 4;
    static constexpr int ERROR_OP_FORMAT_DELETE = 5;
    static constexpr int ERROR_OP_NOFILE_BP = 6;
    static constexpr int ERROR_NET_FORMAT_BP = 11;
    static constexpr int ERROR_NET_FORMAT_NO = 12;
    static constexpr int ERROR_NET_NOFILE_NO = 13;
    static constexpr int ERROR_BP_IO = 31;
    static constexpr int ERROR_BP_NOFILE = 32;
    static constexpr int ERROR_BP_ZV3_READ = 33;
};

// The four keys the checks compare: the preference mirrors and the save-file values of the
// coins and the unlocked level count.
class ICoreDataAccess {
  public:
    virtual ~ICoreDataAccess() = default;
    virtual std::string GetPFCoinString() const = 0;
    virtual std::string GetPFUnlockStageCountString() const = 0;
    virtual std::string GetZV3CoinString() const = 0;
    virtual std::string GetZV3UnlockStageCountString() const = 0;
};

// The game archive's keys.
class ZKQCoreDataAccess : public ICoreDataAccess {
  public:
    std::string GetPFCoinString() const override;
    std::string GetPFUnlockStageCountString() const override;
    std::string GetZV3CoinString() const override;
    std::string GetZV3UnlockStageCountString() const override;
};

// A save check: compares the default save file with its mirrors and its backup, repairs what it
// can, leaves a fresh backup when all is well and reports an MErrorDefine code.
class IMZV3DataCheck {
  public:
    explicit IMZV3DataCheck(std::shared_ptr<ICoreDataAccess> coreData) : _coreData(std::move(coreData)) {}
    virtual ~IMZV3DataCheck() = default;
    virtual int CheckAndBackupZV3Data() = 0;

  protected:
    std::shared_ptr<ICoreDataAccess> _coreData;
};

// At every start: rebuilds a missing, unreadable or reset save from its backup and mirrors.
class MZV3OpenCheckStrategy : public IMZV3DataCheck {
  public:
    using IMZV3DataCheck::IMZV3DataCheck;
    int CheckAndBackupZV3Data() override;

  private:
    int CheckReadable();
};

// At the start that follows applying a cloud copy: the copy's values become the mirrors.
class MZV3RestartCheckStrategy : public IMZV3DataCheck {
  public:
    using IMZV3DataCheck::IMZV3DataCheck;
    int CheckAndBackupZV3Data() override;
};

// At the end of each level: the file is there, readable, and backed up.
class MZV3GaimgCheckStrategy : public IMZV3DataCheck {
  public:
    using IMZV3DataCheck::IMZV3DataCheck;
    int CheckAndBackupZV3Data() override;
};
