/*
 * Builds GET URLs from level results and debug messages and sends them from Update, one request at
 * a time. Queue only stores a URL, and BeginSendNextHttp moves the front one into httpUrl and
 * marks the sender busy. The request itself is created and polled in SendHTTPMessageByUpdate, so
 * nothing leaves until Update runs. While _isSendingMsg is true, httpUrl holds a URL that is no
 * longer in the queue, and _started tells whether its request has gone out.
 */
#include "bridges/TolvStageAnalisisy.h"

#include <cmath>

#include "engine/net/WebRequest.h"
#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "game/data/MConfig.h"

namespace {

bool IsWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

}  // namespace

void TolvStageAnalisisy::SetServerURL(std::string url) {
    _serverUrl = std::move(url);
    _serverGiven = true;
    // A new address earns its own log line if it turns out to be unusable too.
    _loggedNoServer = false;
}

std::string TolvStageAnalisisy::ServerURL() const {
    // The flag decides, not the text: an address given as empty still wins over the config.
    if (_serverGiven) return _serverUrl;
    const MConfig* config = MConfig::Get();
    return config ? config->stats_url : std::string();
}

bool TolvStageAnalisisy::HasServer() {
    const std::string url = ServerURL();
    if (IsWebAddress(url)) return true;
    if (!_loggedNoServer) {
        _loggedNoServer = true;
        engine::Log::Info(url.empty() ? "STATS_URL is empty: statistics are not sent"
                                      : "STATS_URL is not an http or https address: statistics are not sent");
    }
    return false;
}

std::string TolvStageAnalisisy::URL2SendHTTP(const StageAnalisisyData& data) const {
    using engine::WebRequest;
    // floor rounds down for negative scores too, where integer division would round towards zero:
    // 120 gives step 2, and -10 gives -1 rather than 0.
    const int step = static_cast<int>(std::floor(static_cast<double>(data.score) / SCORE_PER_STEP));
    std::string url = ServerURL();
    // The query starts here with "?", so the server address must not carry a query of its own.
    url += "?game_name=" + WebRequest::EscapeQuery(GAME_NAME);
    url += "&stcs_type=" + std::to_string(TYPE_LEVEL_RESULT);
    url += "&i_param1=" + std::to_string(data.sortIndex);
    url += "&i_param2=" + std::to_string(step);
    url += "&i_param3=" + std::to_string(data.score);
    url += "&i_param4=" + std::to_string(data.winOrfail);
    url += "&i_param9=" + std::to_string(data.key);
    // Texts are escaped: a version or prop text with "&" or "#" would otherwise cut the query.
    url += "&str_param8=" + WebRequest::EscapeQuery(data.strLevelVer);
    url += "&str_param7=" + WebRequest::EscapeQuery(data.strVersion);
    url += "&str_param10=" + WebRequest::EscapeQuery(data.propStr);
    url += "&i_param11=" + std::to_string(data.retrycount);
    url += "&i_param12=" + std::to_string(data.reviveState);
    url += "&i_param17=" + std::to_string(data.AddBallVideo);
    url += "&i_param18=" + std::to_string(data.AlmostWin);
    return url;
}

void TolvStageAnalisisy::Queue(std::string url) {
    // Making room before the push keeps at most MAX_QUEUED URLs waiting. The one held in httpUrl
    // is not counted.
    if (_httlURLQueie.size() >= MAX_QUEUED) {
        engine::Log::Warning("统计队列已满，丢弃最早的一条");
        _httlURLQueie.pop_front();
    }
    _httlURLQueie.push_back(std::move(url));
    BeginSendNextHttp();
}

void TolvStageAnalisisy::AddHTTPURLToSendMessage(const StageAnalisisyData& data) {
    if (!HasServer()) return;
    Queue(URL2SendHTTP(data));
}

// A ready URL is queued as it stands: no server address is looked up and nothing is escaped, so
// the caller must pass a complete, escaped URL.
void TolvStageAnalisisy::AddHTTPURLToSendMessage(const std::string& url) { Queue(url); }

void TolvStageAnalisisy::SendDebugMsg(const std::string& msg) {
    if (!HasServer()) return;
    Queue(ServerURL() + "?game_name=" + engine::WebRequest::EscapeQuery(GAME_NAME) +
          "&stcs_type=" + std::to_string(TYPE_DEBUG) + "&str_param7=" + engine::WebRequest::EscapeQuery(msg));
}

void TolvStageAnalisisy::BeginSendNextHttp() {
    if (_isSendingMsg || _httlURLQueie.empty()) return;
    httpUrl = std::move(_httlURLQueie.front());
    _httlURLQueie.pop_front();
    // Cleared for each new URL, so the next update creates a fresh request for it.
    _started = false;
    _isSendingMsg = true;
}

void TolvStageAnalisisy::SendHTTPMessageByUpdate() {
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        if (!_isSendingMsg) return;
        // Offline: the current URL waits at the head of the queue rather than being lost.
        if (getData) getData->Abort();
        getData.reset();
        _httlURLQueie.push_front(std::move(httpUrl));
        // With 200 URLs waiting, putting the current one back makes 201. The front is then the
        // oldest, so the URL just put back is the one that goes.
        if (_httlURLQueie.size() > MAX_QUEUED) _httlURLQueie.pop_front();
        httpUrl.clear();
        _isSendingMsg = false;
        return;
    }
    if (!_isSendingMsg) BeginSendNextHttp();
    if (!_isSendingMsg) return;
    if (!_started) {
        getData = engine::WebRequest::Get(httpUrl);
        _started = getData->Send();
        // A request that could not start leaves _isSendingMsg and httpUrl as they are, so the next
        // update tries the same URL again.
        if (!_started) {
            getData.reset();
            return;
        }
    }
    if (!getData || !getData->isDone()) return;
    if (getData->isNetworkError() || getData->isHttpError()) {
        engine::Log::Info(getData->error());
        engine::Log::Error("发送失败！");
    } else {
        // The answer is not read, and may be anything: its size and a printable start do.
        const std::string& body = getData->text();
        engine::Log::Info("统计服务器回应 " + std::to_string(body.size()) + " bytes: \"" +
                          engine::Log::Printable(body, BODY_LOG_BYTES) + "\"");
        engine::Log::Info("<color=green>发送成功！</color>");
    }
    // A finished request gives up its URL whether it succeeded or failed; only going offline puts
    // one back. The next URL is taken at once, but its request starts with the next update.
    getData.reset();
    httpUrl.clear();
    _isSendingMsg = false;
    BeginSendNextHttp();
}

void TolvStageAnalisisy::OnDestroy() {
    if (getData) getData->Abort();
    getData.reset();
    TolvicSingleton::OnDestroy();
}
