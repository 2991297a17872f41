// The image header probe: bounds-checked reads of PNG, JPEG, BMP, TIFF, PNM and WebP headers, which
// must never read past the bytes they are given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gpu/io/image_header.h"

namespace {

using tamsolen::fuzz::Bytes;

void put_be(Bytes& b, std::uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_le(Bytes& b, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put(Bytes& b, const char* text) {
    b.insert(b.end(), text, text + std::strlen(text));
}

// The headers of a 3 x 2 picture in each format the probe knows, as their writers lay them out.
tamsolen::fuzz::Seeds headers() {
    tamsolen::fuzz::Seeds seeds;
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    put_be(png, 13, 4);
    put(png, "IHDR");
    put_be(png, 3, 4);
    put_be(png, 2, 4);
    png.insert(png.end(), {8, 6, 0, 0, 0, 0x12, 0x34, 0x56, 0x78});
    seeds.emplace_back("header.png", png);

    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    put_be(jpeg, 16, 2);
    put(jpeg, "JFIF");
    jpeg.insert(jpeg.end(), {0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    jpeg.insert(jpeg.end(), {0xFF, 0xC0});
    put_be(jpeg, 17, 2);
    jpeg.push_back(8);
    put_be(jpeg, 2, 2);
    put_be(jpeg, 3, 2);
    jpeg.insert(jpeg.end(), {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1, 0xFF, 0xD9});
    seeds.emplace_back("header.jpg", jpeg);

    Bytes bmp;
    put(bmp, "BM");
    put_le(bmp, 54 + 24, 4);
    put_le(bmp, 0, 4);
    put_le(bmp, 54, 4);
    put_le(bmp, 40, 4);
    put_le(bmp, 3, 4);
    put_le(bmp, static_cast<std::uint32_t>(-2), 4);  // rows top down
    put_le(bmp, 1, 2);
    put_le(bmp, 24, 2);
    bmp.resize(54, 0);
    seeds.emplace_back("header.bmp", bmp);

    for (const bool little : {true, false}) {
        Bytes tiff;
        auto put_n = [&](std::uint32_t v, int n) { little ? put_le(tiff, v, n) : put_be(tiff, v, n); };
        put(tiff, little ? "II" : "MM");
        put_n(42, 2);
        put_n(8, 4);
        put_n(2, 2);
        put_n(256, 2);  // width, a short
        put_n(3, 2);
        put_n(1, 4);
        put_n(3, 2);
        put_n(0, 2);
        put_n(257, 2);  // height, a long
        put_n(4, 2);
        put_n(1, 4);
        put_n(2, 4);
        put_n(0, 4);
        seeds.emplace_back(little ? "header_little.tif" : "header_big.tif", tiff);
    }

    Bytes vp8;
    put(vp8, "RIFF");
    put_le(vp8, 30, 4);
    put(vp8, "WEBPVP8 ");
    put_le(vp8, 10, 4);
    vp8.insert(vp8.end(), {0, 0, 0, 0x9d, 0x01, 0x2a});
    put_le(vp8, 3, 2);
    put_le(vp8, 2, 2);
    seeds.emplace_back("header_vp8.webp", vp8);

    Bytes vp8l;
    put(vp8l, "RIFF");
    put_le(vp8l, 26, 4);
    put(vp8l, "WEBPVP8L");
    put_le(vp8l, 5, 4);
    vp8l.push_back(0x2f);
    put_le(vp8l, (3 - 1) | ((2 - 1) << 14), 4);
    seeds.emplace_back("header_vp8l.webp", vp8l);

    Bytes vp8x;
    put(vp8x, "RIFF");
    put_le(vp8x, 30, 4);
    put(vp8x, "WEBPVP8X");
    put_le(vp8x, 10, 4);
    put_le(vp8x, 0, 4);
    put_le(vp8x, 3 - 1, 3);
    put_le(vp8x, 2 - 1, 3);
    seeds.emplace_back("header_vp8x.webp", vp8x);
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tamsolen::fuzz::write_seeds_if_asked(headers);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy of exactly the input's length, so that the sanitizer sees any read past its end.
    const std::vector<std::uint8_t> bytes(data, data + size);
    (void)tamsolen::image_header::probe(bytes.data(), bytes.size());
    return 0;
}
