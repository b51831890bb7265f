#include "game/store/MPayRequest.h"

#include "bridges/AdConstants.h"
#include "bridges/DravikCallbackManager.h"
#include "bridges/SDKManager.h"
#include "engine/runtime/Log.h"

namespace MPayRequest {

bool IsDelivering(const std::string& productId) {
    auto* receiver = DravikCallbackManager::Instance();
    return receiver && !productId.empty() && receiver->firingProductId() == productId;
}

void Pay(const std::string& productId, std::function<void()> onDelivered) {
    SDKManager* sdk = SDKManager::Instance();
    if (!sdk) return;
    // Never empty, so that it replaces an earlier callback even when the screen needs none.
    sdk->AddAction(AdConstants::KEY_ACTION_PAY_COINS, [productId, onDelivered = std::move(onDelivered)] {
        if (!IsDelivering(productId)) {
            engine::Log::Warning("----->payCoins of product " + productId + " not run for another delivery");
            return;
        }
        if (onDelivered) onDelivered();
    });
    sdk->Pay(productId);
}

}  // namespace MPayRequest
