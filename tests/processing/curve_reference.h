#pragma once

// An independent model of a random time curve, for checking the real one sample by sample: every
// cycle seeds a Mersenne twister with the next of consecutive seeds, turns its outputs into keys
// and reads between the keys linearly.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <vector>

namespace tamsolen::test {

// Consecutive seeds from `first`, counting how many were taken. `fail` makes the next calls throw
// (the count still advances), as a random source that cannot be opened does.
struct CountingSeeds {
    std::uint32_t next = 1;
    int taken = 0;
    bool fail = false;

    std::function<std::uint32_t()> source() {
        return [this] {
            ++taken;
            const std::uint32_t seed = next++;
            if (fail) {
                throw std::runtime_error("random source unavailable");
            }
            return seed;
        };
    }
};

// A uniform draw between lo and hi from one 32-bit engine output y: lo + (hi - lo) * y / 2^32 in
// float, kept below 1 when y rounds up to 2^32.
inline float uniform_key(float lo, float hi, std::uint32_t y) {
    const float unit = std::min(static_cast<float>(y) * 0x1p-32f, std::nextafter(1.0f, 0.0f));
    return lo + (hi - lo) * unit;
}

// The keys of one cycle: length + 1 of them, the first the anchor, the last the anchor too when the
// period is 1, every other one drawn.
inline std::vector<float> reference_keys(float lo, float hi, float anchor, int period, int length,
                                         std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::vector<float> keys(static_cast<std::size_t>(length) + 1);
    for (int k = 0; k <= length; ++k) {
        const bool anchored = k == 0 || (k == length && period == 1);
        keys[k] = anchored ? anchor : uniform_key(lo, hi, static_cast<std::uint32_t>(engine()));
    }
    return keys;
}

// `count` samples of a curve created with these settings, cycle c taking seed first_seed + c.
inline std::vector<float> reference_samples(float lo, float hi, float anchor, int period, int length,
                                            std::uint32_t first_seed, int count) {
    std::vector<float> samples;
    std::vector<float> keys;
    const int cycle = period * length;
    for (int n = 0; n < count; ++n) {
        const int i = n % cycle;
        if (i == 0) {
            keys = reference_keys(lo, hi, anchor, period, length, first_seed + n / cycle);
        }
        const int segment = i / period;
        const float t = static_cast<float>(i % period) / static_cast<float>(period);
        samples.push_back(keys[segment] + (keys[segment + 1] - keys[segment]) * t);
    }
    return samples;
}

}  // namespace tamsolen::test
