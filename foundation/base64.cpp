/*
 * Converts between bytes and Base64 text, three bytes to four characters at a time. Encoding cuts
 * the input into groups, pads the last one and adds line breaks; decoding collects 6-bit values,
 * skips other bytes and handles a short last group separately. The string overloads copy into byte
 * vectors and run the vector versions, so the rules live in one place.
 */
#include "foundation/base64.h"

namespace base64 {

namespace {

constexpr unsigned char pad = '=';
constexpr unsigned char decode_first = '+';
constexpr unsigned char decode_last = 'z';
constexpr char not_in_alphabet = '$';
// The bias lifts the stored values to 62 and above, clear of the "$" marker, which is 36 in ASCII.
constexpr int decode_bias = 62;
constexpr std::uint8_t line_break[] = {0x0D, 0x0A};

// The 6-bit value of an alphabet byte, or -1.
int sextet(std::uint8_t byte) {
    // The range check must come before the lookup, as the table covers just these 80 byte values.
    if (byte < decode_first || byte > decode_last) return -1;
    const char entry = cd64[byte - decode_first];
    return entry == not_in_alphabet ? -1 : entry - decode_bias;
}

}  // namespace

// "Man" gives "TWFu" and "M" alone gives "TQ==". Missing input bytes must be zero, since their
// upper bits are still mixed into the last real character.
void encodeblock(const unsigned char in[3], unsigned char out[4], int len) {
    out[0] = static_cast<unsigned char>(cb64[in[0] >> 2]);
    out[1] = static_cast<unsigned char>(cb64[((in[0] & 0x03) << 4) | (in[1] >> 4)]);
    out[2] = len > 1 ? static_cast<unsigned char>(cb64[((in[1] & 0x0F) << 2) | (in[2] >> 6)]) : pad;
    out[3] = len > 2 ? static_cast<unsigned char>(cb64[in[2] & 0x3F]) : pad;
}

void decodeblock(const unsigned char in[4], unsigned char out[3]) {
    // The casts drop the bits that belong to the byte before: 19, 22, 5, 46 give 77, 97, 110,
    // which is "Man".
    out[0] = static_cast<unsigned char>((in[0] << 2) | (in[1] >> 4));
    out[1] = static_cast<unsigned char>((in[1] << 4) | (in[2] >> 2));
    out[2] = static_cast<unsigned char>((in[2] << 6) | in[3]);
}

void encode(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output, int line_size) {
    // The output is emptied before the input is read, so the two must be different vectors.
    output.clear();
    output.reserve((input.size() + 2) / 3 * 4 + input.size() / 16 + 2);
    const std::size_t length = input.size();
    const int groups_per_line = line_size / 4;
    int groups_on_line = 0;
    // The position moves by three even past the end. A length of 3 therefore brings one more pass
    // with no real bytes, and an empty input brings just that pass; neither writes anything then.
    for (std::size_t position = 0; position <= length;) {
        unsigned char group[3] = {0, 0, 0};
        int real = 0;
        for (int k = 0; k < 3; ++k, ++position) {
            if (position < length) {
                group[k] = input[position];
                ++real;
            }
        }
        if (real > 0) {
            unsigned char text[4];
            encodeblock(group, text, real);
            output.insert(output.end(), text, text + 4);
            ++groups_on_line;
        }
        if (groups_on_line >= groups_per_line || position == length) {
            if (groups_on_line != 0)
                output.insert(output.end(), std::begin(line_break), std::end(line_break));
            groups_on_line = 0;
        }
    }
}

void decode(const std::vector<std::uint8_t>& input, std::vector<std::uint8_t>& output) {
    output.clear();
    output.reserve(input.size() / 4 * 3 + 3);
    unsigned char values[4] = {0, 0, 0, 0};
    int count = 0;
    for (const std::uint8_t byte : input) {
        const int value = sextet(byte);
        if (value < 0) continue;
        values[count++] = static_cast<unsigned char>(value);
        if (count == 4) {
            unsigned char bytes[3];
            decodeblock(values, bytes);
            output.insert(output.end(), bytes, bytes + 3);
            count = 0;
        }
    }
    // Two leftover values give one byte and three give two. A single one holds only 6 bits, too
    // few for a byte, and is dropped.
    if (count > 1) {
        // Clears values left over from the group before.
        for (int k = count; k < 4; ++k) values[k] = 0;
        unsigned char bytes[3];
        decodeblock(values, bytes);
        output.insert(output.end(), bytes, bytes + count - 1);
    }
}

// The input is copied first, so input and output may be the same string here.
void encode(const std::string& input, std::string& output, int line_size) {
    const std::vector<std::uint8_t> bytes(input.begin(), input.end());
    std::vector<std::uint8_t> text;
    encode(bytes, text, line_size);
    output.assign(text.begin(), text.end());
}

void decode(const std::string& input, std::string& output) {
    const std::vector<std::uint8_t> text(input.begin(), input.end());
    std::vector<std::uint8_t> bytes;
    decode(text, bytes);
    output.assign(bytes.begin(), bytes.end());
}

}  // namespace base64
