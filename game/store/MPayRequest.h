#pragma once
#include <functional>
#include <string>

#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"

// Money purchases as every screen sends them: the callback goes under "payCoins" and runs only
// when the product the platform delivers is the one asked for, so a cancelled request or another
// screen's purchase never fires it. One request at a time: while one waits for its answer a tap
// on any buy button sends nothing, and the buy buttons show that they are busy.
namespace MPayRequest {

// Registers `onDelivered` (may be empty) for `productId`, then asks the platform to pay it. Sends
// nothing and answers false while another purchase waits for its answer, or when the product is
// a one-time item the player owns.
bool Pay(const std::string& productId, std::function<void()> onDelivered);

// Whether the delivery firing "payCoins" now is of `productId`.
bool IsDelivering(const std::string& productId);

// A purchase was sent and its answer has not come (nor its time-out).
bool InFlight();

// The product grants only what can be owned once, and the player owns it.
bool IsOwnedOnce(const std::string& productId);

// Makes the button one of the buy buttons that are not interactable while a purchase waits;
// `on` false makes it an ordinary button again.
void MarkBuyButton(engine::Button* button, bool on = true);

}  // namespace MPayRequest

// The busy look of a buy button: a canvas group on the button's object that disallows
// interaction while a purchase waits for its answer.
class MBuyButtonBusy : public engine::CanvasGroup {
    ENGINE_TYPE(MBuyButtonBusy, engine::CanvasGroup)
  public:
    void OnEnable() override { Refresh(); }
    void Update() override { Refresh(); }

  private:
    void Refresh() { interactable = !MPayRequest::InFlight(); }
};
