/*
 * Purchases are guarded at both ends: Pay refuses to send while another one waits or the item is
 * already owned, and the callback it stores checks the delivered product before it runs. The
 * waiting state lives in DravikCallbackManager, so all screens share it. MarkBuyButton shows that
 * same state on the buttons.
 */
#include "game/store/MPayRequest.h"

#include "bridges/AdConstants.h"
#include "bridges/BridgeText.h"
#include "bridges/DravikCallbackManager.h"
#include "bridges/SDKManager.h"
#include "engine/core/GameObject.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/DataRecord.h"
#include "game/data/MArchiveModule.h"

namespace MPayRequest {

// Meaningful only while a delivery is being fired. An empty id is refused before the comparison,
// so it cannot match an empty firing id.
bool IsDelivering(const std::string& productId) {
    auto* receiver = DravikCallbackManager::Instance();
    return receiver && !productId.empty() && receiver->firingProductId() == productId;
}

bool InFlight() {
    auto* receiver = DravikCallbackManager::Existing();
    return receiver && !receiver->payInFlight().empty();
}

// Missing data, such as no sheet, no row or an id that does not parse to a key, answers false, so
// the purchase is allowed to go on. A row with super aim and 4000 coins is not stopped by the
// super-aim rule, even for a player who has super aim.
bool IsOwnedOnce(const std::string& productId) {
    int key = 0;
    auto sheet = framework::V::SheetData<framework::DeliverySheetData>();
    if (!sheet || !bridge_text::ParseWhole(productId, key)) return false;
    auto row = sheet->GetRowData(key, true);
    if (!row) return false;
    if (row->valueGift && DataRecord::IsBuyValueGfit() == 1) return true;
    // A product that brings nothing but super aim; packs that also bring coins or props stay on sale.
    const bool onlySuperAim =
        row->superAim && row->subscription.empty() && row->coins <= 0 && row->props.empty();
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    return onlySuperAim && archive && archive->IsSuperAimPlayer();
}

// True means the request was sent, not that it was paid; the outcome arrives later through the
// callback.
bool Pay(const std::string& productId, std::function<void()> onDelivered) {
    SDKManager* sdk = SDKManager::Instance();
    if (!sdk) return false;
    if (auto* receiver = DravikCallbackManager::Existing(); receiver && !receiver->payInFlight().empty()) {
        engine::Log::Warning("----->purchase of " + productId + " not sent: purchase of " +
                             receiver->payInFlight() + " waits for its answer");
        return false;
    }
    if (IsOwnedOnce(productId)) {
        engine::Log::Warning("----->product " + productId + " is owned and sold once: not sent");
        return false;
    }
    // Never empty, so that it replaces an earlier callback even when the screen needs none.
    sdk->AddAction(AdConstants::KEY_ACTION_PAY_COINS, [productId, onDelivered = std::move(onDelivered)] {
        if (!IsDelivering(productId)) {
            engine::Log::Warning("----->payCoins of product " + productId + " not run for another delivery");
            return;
        }
        if (onDelivered) onDelivered();
    });
    sdk->Pay(productId);
    return true;
}

void MarkBuyButton(engine::Button* button, bool on) {
    engine::GameObject* go = button ? button->gameObject() : nullptr;
    if (!go) return;
    auto* busy = go->GetComponent<MBuyButtonBusy>();
    // Switching off a button that was never marked needs no component, so none is added.
    if (!busy && !on) return;
    if (!busy) busy = go->AddComponent<MBuyButtonBusy>();
    busy->setEnabled(on);
    // Set at once, so that a button marked during a purchase is busy before the component's first
    // Update. When on is false this gives true, leaving no block behind.
    busy->interactable = !(on && InFlight());
}

}  // namespace MPayRequest
