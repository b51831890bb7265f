#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/TolvicSingleton.h"

// Receiver of the publisher SDK's coded results, in slot order.
class IAdCallback {
  public:
    virtual ~IAdCallback() = default;
    virtual void OnFaild(int errCode, const std::string& msg) = 0;
    virtual void OnSuccess(int resultCode, const std::string& msg) = 0;
    virtual void OnMessage(int code, const std::string& msg) = 0;
};

// Turns the publisher SDK's results into game effects on the main thread: the one-shot callbacks
// the screens registered by key, the share reward, the first-open time from the network time,
// the banner closes, the native ad's link and the deliveries of bought and redeemed products.
//
// Trust: a delivery is granted on the platform's success code alone. The publisher's SDK checks
// the purchase on its side; the game holds no receipt and asks no server. Order ids only keep a
// result that arrives again from granting twice.
class DravikCallbackManager : public framework::TolvicSingleton<DravikCallbackManager>, public IAdCallback {
    ENGINE_TYPE(DravikCallbackManager, framework::TolvicSingleton<DravikCallbackManager>)
  public:
    using Action = std::function<void()>;
    // Game time between a result's arrival and its handling.
    static constexpr float RESULT_DELAY = 0.2f;
    // How many delivered order ids are remembered.
    static constexpr size_t MAX_DELIVERED_ORDERS = 200;
    static constexpr const char* DELIVERED_ORDERS_KEY = "DravikDeliveredOrderIds";

    // The callback table. A null action is ignored; a later action replaces an earlier one.
    void AddAction(const std::string& key, Action action);
    void RemoveAction(const std::string& key);
    // Runs the action stored under the key once and clears it.
    void DoDravikCallback(const std::string& key);
    bool HasAction(const std::string& key) const;
    // The product whose delivery is firing "payCoins" right now; empty at any other time. A
    // purchase callback compares it with the product it asked for.
    const std::string& firingProductId() const { return _firingProductId; }

    // Called on the platform's thread: results are handed to the main thread with their own code
    // and message; failures are logged there and settled on the main thread.
    void OnFaild(int errCode, const std::string& msg) override;
    void OnSuccess(int resultCode, const std::string& msg) override;
    void OnMessage(int code, const std::string& msg) override;

    // Requests the bridge made, so that results can be matched with them (main thread).
    void NoteVideoRequest();
    void NoteInterstitialRequest();
    void NotePayRequest(const std::string& productId);
    void NoteRedeemRequest();
    void NoteShareRequest() { _shareOutstanding = true; }
    bool videoOutstanding() const { return _videoOutstanding; }
    int pendingPays(const std::string& productId) const;
    int pendingRedeems() const { return _pendingRedeems; }

    // The handler of a result, 0.2 s of game time after it arrived.
    void DealResult(int code, const std::string& msg);
    void DealFailure(int code, const std::string& msg);
    // The grant of the product named by msg, then "payCoins".
    void DealProductCallback(const std::string& msg);

    // Order ids already delivered, oldest first (kept in the preferences).
    static std::vector<std::string> DeliveredOrders();

  private:
    void DealPurchase(int code, const std::string& msg);
    void DealStandardTime(const std::string& msg);
    void DealShare();
    static void RememberOrder(const std::string& orderId);

    void FirePayCoins(const std::string& productId);

    std::map<std::string, Action> _dict2IsAdCallBack;
    std::string _firingProductId;
    bool _videoOutstanding = false;
    std::map<std::string, int> _pendingPays;
    int _pendingRedeems = 0;
    bool _shareOutstanding = false;
};
