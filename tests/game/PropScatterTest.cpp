// The scatter prop's new direction for a touching ball.
#include <gtest/gtest.h>

#include <cmath>

#include "game/play/props/BaseProp.h"

using engine::Vec2;

// Runs ScatterPush over a table of ball velocities at speed 18 with a fixed random number and
// compares both parts of the push; save for the negative zero case, falling balls keep their
// sideways direction and go up.
TEST(ScatterPushTest, FallingBallsGoBackUpMirroredRisingOnesLeaveAtRandom) {
    const float speed = 18;
    // Dividing by 57.29578 turns degrees into radians: a push 5 degrees off the vertical is about
    // 17.93 up and 1.57 sideways.
    const float c5 = speed * std::cos(5 / 57.29578f), s5 = speed * std::sin(5 / 57.29578f);
    struct Case {
        const char* what;
        Vec2 velocity;
        float random;
        Vec2 push;
    };
    for (Case c : {
             Case{"straight down, no turn", {0.f, -36}, 0.5f, {0, speed}},
             Case{"straight down, turned the most", {0.f, -36}, 0.f, {-s5, c5}},
             Case{"straight down, turned the other way", {0.f, -36}, 1.f, {s5, c5}},
             // A negative zero divides to +infinity: the angle is 90 and the push goes down.
             Case{"straight down with vx -0.0", {-0.f, -36}, 0.5f, {0, -speed}},
             Case{"down and right", {3, -4}, 0.5f, {speed * 0.6f, speed * 0.8f}},
             Case{"down and left", {-3, -4}, 0.5f, {-speed * 0.6f, speed * 0.8f}},
             Case{"rising, random 45 degrees", {1, 2}, 0.25f, {speed * 0.70710678f, speed * 0.70710678f}},
             Case{"level counts as rising", {5, 0}, 0.5f, {0, speed}},
         }) {
        // The push has the given speed, not the ball's: {3, -4} has length 5 and yields (10.8,
        // 14.4), which is 18 long.
        Vec2 p = ScatterProp::ScatterPush(c.velocity, speed, c.random);
        EXPECT_NEAR(p.x, c.push.x, 1e-3) << c.what;
        EXPECT_NEAR(p.y, c.push.y, 1e-3) << c.what;
    }
}
