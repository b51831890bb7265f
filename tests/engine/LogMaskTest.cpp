/*
 * Pins how a secret is masked for the log: length counts characters, not bytes, so 兑换码ABC is 6,
 * and secrets of two characters or fewer show no text.
 */
#include <gtest/gtest.h>

#include "engine/runtime/Log.h"

namespace {

TEST(LogMaskTest, ASecretShowsOnlyItsLengthAndFirstTwoCharacters) {
    struct Case {
        const char* secret;
        const char* shown;
    };
    for (Case c : {Case{"GIFT-CODE-2024", "length 14, starts \"GI\""}, Case{"兑换码ABC", "length 6, starts \"兑换\""},
                   Case{"AB", "length 2, starts \"\""}, Case{" ", "length 1, starts \"\""},
                   Case{"", "length 0, starts \"\""}}) {
        EXPECT_EQ(engine::Log::Masked(c.secret), c.shown) << c.secret;
    }
}

}  // namespace
