#pragma once

// Runs of 32-bit floats to and from 16-bit floats, for frames crossing between the host's float rows
// and half textures. Each value rounds and widens exactly as float_to_half and half_to_float do,
// NaNs included: the processor's conversion (F16C), where the caller has checked for it, takes four
// values at a time, and a group holding a NaN or a half of the top exponent goes the software way,
// as the hardware would keep a NaN's payload that the software makes canonical.

#include <cstddef>
#include <cstdint>
#include <cstring>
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
__attribute__((target("f16c"))) inline void halves_from_floats_f16c(uint16_t* to, const float* from,
                                                                    size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 v = _mm_loadu_ps(from + i);
        if (_mm_movemask_ps(_mm_cmpunord_ps(v, v))) {
            halves_from_floats(to + i, from + i, 4);
            continue;
        }
        const int64_t bits = _mm_cvtsi128_si64(_mm_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT));
        std::memcpy(to + i, &bits, sizeof bits);
    }
    halves_from_floats(to + i, from + i, count - i);
}

__attribute__((target("f16c"))) inline void floats_from_halves_f16c(float* to, const uint16_t* from,
                                                                    size_t count) {
    const __m128i top = _mm_set1_epi16(0x7c00);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        int64_t bits;
        std::memcpy(&bits, from + i, sizeof bits);
        const __m128i h = _mm_cvtsi64_si128(bits);
        // Only the low four lanes hold halves; the upper ones are zero and never match.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(h, top), top))) {
            floats_from_halves(to + i, from + i, 4);
            continue;
        }
        _mm_storeu_ps(to + i, _mm_cvtph_ps(h));
    }
    floats_from_halves(to + i, from + i, count - i);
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
