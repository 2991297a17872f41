/*
 * Pins ProfileInfoProtocol::get_hash to known 64-bit results, so that a change to the hash shows
 * up as a failing value. One table pairs input lengths with hashes and gets its text from
 * hash_vector_input, while the other holds literal identifiers and paths. The last two tests cover
 * the empty string and the member overload, which reads the record's id.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fixtures/hash_vector_input.h"
#include "profiles/profile_info_protocol.h"

namespace {

using tamsolen::network::ProfileInfoProtocol;

// Produced by libc++'s std::hash<std::string> (clang 14, 64-bit) with
// tests/fixtures/libcxx_string_hash_vectors.cpp: an implementation independent of ours.
struct LengthVector {
    // Passed to hash_vector_input to rebuild the text. The text is not stored here, so changing
    // that generator invalidates the hashes below.
    std::size_t length;
    std::uint64_t hash;
};
// Lengths run without a gap from 0 to 72, because libc++ changes its method after 16, 32 and 64
// bytes. Beyond 64 it works in 64-byte blocks, hence the neighbours of 128 and 192: 128 bytes take
// one block step, 129 take two.
constexpr LengthVector length_vectors[] = {
    {0, 0x9ae16a3b2f90404fULL},    {1, 0x5ff8424d3858984bULL},    {2, 0x940852ee7467b76bULL},
    {3, 0xf0c098b0e1a3386aULL},    {4, 0x3ebe1a767c13119bULL},    {5, 0xcb8f4a9b4d9003bfULL},
    {6, 0xf276562551688967ULL},    {7, 0x9640499a425632bfULL},    {8, 0xa38d33f0b3aa8085ULL},
    {9, 0x96146d2e200f91edULL},    {10, 0x77c8e8094e10d934ULL},   {11, 0x06709f6236200fcaULL},
    {12, 0x796922be9d5b5d33ULL},   {13, 0xc08770e31747ec56ULL},   {14, 0x26bde495488c75a2ULL},
    {15, 0x623537bb9cf93c36ULL},   {16, 0xe6058aa6024896d5ULL},   {17, 0xd643d508d971df1aULL},
    {18, 0x1a21b1023c5a51deULL},   {19, 0xfa6310ff0b71cc8fULL},   {20, 0x599bb16b51bc11a6ULL},
    {21, 0x704d6fe0570ff41fULL},   {22, 0x59fb3d7600496fa5ULL},   {23, 0xd9ff553def7f3d5fULL},
    {24, 0xabd1d5c7d0ac01a6ULL},   {25, 0x2923fbd88261baf3ULL},   {26, 0xbb41c534f0a85ec3ULL},
    {27, 0xe993615fc6cf8919ULL},   {28, 0xbfc3f648ab5ba206ULL},   {29, 0xafca2638f7687269ULL},
    {30, 0x8df02978b104663bULL},   {31, 0xc8e0d13b3869652fULL},   {32, 0xea5b47e771a98b86ULL},
    {33, 0x85bb7cec8cd10599ULL},   {34, 0xcbc391619db366b2ULL},   {35, 0xf7a017f71c3fdb0dULL},
    {36, 0x32426f355fc9f3d6ULL},   {37, 0x37f17533a33e4156ULL},   {38, 0xc21d2c25864d49c6ULL},
    {39, 0x7a23e8a03a3d45afULL},   {40, 0x123c99ecdc6acf6bULL},   {41, 0x8677523e6b5dcc69ULL},
    {42, 0x24aca64437301a28ULL},   {43, 0xa00ba5c48f260dffULL},   {44, 0x5b518518082bd348ULL},
    {45, 0x234d952039d75646ULL},   {46, 0x6b1ac489a2901c28ULL},   {47, 0xe038a2f0fa3b1064ULL},
    {48, 0x6507c8821a31de7eULL},   {49, 0x606e5a39da0ce5b5ULL},   {50, 0x985aa0bfa751d34fULL},
    {51, 0xdc6b78e687f9cf90ULL},   {52, 0xc56c7386958d165bULL},   {53, 0x81e2b0928b757510ULL},
    {54, 0x8518c3262f178487ULL},   {55, 0xde06880d2e2f9521ULL},   {56, 0xed7c2bfb8678dceaULL},
    {57, 0x57968d55c753a4acULL},   {58, 0xc3cc472fb1a5c43cULL},   {59, 0x2fa2e94c88dff39dULL},
    {60, 0x5ff2d45a310be611ULL},   {61, 0xb7fa784bc1dee946ULL},   {62, 0x26e7a68d58c9fda9ULL},
    {63, 0x199fe53a9474faddULL},   {64, 0x136c78f0f600c787ULL},   {65, 0x6053de83a1b607eeULL},
    {66, 0x2207c067e2f07e8cULL},   {67, 0x48e7636b49780b3aULL},   {68, 0x958b52a9bd63dd13ULL},
    {69, 0xfc2af6fc9f95c9f1ULL},   {70, 0xabb44fab0310a25bULL},   {71, 0x994e2772c82bb85fULL},
    {72, 0x09d819f4beebce42ULL},   {80, 0xfe3f76fb2ffb4af2ULL},   {96, 0x4f23eaa6dc75d71bULL},
    {100, 0xda96796a0ee1f78cULL},  {127, 0x3f8dbd9c0234db9dULL},  {128, 0x84ba4372f60db0bcULL},
    {129, 0x4502663b636ced53ULL},  {191, 0x26b1c24708cd6a38ULL},  {192, 0x206e483f01ca1f93ULL},
    {193, 0xc00b8f9bfee6f418ULL},  {200, 0xdffb8c423a1fad3fULL},  {256, 0x80e345ced4143875ULL},
    {1000, 0x65e3b05722f05648ULL}, {4099, 0xb5fd674e81564937ULL},
};

struct IdentifierVector {
    const char* id;
    std::uint64_t hash;
};
// Paths are included because LUT cache files are named after the hash of their source path. A
// different result would leave existing cache entries unreachable.
constexpr IdentifierVector identifier_vectors[] = {
    {"a", 0x2420662cd003acfaULL},
    {"kodak-vision3-250d", 0xefa4beade1ddf081ULL},
    {"arri-alexa-logc", 0x497d4c0704c094f8ULL},
    {"/LUTs/film/12345.mlut", 0x97388f0aa50252a2ULL},
    {"/home/user/.local/share/com.tamsolen.breath.v6/LUTs/print/16330196484458785585.mlut",
     0x8c03b9cfc1fcd1e6ULL},
    {"fuji:eterna-vivid-500:print-3513di", 0xd7a46ca0623e3fbcULL},
};

TEST(IdentifierHash, EqualsLibcxxStringHashForEveryLengthClass) {
    for (const auto& vector : length_vectors) {
        const std::string input = tamsolen::fixtures::hash_vector_input(vector.length);
        // EXPECT lets the loop go on after a mismatch, so the list of failing lengths shows which
        // length range is affected.
        EXPECT_EQ(ProfileInfoProtocol::get_hash(input), vector.hash) << "length " << vector.length;
    }
}

TEST(IdentifierHash, EqualsLibcxxStringHashForIdentifiersAndPaths) {
    for (const auto& vector : identifier_vectors) {
        EXPECT_EQ(ProfileInfoProtocol::get_hash(vector.id), vector.hash) << vector.id;
    }
}

TEST(IdentifierHash, EmptyIdentifierGivesK2) {
    // Same value as the length 0 entry, but independent of the generator: an empty identifier is
    // hashed like other input, not rejected.
    EXPECT_EQ(ProfileInfoProtocol::get_hash(""), 0x9ae16a3b2f90404fULL);
}

TEST(IdentifierHash, MemberFormHashesTheRecordIdentifier) {
    ProfileInfoProtocol record;
    record.id = "kodak-vision3-250d";
    // Comparing with the static form is enough, since identifier_vectors already fixes the value
    // for this id.
    EXPECT_EQ(record.get_hash(), ProfileInfoProtocol::get_hash("kodak-vision3-250d"));
}

}  // namespace
