#include "profiles/profile_info_protocol.h"

#include <bit>
#include <cstring>
#include <utility>

namespace tamsolen::network {
namespace {

// CityHash64 as libc++ computes it for std::string. Three points differ from other CityHash
// releases and must stay as they are: 9 to 16 bytes use no length-dependent multiplier, 4 to 8 bytes
// shift the first 32-bit word within 32 bits before widening it, and 33 to 64 bytes add the last
// word into z instead of replacing z by it.

static_assert(std::endian::native == std::endian::little, "the hash loads words little-endian");

constexpr std::uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr std::uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr std::uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr std::uint64_t k3 = 0xc949d7c7509e6557ULL;
constexpr std::uint64_t k_mul = 0x9ddfea08eb382d69ULL;

std::uint64_t fetch64(const char* p) {
    std::uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

std::uint32_t fetch32(const char* p) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

std::uint64_t rotate(std::uint64_t value, int shift) {
    return shift == 0 ? value : (value >> shift) | (value << (64 - shift));
}

std::uint64_t rotate_by_at_least_1(std::uint64_t value, int shift) {
    return (value >> shift) | (value << (64 - shift));
}

std::uint64_t shift_mix(std::uint64_t value) {
    return value ^ (value >> 47);
}

std::uint64_t hash_len_16(std::uint64_t u, std::uint64_t v) {
    std::uint64_t a = (u ^ v) * k_mul;
    a ^= a >> 47;
    std::uint64_t b = (v ^ a) * k_mul;
    b ^= b >> 47;
    return b * k_mul;
}

std::uint64_t hash_len_0_to_16(const char* s, std::size_t len) {
    if (len > 8) {
        const std::uint64_t a = fetch64(s);
        const std::uint64_t b = fetch64(s + len - 8);
        return hash_len_16(a, rotate_by_at_least_1(b + len, static_cast<int>(len))) ^ b;
    }
    if (len >= 4) {
        const std::uint32_t a = fetch32(s);
        const std::uint32_t b = fetch32(s + len - 4);
        return hash_len_16(len + static_cast<std::uint32_t>(a << 3), b);
    }
    if (len > 0) {
        const auto a = static_cast<unsigned char>(s[0]);
        const auto b = static_cast<unsigned char>(s[len >> 1]);
        const auto c = static_cast<unsigned char>(s[len - 1]);
        const std::uint32_t y = static_cast<std::uint32_t>(a) + (static_cast<std::uint32_t>(b) << 8);
        const std::uint32_t z = static_cast<std::uint32_t>(len) + (static_cast<std::uint32_t>(c) << 2);
        return shift_mix(y * k2 ^ z * k3) * k2;
    }
    return k2;
}

std::uint64_t hash_len_17_to_32(const char* s, std::size_t len) {
    const std::uint64_t a = fetch64(s) * k1;
    const std::uint64_t b = fetch64(s + 8);
    const std::uint64_t c = fetch64(s + len - 8) * k2;
    const std::uint64_t d = fetch64(s + len - 16) * k0;
    return hash_len_16(rotate(a - b, 43) + rotate(c, 30) + d, a + rotate(b ^ k3, 20) - c + len);
}

std::pair<std::uint64_t, std::uint64_t> weak_hash_len_32_with_seeds(std::uint64_t w, std::uint64_t x,
                                                                    std::uint64_t y, std::uint64_t z,
                                                                    std::uint64_t a, std::uint64_t b) {
    a += w;
    b = rotate(b + a + z, 21);
    const std::uint64_t c = a;
    a += x;
    a += y;
    b += rotate(a, 44);
    return {a + z, b + c};
}

std::pair<std::uint64_t, std::uint64_t> weak_hash_len_32_with_seeds(const char* s, std::uint64_t a,
                                                                    std::uint64_t b) {
    return weak_hash_len_32_with_seeds(fetch64(s), fetch64(s + 8), fetch64(s + 16), fetch64(s + 24), a, b);
}

std::uint64_t hash_len_33_to_64(const char* s, std::size_t len) {
    std::uint64_t z = fetch64(s + 24);
    std::uint64_t a = fetch64(s) + (len + fetch64(s + len - 16)) * k0;
    std::uint64_t b = rotate(a + z, 52);
    std::uint64_t c = rotate(a, 37);
    a += fetch64(s + 8);
    c += rotate(a, 7);
    a += fetch64(s + 16);
    const std::uint64_t vf = a + z;
    const std::uint64_t vs = b + rotate(a, 31) + c;
    a = fetch64(s + 16) + fetch64(s + len - 32);
    z += fetch64(s + len - 8);
    b = rotate(a + z, 52);
    c = rotate(a, 37);
    a += fetch64(s + len - 24);
    c += rotate(a, 7);
    a += fetch64(s + len - 16);
    const std::uint64_t wf = a + z;
    const std::uint64_t ws = b + rotate(a, 31) + c;
    const std::uint64_t r = shift_mix((vf + ws) * k2 + (wf + vs) * k0);
    return shift_mix(r * k0 + vs) * k2;
}

std::uint64_t city_hash_64(const char* s, std::size_t len) {
    if (len <= 16) return hash_len_0_to_16(s, len);
    if (len <= 32) return hash_len_17_to_32(s, len);
    if (len <= 64) return hash_len_33_to_64(s, len);

    // Longer input: hash the tail first, then consume 64-byte blocks keeping 56 bytes of state.
    std::uint64_t x = fetch64(s + len - 40);
    std::uint64_t y = fetch64(s + len - 16) + fetch64(s + len - 56);
    std::uint64_t z = hash_len_16(fetch64(s + len - 48) + len, fetch64(s + len - 24));
    auto v = weak_hash_len_32_with_seeds(s + len - 64, len, z);
    auto w = weak_hash_len_32_with_seeds(s + len - 32, y + k1, x);
    x = x * k1 + fetch64(s);

    std::size_t remaining = (len - 1) & ~static_cast<std::size_t>(63);
    do {
        x = rotate(x + y + v.first + fetch64(s + 8), 37) * k1;
        y = rotate(y + v.second + fetch64(s + 48), 42) * k1;
        x ^= w.second;
        y += v.first + fetch64(s + 40);
        z = rotate(z + w.first, 33) * k1;
        v = weak_hash_len_32_with_seeds(s, v.second * k1, x + w.first);
        w = weak_hash_len_32_with_seeds(s + 32, z + w.second, y + fetch64(s + 16));
        std::swap(z, x);
        s += 64;
        remaining -= 64;
    } while (remaining != 0);
    return hash_len_16(hash_len_16(v.first, w.first) + shift_mix(y) * k1 + z,
                       hash_len_16(v.second, w.second) + x);
}

}  // namespace

std::uint64_t ProfileInfoProtocol::get_hash(const std::string& id) {
    return city_hash_64(id.data(), id.size());
}

}  // namespace tamsolen::network
