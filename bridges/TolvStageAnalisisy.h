#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "framework/core/TolvicSingleton.h"

namespace engine {
class WebRequest;
}

// The level-result record for the statistics service.
struct StageAnalisisyData {
    int sortIndex = 0;
    int score = 0;
    int winOrfail = 0;
    int key = 0;
    std::string strLevelVer;
    std::string strVersion;
    std::string propStr;
    int retrycount = 0;
    int reviveState = 0;
    int coin = 0, CoinWin = 0, CoinCost = 0;
    int AddBallVideo = 0;
    int AlmostWin = 0;
    StageAnalisisyData() = default;
    StageAnalisisyData(int sortIndex_, int score_, int winOrfail_, int key_, std::string strLevelVer_,
                       std::string strVersion_, std::string propStr_, int retrycount_, int reviveState_,
                       int AddBallVideo_, int AlmostWin_)
        : sortIndex(sortIndex_),
          score(score_),
          winOrfail(winOrfail_),
          key(key_),
          strLevelVer(std::move(strLevelVer_)),
          strVersion(std::move(strVersion_)),
          propStr(std::move(propStr_)),
          retrycount(retrycount_),
          reviveState(reviveState_),
          AddBallVideo(AddBallVideo_),
          AlmostWin(AlmostWin_) {}
};

// Sends level results and debug messages to the statistics server as GET requests, one at a
// time, in the order queued. Offline, the current request goes back to the head of the queue
// and the queue waits until the network is back.
class TolvStageAnalisisy : public framework::TolvicSingleton<TolvStageAnalisisy> {
    ENGINE_TYPE(TolvStageAnalisisy, framework::TolvicSingleton<TolvStageAnalisisy>)
  public:
    static constexpr const char* GAME_NAME = "Kestrune";
    static constexpr int TYPE_LEVEL_RESULT = 2;
    static constexpr int TYPE_DEBUG = 10;
    static constexpr int SCORE_PER_STEP = 50;
    // URLs kept while waiting; beyond it the oldest goes, so an offline run cannot grow it forever.
    static constexpr std::size_t MAX_QUEUED = 200;
    // How much of a server answer the log shows.
    static constexpr std::size_t BODY_LOG_BYTES = 80;

    // The statistics server's address (STATS_URL): empty, or not http/https, sends nothing.
    // Tests give it here; otherwise the running game's setting is read.
    void SetServerURL(std::string url);
    std::string ServerURL() const;

    void AddHTTPURLToSendMessage(const StageAnalisisyData& data);
    void AddHTTPURLToSendMessage(const std::string& url);
    void SendDebugMsg(const std::string& msg);
    std::string URL2SendHTTP(const StageAnalisisyData& data) const;
    void BeginSendNextHttp();
    void SendHTTPMessageByUpdate();

    std::size_t queued() const { return _httlURLQueie.size(); }
    bool isSending() const { return _isSendingMsg; }

    void Update() override { SendHTTPMessageByUpdate(); }
    void OnDestroy() override;

  private:
    // False (logged once) while no usable server address is set.
    bool HasServer();
    void Queue(std::string url);

    std::deque<std::string> _httlURLQueie;
    bool _isSendingMsg = false;
    std::string httpUrl;  // the current URL, kept until its request has finished
    bool _started = false;
    std::shared_ptr<engine::WebRequest> getData;
    std::string _serverUrl;
    bool _serverGiven = false;
    bool _loggedNoServer = false;
};
