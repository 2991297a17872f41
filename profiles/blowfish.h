#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "profiles/blowfish_tables.h"

// Blowfish (64-bit block, 16 rounds) in cipher-block-chaining mode with PKCS#5 padding and the
// system's fixed initialisation vector. Each direction keeps its own chain for the life of the object,
// so consecutive calls continue where the previous one stopped.
class Blowfish {
  public:
    using Bytes = std::vector<std::uint8_t>;

    explicit Blowfish(Bytes key);

    void expandKey(const Bytes& key);

    // Output: the padded, enciphered input (length rounded up to the next multiple of 8, a whole
    // block more when it is one already).
    void encrypt(const Bytes& input, Bytes& output);

    // False, with an empty output, when the input is empty or not a whole number of blocks, or when
    // the deciphered padding is not PKCS#5 padding (a wrong key or a damaged ciphertext). A wrong key
    // yields valid-looking padding by chance for about one ciphertext in 256.
    [[nodiscard]] bool decrypt(const Bytes& input, Bytes& output);

    void encryptSlice(std::span<std::uint8_t, 8> block) const;
    void decryptSlice(std::span<std::uint8_t, 8> block) const;

    void encryptBlowfishBlock(std::uint32_t& left, std::uint32_t& right) const;
    void decryptBlowfishBlock(std::uint32_t& left, std::uint32_t& right) const;

    static constexpr std::int64_t block_size = 8;
    static constexpr std::int64_t rounds = 16;

  private:
    std::uint32_t F(std::uint32_t x) const;

    Bytes key_;
    std::array<std::uint32_t, tamsolen::cipher::blowfish_p_words> p_;
    std::array<std::array<std::uint32_t, tamsolen::cipher::blowfish_s_words>, 4> s_;
    Bytes initialisation_vector_;
    Bytes encryption_chain_;
    Bytes decryption_chain_;
};
