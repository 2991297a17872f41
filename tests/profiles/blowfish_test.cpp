/*
 * Checks Blowfish against known answers block by block, then as a chained and padded stream, then
 * with damaged input. The helpers build key and data bytes, and encipher_block gives the raw
 * one-block result that several tests use as their reference. Where a test must know what the
 * first block cipher input is, it XORs the configured initialisation vector in by hand. An object
 * carries its chain from one call to the next, so tests of independent messages construct a new
 * Blowfish for each operation.
 */
#include "profiles/blowfish.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "profiles/cipher_settings.h"

namespace {

using Bytes = Blowfish::Bytes;

// Reads two digits per byte. The bound i + 1 < size drops an odd last digit, so "ABC" gives the
// single byte AB, and a pair that does not start with a hex digit makes std::stoul throw.
Bytes from_hex(const std::string& hex) {
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The cast keeps each value modulo 256: seed 3 gives 3, 40, 77 and, at index 7, 262 - 256 = 6. As
// 37 is odd, no value repeats within 256 bytes, so no two blocks of one test message are equal.
Bytes pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 37 * i);
    return bytes;
}

// Works on a copy, so the caller's block stays intact. The span has a fixed length of 8, so plain
// must hold at least 8 bytes. No initialisation vector and no padding take part.
Bytes encipher_block(const Bytes& key, const Bytes& plain) {
    Bytes block = plain;
    Blowfish(key).encryptSlice(std::span<std::uint8_t, 8>(block.data(), 8));
    return block;
}

struct BlockVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The published Blowfish test vectors (8-byte keys).
constexpr BlockVector block_vectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

TEST(Blowfish, PublishedBlockVectors) {
    for (const auto& vector : block_vectors) {
        EXPECT_EQ(encipher_block(from_hex(vector.key), from_hex(vector.plain)), from_hex(vector.cipher))
            << "key " << vector.key;
        // Deciphering starts from the published cipher text, not from the result above, so an
        // error that cancels itself out over both directions still shows.
        Bytes block = from_hex(vector.cipher);
        Blowfish(from_hex(vector.key)).decryptSlice(std::span<std::uint8_t, 8>(block.data(), 8));
        EXPECT_EQ(block, from_hex(vector.plain)) << "key " << vector.key;
    }
}

// The published set-key vectors: keys of 1 to 24 bytes cut from one key, plaintext FEDCBA9876543210.
TEST(Blowfish, PublishedVariableLengthKeyVectors) {
    const Bytes full_key = from_hex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
    const char* expected[] = {"F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
                              "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
                              "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
                              "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
                              "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
                              "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080"};
    for (std::size_t length = 1; length <= full_key.size(); ++length) {
        // A key of length n is the first n bytes and its answer is entry n - 1: length 3 is F0E1D2
        // and expects E9C2B70A1BC65CF3.
        const Bytes key(full_key.begin(), full_key.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(encipher_block(key, from_hex("FEDCBA9876543210")), from_hex(expected[length - 1]))
            << "key length " << length;
    }
}

// The published CBC vector uses the initialisation vector FEDCBA9876543210. Ours is a setting, so the
// first plain block is shifted by the difference: the first cipher input, and so every cipher block,
// stays that of the published vector.
TEST(Blowfish, PublishedCbcVector) {
    const Bytes key = from_hex("0123456789ABCDEFF0E1D2C3B4A59687");
    const Bytes published_iv = from_hex("FEDCBA9876543210");
    Bytes plain = from_hex("37363534333231204E6F77206973207468652074696D6520666F722000000000");
    const Bytes& iv = tamsolen::cipher::initialisation_vector();
    // Encryption XORs iv in again, and (plain ^ published_iv ^ iv) ^ iv leaves plain ^
    // published_iv. Later blocks chain on cipher blocks, so they need no change.
    for (std::size_t i = 0; i < 8; ++i) plain[i] ^= published_iv[i] ^ iv[i];

    Bytes cipher;
    Blowfish(key).encrypt(plain, cipher);
    // This must stop the test on failure, because the range of 32 bytes taken next would run past
    // the end of a shorter result.
    ASSERT_EQ(cipher.size(), 40u);  // a whole block of padding follows
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 32),
              from_hex("6B77B4D63006DEE605B156E27403979358DEB9E7154616D959F1652BD5FF92CC"));
}

TEST(Blowfish, RoundTripsEveryLengthUpTo64) {
    const Bytes key = pattern(32, 3);
    for (std::size_t length = 0; length <= 64; ++length) {
        const Bytes plain = pattern(length, static_cast<std::uint8_t>(length));
        Bytes cipher;
        Blowfish(key).encrypt(plain, cipher);
        // Padding adds 1 to 8 bytes, never none: length 7 gives 8 bytes, length 8 gives 16 and
        // length 0 gives 8.
        EXPECT_EQ(cipher.size(), (length / 8 + 1) * 8) << "length " << length;
        Bytes back;
        ASSERT_TRUE(Blowfish(key).decrypt(cipher, back)) << "length " << length;
        EXPECT_EQ(back, plain) << "length " << length;
    }
}

TEST(Blowfish, EmptyInputEnciphersToOnePaddingBlock) {
    const Bytes key = pattern(32, 9);
    // Without data the only block is padding, eight bytes of value 8. XORed with the vector it is
    // what the block cipher sees.
    Bytes padding(8, 8);
    const Bytes& iv = tamsolen::cipher::initialisation_vector();
    for (std::size_t i = 0; i < 8; ++i) padding[i] ^= iv[i];

    Bytes cipher;
    Blowfish(key).encrypt({}, cipher);
    EXPECT_EQ(cipher, encipher_block(key, padding));
}

TEST(Blowfish, ConsecutiveCallsContinueTheChain) {
    const Bytes key = pattern(32, 5);
    const Bytes first = pattern(20, 1);
    const Bytes second = pattern(13, 2);

    Blowfish sender(key);
    Bytes first_cipher, second_cipher;
    sender.encrypt(first, first_cipher);
    sender.encrypt(second, second_cipher);

    Bytes fresh_cipher;
    // Same key and same plain text, but this object starts from the initialisation vector while
    // sender went on from its first message. Equal results would mean that the chain had been
    // reset.
    Blowfish(key).encrypt(second, fresh_cipher);
    EXPECT_NE(second_cipher, fresh_cipher);

    // One object has to decrypt both messages in the order they were encrypted, since the second
    // depends on the chain the first left behind.
    Blowfish receiver(key);
    Bytes first_back, second_back;
    ASSERT_TRUE(receiver.decrypt(first_cipher, first_back));
    ASSERT_TRUE(receiver.decrypt(second_cipher, second_back));
    EXPECT_EQ(first_back, first);
    EXPECT_EQ(second_back, second);
}

TEST(Blowfish, KeysCycleOverTheP_Array) {
    const Bytes key = pattern(32, 11);
    Bytes cycled;
    while (cycled.size() < 72) cycled.push_back(key[cycled.size() % key.size()]);
    Bytes longer = cycled;
    longer.insert(longer.end(), {1, 2, 3, 4, 5});  // beyond 72 bytes nothing counts

    const Bytes plain = pattern(8, 0);
    // The key schedule XORs the key cyclically into 18 words of 4 bytes, 72 bytes in all. The
    // 32-byte key fills them as two full copies plus its first 8 bytes, which is just what cycled
    // spells out.
    EXPECT_EQ(encipher_block(cycled, plain), encipher_block(key, plain));
    EXPECT_EQ(encipher_block(longer, plain), encipher_block(key, plain));
}

struct DamageCase {
    const char* name;
    std::size_t plain_length;
    // Counted from 1: 1 is the last byte, 8 the first byte of the last block, 9 the last byte of
    // the block before it.
    std::ptrdiff_t flipped_from_end;  // 0: nothing flipped
    bool wrong_key;
    bool truncate;
};

// Only damage that reaches the padding can be seen: a damaged earlier block garbles its plain text
// without a trace, since the files carry no authentication.
constexpr DamageCase damage_cases[] = {
    {"last cipher byte", 20, 1, false, false},
    {"first byte of the last block", 20, 8, false, false},
    {"byte before the padding's mirror", 16, 9, false, false},
    {"wrong key", 640, 0, true, false},
    {"wrong key, short", 3, 0, true, false},
    {"truncated by a byte", 20, 0, false, true},
};

TEST(Blowfish, DamagedCiphertextOrWrongKeyFails) {
    // A wrong key yields arbitrary last bytes, which could form valid padding by chance. The fixed
    // seeds keep the outcome repeatable; new seeds or lengths may need another choice.
    const Bytes key = pattern(32, 21);
    const Bytes other_key = pattern(32, 22);
    for (const auto& damage : damage_cases) {
        Bytes cipher;
        Blowfish(key).encrypt(pattern(damage.plain_length, 4), cipher);
        // In the 16-byte case the cipher text has 24 bytes and index 15 is flipped. Chaining
        // carries that bit into the last plain byte, turning the padding value 8 into 72.
        if (damage.flipped_from_end > 0)
            cipher[cipher.size() - static_cast<std::size_t>(damage.flipped_from_end)] ^= 0x40;
        if (damage.truncate) cipher.pop_back();
        // Starts non-empty to show that a failed decrypt clears its output.
        Bytes back{1, 2, 3};
        EXPECT_FALSE(Blowfish(damage.wrong_key ? other_key : key).decrypt(cipher, back)) << damage.name;
        EXPECT_TRUE(back.empty()) << damage.name;
    }
}

TEST(Blowfish, EmptyOrShortInputFails) {
    const Bytes key = pattern(32, 1);
    Bytes back;
    // Even an empty message enciphers to one padding block, so cipher text of no bytes cannot be
    // valid. The 7 and 12 bytes below are not whole blocks.
    EXPECT_FALSE(Blowfish(key).decrypt({}, back));
    EXPECT_FALSE(Blowfish(key).decrypt(pattern(7, 0), back));
    EXPECT_FALSE(Blowfish(key).decrypt(pattern(12, 0), back));
}

// Plain text ending in 0 or in a count larger than a block is not padded text: it is refused rather
// than kept whole or cut short.
TEST(Blowfish, InvalidPaddingValuesFail) {
    const Bytes key = pattern(32, 2);
    for (std::uint8_t last : {std::uint8_t{0}, std::uint8_t{9}, std::uint8_t{16}}) {
        Bytes block(8, last);
        const Bytes& iv = tamsolen::cipher::initialisation_vector();
        for (std::size_t i = 0; i < 8; ++i) block[i] ^= iv[i];
        // Enciphered as a raw block, because encrypt would append valid padding of its own.
        const Bytes cipher = encipher_block(key, block);
        Bytes back;
        // The cast prints the value as a number; a std::uint8_t would be streamed as a character.
        EXPECT_FALSE(Blowfish(key).decrypt(cipher, back)) << int(last);
    }
}

}  // namespace
