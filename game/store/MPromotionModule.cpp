/*
 * Two timed promotions are set up from saved data and ticked every frame, and their countdowns are
 * passed on to the screens. InitModule starts the setup, which tries again every 3 s until the
 * promotion sheet has rows; until then both promotions are null and nothing ticks. Each promotion
 * raises its event with a flag and a text, and the module relays it through an event of its own.
 * ShowOverPromotion separately decides which pack is next, from the number already bought.
 */
#include "game/store/MPromotionModule.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"

using namespace framework;

namespace {

using TimePoint = MPromotionTime::TimePoint;

TimePoint Now() { return engine::WallClock::Now(); }

std::shared_ptr<MArchiveModule> Archive() { return V::ArchiveModule<MArchiveModule>(); }

void LogGreen(const std::string& text) { engine::Log::Info("<color=green>" + text + "</color>"); }

}  // namespace

// Whole days are dropped by the remainder of 24: 90061 seconds are 1 day, 1 hour, 1 minute and 1
// second, and give "01:01:01". Parts of a second are cut off, so the last instant before the end
// already reads "00:00:00".
std::string MPromotionTime::Countdown(TimePoint end, TimePoint now) {
    long long left = end > now ? std::chrono::duration_cast<std::chrono::seconds>(end - now).count() : 0;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", (left / 3600) % 24, (left / 60) % 60, left % 60);
    return text;
}

// ---- limited sale ----

void MLimitPromotion::Init() {
    if (_inited) return;
    auto archive = Archive();
    _preShowKey = archive ? archive->preLimitPromoTrack() : -1;
    // "-1" stands for a first opening not recorded yet; the end time then stays at MinDate and
    // Tick fills it in later.
    if (DataRecord::FirstOpenTime() != "-1")
        _preLimitPromoTime = DataRecord::GetEndTime(DataRecord::FirstOpenTime());
    const int packsBought = archive ? archive->MBuyNewPlayerGiftTimes() : 0;
    // One pack bought still leaves the sale on; the second one, or the value gift, ends it.
    if (packsBought > 1 || DataRecord::IsBuyValueGfit() != 0) {
        _isShowing = false;
        _preShowKey = -1;
        _preLimitPromoTime = MPromotionTime::MinDate();
    } else {
        _isShowing = true;
    }
    _inited = true;
    LogGreen("限时促销初始化成功");
}

std::vector<int> MLimitPromotion::GetWaitingList2Other() {
    std::vector<int> keys;
    if (auto sheet = V::SheetData<PromotionSheetData>())
        for (const auto& row : sheet->rows()) keys.push_back(row->key);
    return keys;
}

// The end and the running countdown are reported at different rates: a sale that is over or bought
// raises the event every frame, a running one only on every 40th frame, about 1.5 times a second
// at 60 frames per second. Listeners must therefore accept the same "false" again and again.
void MLimitPromotion::Tick() {
    const std::string firstOpen = DataRecord::FirstOpenTime();
    // A first-open time that arrives after start-up.
    if (_preLimitPromoTime == MPromotionTime::MinDate() && firstOpen.size() >= 4) {
        engine::Log::Info("----->DataRecord.FirstOpenTime : " + firstOpen);
        _preLimitPromoTime = DataRecord::GetEndTime(firstOpen);
    }
    const TimePoint now = Now();
    // MinDate lies before now as well, so a sale without a date is reported as not showing.
    if (_preLimitPromoTime < now || DataRecord::IsBuyValueGfit() != 0) {
        onShowLimitProm(false, "00:00:00");
        return;
    }
    if (engine::Time::frameCount() % TICK_FRAMES != 0 || _preLimitPromoTime == MPromotionTime::MinDate())
        return;
    if (_preLimitPromoTime > now)
        onShowLimitProm(true, MPromotionTime::Countdown(_preLimitPromoTime, now));
    else
        onShowLimitProm(false, "00:00:00");
}

// ---- new-player gift ----

void MNewPlayerGiftPromotion::Init() {
    if (_inited) return;
    auto archive = Archive();
    _preShowKey = archive ? archive->preNewPlayerGiftTrack() : -1;
    _preNewPlayerGiftPromoTime = archive ? archive->preNewPlayerGiftTime() : MPromotionTime::MinDate();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(_preNewPlayerGiftPromoTime);
    std::tm tm{};
    // The broken-down time is only for the log line. tm counts years from 1900 and months from 0,
    // hence the two additions.
    localtime_r(&seconds, &tm);
    engine::Log::Info("----->MNewPlayerGiftPromotion::Init,Year : " + std::to_string(tm.tm_year + 1900) +
                      " , Month : " + std::to_string(tm.tm_mon + 1) +
                      " ,Day : " + std::to_string(tm.tm_mday));
    // Overwrites the flag shared by the whole game with the saved state, so later readers see what
    // the archive says.
    IsColloctNewPlayerGift = archive && archive->IsColloctNewPlayerGift();
    if (IsColloctNewPlayerGift) {
        _isShowing = false;
        _preShowKey = -1;
        _preNewPlayerGiftPromoTime = MPromotionTime::MinDate();
    } else {
        _isShowing = true;
    }
    _inited = true;
    LogGreen("新手礼包初始化成功");
}

// The text tells two kinds of "false" apart: "destroy" means the gift has been collected,
// "00:00:00" that the waiting time is over. Unlike the limited sale, this one reports on every
// frame.
void MNewPlayerGiftPromotion::Tick() {
    if (IsColloctNewPlayerGift) {
        onNewPlayerGiftProm(false, "destroy");
        return;
    }
    // Without a saved gift time there is nothing to count, so listeners hear nothing at all.
    if (_preNewPlayerGiftPromoTime == MPromotionTime::MinDate()) return;
    const TimePoint now = Now();
    if (_preNewPlayerGiftPromoTime < now)
        onNewPlayerGiftProm(false, "00:00:00");
    else
        onNewPlayerGiftProm(true, MPromotionTime::Countdown(_preNewPlayerGiftPromoTime, now));
}

// ---- module ----

void MPromotionModule::InitModule() {
    if (_inited) {
        engine::Log::Warning("不要重复初始化");
        return;
    }
    // _initing stays true between retries, so a second call cannot start another chain of them.
    if (_initing) {
        engine::Log::Warning("正在初始化");
        return;
    }
    TrySetUp();
}

// Either finishes the setup in one go or books another try. Both promotions are created only once
// the sheet has rows, so a retry never finds one half made.
void MPromotionModule::TrySetUp() {
    _initing = true;
    auto sheet = V::SheetData<PromotionSheetData>();
    if (sheet && sheet->rowCount() > 0) {
        // The handlers hold the module weakly: it owns the promotions, and a strong pointer inside
        // their events would form a cycle that keeps all of them alive.
        std::weak_ptr<VLogic> weak = weak_from_this();
        limitPromotion = std::make_shared<MLimitPromotion>();
        limitPromotion->Init();
        limitPromotion->onShowLimitProm.Add([weak](bool showing, std::string time) {
            if (auto self = LogicCast<MPromotionModule>(weak.lock())) self->OnShowLimitProm(showing, time);
        });
        newPlayerPromotion = std::make_shared<MNewPlayerGiftPromotion>();
        newPlayerPromotion->Init();
        newPlayerPromotion->onNewPlayerGiftProm.Add([weak](bool showing, std::string time) {
            if (auto self = LogicCast<MPromotionModule>(weak.lock()))
                self->OnNewPlayerGiftProm(showing, time);
        });
        _inited = true;
        _initing = false;
        return;
    }
    auto callBacks = V::CallBackModule();
    if (!callBacks) {
        // No retry can be booked, so the mark is taken back and InitModule may be called again.
        _initing = false;
        return;
    }
    std::weak_ptr<VLogic> weak = weak_from_this();
    callBacks->AddCallBack(RETRY_SECONDS, [weak](const ObjectArray&) {
        auto self = LogicCast<MPromotionModule>(weak.lock());
        // The module may be gone or destroyed by the time the 3 s have passed; then the chain of
        // retries ends here.
        if (self && !self->isDestroyed()) self->TrySetUp();
    });
}

void MPromotionModule::DoUpdate() {
    VModule::DoUpdate();
    if (limitPromotion) limitPromotion->Tick();
    if (newPlayerPromotion) newPlayerPromotion->Tick();
}

void MPromotionModule::SetNewPlayerEndTime(MPromotionTime::TimePoint t) {
    // Before the setup has succeeded there is no promotion to take the time, and the call has no
    // effect.
    if (newPlayerPromotion) newPlayerPromotion->giftTime(t);
}

void MPromotionModule::OnShowLimitProm(bool showing, const std::string& time) {
    if (onShowLimitProm) onShowLimitProm(showing, time);
}

void MPromotionModule::OnNewPlayerGiftProm(bool showing, const std::string& time) {
    if (onNewPlayerGiftProm) onNewPlayerGiftProm(showing, time);
}

bool MPromotionModule::ShowOverPromotion() {
    auto archive = Archive();
    // The pop-up is considered with at most 2 packs bought, at most 4 on the pop-up counter and
    // the 499 pack not bought. The _inited test also guarantees that limitPromotion exists when it
    // is used below.
    if (!archive || archive->MBuyNewPlayerGiftTimes() > 2 || archive->MPopupNewGiftTime() > 4 ||
        archive->MPlayBuyPack_499() == 1 || !_inited)
        return false;
    const std::vector<int> keys = limitPromotion->GetWaitingList2Other();
    auto sheet = V::SheetData<PromotionSheetData>();
    if (keys.empty() || !sheet) {
        engine::Log::Error("促销礼包配置表还没有准备好");
        return false;
    }
    std::vector<std::shared_ptr<PromotionRowData>> rows;
    for (int key : keys)
        if (key > 0)
            if (auto row = sheet->GetRowData(key, true)) rows.push_back(row);
    if (rows.empty()) return false;
    // Rows with equal sortIndex keep their order from the sheet, so the choice below is the same
    // each time.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a->sortIndex < b->sortIndex; });
    // The number of packs bought serves as the index of the next one: with 1 bought, rows[1], the
    // second in sort order, is offered. When the count reaches the number of rows, nothing is left
    // to offer.
    const int n = archive->MBuyNewPlayerGiftTimes();
    if (n < 0 || n >= static_cast<int>(rows.size())) {
        engine::Log::Error("你已经购买了所有礼包!!!!!");
        return false;
    }
    if (rows[n]->showType > 0) {
        engine::Log::Error("弹出礼包啊！！！！！");
        engine::Log::Error(std::to_string(rows[n]->key));
        // The sale shows no pop-up of its own, so this is true only when a panel did open.
        return limitPromotion->ShowPromotion(rows[n]);
    }
    engine::Log::Error("没有符合的");
    return false;
}
