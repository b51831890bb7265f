#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The run's random numbers; --seed makes a run repeatable.
class Random {
public:
    static void Seed(uint64_t seed) { engine().seed(seed); }
    // Uniform in [min, max] (both included).
    static int Range(int min, int max) {
        if (max < min) return min;
        return std::uniform_int_distribution<int>(min, max)(engine());
    }
    // Uniform in [0, 1).
    static float Value() { return std::uniform_real_distribution<float>(0.f, 1.f)(engine()); }
    static std::mt19937_64& engine() {
        static std::mt19937_64 e{std::random_device{}()};
        return e;
    }
};

}  // namespace engine
