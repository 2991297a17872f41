#pragma once

// Weight vectors for separable convolutions, built on the CPU.

#include <cstddef>
#include <utility>
#include <vector>

namespace tamsolen::math {

// A symmetric Gaussian of `size` taps centred on tap size / 2, summing to 1. A sigma that is not
// positive gives the unit impulse.
void make_gaussian_kernel(std::vector<float>& weights, size_t size, float sigma);

// One side of a Gaussian, tap 0 at the centre, for at most max(max_size, 16) taps (max_size from 17
// on), normalised over both sides; an untruncated tail is tapered to a parabola that reaches 0 past
// the end. `out.second[i]` is the weight mass still outside taps 0..i on one side. Accuracies
// outside (0, 1) are clamped into it; a sigma that is not positive gives the single tap {1}.
void make_gaussian_kernel(std::pair<std::vector<float>, std::vector<float>>& out, float sigma, float accuracy,
                          int max_size);

// `accuracy` moved into (0, 1): a value that is not a number becomes 0.001, values at or beyond
// either end the nearest representable value inside.
float clamp_accuracy(float accuracy);

// Appends `count` box widths whose repeated box filtering approximates a Gaussian of `sigma`.
void make_gaussian_boxes(std::vector<float>& widths, float sigma, size_t count);

// The deresolution kernel of `radius` pixels: a piecewise quadratic bell, odd length, summing to 1.
// Radius 0 (and a radius that is negative or not a number) gives {1}; radii are capped at
// kMaximumResamplerRadius.
void magic_resampler(float radius, std::vector<float>& weights);

// Beyond this a deresolution kernel would hold tens of thousands of taps per pixel.
inline constexpr float kMaximumResamplerRadius = 256.0f;

}  // namespace tamsolen::math
