#pragma once

// Test frames for the benchmarks, RGBA floats, rows from the top. A smooth picture lets every branch
// of a pass predict and neighbouring texels read neighbouring table entries; noise does neither, as
// grainy film scans and high-ISO footage do not. A pass is timed on both.

#include <cstddef>
#include <string>
#include <vector>

namespace tamsolen::bench {

enum class Picture { Smooth, Noise };

const char* name_of(Picture picture);
// Every level and hue once across the frame (a smooth gradient), or every texel drawn at random
// over 0 .. 1.2 in each colour (a fixed seed; the same frame every run); alpha is 1. Painted on
// every core.
std::vector<float> paint(Picture picture, int width, int height);
void paint(Picture picture, int width, int height, float* rgba, std::size_t row_floats);

}  // namespace tamsolen::bench
