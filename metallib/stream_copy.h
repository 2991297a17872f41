#pragma once

// Copies of frame rows that bypass the caches. A frame is several times larger than the last-level
// cache, so its rows are gone from the cache before anything reads them again; streaming stores
// spare the read of every destination line that an ordinary store makes first.

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tsln::kl {

// `to` and `from` must not overlap. Ends with a store fence, so that the bytes are visible to
// whatever runs after the copy, as an ordinary copy's are.
inline void stream_copy(void* to, const void* from, size_t length) {
#if defined(__x86_64__)
    auto* target = static_cast<std::byte*>(to);
    const auto* source = static_cast<const std::byte*>(from);
    const size_t head = (16 - reinterpret_cast<uintptr_t>(target) % 16) % 16;
    if (length < 256 || head > length) {
        std::memcpy(to, from, length);
        return;
    }
    std::memcpy(target, source, head);
    target += head;
    source += head;
    length -= head;
    const size_t blocks = length / 64;
    for (size_t i = 0; i < blocks; ++i, target += 64, source += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(target), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(target + 48), d);
    }
    std::memcpy(target, source, length % 64);
    _mm_sfence();
#else
    std::memcpy(to, from, length);
#endif
}

}  // namespace tsln::kl
