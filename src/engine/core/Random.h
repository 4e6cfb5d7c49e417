#pragma once
// The seedable random source. One instance per world; its sequence depends on the seed alone.
#include <cstdint>
#include <random>

namespace horde::engine {

class Random {
public:
    explicit Random(uint32_t seed = 1) : gen_(seed) {}
    void Seed(uint32_t seed) { gen_.seed(seed); }

    // [low, high] inclusive; low when high <= low.
    float Range(float low, float high) {
        if (!(high > low)) return low;
        float t = static_cast<float>(gen_() & 0xFFFFFF) / float(0xFFFFFF);
        return low + (high - low) * t;
    }
    // [low, high) exclusive of the top; low when high <= low.
    int Range(int low, int high) {
        if (high <= low) return low;
        uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(high) - low);
        return static_cast<int>(low + static_cast<int64_t>(gen_() % span));
    }
    float Value() { return Range(0.0f, 1.0f); }
    uint32_t Next() { return gen_(); }

private:
    std::mt19937 gen_;
};

}  // namespace horde::engine
