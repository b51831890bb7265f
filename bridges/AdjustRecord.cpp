/*
 * Counts ad events, purchases and play time, and sends an attribution token once a total reaches
 * its threshold. A table supplies thresholds and tokens; an event raises its counter, and the
 * matching check compares the new total with the thresholds. Accepted tokens go into saved lists,
 * which stops a second send, while refused tokens from outside the milestones wait in a separate
 * saved list and go out again at later checks. Init has to succeed before a milestone is sent;
 * until then ad events just raise their counters.
 */
#include "bridges/AdjustRecord.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/android/PlatformHost.h"
#include "engine/runtime/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "framework/core/V.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/MArchiveModule.h"
#include "game/data/PlayerBaseData.h"

using framework::AdjustidsRowData;

namespace {

// The ten lists in their saved order.
template <class Record, class F>
void ForEachList(Record& r, F&& f) {
    // These texts are the keys of the saved JSON, used for both writing and reading. Changing one
    // makes the list stored under the old key read as empty, and its tokens would be sent again.
    f("ContinuousLogin", r.ContinuousLogin);
    f("MinsInContinuous", r.MinsInContinuous);
    f("MinsInSeveralDays", r.MinsInSeveralDays);
    f("WatchVideoTimes", r.WatchVideoTimes);
    f("ClickVideoTimes", r.ClickVideoTimes);
    f("WatchVideoInContinuous", r.WatchVideoInContinuous);
    f("ViewEndISAdTimes", r.ViewEndISAdTimes);
    f("ClickISAdTime", r.ClickISAdTime);
    f("PlayerCostUSDMoney", r.PlayerCostUSDMoney);
    f("PlayerCostUSDCount", r.PlayerCostUSDCount);
}

// Only the first number of a row is its threshold. A row without numbers gets 0, which a counter
// starting at 0 has already reached.
int FirstValue(const AdjustidsRowData& row) { return row.data.empty() ? 0 : row.data.front(); }

}  // namespace

// ---- saved record ----

std::string AdjustSendedIDToJson::ToJson() const {
    // ordered_json keeps insertion order; the plain json type would sort the keys by name.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    ForEachList(*this, [&](const char* key, const std::vector<std::string>& list) { out[key] = list; });
    return out.dump();
}

std::optional<AdjustSendedIDToJson> AdjustSendedIDToJson::FromJson(const std::string& text) {
    // The false argument turns off exceptions: broken text yields a discarded value, which the
    // next line turns into nullopt.
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    AdjustSendedIDToJson record;
    ForEachList(record, [&](const char* key, std::vector<std::string>& list) {
        auto it = parsed.find(key);
        if (it == parsed.end() || !it->is_array()) return;
        // Entries that are not strings are skipped one by one: ["a", 5, "b"] loads as a and b.
        for (const auto& token : *it)
            if (token.is_string()) list.push_back(token.get<std::string>());
    });
    return record;
}

// ---- manager ----

ADJOneArrayData::ADJOneArrayData(std::vector<std::shared_ptr<AdjustidsRowData>> rows) {
    // A stable sort keeps table order among equal thresholds. First values 10, none and 3 come out
    // as 0, 3, 10.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return FirstValue(*a) < FirstValue(*b); });
    for (const auto& row : rows) {
        // Both vectors grow together, so index i in one belongs to index i in the other; Check
        // depends on that pairing.
        _nums.push_back(FirstValue(*row));
        _idsArray.push_back(row->ids);
    }
}

std::shared_ptr<ADJTypeManager> ADJTypeManager::Build(const framework::AdjustidsSheetData* sheet,
                                                      AdjustRecord& owner, std::string& error) {
    if (!sheet || sheet->rowCount() == 0) {
        error = "the attribution table is not loaded";
        return nullptr;
    }
    auto mgr = std::make_shared<ADJTypeManager>();
    // Stored as a plain pointer: the record must outlive every use of the manager, even through a
    // shared_ptr handed out by ADJTMgr().
    mgr->_owner = &owner;
    // Rows are grouped by type in table order. Types outside the five below are kept in the map
    // but get no milestone array.
    for (const auto& row : sheet->rows()) mgr->_dict2Adjust[row->type].push_back(row);
    const std::pair<int, ADJOneArrayData*> types[] = {
        {TYPE_WATCH_VIDEO, &mgr->_watchVideoTime},    {TYPE_VIEW_END_IS_AD, &mgr->_viewEndIsAdTimes},
        {TYPE_CLICK_VIDEO, &mgr->_clickVideoAdTimes}, {TYPE_CLICK_IS_AD, &mgr->_clickIsAdTimes},
        {TYPE_COST_MONEY, &mgr->_costItemMoney},
    };
    for (const auto& [type, target] : types) {
        auto it = mgr->_dict2Adjust.find(type);
        if (it == mgr->_dict2Adjust.end() || it->second.empty()) {
            // One missing type rejects the whole manager, so callers never get one with only some
            // arrays filled.
            error = "the attribution table has no rows of type " + std::to_string(type);
            return nullptr;
        }
        *target = ADJOneArrayData(it->second);
    }
    return mgr;
}

void ADJTypeManager::FinishedVideoAdOfAdd2Adjust() {
    PlayerBaseData* counters = _owner->Counters();
    if (!counters) return;
    // The counter rises before the check, so this very view can reach a threshold: with 4 counted
    // and a threshold of 5, the fifth view sends the token.
    counters->AddWatchVideoAdCount(1);
    _owner->CheckAndSendRecordOfWatchVideoTimes(_watchVideoTime.Nums(), _watchVideoTime.IdsArray());
}

void ADJTypeManager::ClickVideoAdOfAdd2AdJust() {
    PlayerBaseData* counters = _owner->Counters();
    if (!counters) return;
    counters->AddClickVideoCount(1);
    _owner->CheckAndSendRecordOfClickVideoTimes(_clickVideoAdTimes.Nums(), _clickVideoAdTimes.IdsArray());
}

void ADJTypeManager::AddRecordPlayerClickInstializeAD() {
    PlayerBaseData* counters = _owner->Counters();
    if (!counters) return;
    counters->AddClickIntertitialADCount(1);
    _owner->CheckAndSendRecordOfClickISAdTimes(_clickIsAdTimes.Nums(), _clickIsAdTimes.IdsArray());
}

void ADJTypeManager::PurchaseEventOfAdd2Adjust(int money) {
    PlayerBaseData* counters = _owner->Counters();
    if (!counters) return;
    // Count and sum both rise before the check, which here looks at the sum alone.
    counters->AddPlayerCostUSDCount(1);
    counters->AddPlayerCostUSDMoney(money);
    _owner->CheckAndSendRecordOfPlayerCostMoney(_costItemMoney.Nums(), _costItemMoney.IdsArray());
}

// ---- record ----

AdjustRecord::AdjustRecord() = default;

AdjustRecord::~AdjustRecord() {
    *_alive = false;
    // The hooked lambda holds a plain this, so it has to be removed before the record goes away.
    // Clearing the alive flag does the same for a pending Init retry.
    if (PlayerBaseData* source = _playTimeSource.get()) source->onCalAllPlayTime.Remove(_playTimeHook);
}

std::unique_ptr<AdjustRecord>& AdjustRecord::Slot() {
    static std::unique_ptr<AdjustRecord> record = std::make_unique<AdjustRecord>();
    return record;
}

AdjustRecord& AdjustRecord::Instance() { return *Slot(); }

// The replacement is constructed before the old record is destroyed. It starts without Init and
// without given counters, but the saved preferences stay, as they would across processes.
void AdjustRecord::ForgetForTests() { Slot() = std::make_unique<AdjustRecord>(); }

bool AdjustRecord::TrackEvent(const std::string& token) {
    engine::PlatformHost& host = engine::PlatformHost::Current();
    // Without an activity the attribution SDK never started: nothing is sent, and that is said
    // once rather than at every milestone of the run.
    if (!host.hasActivity()) {
        // exchange returns the previous value, so even with several threads only the first caller
        // sees false and logs.
        if (!_noSdkNoted.exchange(true)) engine::Log::Info("归因SDK不存在,归因事件不会发送");
        return false;
    }
    framework::LogInfo("trackEvent " + token);
    return host.TrackAttributionEvent(token);
}

std::vector<std::string> AdjustRecord::Refused() {
    std::vector<std::string> tokens;
    // Text that does not parse gives a discarded value, for which is_array() is false, so the
    // result is an empty list and not an exception.
    const auto parsed = nlohmann::json::parse(engine::PlayerPrefs::GetString(REFUSED_KEY), nullptr, false);
    if (parsed.is_array())
        for (const auto& token : parsed)
            if (token.is_string()) tokens.push_back(token.get<std::string>());
    return tokens;
}

namespace {

void SaveRefused(const std::vector<std::string>& tokens) {
    // An empty list removes the key instead of storing "[]".
    if (tokens.empty())
        engine::PlayerPrefs::DeleteKey(AdjustRecord::REFUSED_KEY);
    else
        engine::PlayerPrefs::SetString(AdjustRecord::REFUSED_KEY, nlohmann::json(tokens).dump());
    engine::PlayerPrefs::Save();
}

bool Accepted(const std::string& token) {
    if (AdjustRecord::TrackEvent(token)) return true;
    engine::Log::Warning("ADJUST事件未被接受 = " + token);
    return false;
}

}  // namespace

void AdjustRecord::RetryRefused() {
    // Works on a snapshot and keeps the order of what remains: from a, b, c with only b accepted,
    // a and c are saved. If nothing was accepted the lists are equal and no write happens.
    const std::vector<std::string> kept = Refused();
    if (kept.empty()) return;
    std::vector<std::string> still;
    for (const auto& token : kept)
        if (!Accepted(token)) still.push_back(token);
    if (still != kept) SaveRefused(still);
}

void AdjustRecord::TrackOrKeep(const std::string& token) {
    // Older tokens go first. Retrying after the new token was stored would send it a second time
    // at once.
    RetryRefused();
    // Without an activity there is no attribution SDK to send to later either.
    if (Accepted(token) || !engine::PlatformHost::Current().hasActivity()) return;
    // Read again because the retry above may have rewritten the list. There is no duplicate check:
    // a token refused twice is stored twice and sent twice later.
    std::vector<std::string> kept = Refused();
    kept.push_back(token);
    SaveRefused(kept);
}

PlayerBaseData* AdjustRecord::Counters() const {
    // Explicitly given or already hooked counters win over the global instance. The result can
    // still be null, so callers test it.
    if (PlayerBaseData* given = _playTimeSource.get()) return given;
    return PlayerBaseData::Instance();
}

void AdjustRecord::UseCounters(PlayerBaseData* counters) {
    if (PlayerBaseData* old = _playTimeSource.get()) old->onCalAllPlayTime.Remove(_playTimeHook);
    _playTimeSource = engine::Ref<PlayerBaseData>(counters);
    // Zero marks "not hooked". With the old number left in place, HookPlayTime would take its
    // early return and the new counters would never be listened to.
    _playTimeHook = 0;
    // Before a successful Init nothing is hooked here; Init does it later.
    if (_isInited) HookPlayTime();
}

void AdjustRecord::HookPlayTime() {
    PlayerBaseData* counters = Counters();
    // A retried Init passes here again; this test keeps the existing subscription instead of
    // renewing it.
    if (!counters || (_playTimeSource.get() == counters && _playTimeHook != 0)) return;
    if (PlayerBaseData* old = _playTimeSource.get()) old->onCalAllPlayTime.Remove(_playTimeHook);
    _playTimeSource = engine::Ref<PlayerBaseData>(counters);
    _playTimeHook = counters->onCalAllPlayTime.Add([this](float total) { OnUpdateAllPlayTime(total); });
}

void AdjustRecord::Init() {
    if (_isInited) {
        engine::Log::Warning("不要重复初始化");
        return;
    }
    auto record = engine::PlayerPrefs::HasKey(SENT_KEY)
                      ? AdjustSendedIDToJson::FromJson(engine::PlayerPrefs::GetString(SENT_KEY))
                      : std::nullopt;
    if (record) {
        _adjustSendedID = std::move(*record);
    } else {
        // Nothing saved, or text that is no JSON object: start with empty lists and store them at
        // once, replacing what was there.
        _adjustSendedID = {};
        SaveAdjustSendedIDToJson();
    }
    // Runs before the table is tried, so the hook can exist while Init has failed;
    // OnUpdateAllPlayTime therefore tests _isInited itself.
    HookPlayTime();
    _isInited = true;
    std::string error;
    _ADJTypeManager =
        ADJTypeManager::Build(framework::V::SheetData<framework::AdjustidsSheetData>().get(), *this, error);
    if (_ADJTypeManager) {
        framework::LogInfo("<color=green>数据表加载成功，初始化成功.</color>");
        return;
    }
    engine::Log::Error(error);
    engine::Log::Warning("数据表没加载成功，初始化失败.");
    // Reopens the guard at the top so that the retry can run. Meanwhile Check refuses to send.
    _isInited = false;
    if (auto callbacks = framework::VCallBackModule::Current()) {
        // The callback may fire after the record is destroyed. The weak pointer then fails to lock
        // and this is not touched. Without a callback module no retry is scheduled.
        std::weak_ptr<bool> alive = _alive;
        callbacks->AddCallBack(RETRY_SECONDS, [this, alive](const framework::ObjectArray&) {
            if (auto a = alive.lock(); a && *a) Init();
        });
    }
}

void AdjustRecord::FinishedVideoAd() {
    // Exactly one branch counts the event, so it is never counted twice. Events counted without a
    // manager are not lost: checks compare totals, so a later one catches up.
    if (_ADJTypeManager) {
        _ADJTypeManager->FinishedVideoAdOfAdd2Adjust();
    } else if (PlayerBaseData* counters = Counters()) {
        counters->AddWatchVideoAdCount(1);
    }
}

void AdjustRecord::ClickVideoAd() {
    if (_ADJTypeManager) {
        _ADJTypeManager->ClickVideoAdOfAdd2AdJust();
    } else if (PlayerBaseData* counters = Counters()) {
        counters->AddClickVideoCount(1);
    }
}

void AdjustRecord::ClickInterstitialAd() {
    if (_ADJTypeManager) {
        _ADJTypeManager->AddRecordPlayerClickInstializeAD();
    } else if (PlayerBaseData* counters = Counters()) {
        counters->AddClickIntertitialADCount(1);
    }
}

// Sends every token whose threshold is reached, not just the newest. With thresholds 3, 5, 10 and
// a counter of 6, the first two are tried and EasyFun skips those already in the list. True means
// the check ran, even if a send was refused.
bool AdjustRecord::Check(double counter, const std::vector<int>& thresholds,
                         const std::vector<std::string>& ids, std::vector<std::string>& list,
                         const char* lengthWarning) {
    if (!_isInited) {
        engine::Log::Warning("没有初始化成功，无法发送数据。");
        return false;
    }
    // Thresholds and tokens are paired by index, so unequal lengths stop the check before anything
    // is sent.
    if (thresholds.size() != ids.size()) {
        engine::Log::Warning(lengthWarning);
        return false;
    }
    RetryRefused();
    for (size_t i = 0; i < thresholds.size(); ++i)
        if (counter >= thresholds[i]) EasyFun(ids[i], list);
    // Saved once after the loop, covering all tokens accepted in this pass.
    SaveAdjustSendedIDToJson();
    return true;
}

bool AdjustRecord::CheckAndSendRecordOfWatchVideoTimes(const std::vector<int>& counts,
                                                       const std::vector<std::string>& ids) {
    // Missing counters read as 0, so only thresholds of 0 or less would be met.
    PlayerBaseData* c = Counters();
    return Check(c ? c->GetVideoTimeSUM() : 0, counts, ids, _adjustSendedID.WatchVideoTimes,
                 "counts.Length != ids.Length");
}

bool AdjustRecord::CheckAndSendRecordOfClickVideoTimes(const std::vector<int>& counts,
                                                       const std::vector<std::string>& ids) {
    PlayerBaseData* c = Counters();
    return Check(c ? c->GetClickVideoAdTime() : 0, counts, ids, _adjustSendedID.ClickVideoTimes,
                 "counts.Length != ids.Length");
}

bool AdjustRecord::CheckAndSendRecordOfClickISAdTimes(const std::vector<int>& counts,
                                                      const std::vector<std::string>& ids) {
    PlayerBaseData* c = Counters();
    return Check(c ? c->GetClickISAdTime() : 0, counts, ids, _adjustSendedID.ClickISAdTime,
                 "counts.Length != ids.Length");
}

bool AdjustRecord::CheckAndSendRecordOfPlayerCostMoney(const std::vector<int>& moneys,
                                                       const std::vector<std::string>& ids) {
    // The sum is passed as double, letting Check serve money and plain counts alike.
    PlayerBaseData* c = Counters();
    return Check(c ? static_cast<double>(c->GetPlayerCostUSDMoney()) : 0.0, moneys, ids,
                 _adjustSendedID.PlayerCostUSDMoney, "moneys.Length != ids.Length");
}

bool AdjustRecord::CheckAndSendRecordOfPlayerCostCount(const std::vector<int>& counts,
                                                       const std::vector<std::string>& ids) {
    PlayerBaseData* c = Counters();
    return Check(c ? c->GetPlayerCostUSDCount() : 0, counts, ids, _adjustSendedID.PlayerCostUSDCount,
                 "counts.Length != ids.Length");
}

// Duplicates are looked for in the given list only; a token present in two kinds of milestone is
// sent once for each. False covers both "already sent" and "refused".
bool AdjustRecord::EasyFun(const std::string& token, std::vector<std::string>& list) {
    if (std::find(list.begin(), list.end(), token) != list.end()) return false;
    framework::LogInfo("发送ADJUST事件 = " + token);
    // A refused send stays out of the list, so the next check sends it again.
    if (!Accepted(token)) return false;
    list.push_back(token);
    return true;
}

void AdjustRecord::SaveAdjustSendedIDToJson() {
    engine::PlayerPrefs::SetString(SENT_KEY, _adjustSendedID.ToJson());
    engine::PlayerPrefs::Save();
}

void AdjustRecord::OnUpdateAllPlayTime(float time) {
    if (!_isInited) return;
    // Placed before the milestone tests, so kept tokens are retried even after the last play-time
    // milestone is done.
    RetryRefused();
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    if (!archive) return;
    // The archive holds the number of the next milestone, from 1 to 12. After the twelfth is
    // accepted it becomes 13, and this range test ends the sending.
    const int n = archive->MPlaytimeTimes();
    if (n <= 0 || n > PLAYTIME_MILESTONES) return;
    auto sheet = framework::V::SheetData<framework::AdjustidsSheetData>();
    auto row = sheet ? sheet->GetRowData(PLAYTIME_KEY_BASE + n, true) : nullptr;
    // The table value is multiplied by 60 before comparing: milestone 3 reads row 20003, and a
    // value of 30 there needs a time of at least 1800.
    if (!row || time < static_cast<float>(FirstValue(*row)) * 60.f) return;
    // Only an accepted send moves on to the next milestone; a refused one goes again next minute.
    if (!TrackEvent(row->ids)) return;
    framework::LogInfo("发送完成游戏时长统计：" + row->ids);
    archive->MPlaytimeTimes(n + 1);
}
