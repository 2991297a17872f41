/*
 * Builds two-, three- and four-lane vectors on one primitive: each type's static map() calls a
 * function with the lane indices from 0 up and makes a vector of the results. The free functions
 * combine map() with operator[], so one template serves all three sizes. dot() and the equality
 * test yield a single value and loop over `lanes` instead. The types are plain values with no
 * shared state.
 */
#pragma once

// Small vector types for compute functions, named and shaped as in Metal's shading language.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tsln::kl {

template <class T>
struct vec2 {
    T x{}, y{};
    static constexpr int lanes = 2;
    constexpr T operator[](int i) const { return i == 0 ? x : y; }
    template <class F>
    static constexpr vec2 map(F&& f) {
        // The braced list calls f from left to right and forbids narrowing, so f must return the
        // lane type or one that fits it without loss.
        return {f(0), f(1)};
    }
};
template <class T>
struct vec3 {
    T x{}, y{}, z{};
    static constexpr int lanes = 3;
    constexpr T operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
    template <class F>
    static constexpr vec3 map(F&& f) {
        return {f(0), f(1), f(2)};
    }
};
template <class T>
struct vec4 {
    // Lanes left out are zero: float4{1.0f} is {1, 0, 0, 0}, not four ones. Keep x to w in order
    // and tightly packed, since transfer.cpp views a row of float4 as plain floats, four to a
    // texel.
    T x{}, y{}, z{}, w{};
    static constexpr int lanes = 4;
    // Unchecked and by value: index 4 gives w just as 3 does, and no lane can be assigned through
    // it.
    constexpr T operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr vec3<T> xyz() const { return {x, y, z}; }
    template <class F>
    static constexpr vec4 map(F&& f) {
        return {f(0), f(1), f(2), f(3)};
    }
};

using float2 = vec2<float>;
using float3 = vec3<float>;
using float4 = vec4<float>;
using int2 = vec2<int32_t>;
using int3 = vec3<int32_t>;
using int4 = vec4<int32_t>;
using uint2 = vec2<uint32_t>;
using uint3 = vec3<uint32_t>;
using uint4 = vec4<uint32_t>;

template <class V>
concept Vector = requires {
    V::lanes;
};

// Lane-wise arithmetic, vector with vector and vector with scalar.
#define TSLN_KL_VECTOR_OPERATOR(op)                                                   \
    template <Vector V>                                                               \
    constexpr V operator op(const V& a, const V& b) {                                 \
        return V::map([&](int i) { return a[i] op b[i]; });                           \
    }                                                                                 \
    template <Vector V, class S>                                                      \
    requires std::is_arithmetic_v<S>                                                  \
    constexpr V operator op(const V& a, S s) {                                        \
        return V::map([&](int i) { return a[i] op static_cast<decltype(a[0])>(s); }); \
    }                                                                                 \
    template <Vector V, class S>                                                      \
    requires std::is_arithmetic_v<S>                                                  \
    constexpr V operator op(S s, const V& a) {                                        \
        return V::map([&](int i) { return static_cast<decltype(a[0])>(s) op a[i]; }); \
    }                                                                                 \
    template <Vector V, class W>                                                      \
    constexpr V& operator op##=(V& a, const W& b) {                                   \
        return a = a op b;                                                            \
    }

// The scalar is cast to the lane type before the operation, so int2{4, 6} * 0.5f is {0, 0}, not
// {2, 3}. Two vector operands must have the same type.
TSLN_KL_VECTOR_OPERATOR(+)
TSLN_KL_VECTOR_OPERATOR(-)
TSLN_KL_VECTOR_OPERATOR(*)
TSLN_KL_VECTOR_OPERATOR(/)
#undef TSLN_KL_VECTOR_OPERATOR

template <Vector V>
constexpr V operator-(const V& a) {
    return V::map([&](int i) { return -a[i]; });
}
template <Vector V>
constexpr bool operator==(const V& a, const V& b) {
    for (int i = 0; i < V::lanes; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

template <Vector V>
constexpr V min(const V& a, const V& b) {
    return V::map([&](int i) { return std::min(a[i], b[i]); });
}
template <Vector V>
constexpr V max(const V& a, const V& b) {
    return V::map([&](int i) { return std::max(a[i], b[i]); });
}
template <Vector V, class S>
constexpr V clamp(const V& v, S lo, S hi) {
    // The bounds are converted to the lane type first, so integer bounds work on float lanes; lo
    // must not exceed hi.
    return V::map([&](int i) { return std::clamp<decltype(v[0])>(v[i], lo, hi); });
}
template <Vector V>
constexpr V mix(const V& a, const V& b, float t) {
    // t is not clamped: lanes 10 and 20 give 12.5 at 0.25 and 25 at 1.5.
    return V::map([&](int i) { return a[i] + (b[i] - a[i]) * t; });
}
template <Vector V>
V floor(const V& a) {
    return V::map([&](int i) { return std::floor(a[i]); });
}
template <Vector V>
V abs(const V& a) {
    return V::map([&](int i) { return std::abs(a[i]); });
}
template <Vector V>
constexpr auto dot(const V& a, const V& b) {
    // The sum has the type of a lane product, so uint32_t lanes wrap; {1, 2, 3} and {4, 5, 6} give
    // 4 + 10 + 18 = 32.
    decltype(a[0] * b[0]) sum{};
    for (int i = 0; i < V::lanes; ++i) sum += a[i] * b[i];
    return sum;
}
inline float saturate(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
inline float mix(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace tsln::kl
