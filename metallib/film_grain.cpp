// Analogue grain. The generator makes the grain on a texture of the film canvas's size: a zero-mean
// grain of unit variance per channel, smooth value noise of cells 1.5 × `scale` canvas texels wide
// on a lattice turned by `rotation`, optionally gathered into
// clusters by a smooth envelope of independent value noise (which keeps the mean at zero), and
// mixed from one grain shared by the channels and one of each channel's own by the chroma. The
// resampler lays it over the picture: every destination texel takes the mean of the grain texels
// its footprint covers (so the grain looks as a film scanned at the frame's resolution), scaled by
// the amount and by the zone of the texel's tone, and adds it to the texel. Both work in rows and
// read only what they need of other texels; the resampler reads and writes only its own texel of
// the picture, so it runs in place.
#include "metallib/arguments/film_grain.h"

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

// How far the cluster envelope swings about 1.
constexpr float kClusterStrength = 0.9f;
// A grain cell is this many canvas texels wide at scale 1.
constexpr float kGrainCell = 1.5f;
// A cluster cell is this many grain cells wide at cluster size 1.
constexpr float kClusterCells = 4.0f;
// Salts of the noise streams: the shared grain, the channels' own, the cluster octaves.
constexpr uint32_t kSaltShared = 1, kSaltRed = 2, kSaltCluster = 8;

template <class A, bool Bytes>
struct Generator {
    using Args = A;
    // Long rows: the work per texel is small and the row's loops run several texels at once.
    static constexpr uint32_t max_total_threads_per_threadgroup = 2048;
    static constexpr uint32_t thread_execution_width = 8;

    Texture grain_texture;
    uint32_t key;
    float2 grain_u, grain_v;  // texel position to grain-cell coordinates
    bool clustered;
    int32_t octaves;
    float shared_weight, own_weight;  // √(1 − chroma), √chroma: the channels' variance stays 1
    float envelope_norm;              // brings the clustered grain's variance back to 1
    float2 cell_u, cell_v;            // texel position to cluster-cell coordinates

    explicit Generator(const Arguments& a)
        : grain_texture(a.texture(Args::destination)), key(grain::seed_key(a.value(Args::seed))) {
        const float scale = grain::sane(a.value(Args::scale), 0.25f, 16.0f, 1.0f);
        clustered = a.value(Args::clustered) != 0;
        octaves = grain::clamp_octaves(a.value(Args::layers));
        const float chroma = grain::sane(a.value(Args::color), 0.0f, 1.0f, 0.0f);
        shared_weight = std::sqrt(1.0f - chroma);
        own_weight = std::sqrt(chroma);
        const float cell =
            grain::sane(a.value(Args::cluster_size), 0.1f, 64.0f, 1.0f) * kClusterCells * kGrainCell * scale;
        const float angle = grain::sane(a.value(Args::rotation), -1000.0f, 1000.0f, 0.0f);
        const float c = std::cos(angle), s = std::sin(angle);
        cell_u = {c / cell, -s / cell};
        cell_v = {s / cell, c / cell};
        const float grain_cell = kGrainCell * scale;
        grain_u = {c / grain_cell, -s / grain_cell};
        grain_v = {s / grain_cell, c / grain_cell};
        envelope_norm =
            clustered
                ? 1.0f / std::sqrt(1.0f + kClusterStrength * kClusterStrength * grain::kValueNoiseVariance)
                : 1.0f;
    }

    Extent extent() const { return grain_texture.extent(); }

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

    // Unit-variance value noise of grain cells at texels [x0, x0 + n) of row y.
    void grain_noise(uint32_t y, uint32_t x0, uint32_t n, uint32_t k, float weight, float* out) const {
        const float py = float(y) + 0.5f;
        for (uint32_t i = 0; i < n; ++i) {
            const float px = float(x0 + i) + 0.5f;
            const float u = px * grain_u.x + py * grain_u.y;
            const float v = px * grain_v.x + py * grain_v.y;
            out[i] = grain::value_noise(u, v, k) * weight;
        }
    }

    // The grain of texels [x0, x0 + n) of row y.
    void chunk(uint32_t y, uint32_t x0, uint32_t n, uint32_t z) const {
        float shared[kChunk], red[kChunk], green[kChunk], blue[kChunk], envelope[kChunk];
        const float unit = 1.0f / std::sqrt(grain::kValueNoiseVariance);
        grain_noise(y, x0, n, grain::row_key(key, kSaltShared, 0, z), unit * shared_weight, shared);
        if (own_weight > 0.0f) {
            // The channels' own grains from one hash per lattice point.
            const uint32_t k = grain::row_key(key, kSaltRed, 0, z);
            const float w = unit * own_weight;
            const float py = float(y) + 0.5f;
            for (uint32_t i = 0; i < n; ++i) {
                const float px = float(x0 + i) + 0.5f;
                const float u = px * grain_u.x + py * grain_u.y;
                const float v = px * grain_v.x + py * grain_v.y;
                float r, g, b;
                grain::value_noise3(u, v, k, r, g, b);
                red[i] = shared[i] + r * w;
                green[i] = shared[i] + g * w;
                blue[i] = shared[i] + b * w;
            }
        } else {
            for (uint32_t i = 0; i < n; ++i) red[i] = green[i] = blue[i] = shared[i];
        }

        for (uint32_t i = 0; i < n; ++i) envelope[i] = envelope_norm;
        if (clustered) {
            const float py = float(y) + 0.5f;
            float weight = kClusterStrength * grain::octave_norm(octaves), frequency = 1.0f;
            for (int32_t o = 0; o < octaves; ++o, weight *= 0.5f, frequency *= 2.0f) {
                const uint32_t k = grain::row_key(key, kSaltCluster + uint32_t(o), 0, z);
                const float w = weight * envelope_norm;
                for (uint32_t i = 0; i < n; ++i) {
                    const float px = float(x0 + i) + 0.5f;
                    const float u = (px * cell_u.x + py * cell_u.y) * frequency;
                    const float v = (px * cell_v.x + py * cell_v.y) * frequency;
                    envelope[i] += w * grain::value_noise(u, v, k);
                }
            }
        }

        if constexpr (!Bytes) {
            if (uint16_t* out = grain_texture.row_half4(y, z)) {
                out += size_t(x0) * 4;
                for (uint32_t i = 0; i < n; ++i) {
                    out[4 * i + 0] = grain::to_half(red[i] * envelope[i]);
                    out[4 * i + 1] = grain::to_half(green[i] * envelope[i]);
                    out[4 * i + 2] = grain::to_half(blue[i] * envelope[i]);
                    out[4 * i + 3] = 0;
                }
                return;
            }
        }
        for (uint32_t i = 0; i < n; ++i) {
            const float4 v{red[i] * envelope[i], green[i] * envelope[i], blue[i] * envelope[i], 0.0f};
            if constexpr (Bytes)
                grain_texture.write_uint({grain::to_byte(v.x), grain::to_byte(v.y), grain::to_byte(v.z), 128},
                                         x0 + i, y, z);
            else
                grain_texture.write(v, x0 + i, y, z);
        }
    }
};

using FilmGrainGenerator = Generator<args::FilmGrainGenerator, false>;
using FilmGrainGenerator8bit = Generator<args::FilmGrainGenerator8bit, true>;
TSLN_ROW_KERNEL(FilmGrainGenerator);
TSLN_ROW_KERNEL(FilmGrainGenerator8bit);

// Grain texels one row form gathers at once, and the widest footprint it takes (a frame far smaller
// than the canvas samples its grain more sparsely rather than reading without bound).
constexpr uint32_t kLine = 1024;
constexpr float kMaxFootprint = 256.0f;

// The grain texels a footprint [lo, hi) along one axis covers, with the share of each.
struct Footprint {
    float lo, hi, inverse_width;
    int32_t first, last;  // texel indices, not yet clamped to the texture

    static Footprint at(float centre, float width) {
        Footprint f;
        f.lo = centre - 0.5f * width;
        f.hi = centre + 0.5f * width;
        f.inverse_width = 1.0f / width;
        f.first = int32_t(std::floor(f.lo));
        f.last = int32_t(std::ceil(f.hi)) - 1;
        return f;
    }
    float share(int32_t i) const {
        return (std::min(hi, float(i + 1)) - std::max(lo, float(i))) * inverse_width;
    }
};

template <class A, bool Bytes>
struct Resampler {
    using Args = A;
    Texture picture, destination, grain_texture;
    float scale;
    float amount;
    grain::Zones zones;
    float2 footprint;       // grain texels per destination texel, at least 1
    float2 texel_to_grain;  // destination texel position to grain texel position, about the centre
    bool nothing_to_do;

    explicit Resampler(const Arguments& a)
        : picture(a.texture(Args::source)),
          destination(a.texture(Args::destination)),
          grain_texture(a.texture(Args::grain)),
          scale(grain::sane(a.value(Args::scale), 0.1f, 100.0f, 1.0f)),
          amount(kStrength * grain::zone_gain(a.value(Args::amount))),
          zones{grain::zone_gain(a.value(Args::shadows)), grain::zone_gain(a.value(Args::midtones)),
                grain::zone_gain(a.value(Args::highlights))} {
        const Extent e = destination.extent(), g = grain_texture.extent();
        texel_to_grain = {float(g.width) / (float(e.width) * scale),
                          float(g.height) / (float(e.height) * scale)};
        footprint = {std::clamp(texel_to_grain.x, 1.0f, kMaxFootprint),
                     std::clamp(texel_to_grain.y, 1.0f, kMaxFootprint)};
        nothing_to_do = amount == 0.0f && colour::same_texture(picture, destination);
    }

    // The grain of amount 100 in a mid-grey midtone: a standard deviation of about 5 % of the level
    // at 1080p.
    static constexpr float kStrength = 0.25f;

    Extent extent() const { return nothing_to_do ? Extent{0, 0, 0} : destination.extent(); }

    float grain_x(uint32_t x) const {
        const float w = float(destination.get_width());
        return ((float(x) + 0.5f) - 0.5f * w) * texel_to_grain.x + 0.5f * float(grain_texture.get_width());
    }

    float4 grain_texel(uint32_t x, uint32_t y, uint32_t z) const {
        if constexpr (Bytes) {
            const uint4 b = grain_texture.read_uint(x, y, z);
            return {grain::from_byte(b.x), grain::from_byte(b.y), grain::from_byte(b.z), 0.0f};
        } else {
            return grain_texture.read(x, y, z);
        }
    }

    // line[j] = the footprint-weighted sum over the grain rows of row y, of grain column first + j.
    void gather_rows(const Footprint& rows, int32_t first, int32_t count, uint32_t z, float4* line) const {
        const int32_t gw = int32_t(grain_texture.get_width()), gh = int32_t(grain_texture.get_height());
        for (int32_t j = 0; j < count; ++j) line[j] = float4{};
        for (int32_t r = rows.first; r <= rows.last; ++r) {
            const float share = rows.share(r);
            if (!(share > 0.0f)) continue;
            const uint32_t gy = uint32_t(std::clamp(r, 0, gh - 1));
            // The columns inside the texture straight from the row; those beyond its sides repeat the
            // edge texels.
            const int32_t inside_begin = std::clamp(-first, 0, count);
            const int32_t inside_end = std::clamp(gw - first, inside_begin, count);
            const uint16_t* halves = Bytes ? nullptr : grain_texture.row_half4(gy, z);
            if (halves) {
                const uint16_t* p = halves + size_t(first + inside_begin) * 4;
                for (int32_t j = inside_begin; j < inside_end; ++j, p += 4) {
                    line[j].x += share * grain::from_half(p[0]);
                    line[j].y += share * grain::from_half(p[1]);
                    line[j].z += share * grain::from_half(p[2]);
                }
            } else {
                for (int32_t j = inside_begin; j < inside_end; ++j)
                    line[j] += grain_texel(uint32_t(first + j), gy, z) * share;
            }
            if (inside_begin > 0) {
                const float4 edge = grain_texel(0, gy, z) * share;
                for (int32_t j = 0; j < inside_begin; ++j) line[j] += edge;
            }
            if (inside_end < count) {
                const float4 edge = grain_texel(uint32_t(gw - 1), gy, z) * share;
                for (int32_t j = inside_end; j < count; ++j) line[j] += edge;
            }
        }
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const { row(y, x, x + 1, z); }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const float h = float(destination.get_height());
        const float gy =
            ((float(y) + 0.5f) - 0.5f * h) * texel_to_grain.y + 0.5f * float(grain_texture.get_height());
        const Footprint rows = Footprint::at(gy, footprint.y);
        // Destination texels per pass, so that their grain columns fit the line.
        const uint32_t per_pass =
            std::max<uint32_t>(1, uint32_t(float(kLine - 2 - uint32_t(footprint.x)) / texel_to_grain.x));
        float4 line[kLine];
        float3 grain_of[kChunk];
        for (uint32_t x0 = x_begin; x0 < x_end;) {
            const uint32_t n = std::min({x_end - x0, kChunk, per_pass});
            const int32_t first = Footprint::at(grain_x(x0), footprint.x).first;
            const int32_t last = Footprint::at(grain_x(x0 + n - 1), footprint.x).last;
            const int32_t count = std::min<int32_t>(last - first + 1, int32_t(kLine));
            gather_rows(rows, first, count, z, line);
            for (uint32_t i = 0; i < n; ++i) {
                const Footprint columns = Footprint::at(grain_x(x0 + i), footprint.x);
                float3 sum{};
                const int32_t end = std::min(columns.last, first + count - 1);
                for (int32_t c = std::max(columns.first, first); c <= end; ++c) {
                    const float4& l = line[c - first];
                    sum += l.xyz() * columns.share(c);
                }
                grain_of[i] = sum;
            }
            map_row(picture, destination, y, x0, x0 + n, z, [&](const float4& t, uint32_t x) {
                const float3& g = grain_of[x - x0];
                const float a = amount * zones.amplitude(grain::luma(t.x, t.y, t.z));
                return float4{t.x + g.x * a, t.y + g.y * a, t.z + g.z * a, t.w};
            });
            x0 += n;
        }
    }
};

using FilmGrainResampler = Resampler<args::FilmGrainResampler, false>;
using FilmGrainResampler8bit = Resampler<args::FilmGrainResampler8bit, true>;
TSLN_ROW_KERNEL(FilmGrainResampler);
TSLN_ROW_KERNEL(FilmGrainResampler8bit);

}  // namespace
