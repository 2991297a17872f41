/*
 * Finds the declared width and height of an encoded image by reading a few header fields, without
 * touching pixel data. The entry point wraps the bytes in a bounds-checked reader and hands it to
 * one parser per format until one answers. A parser first checks its signature, then reads its
 * fields as optionals, so a truncated or foreign header ends in an empty result and not in a read
 * past the buffer. Nothing is kept between calls.
 */
#include "gpu/io/image_header.h"

#include <cstring>

namespace tamsolen::image_header {

namespace {

// Bounds-checked reads of the header bytes; every read past the end makes the probe give up.
class Reader {
  public:
    Reader(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}

    // Comparing count with the bytes left, instead of adding offset and count, keeps a huge offset
    // taken from the file from wrapping around and passing the test.
    bool has(size_t offset, size_t count) const { return offset <= length_ && count <= length_ - offset; }
    bool starts_with(const char* text, size_t offset = 0) const {
        const size_t n = std::strlen(text);
        return has(offset, n) && std::memcmp(bytes_ + offset, text, n) == 0;
    }
    // The result has 32 bits, so count may be at most 4; a fifth byte would push out the first.
    // Bytes 02 80 give 640 here and 32770 in le.
    std::optional<uint32_t> be(size_t offset, size_t count) const {
        if (!has(offset, count)) return std::nullopt;
        uint32_t v = 0;
        for (size_t i = 0; i < count; ++i) v = (v << 8) | bytes_[offset + i];
        return v;
    }
    std::optional<uint32_t> le(size_t offset, size_t count) const {
        if (!has(offset, count)) return std::nullopt;
        uint32_t v = 0;
        for (size_t i = count; i-- > 0;) v = (v << 8) | bytes_[offset + i];
        return v;
    }
    std::optional<uint8_t> at(size_t offset) const {
        if (!has(offset, 1)) return std::nullopt;
        return bytes_[offset];
    }

  private:
    const uint8_t* bytes_;
    size_t length_;
};

// Only a failed read empties the result; a declared size of zero is passed on as it is.
std::optional<Size> both(std::optional<uint32_t> width, std::optional<uint32_t> height) {
    if (!width || !height) return std::nullopt;
    return Size{*width, *height};
}

std::optional<Size> png(const Reader& r) {
    if (!r.starts_with("\x89PNG\r\n\x1a\n") || !r.starts_with("IHDR", 12)) return std::nullopt;
    return both(r.be(16, 4), r.be(20, 4));
}

// C4, C8 and CC lie inside the range of frame markers but do not start a frame, so their segments
// carry no picture size.
bool is_jpeg_frame_marker(uint8_t m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

std::optional<Size> jpeg(const Reader& r) {
    if (!r.starts_with("\xFF\xD8")) return std::nullopt;
    // Walks the segments that follow the two-byte start marker. A marker may be preceded by
    // several FF fill bytes, which the inner loop skips; it stops at the end of the data because
    // an empty read never equals FF.
    size_t pos = 2;
    while (true) {
        if (r.at(pos) != uint8_t{0xFF}) return std::nullopt;
        while (r.at(pos) == uint8_t{0xFF}) ++pos;
        const auto marker = r.at(pos);
        if (!marker) return std::nullopt;
        ++pos;
        if (*marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD8)) continue;  // markers without length
        if (*marker == 0xD9 || *marker == 0xDA) return std::nullopt;            // image data before any frame
        const auto length = r.be(pos, 2);
        // The length counts its own two bytes, so a smaller value is invalid. Refusing it also
        // guarantees that pos moves forward on each round.
        if (!length || *length < 2) return std::nullopt;
        // After the length come one byte of sample precision, the height and then the width, hence
        // the height at pos + 3 and the width at pos + 5.
        if (is_jpeg_frame_marker(*marker)) return both(r.be(pos + 5, 2), r.be(pos + 3, 2));
        pos += *length;
    }
}

std::optional<Size> bmp(const Reader& r) {
    if (!r.starts_with("BM")) return std::nullopt;
    const auto header = r.le(14, 4);
    if (!header) return std::nullopt;
    // The 12-byte header stores 16-bit sizes; the longer ones store signed 32-bit sizes.
    if (*header == 12) return both(r.le(18, 2), r.le(20, 2));
    const auto width = r.le(18, 4), height = r.le(22, 4);
    if (!width || !height) return std::nullopt;
    // Rows run top down when the height is negative.
    const auto magnitude = [](uint32_t v) { return int32_t(v) < 0 ? uint32_t(-int64_t(int32_t(v))) : v; };
    // Negating in 64 bits keeps the most negative value valid: FFFFFF38 is -200 and becomes 200,
    // 80000000 becomes 2147483648.
    return Size{magnitude(*width), magnitude(*height)};
}

std::optional<Size> tiff(const Reader& r) {
    const bool little = r.starts_with("II") && r.at(2) == uint8_t{42} && r.at(3) == uint8_t{0};
    const bool big = r.starts_with("MM") && r.at(2) == uint8_t{0} && r.at(3) == uint8_t{42};
    if (!little && !big) return std::nullopt;
    auto read = [&](size_t offset, size_t count) {
        return little ? r.le(offset, count) : r.be(offset, count);
    };
    const auto ifd = read(4, 4);
    if (!ifd) return std::nullopt;
    const auto entries = read(*ifd, 2);
    if (!entries) return std::nullopt;
    std::optional<uint32_t> width, height;
    for (uint32_t i = 0; i < *entries; ++i) {
        // Entries are 12 bytes long and follow the two-byte count. The sum is done in size_t
        // because the directory offset comes from the file and may be close to the 32-bit limit.
        const size_t entry = size_t(*ifd) + 2 + size_t(i) * 12;
        const auto tag = read(entry, 2), type = read(entry + 2, 2);
        if (!tag || !type) return std::nullopt;
        if (*tag != 256 && *tag != 257) continue;
        // Type 3 is a 16-bit value and type 4 a 32-bit one, both stored in the entry itself from
        // byte 8. Another type leaves the side empty, so the probe gives up.
        const auto value = *type == 3 ? read(entry + 8, 2) : *type == 4 ? read(entry + 8, 4) : std::nullopt;
        (*tag == 256 ? width : height) = value;
    }
    return both(width, height);
}

std::optional<Size> pnm(const Reader& r) {
    const auto kind = r.at(1);
    if (r.at(0) != uint8_t{'P'} || !kind || *kind < '1' || *kind > '6') return std::nullopt;
    size_t pos = 2;
    // Skips blanks and '#' comments, then reads one decimal number, leaving pos on the first
    // character after it for the next call. "P6 # a", a new line and "640 480" give 640, then 480.
    auto number = [&]() -> std::optional<uint32_t> {
        while (true) {
            const auto c = r.at(pos);
            if (!c) return std::nullopt;
            if (*c == '#') {
                while (r.at(pos) && r.at(pos) != uint8_t{'\n'}) ++pos;
            } else if (*c == ' ' || *c == '\t' || *c == '\r' || *c == '\n') {
                ++pos;
            } else {
                break;
            }
        }
        uint64_t v = 0;
        size_t digits = 0;
        for (auto c = r.at(pos); c && *c >= '0' && *c <= '9'; c = r.at(++pos), ++digits) {
            v = v * 10 + uint64_t(*c - '0');
            // Testing after each digit keeps v far below the 64-bit limit, however many digits
            // follow.
            if (v > UINT32_MAX) return std::nullopt;
        }
        if (digits == 0) return std::nullopt;
        return uint32_t(v);
    };
    // The two calls share pos, so they must stay separate statements; as arguments of both their
    // order would be unspecified.
    const auto width = number();
    const auto height = number();
    return both(width, height);
}

std::optional<Size> webp(const Reader& r) {
    if (!r.starts_with("RIFF") || !r.starts_with("WEBP", 8)) return std::nullopt;
    if (r.starts_with("VP8 ", 12)) {
        const auto w = r.le(26, 2), h = r.le(28, 2);
        if (!w || !h) return std::nullopt;
        // The low 14 bits hold the size; the top two are a scaling hint and are masked off.
        return Size{*w & 0x3FFFu, *h & 0x3FFFu};
    }
    if (r.starts_with("VP8L", 12)) {
        const auto bits = r.le(21, 4);
        if (!bits) return std::nullopt;
        // Both sides are stored less one, in 14 bits each, packed one after the other: a stored
        // 639 means 640.
        return Size{(*bits & 0x3FFFu) + 1, ((*bits >> 14) & 0x3FFFu) + 1};
    }
    if (r.starts_with("VP8X", 12)) {
        const auto w = r.le(24, 3), h = r.le(27, 3);
        if (!w || !h) return std::nullopt;
        return Size{uint64_t(*w) + 1, uint64_t(*h) + 1};
    }
    return std::nullopt;
}

}  // namespace

std::optional<Size> probe(const uint8_t* bytes, size_t length) {
    if (!bytes) return std::nullopt;
    const Reader r(bytes, length);
    // The signatures differ from the first byte on, so at most one parser can accept the data and
    // the order does not affect the result.
    for (auto format : {png, jpeg, bmp, tiff, pnm, webp}) {
        if (auto size = format(r)) return size;
    }
    return std::nullopt;
}

}  // namespace tamsolen::image_header
