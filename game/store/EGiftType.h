#pragma once

// What a reward gives.
enum class EGiftType : int { Coin = 0, Ball = 1, Prop = 2 };
