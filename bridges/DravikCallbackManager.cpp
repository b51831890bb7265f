/*
 * Matches coded platform results with the requests noted beforehand and turns them into rewards,
 * deliveries and one-shot callbacks. OnSuccess and OnFaild pass code and message through HandOver
 * to the callback module, which later calls DealResult or DealFailure. The Note... methods must
 * run when a request goes out, because videos, shares and purchases without an order id are
 * granted only against that state. Purchases go on through DealPurchase, which filters repeats and
 * unasked results, to DealProductCallback, which grants the table row and ends by firing the pay
 * callback.
 */
#include "bridges/DravikCallbackManager.h"

#include <chrono>
#include <ctime>
#include <sstream>

#include "bridges/AdConstants.h"
#include "bridges/BridgeText.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "framework/ui_data/VUIModule.h"
#include "game/data/Counters.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"
#include "game/store/MGiftShowPanels.h"
#include "game/store/MGiftTipsPanel.h"
#include "game/store/MShowGiftPanelArgs.h"

using namespace framework;

namespace {

using TimePoint = std::chrono::system_clock::time_point;

using bridge_text::ParseWhole;

// Days from 0001-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromYearOne(int y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end. Check with 0001-01-01: y becomes 0, doy is (153 * 10 + 2) / 5 =
    // 306, and 306 - 306 gives day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 306;  // 0000-03-01 based, shifted to 0001-01-01
}

// 100-ns ticks since 0001-01-01 of a moment's local wall-clock time.
int64_t LocalTicks(TimePoint t) {
    // The wall-clock fields are counted as if every day had 86400 seconds, so the result carries
    // no time zone and can be compared only with other local ticks. Fractions of a second are not
    // kept.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    const int64_t days = DaysFromYearOne(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                         static_cast<unsigned>(tm.tm_mday));
    const int64_t secs = days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return secs * 10000000;
}

// month0 counts from 0 as tm_mon does, so February is 1; the year is the full one, not tm_year's
// offset from 1900.
int DaysInMonth(int year, int month0) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month0 == 1 && leap ? 29 : kDays[month0];
}

// `from` plus a length such as "1M", "1Y" or "10D", on the local calendar; a month or a year
// later keeps the day of the month where the target month has it, else takes its last day.
bool AddLength(TimePoint from, const std::string& length, TimePoint& out) {
    // The shortest valid length is one digit and a unit letter. Zero, negative and non-numeric
    // counts are refused as well, and out stays untouched whenever false is returned.
    if (length.size() < 2) return false;
    int n = 0;
    if (!ParseWhole(length.substr(0, length.size() - 1), n) || n <= 0) return false;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(from);
    std::tm tm{};
    localtime_r(&seconds, &tm);
    switch (length.back()) {
        case 'D':
            // The day may run past the end of the month here; mktime below normalises it into the
            // right month and year.
            tm.tm_mday += n;
            break;
        case 'M': {
            // tm_mon counts from 0, so December plus 1 gives 12, which becomes January of the next
            // year. The day is clamped after that: 31 January plus "1M" becomes 28 or 29 February,
            // where mktime alone would roll over into March.
            const int months = tm.tm_mon + n;
            tm.tm_year += months / 12;
            tm.tm_mon = months % 12;
            tm.tm_mday = std::min(tm.tm_mday, DaysInMonth(tm.tm_year + 1900, tm.tm_mon));
            break;
        }
        case 'Y':
            // The clamp matters only for 29 February, which becomes 28 February when the target
            // year is no leap year.
            tm.tm_year += n;
            tm.tm_mday = std::min(tm.tm_mday, DaysInMonth(tm.tm_year + 1900, tm.tm_mon));
            break;
        default:
            return false;
    }
    // -1 lets mktime work out daylight saving for the new date. Keeping the flag of the start date
    // could shift the hour when the two dates lie on different sides of a clock change.
    tm.tm_isdst = -1;
    // time_t holds whole seconds, so the part of `from` that was lost in the conversion is added
    // back.
    out = std::chrono::system_clock::from_time_t(std::mktime(&tm)) +
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              from - std::chrono::system_clock::from_time_t(seconds));
    return true;
}

// Queues a handler with its code and message as arguments. The lambda looks the manager up again
// when it runs instead of capturing it, so a result that outlives the manager is dropped. The
// any_casts need exactly an int and a std::string, in the order in which the ObjectArray is
// filled.
void HandOver(const char* what, int code, const std::string& msg,
              void (DravikCallbackManager::*handler)(int, const std::string&)) {
    auto callbacks = VCallBackModule::Current();
    if (!callbacks) {
        engine::Log::Warning(std::string("----->") + what + " lost: no callback module, code " +
                             std::to_string(code));
        return;
    }
    callbacks->AddCallBack(
        DravikCallbackManager::RESULT_DELAY,
        [handler](const ObjectArray& args) {
            if (args.size() != 2) return;
            if (auto* self = DravikCallbackManager::Instance())
                (self->*handler)(std::any_cast<int>(args[0]), std::any_cast<std::string>(args[1]));
        },
        ObjectArray{code, msg});
}

constexpr int SHARE_REWARD_COINS = 200;

// Shows the amount it is given, so callers pass what CreditCoins returned rather than the nominal
// reward.
void OpenCoinTips(int coins) {
    engine::Log::Info("----->coin tips +" + std::to_string(coins));
    if (auto ui = V::UIModule())
        ui->OpenPanel<MGiftTipsPanel>(true, nullptr,
                                      {GiftTipsArgs{EGiftType::Coin, coins, VTools::GetLanguageText(110001),
                                                    VTools::GetLanguageText(110002)}});
}

}  // namespace

// ---- the callback table ----

void DravikCallbackManager::AddAction(const std::string& key, Action action) {
    // A null action leaves an earlier one under the same key in place; RemoveAction is the way to
    // clear it.
    if (!action) return;
    _dict2IsAdCallBack[key] = std::move(action);
}

// The entry stays in the map with an empty action, so finding a key does not mean that something
// is armed. HasAction and DoDravikCallback therefore test both.
void DravikCallbackManager::RemoveAction(const std::string& key) { _dict2IsAdCallBack[key] = nullptr; }

void DravikCallbackManager::DoDravikCallback(const std::string& key) {
    auto it = _dict2IsAdCallBack.find(key);
    if (it == _dict2IsAdCallBack.end() || !it->second) return;
    Action action = std::move(it->second);
    it->second = nullptr;  // cleared first: the action may register the key again
    action();
}

bool DravikCallbackManager::HasAction(const std::string& key) const {
    auto it = _dict2IsAdCallBack.find(key);
    return it != _dict2IsAdCallBack.end() && it->second != nullptr;
}

// ---- results from the platform's thread ----

void DravikCallbackManager::OnSuccess(int resultCode, const std::string& msg) {
    HandOver("result", resultCode, msg, &DravikCallbackManager::DealResult);
}

// Only logs and hands over here; the counters and flags are changed in DealFailure.
void DravikCallbackManager::OnFaild(int errCode, const std::string& msg) {
    engine::Log::Info("----->OnFaild");
    if (errCode == AdConstants::ERROR_CODE_REDEEM_REFUSED)
        engine::Log::Info("----->useRedeptionCode failed....");
    HandOver("failure", errCode, msg, &DravikCallbackManager::DealFailure);
}

void DravikCallbackManager::OnMessage(int, const std::string&) { engine::Log::Info("----->OnMessage"); }

// ---- requests ----

void DravikCallbackManager::NoteVideoRequest(const std::string& placement, const framework::VLogic* asker) {
    // Just one video is tracked: a new request replaces the placement and asker of the one before.
    // The drop reason is cleared so that a later log line does not blame an older video.
    _videoOutstanding = true;
    _videoPlacement = placement;
    _videoAsker = asker;
    _videoDropped.clear();
}

void DravikCallbackManager::DropVideoReward(const framework::VLogic* asker, const std::string& why) {
    // The asker must match, so one screen cannot cancel a video that another screen asked for. A
    // video noted without an asker cannot be dropped this way.
    if (!_videoOutstanding || !asker || asker != _videoAsker) return;
    _videoOutstanding = false;
    _videoAsker = nullptr;
    RemoveAction(AdConstants::KEY_ACTION_VIDEO);
    _videoDropped = "video of " + _videoPlacement + " dropped: " + why;
    engine::Log::Info("----->" + _videoDropped);
}

void DravikCallbackManager::NoteInterstitialRequest() {
    // An interstitial on screen ends whatever video was asked for before it.
    _videoOutstanding = false;
}

void DravikCallbackManager::NotePayRequest(const std::string& productId) {
    // Requests are counted per product, so two purchases of the same product can each take an
    // answer without an order id. Only the latest product is held as in flight.
    ++_pendingPays[productId];
    _payInFlight = productId;
    _payInFlightSince = engine::Time::unscaledTime();
}

// Reading has a side effect: a purchase that has waited 60 seconds or longer is ended here. Only
// the wait ends. Its count in _pendingPays stays, so a late success is still delivered.
const std::string& DravikCallbackManager::payInFlight() {
    if (!_payInFlight.empty() && engine::Time::unscaledTime() - _payInFlightSince >= PAY_TIMEOUT_SECONDS)
        EndPayInFlight("no answer in " + std::to_string(static_cast<int>(PAY_TIMEOUT_SECONDS)) + " s");
    return _payInFlight;
}

// Polled so that the timeout also takes effect while nobody asks for the purchase in flight.
void DravikCallbackManager::Update() { payInFlight(); }

void DravikCallbackManager::EndPayInFlight(const std::string& why) {
    engine::Log::Info("----->purchase of " + _payInFlight + " no longer waits: " + why);
    _payInFlight.clear();
}

void DravikCallbackManager::NoteRedeemRequest() { ++_pendingRedeems; }

int DravikCallbackManager::pendingPays(const std::string& productId) const {
    // Looks up with find so that a query adds no empty entry to the map.
    auto it = _pendingPays.find(productId);
    return it == _pendingPays.end() ? 0 : it->second;
}

// ---- handling on the main thread ----

void DravikCallbackManager::DealResult(int code, const std::string& msg) {
    switch (code) {
        case AdConstants::RESULT_CODE_INTERSTITIAL:
            // An interstitial is no watched rewarded video, even with a video's callback still
            // armed after the player gave that video up.
            engine::Log::Info("----->AdConstants.RESULT_CODE_VIDEO");
            engine::Log::Warning("----->interstitial result 3 earns no video reward");
            return;
        case AdConstants::RESULT_CODE_VIDEO:
            engine::Log::Info("----->AdConstants.RESULT_CODE_VIDEO");
            // Only a video the player was shown earns its reward; an interstitial's answer or a
            // result for a video given up earlier runs nothing.
            if (!_videoOutstanding) {
                if (!_videoDropped.empty())
                    engine::Log::Warning("----->video result after the " + _videoDropped +
                                         ", nothing granted");
                else
                    engine::Log::Warning("----->no video was asked for, result " + std::to_string(code) +
                                         " ignored");
                return;
            }
            // Settled before the action runs, so that an action which asks for another video does
            // not have its new request wiped afterwards.
            _videoOutstanding = false;
            _videoAsker = nullptr;
            DoDravikCallback(AdConstants::KEY_ACTION_VIDEO);
            return;
        case AdConstants::RESULT_CODE_CLOSE_BANNER:
            DataRecord::CloseBannerCount = counters::Add(DataRecord::CloseBannerCount, 1);
            DataRecord::IsCloseBannerAD = true;
            return;
        case AdConstants::RESULT_CODE_GOTOMSRKET:
            DoDravikCallback(AdConstants::KEY_ACTION_RATE);
            return;
        case AdConstants::RESULT_CODE_SHARE:
            DealShare();
            return;
        case AdConstants::RESULT_CODE_STANDARDTIME:
            DealStandardTime(msg);
            return;
        case AdConstants::RESULT_CODE_SHOWNATIVEAD:
            // Stored before the callback runs, so that the callback can already read the link.
            DataRecord::NativeAdUrl = msg;
            DoDravikCallback(AdConstants::KEY_ACTION_NATIVEAD);
            return;
        case AdConstants::RESULT_CODE_REDEEMED:
            engine::Log::Info("----->useRedeptionCode success.. msg : " + msg);
            DealPurchase(code, msg);
            return;
        case AdConstants::RESULT_CODE_PAID:
            DealPurchase(code, msg);
            return;
        default:
            return;
    }
}

void DravikCallbackManager::DealFailure(int code, const std::string& msg) {
    if (code == AdConstants::ERROR_CODE_REDEEM_REFUSED) {
        // Stops at zero, so a refusal without a noted request cannot push the count negative and
        // swallow a later one.
        if (_pendingRedeems > 0) --_pendingRedeems;
        return;
    }
    // For other failures msg says what failed: the video type, or else it is looked up as a
    // product id.
    if (msg == AdConstants::TYPE_VIDEO) {
        // A failed video earns nothing: its callback must not run for a later result.
        if (_videoOutstanding) _videoDropped = "video of " + _videoPlacement + " dropped: it failed";
        _videoOutstanding = false;
        _videoAsker = nullptr;
        RemoveAction(AdConstants::KEY_ACTION_VIDEO);
        return;
    }
    // A message that matches no noted product changes no count and adds no entry.
    auto it = _pendingPays.find(msg);
    if (it != _pendingPays.end() && it->second > 0) --it->second;
    if (!_payInFlight.empty()) EndPayInFlight("failed or cancelled");
    // A cancelled or failed payment must not leave its callback armed for a later delivery.
    RemoveAction(AdConstants::KEY_ACTION_PAY_COINS);
}

void DravikCallbackManager::DealShare() {
    // Only a share the player started earns the day's reward.
    if (!_shareOutstanding) {
        engine::Log::Warning("----->no share was asked for, result ignored");
        return;
    }
    // Each noted share is used up by one result, even when the day's reward was already taken and
    // nothing is granted below.
    _shareOutstanding = false;
    auto archive = V::ArchiveModule<MArchiveModule>();
    if (!archive || archive->DailyShareTrack() > 0) return;
    const int added = archive->CreditCoins(SHARE_REWARD_COINS);
    archive->DailyShareTrack(1);
    engine::Log::Info("----->share reward +" + std::to_string(added) + " coins");
    OpenCoinTips(added);
}

void DravikCallbackManager::DealStandardTime(const std::string& msg) {
    engine::Log::Info("----->AdConstants.RESULT_CODE_STANDARDTIME TimeTick : " + msg);
    // "-1" marks a first-open time not yet stored. Once one is stored, later results change
    // nothing and do not run the callback either.
    if (DataRecord::FirstOpenTime() != "-1") return;
    int64_t milliseconds = 0;
    // Checked before anything is written, so after an unreadable message the marker is still "-1"
    // and the next result gets another try.
    if (!ParseWhole(msg, milliseconds)) {
        engine::Log::Warning("----->network time is no number, nothing stored: " + msg);
        return;
    }
    const TimePoint midnight = DataRecord::GetNewPlayerEndDateTime(milliseconds);
    if (auto archive = V::ArchiveModule<MArchiveModule>()) archive->preNewPlayerGiftTime(midnight);
    DataRecord::NewPlayerGiftEndTime(std::to_string(LocalTicks(midnight)));
    DataRecord::FirstOpenTime(msg);
    DoDravikCallback(AdConstants::KEY_ACTION_STANDARDTIME);
}

void DravikCallbackManager::DealPurchase(int code, const std::string& msg) {
    // "<product id>" or "<product id>,<order id>".
    const auto comma = msg.find(',');
    // Without a comma, find gives npos and substr takes the whole text. "12,A7" gives product "12"
    // and order "A7"; "12" gives product "12" and no order.
    const std::string id = msg.substr(0, comma);
    const std::string orderId = comma == std::string::npos ? "" : msg.substr(comma + 1);
    // Redeemed products share one counter, paid ones have one each. The reference stays valid
    // because map elements do not move; an unknown product starts at 0.
    int& pending = code == AdConstants::RESULT_CODE_REDEEMED ? _pendingRedeems : _pendingPays[id];
    if (code == AdConstants::RESULT_CODE_PAID && id == _payInFlight) EndPayInFlight("answered");
    // An order id decides alone: a new one is delivered even when no request is pending, for
    // example after a restart has lost the counters, and a known one is skipped without using up a
    // request. Only results without an order id need a pending request.
    if (!orderId.empty()) {
        const auto delivered = DeliveredOrders();
        if (std::find(delivered.begin(), delivered.end(), orderId) != delivered.end()) {
            engine::Log::Warning("----->order " + orderId + " of product " + id +
                                 " was delivered before, skipped");
            return;
        }
    } else if (pending <= 0) {
        engine::Log::Warning("----->no request is waiting for product " + id + ", result " +
                             std::to_string(code) + " not granted");
        return;
    }
    if (pending > 0) --pending;
    engine::Log::Info("----->deliver product " + id + " order " + (orderId.empty() ? "(none)" : orderId));
    DealProductCallback(id);
    // Remembered only after the grant has run; an id stored first would block the repeat of a
    // delivery that was cut short.
    if (!orderId.empty()) RememberOrder(orderId);
}

void DravikCallbackManager::DealProductCallback(const std::string& msg) {
    auto archive = V::ArchiveModule<MArchiveModule>();
    int key = 0;
    auto sheet = V::SheetData<DeliverySheetData>();
    // Turning the number back into text accepts only the plain spelling: "07" parses as 7 but
    // differs from "7" and is refused. A row is looked up only when the archive exists, so the
    // code below may use archive unchecked once row is set.
    auto row = archive && sheet && ParseWhole(msg, key) && std::to_string(key) == msg
                   ? sheet->GetRowData(key, true)
                   : nullptr;
    if (!row) {
        engine::Log::Warning("----->product " + msg + " is not in the delivery table, nothing granted");
        // Fired even though nothing was granted, so that the one-shot pay callback does not stay
        // armed for another product's delivery.
        FirePayCoins(msg);
        return;
    }
    if (row->valueGift) DataRecord::IsBuyValueGfit(1);
    if (row->superAim) archive->SetToGoldAimPlayer();
    TimePoint end;
    const bool subscription = !row->subscription.empty();
    if (subscription) {
        // An unreadable length leaves the end time as it was, while the gift days, coins and props
        // are still granted.
        if (AddLength(engine::WallClock::Now(), row->subscription, end))
            archive->SubcriptEndTimeUTC(end);
        else
            engine::Log::Error("----->product " + msg +
                               ": subscription length unreadable: " + row->subscription);
        archive->MSubscriptRemainTimes(row->giftDays);
        if (row->trial) archive->BuySubscriptValue(1);
        archive->BeginSubscriptionState();
    }
    // Credited before the pop-ups are opened, because the coin tip shows the amount returned here.
    const int coinsAdded = archive->CreditCoins(row->coins);
    if (subscription) {
        archive->MSubscriptionDailyGift(1);
        if (row->giftDaysUsed > 0)
            archive->MSubscriptRemainTimes(
                counters::Add(archive->MSubscriptRemainTimes(), -row->giftDaysUsed));
    }
    // Each list must hold exactly two numbers, the second being the count. Counts of zero or less
    // are skipped, as a negative one would turn into a huge value in the unsigned cast.
    for (const auto& prop : row->props)
        if (prop.list.size() == 2 && prop.list[1] > 0)
            archive->AddPropBtnCount(static_cast<unsigned>(prop.list[1]), prop.list[0]);

    auto ui = V::UIModule();
    // Pop-ups open in the row's order, after all grants, so a missing UI module costs only the
    // display. A name not handled below is logged and opens nothing.
    for (const auto& popup : row->popups) {
        if (!ui) break;
        engine::Log::Info("----->product " + msg + " pop-up " + popup);
        if (popup == "coin_tips") {
            OpenCoinTips(coinsAdded);
        } else if (popup == "superaim_tip") {
            ui->OpenPanel<MSuperAimTipPanel>(
                false, nullptr,
                {SuperAimTipPanelArgs{VTools::GetLanguageText(102019), VTools::GetLanguageText(102021)}});
        } else if (popup == "show_gift") {
            ui->OpenPanel<MShowGiftPanel>(false, nullptr, {MShowGiftPanelArgs{key}});
        }
    }
    FirePayCoins(msg);
}

void DravikCallbackManager::FirePayCoins(const std::string& productId) {
    // Set only while the callback runs, which lets the callback tell whether the delivery is for
    // the product it asked for.
    _firingProductId = productId;
    DoDravikCallback(AdConstants::KEY_ACTION_PAY_COINS);
    _firingProductId.clear();
}

// ---- delivered orders ----

std::vector<std::string> DravikCallbackManager::DeliveredOrders() {
    // The ids are stored one per line, oldest first; empty lines are skipped.
    std::vector<std::string> out;
    std::istringstream in(engine::PlayerPrefs::GetString(DELIVERED_ORDERS_KEY));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

void DravikCallbackManager::RememberOrder(const std::string& orderId) {
    auto orders = DeliveredOrders();
    orders.push_back(orderId);
    // The oldest ids go first: with 201 entries the first one is erased and 200 remain. An order
    // that has dropped out of the list is no longer recognised as a repeat.
    if (orders.size() > MAX_DELIVERED_ORDERS)
        orders.erase(orders.begin(), orders.end() - static_cast<std::ptrdiff_t>(MAX_DELIVERED_ORDERS));
    std::string text;
    for (const auto& o : orders) text += o + "\n";
    engine::PlayerPrefs::SetString(DELIVERED_ORDERS_KEY, text);
    // Written through at once: a relaunch must still know the order.
    if (!engine::PlayerPrefs::Save()) engine::Log::Error("----->delivered orders could not be saved");
}
