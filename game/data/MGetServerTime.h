#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "framework/core/TolvicSingleton.h"
#include "framework/core/VCallBackModule.h"

// Asks the maker's time service for the current time and keeps a clock that follows the last
// answer with the device's elapsed time. Kept across scenes; main thread only.
class MGetServerTime : public framework::TolvicSingleton<MGetServerTime> {
    ENGINE_TYPE(MGetServerTime, framework::TolvicSingleton<MGetServerTime>)
public:
    using DateTime = engine::WallClock::TimePoint;
    // `received` is false when no server time came: the time is then the last known server time,
    // or the device's time when none is known.
    using TimeCallBack = std::function<void(bool received, DateTime time)>;

    static inline framework::VMulticast<DateTime> onUpdateServerTimeCallBack;
    // Address of the time service; empty disables the requests. Set from the run configuration's
    // server root when the object starts and it is still empty.
    static inline std::string londunurl;
    // Whole-request limit, so a hung service ends the request with a failure.
    static inline double requestTimeoutSeconds = 10;
    static constexpr const char* TIME_PAGE = "time.php";

    // The time page under a server root ("" for an empty root).
    static std::string TimeServiceUrl(const std::string& serverRoot);

    void GetServerTime(TimeCallBack callBack);
    void GetServerTime(const std::string& url, TimeCallBack callBack);
    // The current estimate when one is known; else starts a request (when the network is
    // reachable) and answers the device's time.
    DateTime GetServerTime();
    void RefreshServerTime();

    bool isBeginCoculateDateTime() const { return _isBeginCoculateDateTime; }
    DateTime preServerDateTime() const { return _preServerDateTime; }

    // Seconds from 1970-01-01 08:00 of the local wall clock to `dt`, rounded half to even.
    static int GetTimeStamp(DateTime dt);
    static DateTime GetDateTime(int timeStamp);
    // A reply body: optional sign and decimal digits, blanks around allowed. False on anything
    // else, or a count the clock cannot hold.
    static bool TryGetDateTime(const std::string& timeStamp, DateTime& out);

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnApplicationPause(bool pause) override;
    void OnDestroy() override;

private:
    void OnRequestDone(engine::WebRequest& request);
    void Fail(const engine::WebRequest& request);
    void RecordServerTime(DateTime time);
    DateTime FallbackTime() const;

    static constexpr DateTime kNone = DateTime::min();

    bool _isBeginCoculateDateTime = false;
    DateTime _baseServerDateTime = kNone;
    DateTime _baseLocalDateTime = kNone;
    DateTime _preServerDateTime = kNone;
    int _delayOnPauseOperate = -1;
    TimeCallBack callBack;
    // Only the newest request may answer the waiting callback with a failure.
    std::shared_ptr<engine::WebRequest> _latestRequest;
    std::vector<std::shared_ptr<engine::WebRequest>> _inFlight;
};
