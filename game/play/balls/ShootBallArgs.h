#pragma once

// The launch stream of one shot: which angle, how many balls are still to leave and when the
// next one leaves, on the scaled clock since the shot.
struct ShootBallArgs {
    static constexpr double ShootInterval = 0.05;

    float shootAngle = 0;
    bool isShooting = false;
    int shootedBallCount = 0;
    // Doubles: the sums of frame times and intervals must meet exactly at 0.05 * k.
    double shootTimeClock = 0;
    double nextShootTime = ShootInterval;

    // The clock reached the next launch time; a float frame time of 1/60 s summed three times
    // is a hair off 0.05, so a microsecond counts as reached.
    bool IsNextShootDue() const { return shootTimeClock + 1e-6 >= nextShootTime; }

    void ResetAllParams() {
        shootAngle = 0;
        isShooting = false;
        shootedBallCount = 0;
        shootTimeClock = 0;
        nextShootTime = ShootInterval;
    }
    void SetBeginShoot(float angle, int shootcount) {
        shootAngle = angle;
        shootedBallCount = shootcount;
        shootTimeClock = 0;
        nextShootTime = ShootInterval;
        isShooting = true;
    }
    void SetStopShoot() {
        shootTimeClock = 0;
        nextShootTime = ShootInterval;
        isShooting = false;
        shootAngle = 0;
    }
    void SetNextShootTime() { nextShootTime += ShootInterval; }
    void AddShootTimeClock(double time) { shootTimeClock += time; }
    void ReduceShootedBallCount() { --shootedBallCount; }
};
