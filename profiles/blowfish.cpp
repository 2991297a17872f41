/*
 * Turns byte vectors into chained cipher blocks and back. The constructor loads the initial tables
 * and mixes the key into them, and the block functions then only read them. encrypt and decrypt
 * walk a vector in 8-byte steps through the slice methods, which split a block into two words for
 * the round functions. Each direction's chain changes with every block, so the order of calls
 * matters.
 */
#include "profiles/blowfish.h"

#include <algorithm>
#include <utility>

#include "profiles/cipher_settings.h"

namespace {

using tamsolen::cipher::blowfish_initial_table;
using tamsolen::cipher::blowfish_p_words;
using tamsolen::cipher::blowfish_s_words;

// Big-endian: bytes 1, 2, 3, 4 give 0x01020304. Widening each byte first keeps the shifts
// unsigned.
std::uint32_t vector_to_uint32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
           std::uint32_t{bytes[3]};
}

void uint32_to_block(std::uint32_t left, std::uint32_t right, std::uint8_t* block) {
    for (int i = 0; i < 4; ++i) {
        block[i] = static_cast<std::uint8_t>(left >> (24 - 8 * i));
        block[4 + i] = static_cast<std::uint8_t>(right >> (24 - 8 * i));
    }
}

void xor_block(std::uint8_t* block, const std::uint8_t* with) {
    for (int i = 0; i < Blowfish::block_size; ++i) block[i] ^= with[i];
}

}  // namespace

Blowfish::Blowfish(Bytes key)
    : key_(std::move(key)), initialisation_vector_(tamsolen::cipher::initialisation_vector()) {
    std::copy_n(blowfish_initial_table.begin(), blowfish_p_words, p_.begin());
    for (std::size_t box = 0; box < s_.size(); ++box) {
        // The boxes lie behind the 18 P words, so they start at words 18, 274, 530 and 786.
        std::copy_n(blowfish_initial_table.begin() + blowfish_p_words + box * blowfish_s_words,
                    blowfish_s_words, s_[box].begin());
    }
    // The parameter has been moved from by now, so the member is passed.
    expandKey(key_);
}

void Blowfish::expandKey(const Bytes& key) {
    // An empty key leaves the P-array as published; the readers always pass a key.
    if (!key.empty()) {
        std::size_t position = 0;
        for (auto& word : p_) {
            std::uint32_t data = 0;
            for (int i = 0; i < 4; ++i) {
                // The key bytes repeat as needed: a three-byte key a, b, c fills the words abca,
                // bcab, cabc. The 18 words take 72 bytes, so bytes of a longer key beyond that
                // have no effect.
                data = data << 8 | key[position];
                position = (position + 1) % key.size();
            }
            word ^= data;
        }
    }
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (std::size_t i = 0; i < p_.size(); i += 2) {
        // left and right carry over from step to step, and each encryption already uses the words
        // replaced before it, so the order of these loops is part of the result.
        encryptBlowfishBlock(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (std::size_t j = 0; j < box.size(); j += 2) {
            encryptBlowfishBlock(left, right);
            box[j] = left;
            box[j + 1] = right;
        }
    }
}

std::uint32_t Blowfish::F(std::uint32_t x) const {
    // For x = 0x01020304 the indexes are 1, 2, 3 and 4. The sums wrap at 32 bits, as the cipher
    // requires.
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 255]) ^ s_[2][(x >> 8) & 255]) + s_[3][x & 255];
}

void Blowfish::encryptBlowfishBlock(std::uint32_t& left, std::uint32_t& right) const {
    for (std::size_t i = 0; i < rounds; ++i) {
        left ^= p_[i];
        right ^= F(left);
        std::swap(left, right);
    }
    // Undoes the swap of the last round before the two remaining P words are applied.
    std::swap(left, right);
    right ^= p_[16];
    left ^= p_[17];
}

void Blowfish::decryptBlowfishBlock(std::uint32_t& left, std::uint32_t& right) const {
    // Same rounds with the P words in reverse: 17 down to 2 here, then 1 and 0 below.
    for (std::size_t i = 17; i > 1; --i) {
        left ^= p_[i];
        right ^= F(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p_[1];
    left ^= p_[0];
}

void Blowfish::encryptSlice(std::span<std::uint8_t, 8> block) const {
    std::uint32_t left = vector_to_uint32(block.data());
    std::uint32_t right = vector_to_uint32(block.data() + 4);
    encryptBlowfishBlock(left, right);
    uint32_to_block(left, right, block.data());
}

void Blowfish::decryptSlice(std::span<std::uint8_t, 8> block) const {
    std::uint32_t left = vector_to_uint32(block.data());
    std::uint32_t right = vector_to_uint32(block.data() + 4);
    decryptBlowfishBlock(left, right);
    uint32_to_block(left, right, block.data());
}

void Blowfish::encrypt(const Bytes& input, Bytes& output) {
    // Between 1 and 8: 13 bytes get 3 more, 16 bytes get 8. input and output must be different
    // vectors, as output is cleared before input is copied.
    const std::size_t padding = block_size - input.size() % block_size;
    output.clear();
    output.reserve(input.size() + padding);
    output.assign(input.begin(), input.end());
    output.insert(output.end(), padding, static_cast<std::uint8_t>(padding));

    // An empty chain marks a direction that has not been used yet.
    if (encryption_chain_.empty()) encryption_chain_ = initialisation_vector_;
    for (std::size_t offset = 0; offset < output.size(); offset += block_size) {
        std::span<std::uint8_t, 8> block(output.data() + offset, 8);
        xor_block(block.data(), encryption_chain_.data());
        encryptSlice(block);
        std::copy(block.begin(), block.end(), encryption_chain_.begin());
    }
}

bool Blowfish::decrypt(const Bytes& input, Bytes& output) {
    output.clear();
    if (input.empty() || input.size() % block_size != 0) return false;
    output.assign(input.begin(), input.end());

    if (decryption_chain_.empty()) decryption_chain_ = initialisation_vector_;
    for (std::size_t offset = 0; offset < output.size(); offset += block_size) {
        std::span<std::uint8_t, 8> block(output.data() + offset, 8);
        decryptSlice(block);
        xor_block(block.data(), decryption_chain_.data());
        // The chain needs the ciphertext, which output no longer holds after deciphering in place,
        // so it is taken from input.
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(offset), block_size,
                    decryption_chain_.begin());
    }

    const std::uint8_t padding = output.back();
    // The range is tested first, so that the iterator below cannot reach back more than one block.
    const bool padded =
        padding >= 1 && padding <= block_size &&
        std::all_of(output.end() - padding, output.end(), [&](std::uint8_t b) { return b == padding; });
    if (!padded) {
        output.clear();
        return false;
    }
    output.resize(output.size() - padding);
    return true;
}
