/*
 * Fetches the time over HTTP and turns an answer into a running clock. A finished request lands in
 * OnRequestDone, which parses the body, answers the waiting callback and records the server time
 * beside the device's time; LateUpdate then moves the estimate on from that pair. When no usable
 * time comes, the callback gets a fallback time instead. Requests go out at start, a few frames
 * after a resume and on demand, and stay in one list until they finish or OnDestroy aborts them.
 */
#include "game/data/MGetServerTime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/V.h"
#include "framework/core/VLogSwitch.h"

namespace {

using Seconds = std::chrono::duration<double>;

bool NetworkReachable() {
    return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

// A slash is added only when the root lacks one, so "root" and "root/" both give "root/time.php".
std::string MGetServerTime::TimeServiceUrl(const std::string& serverRoot) {
    if (serverRoot.empty()) return "";
    return serverRoot.back() == '/' ? serverRoot + TIME_PAGE : serverRoot + "/" + TIME_PAGE;
}

void MGetServerTime::GetServerTime(TimeCallBack cb) { GetServerTime(londunurl, std::move(cb)); }

void MGetServerTime::GetServerTime(const std::string& url, TimeCallBack cb) {
    // An empty address sends nothing and leaves a callback that is already waiting in place.
    if (url.empty()) return;
    callBack = std::move(cb);
    auto request = engine::WebRequest::Get(url);
    request->setTimeout(requestTimeoutSeconds);
    engine::Ref<MGetServerTime> self(this);
    request->setCompletion([self](engine::WebRequest& done) {
        if (MGetServerTime* owner = self.get()) owner->OnRequestDone(done);
    });
    // Both records are made before Send, so a completion that came during Send would already find
    // its request here.
    _latestRequest = request;
    _inFlight.push_back(request);
    request->Send();
}

MGetServerTime::DateTime MGetServerTime::GetServerTime() {
    // kNone stands until the first answer is recorded; after that this overload no longer starts
    // requests.
    if (_preServerDateTime != kNone) return _preServerDateTime;
    if (NetworkReachable()) GetServerTime(nullptr);
    return engine::WallClock::Now();
}

void MGetServerTime::RefreshServerTime() {
    if (NetworkReachable()) GetServerTime(nullptr);
}

void MGetServerTime::OnRequestDone(engine::WebRequest& request) {
    // Released in every case.
    auto self = request.shared_from_this();
    // The local pointer keeps the request alive for the rest of this method once the list lets go
    // of it.
    std::erase(_inFlight, self);
    // Read before the reset below, because the failure branches still need to know whether this
    // was the newest request.
    const bool latest = _latestRequest == self;
    if (latest) _latestRequest.reset();

    if (!request.error().empty() || request.isNetworkError()) {
        framework::LogInfo(request.error());
        if (latest) Fail(request);
        return;
    }
    if (request.responseCode() != 200) {
        if (latest) Fail(request);
        return;
    }
    const std::string body = request.text();
    framework::LogInfo(body);
    if (body.empty()) {
        if (latest) Fail(request);
        return;
    }
    DateTime time;
    if (!TryGetDateTime(body, time)) {
        if (callBack) {
            TimeCallBack waiting = std::move(callBack);
            callBack = nullptr;
            waiting(false, FallbackTime());
        }
        engine::Log::Error("服务器时间解析失败: " + body);
        return;
    }
    framework::LogInfo(engine::WallClock::FormatLocal(time));
    if (callBack) {
        // The slot is emptied before the call, so a callback that starts another request can store
        // its own function there without having it wiped on return.
        TimeCallBack waiting = std::move(callBack);
        callBack = nullptr;
        waiting(true, time);
    }
    // Recorded last: while the callback runs, preServerDateTime still holds the earlier value.
    RecordServerTime(time);
}

void MGetServerTime::Fail(const engine::WebRequest&) {
    // A failed or hung request ends the wait; otherwise the caller would wait for the whole run.
    if (!callBack) return;
    TimeCallBack waiting = std::move(callBack);
    callBack = nullptr;
    waiting(false, FallbackTime());
}

// Returns the estimate as LateUpdate last left it, without advancing it here, so it can trail by
// up to 50 frames.
MGetServerTime::DateTime MGetServerTime::FallbackTime() const {
    return _isBeginCoculateDateTime ? _preServerDateTime : engine::WallClock::Now();
}

void MGetServerTime::RecordServerTime(DateTime time) {
    _baseServerDateTime = time;
    _preServerDateTime = time;
    _baseLocalDateTime = engine::WallClock::Now();
    // Set before the event goes out, so listeners already see a running clock.
    _isBeginCoculateDateTime = true;
    if (onUpdateServerTimeCallBack) onUpdateServerTimeCallBack(time);
}

int MGetServerTime::GetTimeStamp(DateTime dt) {
    // The local wall-clock reading taken as if it were UTC, counted from 08:00 of 1970-01-01.
    const auto whole = std::chrono::floor<std::chrono::seconds>(dt);
    const std::time_t tt = std::chrono::system_clock::to_time_t(whole);
    std::tm tm{};
    localtime_r(&tt, &tm);
    // The floor above keeps the fraction non-negative for times before 1970 too. A local reading
    // of 1970-01-02 08:00 gives wall = 115200 and a result of 86400.
    const double wall = static_cast<double>(timegm(&tm)) + Seconds(dt - whole).count();
    const double seconds = std::nearbyint(wall - 8 * 3600.0);
    // Clamped while still a double, since casting a value outside the int range is undefined.
    return static_cast<int>(std::clamp(seconds, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

MGetServerTime::DateTime MGetServerTime::GetDateTime(int timeStamp) {
    return DateTime{} + std::chrono::seconds(timeStamp);
}

// `out` is written only on success. "-5" gives five seconds before 1970; a lone sign or an empty
// text is refused.
bool MGetServerTime::TryGetDateTime(const std::string& timeStamp, DateTime& out) {
    const std::string text = Trim(timeStamp);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == text.size()) return false;
    // The clock counts nanoseconds in 64 bits: about 292 years either side of 1970.
    constexpr long long kMaxSeconds = std::numeric_limits<long long>::max() / 1000000000LL - 1;
    long long seconds = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        seconds = seconds * 10 + (c - '0');
        // Tested after each digit, so the multiplication by ten can never overflow, however long
        // the text is.
        if (seconds > kMaxSeconds) return false;
    }
    out = DateTime{} + std::chrono::seconds(negative ? -seconds : seconds);
    return true;
}

void MGetServerTime::Start() {
    engine::World::DontDestroyOnLoad(gameObject());
    // An address set earlier wins over the configuration. Without a configuration it stays empty
    // and the refresh below sends nothing.
    if (londunurl.empty()) {
        if (framework::VConfig* config = framework::V::GameConfig()) londunurl = TimeServiceUrl(config->archive_url);
    }
    RefreshServerTime();
}

void MGetServerTime::Update() {
    // Counts frames after a resume: from 10, the tenth Update refreshes the time. Negative values
    // mean that no countdown is running.
    if (_delayOnPauseOperate > 0) {
        --_delayOnPauseOperate;
        if (_delayOnPauseOperate == 0) {
            RefreshServerTime();
            _delayOnPauseOperate = -99;
        }
    }
}

void MGetServerTime::LateUpdate() {
    if (!_isBeginCoculateDateTime || engine::Time::frameCount() % 50 != 0) return;
    // With a server time of 12:00:00 recorded at 11:58:00 on the device, a device reading of
    // 11:58:30 gives 12:00:30.
    _preServerDateTime = _baseServerDateTime + (engine::WallClock::Now() - _baseLocalDateTime);
}

void MGetServerTime::OnApplicationPause(bool pause) {
    if (!pause) _delayOnPauseOperate = 10;
}

void MGetServerTime::OnDestroy() {
    callBack = nullptr;
    // The callback is cleared and the list moved out first, so a completion fired by Abort answers
    // nobody and cannot change the list being walked.
    auto inFlight = std::move(_inFlight);
    _inFlight.clear();
    _latestRequest.reset();
    for (auto& request : inFlight) request->Abort();
    TolvicSingleton::OnDestroy();
}
