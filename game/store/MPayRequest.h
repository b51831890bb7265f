#pragma once
#include <functional>
#include <string>

// Money purchases as every screen sends them: the callback goes under "payCoins" and runs only
// when the product the platform delivers is the one asked for, so a cancelled request or another
// screen's purchase never fires it.
namespace MPayRequest {

// Registers `onDelivered` (may be empty) for `productId`, then asks the platform to pay it.
void Pay(const std::string& productId, std::function<void()> onDelivered);

// Whether the delivery firing "payCoins" now is of `productId`.
bool IsDelivering(const std::string& productId);

}  // namespace MPayRequest
