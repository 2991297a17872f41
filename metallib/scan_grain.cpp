// Digital grain, drawn straight into the picture: smooth value noise of cells `scale` texels wide
// on a lattice turned by `rotation`, in octaves, mixed from one noise shared by the channels and
// one of each channel's own by the chroma, gathered into clusters by an envelope of independent
// noise, scaled by the amount and the zone of the texel's tone and added to it. Each texel reads
// only itself, so the function runs in place.
#include "metallib/arguments/scan_grain.h"

#include <algorithm>
#include <cmath>

#include "metallib/colour.h"
#include "metallib/grain.h"
#include "metallib/processor.h"
#include "metallib/rows.h"
#include "metallib/texel_rows.h"

using namespace tsln::kl;

namespace {

using grain::kChunk;

constexpr float kClusterStrength = 0.9f;
// The grain of amount 100 in a mid-grey midtone: a standard deviation of about 5 % of the level.
constexpr float kStrength = 0.15f;
constexpr uint32_t kSaltShared = 16, kSaltRed = 24, kSaltGreen = 32, kSaltBlue = 40, kSaltCluster = 48;

struct ScanGrain {
    using Args = args::ScanGrain;
    Texture source, destination;
    uint32_t key;
    float amount;
    grain::Zones zones;
    int32_t octaves;
    float shared_weight, own_weight;
    float noise_norm;         // brings the octaves of value noise to unit variance
    float envelope_norm;      // and the clustered grain back to it
    float2 cell_u, cell_v;    // texel position to grain-cell coordinates
    float cluster_frequency;  // cluster cells per grain cell
    bool nothing_to_do;

    explicit ScanGrain(const Arguments& a)
        : source(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          key(grain::seed_key(a.value(Args::seed))),
          amount(kStrength * grain::zone_gain(2.0f * a.value(Args::amount))),
          zones{grain::zone_gain(a.value(Args::shadows)), grain::zone_gain(a.value(Args::midtones)),
                grain::zone_gain(a.value(Args::highlights))},
          octaves(grain::clamp_octaves(a.value(Args::layers))) {
        const float scale = grain::sane(a.value(Args::scale), 0.25f, 256.0f, 1.0f);
        const float chroma = grain::sane(a.value(Args::color), 0.0f, 1.0f, 0.0f);
        shared_weight = std::sqrt(1.0f - chroma);
        own_weight = std::sqrt(chroma);
        noise_norm = grain::octave_norm(octaves) / std::sqrt(grain::kValueNoiseVariance);
        const float angle = grain::sane(a.value(Args::rotation), -1000.0f, 1000.0f, 0.0f);
        const float c = std::cos(angle) / scale, s = std::sin(angle) / scale;
        cell_u = {c, -s};
        cell_v = {s, c};
        cluster_frequency = 1.0f / grain::sane(a.value(Args::cluster_size), 0.1f, 64.0f, 1.0f) / 4.0f;
        envelope_norm =
            1.0f / std::sqrt(1.0f + kClusterStrength * kClusterStrength * grain::kValueNoiseVariance);
        nothing_to_do = amount == 0.0f && colour::same_texture(source, destination);
    }

    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }

    // Unit-variance octaves of value noise at texels [x0, x0 + n) of row y.
    void octave_noise(uint32_t y, uint32_t x0, uint32_t n, uint32_t z, uint32_t salt, float frequency,
                      float* out) const {
        for (uint32_t i = 0; i < n; ++i) out[i] = 0.0f;
        const float py = float(y) + 0.5f;
        float weight = noise_norm, f = frequency;
        for (int32_t o = 0; o < octaves; ++o, weight *= 0.5f, f *= 2.0f) {
            const uint32_t k = grain::row_key(key, salt + uint32_t(o), 0, z);
            for (uint32_t i = 0; i < n; ++i) {
                const float px = float(x0 + i) + 0.5f;
                const float u = (px * cell_u.x + py * cell_u.y) * f;
                const float v = (px * cell_v.x + py * cell_v.y) * f;
                out[i] += weight * grain::value_noise(u, v, k);
            }
        }
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const { row(y, x, x + 1, z); }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (processor::has_avx2()) return row_avx2(y, x_begin, x_end, z);
        for (uint32_t x = x_begin; x < x_end; x += kChunk) chunk(y, x, std::min(kChunk, x_end - x), z);
    }
    // The same loops, eight texels an instruction where the processor can.
    __attribute__((target("avx2"), flatten)) void row_avx2(uint32_t y, uint32_t x_begin, uint32_t x_end,
                                                           uint32_t z) const {
        for (uint32_t x = x_begin; x < x_end; x += kChunk) chunk(y, x, std::min(kChunk, x_end - x), z);
    }

    void chunk(uint32_t y, uint32_t x0, uint32_t n, uint32_t z) const {
        float shared[kChunk], red[kChunk], green[kChunk], blue[kChunk], envelope[kChunk];
        octave_noise(y, x0, n, z, kSaltShared, 1.0f, shared);
        for (uint32_t i = 0; i < n; ++i) shared[i] *= shared_weight;
        if (own_weight > 0.0f) {
            octave_noise(y, x0, n, z, kSaltRed, 1.0f, red);
            octave_noise(y, x0, n, z, kSaltGreen, 1.0f, green);
            octave_noise(y, x0, n, z, kSaltBlue, 1.0f, blue);
            for (uint32_t i = 0; i < n; ++i) {
                red[i] = shared[i] + red[i] * own_weight;
                green[i] = shared[i] + green[i] * own_weight;
                blue[i] = shared[i] + blue[i] * own_weight;
            }
        } else {
            for (uint32_t i = 0; i < n; ++i) red[i] = green[i] = blue[i] = shared[i];
        }
        octave_noise(y, x0, n, z, kSaltCluster, cluster_frequency, envelope);
        // The envelope's noise has unit variance: scaled back to the single octave's swing.
        const float swing = kClusterStrength * std::sqrt(grain::kValueNoiseVariance);
        for (uint32_t i = 0; i < n; ++i) envelope[i] = (1.0f + swing * envelope[i]) * envelope_norm * amount;

        map_row(source, destination, y, x0, x0 + n, z, [&](const float4& t, uint32_t x) {
            const uint32_t i = x - x0;
            const float a = envelope[i] * zones.amplitude(grain::luma(t.x, t.y, t.z));
            return float4{t.x + red[i] * a, t.y + green[i] * a, t.z + blue[i] * a, t.w};
        });
    }
};
TSLN_ROW_KERNEL(ScanGrain);

}  // namespace
