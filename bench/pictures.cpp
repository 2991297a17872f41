#include "bench/pictures.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cstdint>

namespace tamsolen::bench {

namespace {

// A counter-based generator: each texel's value depends only on where it is, so rows can be
// painted in any order on any core and the frame is the same every run.
float random_at(uint64_t index) {
    uint64_t z = index + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    return float(z >> 40) / float(1u << 24);
}

}  // namespace

const char* name_of(Picture picture) {
    return picture == Picture::Smooth ? "smooth" : "noise";
}

void paint(Picture picture, int width, int height, float* rgba, std::size_t row_floats) {
    tbb::parallel_for(tbb::blocked_range<int>(0, height), [&](const tbb::blocked_range<int>& rows) {
        for (int y = rows.begin(); y < rows.end(); ++y) {
            float* p = rgba + std::size_t(y) * row_floats;
            const float v = float(y) / float(height);
            for (int x = 0; x < width; ++x, p += 4) {
                if (picture == Picture::Smooth) {
                    const float u = float(x) / float(width);
                    p[0] = 0.02f + 1.1f * u;
                    p[1] = 0.03f + 0.9f * v;
                    p[2] = 0.05f + 0.8f * (1.0f - u) * (0.3f + 0.7f * v);
                } else {
                    const uint64_t i = (uint64_t(y) * uint64_t(width) + uint64_t(x)) * 3;
                    for (int c = 0; c < 3; ++c) p[c] = 1.2f * random_at(i + uint64_t(c));
                }
                p[3] = 1.0f;
            }
        }
    });
}

std::vector<float> paint(Picture picture, int width, int height) {
    std::vector<float> pixels(std::size_t(width) * std::size_t(height) * 4);
    paint(picture, width, height, pixels.data(), std::size_t(width) * 4);
    return pixels;
}

}  // namespace tamsolen::bench
