/*
 * Computes filter weights as plain float vectors, keeping no state between calls. The weight
 * builders sample a bell and divide by a total, after catching unusable widths with negated
 * comparisons that NaN fails too. In the one-sided Gaussian, accuracy picks the length, a cap may
 * cut it, and an uncut tail is tapered before normalising.
 */
#include "gpu/passes/gaussian.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace tamsolen::math {

namespace {

constexpr float kSqrtTwoPi = 2.5066283f;
// The table form never grows past this many taps unless the caller allows more.
constexpr int kDefaultTapLimit = 16;

// Rewrites the end of a one-sided kernel as (n - m)^2 q^2, so that it reaches 0 just past the end
// instead of stopping at a step. q comes from the steepest tail of sqrt(weight) / distance.
void taper_tail(std::vector<float>& first) {
    const size_t n = first.size();
    const size_t middle = n / 2;
    float q = 0.0f;
    size_t start = middle + 2;
    // Walks inward from the last tap until the ratio stops falling. With sigma 4 and 16 taps the
    // ratios run 0.0297, 0.0234, 0.0238, so q is 0.0234 and tap 15 drops from 0.00088 to 0.00055
    // before normalising.
    for (size_t index = n - 1; index > middle; --index) {
        const size_t j = n - index;
        const float qj = std::sqrt(first[index]) / float(j);
        if (j > 1 && !(qj < q)) {
            start = index + 2;
            break;
        }
        q = qj;
    }
    for (size_t m = start; m < n; ++m) {
        const float d = float(n - m);
        first[m] = d * d * q * q;
    }
}

}  // namespace

float clamp_accuracy(float accuracy) {
    constexpr float kDefaultAccuracy = 0.001f;
    if (std::isnan(accuracy)) return kDefaultAccuracy;
    return std::clamp(accuracy, std::numeric_limits<float>::min(), std::nextafter(1.0f, 0.0f));
}

void make_gaussian_kernel(std::vector<float>& weights, size_t size, float sigma) {
    weights.resize(size);
    if (static_cast<long long>(size) <= 0) return;
    const size_t half = size / 2;
    if (!(sigma > 0.0f) || std::isinf(sigma)) {
        std::fill(weights.begin(), weights.end(), 0.0f);
        weights[half] = 1.0f;
        return;
    }
    for (size_t i = 0; i < size; ++i) {
        const float t = (float(i) - float(half)) / sigma;
        weights[i] = std::exp(-0.5f * t * t);
    }
    const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
    for (float& w : weights) w /= sum;
}

void make_gaussian_kernel(std::pair<std::vector<float>, std::vector<float>>& out, float sigma, float accuracy,
                          int max_size) {
    auto& [first, second] = out;
    const int limit = max_size >= 17 ? max_size : kDefaultTapLimit;
    if (!(sigma > 0.0f) || std::isinf(sigma)) {
        first.assign(1, 1.0f);
        second.assign(1, 0.0f);
        return;
    }
    // Solves exp(-r^2 / (2 sigma^2)) = accuracy for r: sigma 2 at 0.001 gives 7.43, so 8 + 1 = 9
    // taps.
    const float reach = std::ceil(std::sqrt(-2.0f * std::log(clamp_accuracy(accuracy))) * sigma) + 1.0f;
    const bool truncated = !(reach < float(limit));
    const size_t n = truncated ? size_t(limit) : size_t(reach);
    first.resize(n);
    second.resize(n);
    // A tiny sigma squared in float could underflow to 0 and turn tap 0 into 0 / 0.
    const double s = sigma;
    for (size_t i = 0; i < n; ++i) first[i] = float(std::exp(-0.5 * double(i) * double(i) / (s * s)));
    if (!truncated && n >= 4) taper_tail(first);

    // A cut kernel is divided by the area of the whole Gaussian, so the mass lost at the cut stays
    // visible in second. Otherwise the taps' own sum is used, the centre counted once and the
    // others twice.
    const float normaliser = truncated
                                 ? sigma * kSqrtTwoPi
                                 : first[0] + 2.0f * std::accumulate(first.begin() + 1, first.end(), 0.0f);
    for (float& w : first) w /= normaliser;
    second[0] = 0.5f - 0.5f * first[0];
    for (size_t i = 1; i < n; ++i) second[i] = second[i - 1] - first[i];
}

void make_gaussian_boxes(std::vector<float>& widths, float sigma, size_t count) {
    if (static_cast<long long>(count) <= 0 || !std::isfinite(sigma)) return;
    const double n = double(count), variance = 12.0 * double(sigma) * double(sigma);
    // A box of width w has variance (w^2 - 1) / 12. Sigma 2 with 3 boxes gives ideal 4.12, wl 3,
    // wu 5 and m = round(1.5) = 2, so 3, 3, 5 are appended.
    const double ideal = std::sqrt(variance / n + 1.0);
    double wl = std::floor(ideal);
    if (std::fmod(wl, 2.0) == 0.0) wl -= 1.0;
    const double wu = wl + 2.0;
    const double m = std::round((variance - n * wl * wl - 4.0 * n * wl - 3.0 * n) / (-4.0 * wl - 4.0));
    for (size_t i = 0; i < count; ++i) widths.push_back(double(i) < m ? float(wl) : float(wu));
}

void magic_resampler(float radius, std::vector<float>& weights) {
    weights.clear();
    if (!(radius > 0.0f)) {
        weights.push_back(1.0f);
        return;
    }
    // Capped before the conversion to int, which an infinite radius would make undefined.
    radius = std::min(radius, kMaximumResamplerRadius);
    int m = int(std::ceil(1.5f * radius));
    if (m < 5) m = 4;
    const int h = int(std::ceil(float(m) * 0.5f));
    // Both branches give an odd end. Radius 1 has m 4, h 2 and end 7: 15 weights, of which the
    // middle three are 0.079, 0.842, 0.079 and the rest 0.
    const int end = h % 2 == 1 ? h + 4 : h + 5;
    weights.reserve(size_t(2 * end + 1));
    for (int i = -end; i <= end; ++i) {
        const float t = float(i) / radius;
        float w = 0.0f;
        if (t > -1.5f && t < -0.5f)
            w = 0.5f * (t + 1.5f) * (t + 1.5f);
        else if (t >= -0.5f && t <= 0.5f)
            w = 1.3333334f - t * t;
        else if (t > 0.5f && t < 1.5f)
            w = 0.5f * (t - 1.5f) * (t - 1.5f);
        weights.push_back(w);
    }
    const float sum = std::accumulate(weights.begin(), weights.end(), 0.0f);
    for (float& w : weights) w /= sum;
}

}  // namespace tamsolen::math
