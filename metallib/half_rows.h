#pragma once

// Runs of 32-bit floats to and from 16-bit floats, for frames crossing between the host's float rows
// and half textures. Each value rounds and widens exactly as float_to_half and half_to_float do,
// NaNs included: the processor's conversion (F16C), where the caller has checked for it, takes eight
// values at a time, and a group holding a NaN or a half of the top exponent goes the software way,
// as the hardware would keep a NaN's payload that the software makes canonical.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "metallib/half.h"

namespace tsln::kl {

inline void halves_from_floats(uint16_t* to, const float* from, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] = float_to_half(from[i]);
}

inline void floats_from_halves(float* to, const uint16_t* from, size_t count) {
    for (size_t i = 0; i < count; ++i) to[i] = half_to_float(from[i]);
}

#if defined(__x86_64__)
// Eight values a step, stored past the caches: a frame's rows are gone from the cache long before
// anything reads them again (see stream_copy.h). The caller has checked for F16C, which comes only
// with AVX. The stores end with a fence, so the values are visible to whatever runs next.
__attribute__((target("avx,f16c"))) inline void halves_from_floats_f16c(uint16_t* to, const float* from,
                                                                        size_t count) {
    // The first values one at a time, up to the first 16-byte boundary of the destination.
    const size_t head = std::min(count, (16 - reinterpret_cast<uintptr_t>(to) % 16) % 16 / sizeof(uint16_t));
    halves_from_floats(to, from, head);
    const bool aligned = reinterpret_cast<uintptr_t>(to + head) % 16 == 0;
    size_t i = head;
    for (; i + 8 <= count; i += 8) {
        const __m256 v = _mm256_loadu_ps(from + i);
        if (_mm256_movemask_ps(_mm256_cmp_ps(v, v, _CMP_UNORD_Q))) {
            halves_from_floats(to + i, from + i, 8);
            continue;
        }
        const __m128i h = _mm256_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT);
        if (aligned)
            _mm_stream_si128(reinterpret_cast<__m128i*>(to + i), h);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), h);
    }
    halves_from_floats(to + i, from + i, count - i);
    _mm_sfence();
}

__attribute__((target("avx,f16c"))) inline void floats_from_halves_f16c(float* to, const uint16_t* from,
                                                                        size_t count) {
    const __m128i top = _mm_set1_epi16(0x7c00);
    // The first values one at a time, up to the first 32-byte boundary of the destination.
    const size_t head = std::min(count, (32 - reinterpret_cast<uintptr_t>(to) % 32) % 32 / sizeof(float));
    floats_from_halves(to, from, head);
    const bool aligned = reinterpret_cast<uintptr_t>(to + head) % 32 == 0;
    size_t i = head;
    for (; i + 8 <= count; i += 8) {
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(h, top), top))) {
            floats_from_halves(to + i, from + i, 8);
            continue;
        }
        const __m256 v = _mm256_cvtph_ps(h);
        if (aligned)
            _mm256_stream_ps(to + i, v);
        else
            _mm256_storeu_ps(to + i, v);
    }
    floats_from_halves(to + i, from + i, count - i);
    _mm_sfence();
}
#else
inline void halves_from_floats_f16c(uint16_t* to, const float* from, size_t count) {
    halves_from_floats(to, from, count);
}
inline void floats_from_halves_f16c(float* to, const uint16_t* from, size_t count) {
    floats_from_halves(to, from, count);
}
#endif

}  // namespace tsln::kl
