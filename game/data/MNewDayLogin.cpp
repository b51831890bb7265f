/*
 * Runs the start-of-day work against the archive. DealForNewDayLogin decides whether the day is
 * new, resets or completes the stored daily values, then hooks the gift pop-up, offers the
 * subscriber's gift and checks for an update. Two parts finish later: the pop-up on a minute event
 * and the gift in a panel callback, so both read the archive afresh at that time.
 */
#include "game/data/MNewDayLogin.h"

#include "bridges/AdjustRecord.h"
#include "bridges/MPandrelModule.h"
#include "bridges/MPandrelVersonPanel.h"
#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MEntry.h"
#include "game/data/MM.h"
#include "game/data/MTask.h"
#include "game/data/MTaskModule.h"
#include "game/data/PlayerBaseData.h"
#include "game/screens/MPropBtnUtil.h"
#include "game/store/MDailyGiftPanel.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MVideoRewardUtil.h"
#include "game/store/MVipPanels.h"

using namespace framework;

namespace {
std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }
}  // namespace

void MNewDayLogin::DealForNewDayLogin() {
    auto archive = Archive();
    if (!archive) return;
    // Cleared on every run, not only on a new day.
    archive->MDailyOpenShopTimes(0);
    if (archive->CheckDailyLogin()) {
        ResetDailyValues();
    } else if (!archive->HasKey(MTag::MADVideoTop4Reawrd)) {
        // On a day already counted, prizes are drawn only if none are stored, so a restart does
        // not redraw them.
        RefleshAdVideoReward();
    }

    if (PlayerBaseData* counters = PlayerBaseData::Instance())
        _dailyGiftHandles.push_back(counters->onPlayOneMinute.Add(&MNewDayLogin::popDailyGift));

    if (archive->IsInSubscriptionState() && archive->MSubscriptionDailyGift() == 0) GrantSubscriberGift();
    CheckPandrelUpdateVerson();
}

// The archive is used without a test here; the caller has already checked that it exists.
void MNewDayLogin::ResetDailyValues() {
    auto archive = Archive();
    if (auto tasks = MM::MTaskModule()) {
        for (const VLogicPtr& logic : tasks->allLogicList()) {
            auto task = LogicCast<MTask>(logic);
            if (!task) continue;
            // The steps must be loaded before the clear, because ClearTaskInfo picks the first
            // step from the loaded list.
            if (!task->IsInited()) task->DoInitTask();
            task->ClearTaskInfo();
        }
    }
    archive->RefleshDailyLogin();
    archive->WatchADTimesDaily(WATCH_AD_TIMES_DAILY);
    archive->MADVideoCount(0);
    archive->MADDailyPropKey(MPropBtnUtil::GetAnRandomPropKey());
    archive->DailyGiftTrack(0);
    archive->DailyShareTrack(0);
    archive->DailyGiftAdTrack(0);
    archive->MSubscriptionDailyGift(0);
    archive->MSubscriptionPopCount(0);
    archive->MSubscriptionPopState(1);
    RefleshAdVideoReward();
    archive->MDailyFirstPurchase(true);
    archive->DailyShareTrack(0);
    archive->MDailyFalidTimes(0);
    archive->MDailyWinTimes(0);
    archive->MDailyOpenShopTimes(0);
    archive->MDailyReplayTimes(0);
    archive->MPopupNewGiftTime(0);

    // The login count chooses the milestone row: login 3 reads row 10003, while login 31 is past
    // the last day and reads none.
    const int logins = counters::Add(archive->MLogInTimess(), 1);
    archive->MLogInTimess(logins);
    auto sheet = V::SheetData<AdjustidsSheetData>();
    auto row = sheet && logins <= LOGIN_MILESTONE_LAST_DAY
                   ? sheet->GetRowData(LOGIN_MILESTONE_ROW_BASE + logins, true)
                   : nullptr;
    if (row)
        AdjustRecord::TrackOrKeep(row->ids);
    else
        AdjustRecord::RetryRefused();  // a day without a milestone still checks the refused ones
}

void MNewDayLogin::GrantSubscriberGift() {
    auto ui = V::UIModule();
    if (!ui) return;
    // The day's gift, and with it one of the remaining gift days, is taken only in the callback
    // that grants it, so a tip panel that never opens costs the subscriber nothing.
    ui->OpenPanel<MVipTipPanel>(false, [](const VPanelPtr&) {
        auto archive = Archive();
        // Tested again because the panel opens later: if the gift was granted in the meantime, a
        // second callback changes nothing.
        if (!archive || archive->MSubscriptionDailyGift() != 0) return;
        archive->MSubscriptRemainTimes(counters::Add(archive->MSubscriptRemainTimes(), -1));
        // The tip below shows the amount CreditCoins returns, not the constant asked for.
        const int added = archive->CreditCoins(MEntry::SUBSCRIBER_DAILY_COINS);
        archive->MSubscriptionDailyGift(1);
        archive->AddPropBtnCount(MEntry::SUBSCRIBER_DAILY_PROP_COUNT, MEntry::SUBSCRIBER_DAILY_PROP_KEY);
        if (auto ui = V::UIModule())
            ui->OpenPanel<MGiftTipsPanel>(
                false, nullptr,
                {GiftTipsArgs{EGiftType::Coin, added, VTools::GetLanguageText(120017),
                              VTools::GetLanguageText(120018)}});
    });
}

void MNewDayLogin::popDailyGift(float minute) {
    // Other minutes leave the hook in place, so it waits for the event that carries exactly 1.
    if (minute != 1.f) return;
    auto archive = Archive();
    if (archive && archive->DailyGiftTrack() == 0)
        if (auto ui = V::UIModule()) ui->OpenPanel<MDailyGiftPanel>(false);
    // The hook is dropped even when no panel was opened. If DealForNewDayLogin ran twice there are
    // two handles, and each call takes off the oldest one left.
    if (_dailyGiftHandles.empty()) return;
    if (PlayerBaseData* counters = PlayerBaseData::Instance())
        counters->onPlayOneMinute.Remove(_dailyGiftHandles.front());
    _dailyGiftHandles.erase(_dailyGiftHandles.begin());
}

void MNewDayLogin::RefleshAdVideoReward() {
    auto row = MVideoRewardUtil::GetTodayRow();
    // Without a row for today the stored prizes stay as they are.
    if (!row) return;
    // A list with fewer than two entries holds no pair to pick from, so the value falls back to 1.
    const int maxProbTime =
        row->Top4MaxProbList.size() >= 2 ? MVideoRewardUtil::PickPairValue(row->Top4MaxProbList, 1) : 1;
    if (auto archive = Archive())
        archive->SetMADVideoTop4Reward(
            MVideoRewardUtil::getVideoRewardResult(row->Top4All, row->Top4Max, maxProbTime));
}

// The prompt opens only when the module is present and its version check answers true.
void MNewDayLogin::CheckPandrelUpdateVerson() {
    auto pandrel = MM::MPandrelModule();
    if (!pandrel || !pandrel->CheckAPKVerson()) return;
    if (auto ui = V::UIModule()) ui->OpenPanel<MPandrelVersonPanel>(true);
}
