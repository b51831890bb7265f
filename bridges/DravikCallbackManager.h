#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/TolvicSingleton.h"

// Receiver of the publisher SDK's coded results, in slot order.
namespace framework {
class VLogic;
}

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
    // Unscaled game seconds a purchase waits for its answer; after that the buy buttons work again,
    // so a platform that never answers cannot lock them for good. Long enough for a payment
    // dialog the player takes time over.
    static constexpr double PAY_TIMEOUT_SECONDS = 60.0;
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
    // A video shown for `placement`; `asker` (identity only) is the screen whose reward it is.
    void NoteVideoRequest(const std::string& placement = {}, const framework::VLogic* asker = nullptr);
    // Drops the pending video reward when `asker` asked for it: a result that comes later grants
    // nothing and the log says why.
    void DropVideoReward(const framework::VLogic* asker, const std::string& why);
    void NoteInterstitialRequest();
    void NotePayRequest(const std::string& productId);
    void NoteRedeemRequest();
    void NoteShareRequest() { _shareOutstanding = true; }
    bool videoOutstanding() const { return _videoOutstanding; }
    int pendingPays(const std::string& productId) const;
    // The product of the purchase that waits for its answer; empty when none. It ends on the
    // product's result, on a failed or cancelled payment, or PAY_TIMEOUT_SECONDS after it was sent.
    const std::string& payInFlight();

    void Update() override;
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
    void EndPayInFlight(const std::string& why);

    std::map<std::string, Action> _dict2IsAdCallBack;
    std::string _firingProductId;
    bool _videoOutstanding = false;
    std::string _videoPlacement;
    const framework::VLogic* _videoAsker = nullptr;  // compared, never followed
    std::string _videoDropped;                       // why the last pending reward was dropped
    std::map<std::string, int> _pendingPays;
    std::string _payInFlight;
    double _payInFlightSince = 0;
    int _pendingRedeems = 0;
    bool _shareOutstanding = false;
};
