#pragma once

// What the processor offers beyond plain x86-64, asked once. A compute function with a faster form
// for a feature compiles that form under the feature's target attribute and picks it per dispatch
// with these checks; elsewhere than x86-64 every check says no.

namespace tsln::kl::processor {

#if defined(__x86_64__)
// Half-float conversion in hardware (vcvtph2ps, vcvtps2ph).
inline bool has_f16c() {
    static const bool has = __builtin_cpu_supports("f16c");
    return has;
}
// Floor and rounding in one instruction (roundps).
inline bool has_sse41() {
    static const bool has = __builtin_cpu_supports("sse4.1");
    return has;
}
// Eight-lane integer and float vectors.
inline bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
// Multiply and add in one rounding (vfmadd).
inline bool has_fma() {
    static const bool has = __builtin_cpu_supports("fma");
    return has;
}
#else
inline bool has_fma() {
    return false;
}
inline bool has_avx2() {
    return false;
}
inline bool has_f16c() {
    return false;
}
inline bool has_sse41() {
    return false;
}
#endif

}  // namespace tsln::kl::processor
