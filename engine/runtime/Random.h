#pragma once
#include <cstdint>
#include <random>

namespace engine {

// The run's random numbers; --seed makes a run repeatable.
class Random {
public:
    static void Seed(uint64_t seed) {
        engine().seed(seed);
        looks().seed(seed ^ 0x9e3779b97f4a7c15ull);
    }
    // Uniform in [min, max] (both included).
    static int Range(int min, int max) {
        if (max < min) return min;
        return std::uniform_int_distribution<int>(min, max)(engine());
    }
    // Uniform in [0, 1).
    static float Value() { return std::uniform_real_distribution<float>(0.f, 1.f)(engine()); }
    // Uniform in [0, 1) from a stream of its own for what only shows (particles), so looks never
    // shift the numbers play draws.
    static float LooksValue() { return std::uniform_real_distribution<float>(0.f, 1.f)(looks()); }
    static std::mt19937_64& looks() {
        static std::mt19937_64 e{std::random_device{}()};
        return e;
    }
    static std::mt19937_64& engine() {
        static std::mt19937_64 e{std::random_device{}()};
        return e;
    }
};

}  // namespace engine
