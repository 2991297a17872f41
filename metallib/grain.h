#pragma once

// Building blocks of the grain functions: counter-based random numbers (a hash of the position and
// the dispatch's random draw, so that no state passes between texels and any row can be made on
// its own), smooth value noise for the clusters and the digital grain, the tonal zones, and the
// half-float conversions of the grain's own value range. Everything here is a plain function of
// 32-bit integers and floats without branches, so that a loop over a row runs several texels per
// instruction.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tsln::kl::grain {

// Texels a row form makes at once: its working arrays live on the stack.
inline constexpr uint32_t kChunk = 64;

// A 32-bit integer hash with good avalanche (each input bit flips about half the output bits).
inline uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The dispatch's random draw in [0, 1] as a 32-bit key. A draw of exactly 1 (a double just below 1
// rounds to it as a float) wraps to key 0 like any other value; values that are not numbers give 0.
inline uint32_t seed_key(float draw) {
    const double d = draw >= 0.0f && draw <= 1.0f ? double(draw) : 0.0;
    return uint32_t(uint64_t(d * 4294967296.0) & 0xffffffffu);
}

// The key of one row of one noise layer: every layer (salt) and row has its own stream.
inline uint32_t row_key(uint32_t key, uint32_t salt, uint32_t y, uint32_t z = 0) {
    return hash(key ^ hash(salt * 0x9e3779b9u + y * 0x85ebca77u + z * 0xc2b2ae3du));
}

// Zero mean, unit variance, within ±√6: the sum of the hash's two 16-bit halves, a triangular
// distribution that is already much closer to the normal one than a uniform value.
inline float centred(uint32_t h) {
    constexpr float kScale = 2.4494897f / 65536.0f;  // √6 / 2^16
    return (float(h & 0xffffu) + float(h >> 16) - 65535.0f) * kScale;
}

// Uniform in [−1, 1): the lattice values of the value noise.
inline float signed_unit(uint32_t h) {
    return float(h >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

// The lattice hash of cell (i, j) of a noise layer.
inline uint32_t cell_hash(uint32_t i, uint32_t j, uint32_t key) {
    return hash((i * 0x8da6b343u) ^ (j * 0xd8163841u) ^ key);
}

// The cell of a coordinate: the floor as an integer, made from the truncation so that a row's loop
// stays in vector instructions. Coordinates stay far inside the int32 range (a texture side over
// the smallest cell, in a few octaves).
inline int32_t cell_of(float u) {
    const int32_t t = int32_t(u);
    return t - int32_t(float(t) > u);
}

// Smooth value noise at cell coordinates (u, v): the lattice values (uniform in [−1, 1)) blended
// with the smoothstep of the position in the cell. Its variance, averaged over the cell, is
// kValueNoiseVariance.
inline float value_noise(float u, float v, uint32_t key) {
    const int32_t ci = cell_of(u), cj = cell_of(v);
    const float fu = u - float(ci), fv = v - float(cj);
    const uint32_t i = uint32_t(ci), j = uint32_t(cj);
    const float su = fu * fu * (3.0f - 2.0f * fu), sv = fv * fv * (3.0f - 2.0f * fv);
    const float a = signed_unit(cell_hash(i, j, key)), b = signed_unit(cell_hash(i + 1, j, key));
    const float c = signed_unit(cell_hash(i, j + 1, key)), d = signed_unit(cell_hash(i + 1, j + 1, key));
    const float top = a + (b - a) * su, bottom = c + (d - c) * su;
    return top + (bottom - top) * sv;
}
// Uniform in [−1, 1) from ten bits of a hash, centred: three of them come from one lattice hash.
inline float signed_ten_bits(uint32_t h) {
    return float(h & 1023u) * (2.0f / 1024.0f) - (1023.0f / 1024.0f);
}

// Three independent value noises at (u, v) from one hash per lattice point, ten bits each; the same
// variance as value_noise.
inline void value_noise3(float u, float v, uint32_t key, float& first, float& second, float& third) {
    const int32_t ci = cell_of(u), cj = cell_of(v);
    const float fu = u - float(ci), fv = v - float(cj);
    const uint32_t i = uint32_t(ci), j = uint32_t(cj);
    const float su = fu * fu * (3.0f - 2.0f * fu), sv = fv * fv * (3.0f - 2.0f * fv);
    const uint32_t a = cell_hash(i, j, key), b = cell_hash(i + 1, j, key);
    const uint32_t c = cell_hash(i, j + 1, key), d = cell_hash(i + 1, j + 1, key);
    auto blend = [&](int shift) {
        const float va = signed_ten_bits(a >> shift), vb = signed_ten_bits(b >> shift);
        const float vc = signed_ten_bits(c >> shift), vd = signed_ten_bits(d >> shift);
        const float top = va + (vb - va) * su, bottom = vc + (vd - vc) * su;
        return top + (bottom - top) * sv;
    };
    first = blend(0);
    second = blend(10);
    third = blend(20);
}

// (1/3) × (∫ (1 − s)² + s² dt)², s the smoothstep of t: 1/3 × 0.742857².
inline constexpr float kValueNoiseVariance = 0.18394558f;

// Octaves of value noise (each half the cell and half the weight of the one before), scaled back to
// the variance of a single octave.
inline float octave_norm(int32_t octaves) {
    float sum = 0.0f, weight = 1.0f;
    for (int32_t o = 0; o < octaves; ++o, weight *= 0.5f) sum += weight * weight;
    return 1.0f / std::sqrt(sum);
}

// At most this many octaves: beyond them the cells are smaller than a texel.
inline constexpr int32_t kMaxOctaves = 4;

inline int32_t clamp_octaves(int32_t n) {
    return std::clamp(n, int32_t(1), kMaxOctaves);
}

// A finite value inside [lo, hi]; anything else becomes `fallback`.
inline float sane(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// The gain a zone response argument stands for: the response runs from 0.2 (slider at 0, no grain)
// to 1 (slider at 100, full grain).
inline float zone_gain(float response) {
    return sane((response - 0.2f) * 1.25f, 0.0f, 2.0f, 0.0f);
}

// How much grain a texel of luminance `luma` gets. The tonal position is the square root of the
// (clamped) linear luminance, near enough to how the eye spaces the tones; shadows hold below 0.1
// (a luminance of 1 %), highlights above 0.9, and the midtones fill between them, the three weights
// summing to 1. The grain also grows with the tonal position, as film grain seen in linear light
// does, so that it reads evenly from shadows to highlights.
struct Zones {
    float shadows, midtones, highlights;

    float amplitude(float luma) const {
        const float t = std::sqrt(std::clamp(luma, 0.0f, 1.0f));
        const float ls = std::clamp((0.35f - t) * 4.0f, 0.0f, 1.0f);
        const float lh = std::clamp((t - 0.65f) * 4.0f, 0.0f, 1.0f);
        const float ws = ls * ls * (3.0f - 2.0f * ls), wh = lh * lh * (3.0f - 2.0f * lh);
        const float wm = 1.0f - ws - wh;
        return (shadows * ws + midtones * wm + highlights * wh) * (t + 0.05f);
    }
};

inline float luma(float r, float g, float b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

// The grain's values as half floats: finite and far below the half range, so only rounding and
// the flush of magnitudes below 2^−14 to zero are needed.
inline uint16_t to_half(float v) {
    v = std::clamp(v, -60000.0f, 60000.0f);
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t magnitude = bits & 0x7fffffffu;
    const uint32_t rounded = magnitude + ((uint32_t(15 - 127) << 23) + 0xfffu + ((magnitude >> 13) & 1u));
    const uint32_t half = magnitude < (113u << 23) ? 0u : rounded >> 13;
    return uint16_t(half | sign);
}
// The inverse for halves without subnormals, infinities or NaN (what to_half writes).
inline float from_half(uint16_t h) {
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t magnitude = h & 0x7fffu;
    const uint32_t bits = magnitude ? ((magnitude << 13) + (uint32_t(127 - 15) << 23)) : 0u;
    return std::bit_cast<float>(bits | sign);
}

// The grain in the 8-bit grain texture of the _8bit functions: unsigned integers 128 + 32 × grain.
inline uint32_t to_byte(float v) {
    return uint32_t(std::clamp(std::lround(128.0f + 32.0f * sane(v, -4.0f, 4.0f, 0.0f)), 0l, 255l));
}
inline float from_byte(uint32_t b) {
    return (float(b) - 128.0f) * (1.0f / 32.0f);
}

}  // namespace tsln::kl::grain
