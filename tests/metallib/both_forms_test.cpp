// Every compute function of the installed library that has a row form runs both ways, a row at a time
// and texel by texel (the dispatch switch of mtl/compute.h), on noise with NaN and infinite texels in
// 32-bit and 16-bit float textures, at widths off the vector lanes. The two must agree within the
// 16-bit step, NaN where NaN.
//
// A new function with a row form adds one row to functions() below (image<args::X>(bind) for one of
// an image pass's shape); the coverage test fails until it has one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gpu/command.h"
#include "gpu/memory.h"
#include "gpu/texture.h"
#include "metallib/arguments/bloom.h"
#include "metallib/arguments/ca_reduction.h"
#include "metallib/arguments/camera_exposure_comp.h"
#include "metallib/arguments/camera_profile.h"
#include "metallib/arguments/channels.h"
#include "metallib/arguments/clipping_colors.h"
#include "metallib/arguments/clut_normalize.h"
#include "metallib/arguments/color_checker.h"
#include "metallib/arguments/color_head.h"
#include "metallib/arguments/convolution.h"
#include "metallib/arguments/edges.h"
#include "metallib/arguments/false_colors.h"
#include "metallib/arguments/fast_blur.h"
#include "metallib/arguments/film_compression.h"
#include "metallib/arguments/film_expand.h"
#include "metallib/arguments/film_grain.h"
#include "metallib/arguments/film_print.h"
#include "metallib/arguments/film_profile.h"
#include "metallib/arguments/film_saturation.h"
#include "metallib/arguments/gate_weave.h"
#include "metallib/arguments/halation.h"
#include "metallib/arguments/halation_bloom_mixer.h"
#include "metallib/arguments/overlay.h"
#include "metallib/arguments/pass.h"
#include "metallib/arguments/resample.h"
#include "metallib/arguments/scan_grain.h"
#include "metallib/arguments/transfer.h"
#include "metallib/arguments/vignette.h"
#include "metallib/arguments/white_balance.h"
#include "metallib/half.h"
#include "mtl/compute.h"
#include "mtl/device.h"
#include "mtl/library.h"

namespace tamsolen {
namespace {

namespace args = tsln::kl::args;
using Format = TextureDesc::PixelFormat;

const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;

// The step of a 16-bit float at the larger magnitude of a and b (its subnormal step below 2^-14).
float half_step(float a, float b) {
    const float m = std::max(std::abs(a), std::abs(b));
    if (m < 0x1p-14f) return 0x1p-24f;
    return std::ldexp(1.0f, std::ilogb(m) - 10);
}

// Both NaN, the same infinity, or both finite and within one 16-bit step.
bool agree(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b)) return a == b;
    return std::abs(a - b) <= half_step(a, b);
}

// Noise in [-0.5, 2) with NaN, both infinities, values past the 16-bit range, tiny values and -0
// among it, at fixed positions; the same seed gives the same values.
std::vector<float> noise(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 2.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              70000.0f,
                              1e-8f,
                              -0.0f};
    std::vector<float> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = i % 13 == 5 ? specials[(i / 13) % 6] : value(random);
    return v;
}

// The texture's storage from floats, and back.
std::vector<float> storage_of(Format format, const std::vector<float>& floats) {
    if (format != TextureDesc::rgba16float) return floats;
    std::vector<float> storage((floats.size() + 1) / 2);
    auto* halves = reinterpret_cast<uint16_t*>(storage.data());
    for (size_t i = 0; i < floats.size(); ++i) halves[i] = tsln::kl::float_to_half(floats[i]);
    return storage;
}
std::vector<float> floats_of(Format format, const std::vector<float>& storage) {
    if (format != TextureDesc::rgba16float) return storage;
    const auto* halves = reinterpret_cast<const uint16_t*>(storage.data());
    std::vector<float> v(storage.size() * 2);
    for (size_t i = 0; i < v.size(); ++i) v[i] = tsln::kl::half_to_float(halves[i]);
    return v;
}

// The frames of one case: the source's and the destination's format and the grid's size.
struct Shape {
    const char* name;
    Format source, destination;
    uint32_t width, height;
};

// Widths off the 4-, 8- and 16-texel blocks of the row forms, one texel, one row; both float widths,
// and a frame converted from one to the other.
const Shape kShapes[] = {
    {"float 37x5", TextureDesc::rgba32float, TextureDesc::rgba32float, 37, 5},
    {"float 67x3", TextureDesc::rgba32float, TextureDesc::rgba32float, 67, 3},
    {"float 1x1", TextureDesc::rgba32float, TextureDesc::rgba32float, 1, 1},
    {"half 37x5", TextureDesc::rgba16float, TextureDesc::rgba16float, 37, 5},
    {"half 67x3", TextureDesc::rgba16float, TextureDesc::rgba16float, 67, 3},
    {"half 9x1", TextureDesc::rgba16float, TextureDesc::rgba16float, 9, 1},
    {"half to float 35x4", TextureDesc::rgba16float, TextureDesc::rgba32float, 35, 4},
    {"float to half 19x2", TextureDesc::rgba32float, TextureDesc::rgba16float, 19, 2},
};

// One run of a function: it makes the inputs from fixed seeds, so that both runs see the same, and
// gathers everything the function writes as floats.
class Trial {
  public:
    Trial(const void* queue, const Shape& shape) : queue_(queue), shape_(shape) {}

    uint32_t width() const { return shape_.width; }
    uint32_t height() const { return shape_.height; }
    size_t texels() const { return size_t(shape_.width) * shape_.height; }

    // A source frame of noise.
    std::shared_ptr<TextureHolder> source(unsigned seed) {
        return texture(frame(shape_.source), noise(texels() * 4, seed));
    }
    // A destination frame that holds noise before the run.
    std::shared_ptr<TextureHolder> destination(unsigned seed = 99) {
        auto t = texture(frame(shape_.destination), noise(texels() * 4, seed));
        written_textures_.push_back(t);
        return t;
    }
    std::shared_ptr<TextureHolder> texture(const TextureDesc& desc, const std::vector<float>& floats) {
        return desc.make(queue_, storage_of(desc.pixel_format, floats).data());
    }
    std::shared_ptr<MemoryHolder> buffer(const std::vector<float>& floats) {
        return MemoryHolder::Make(queue_, floats.data(), floats.size() * sizeof(float),
                                  MemoryDesc::read_write);
    }
    // A buffer of `count` floats that the function writes, holding noise before the run.
    std::shared_ptr<MemoryHolder> written_buffer(size_t count, unsigned seed = 98) {
        auto b = buffer(noise(count, seed));
        written_buffers_.push_back(b);
        return b;
    }

    // One dispatch over the grid; `bind` sets the arguments.
    void dispatch(const char* function, const std::function<void(CommandEncoder&)>& bind) {
        dispatch_over(function, shape_.width, shape_.height, bind);
    }
    // One dispatch over a grid of another size (a texture of the function's own).
    void dispatch_over(const char* function, size_t width, size_t height,
                       const std::function<void(CommandEncoder&)>& bind) {
        Function f(queue_, function, true, kLibrary);
        f.execute([&](CommandEncoder& e) {
            bind(e);
            return CommandEncoder::Size{width, height, 1};
        });
    }
    const void* queue() const { return queue_; }

    std::vector<float> written() const {
        std::vector<float> all;
        for (const auto& t : written_textures_) {
            std::vector<float> storage;
            EXPECT_FALSE(t->get_contents(storage));
            const std::vector<float> v = floats_of(t->get_pixel_format(), storage);
            all.insert(all.end(), v.begin(), v.end());
        }
        for (const auto& b : written_buffers_) {
            std::vector<uint8_t> bytes;
            EXPECT_FALSE(b->get_contents(bytes));
            const size_t at = all.size();
            all.resize(at + bytes.size() / sizeof(float));
            std::memcpy(all.data() + at, bytes.data(), (all.size() - at) * sizeof(float));
        }
        return all;
    }

  private:
    TextureDesc frame(Format format) const {
        TextureDesc d;
        d.width = shape_.width;
        d.height = shape_.height;
        d.pixel_format = format;
        return d;
    }

    const void* queue_;
    Shape shape_;
    std::vector<std::shared_ptr<TextureHolder>> written_textures_;
    std::vector<std::shared_ptr<MemoryHolder>> written_buffers_;
};

// A row of the table: a function and how one run of it binds its arguments.
struct Case {
    const char* function;
    std::function<void(Trial&)> run;
};

// A function of an image pass's shape: a source of noise at 0, a destination at 1, then `bind`.
template <class Args>
Case image(std::function<void(CommandEncoder&)> bind = [](CommandEncoder&) {}) {
    return {Args::name, [bind](Trial& r) {
                const auto source = r.source(1);
                const auto destination = r.destination();
                r.dispatch(Args::name, [&](CommandEncoder& e) {
                    e.set(Args::source, source);
                    e.set(Args::destination, destination);
                    bind(e);
                });
            }};
}

// An image function that also reads a texture of its own (a LUT, an overlay).
template <class Args>
Case image_with(
    tsln::kl::TextureArgument extra, TextureDesc desc, std::function<void(std::vector<float>&)> shape_values,
    std::function<void(CommandEncoder&)> bind = [](CommandEncoder&) {}) {
    return {Args::name, [=](Trial& r) {
                std::vector<float> values = noise(desc.width * desc.height * desc.depth * 4, 7);
                shape_values(values);
                const auto texture = r.texture(desc, values);
                const auto source = r.source(1);
                const auto destination = r.destination();
                r.dispatch(Args::name, [&](CommandEncoder& e) {
                    e.set(Args::source, source);
                    e.set(Args::destination, destination);
                    e.set(extra, texture);
                    bind(e);
                });
            }};
}

TextureDesc lattice(size_t n, Format format) {
    TextureDesc d;
    d.width = d.height = d.depth = n;
    d.type = TextureDesc::i3d;
    d.pixel_format = format;
    return d;
}
TextureDesc picture(size_t width, size_t height, Format format) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.pixel_format = format;
    return d;
}

// A table of entries in [0, 1], as a baked LUT holds.
void unit_entries(std::vector<float>& v) {
    for (float& e : v) e = std::isfinite(e) ? std::clamp(e * 0.5f, 0.0f, 1.0f) : 0.5f;
}
void noise_entries(std::vector<float>&) {}

template <class Args>
void bind_channel_transform(CommandEncoder& e) {
    const uint32_t on = 1;
    e.set(Args::a, 0.7f);
    e.set(Args::b, 1.0f);
    e.set(Args::switch_on, &on, sizeof on);
    e.set(Args::direction, int32_t(0));
    e.set(Args::kind, int32_t(0));
}

// The split of a frame's channel into a buffer `shrink` times smaller each way (averaged), its
// transform on or off.
Case split(uint32_t shrink, bool transform) {
    return {args::ImageToOneChannel::name, [=](Trial& r) {
                using A = args::ImageToOneChannel;
                const uint32_t width = (r.width() + shrink - 1) / shrink,
                               height = (r.height() + shrink - 1) / shrink;
                const auto source = r.source(4);
                const auto channel = r.written_buffer(size_t(width) * height);
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::channel, channel);
                    e.set(A::width, int32_t(width));
                    e.set(A::height, int32_t(height));
                    e.set(A::index, int32_t(1));
                    bind_channel_transform<A>(e);
                    const uint32_t on = transform;
                    e.set(A::switch_on, &on, sizeof on);
                });
            }};
}

// The join of a channel buffer `shrink` times smaller each way (read back linearly) into a frame.
Case join(uint32_t shrink) {
    return {args::OneChannelToImage::name, [=](Trial& r) {
                using A = args::OneChannelToImage;
                const uint32_t width = (r.width() + shrink - 1) / shrink,
                               height = (r.height() + shrink - 1) / shrink;
                const auto source = r.source(6);
                const auto destination = r.destination(7);
                const auto channel = r.buffer(noise(size_t(width) * height, 8));
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::destination, destination);
                    e.set(A::channel, channel);
                    e.set(A::width, int32_t(width));
                    e.set(A::height, int32_t(height));
                    e.set(A::index, int32_t(2));
                    bind_channel_transform<A>(e);
                });
            }};
}

// The fringe mask from the analysis picture, the blurred picture and the edge map it is written
// over (the destination itself, `in_place`, or a texture of its own).
Case ca_overlay(bool in_place) {
    return {args::CAReductionOverlay::name, [=](Trial& r) {
                using A = args::CAReductionOverlay;
                const auto source = r.source(1);
                const auto destination = r.destination();
                const auto edges = in_place ? destination : r.source(12);
                const auto blurred = r.source(13);
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::destination, destination);
                    e.set(A::edges, edges);
                    e.set(A::blurred, blurred);
                    e.set(A::amount, 0.8f);
                    e.set(A::reach, 0.75f);
                });
            }};
}

// The correction of a frame from a mask and an average of the analysis size, `analysis` wide and
// tall (0: the frame's own size).
Case ca_correction(uint32_t analysis) {
    return {args::CAReduction::name, [=](Trial& r) {
                using A = args::CAReduction;
                const auto source = r.source(1);
                const auto destination = r.destination();
                const uint32_t w = analysis ? analysis : r.width(), h = analysis ? analysis : r.height();
                std::vector<float> mask = noise(size_t(w) * h * 4, 14);
                unit_entries(mask);
                const auto mask_texture = r.texture(picture(w, h, TextureDesc::rgba16float), mask);
                const auto average =
                    r.texture(picture(w, h, TextureDesc::rgba32float), noise(size_t(w) * h * 4, 15));
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::destination, destination);
                    e.set(A::mask, mask_texture);
                    e.set(A::average, average);
                });
            }};
}

template <class Args>
Case convolution(std::vector<float> weights, int32_t edge_mode) {
    return {Args::name, [=](Trial& r) {
                const auto source = r.buffer(noise(r.texels(), 5));
                const auto destination = r.written_buffer(r.texels());
                const auto taps = r.buffer(weights);
                r.dispatch(Args::name, [&](CommandEncoder& e) {
                    e.set(Args::source, source);
                    e.set(Args::destination, destination);
                    e.set(Args::width, int32_t(r.width()));
                    e.set(Args::height, int32_t(r.height()));
                    e.set(Args::weights, taps);
                    e.set(Args::count, int32_t(weights.size()));
                    e.set(Args::edge_mode, edge_mode);
                    e.set(Args::channel, int32_t(0));
                });
            }};
}

// The false colours' table: 16 zones of noise.
const std::vector<float> kZones = noise(16 * 3, 11);
// Six patches of CIELAB values across the chart's range, with a NaN among them.
const std::vector<float> kPatches = {
    50, 10, -20, 96, 0, 0, 20, 60, 40, 70, -40, 80, 5, 0.5, 0, 60, std::numeric_limits<float>::quiet_NaN(),
    10};

// The film profile with the first `luts` of its three LUTs bound (tables of entries in [0, 1] in the
// given float width), its compression, push and paper compensation as asked.
Case film_profile(size_t luts, Format format, bool compression, float iso_index, bool compensate_paper) {
    return {args::FilmProfile::name, [=](Trial& r) {
                using A = args::FilmProfile;
                const tsln::kl::TextureArgument slots[] = {A::first_lut, A::second_lut, A::third_lut};
                std::vector<std::shared_ptr<TextureHolder>> tables;
                for (size_t i = 0; i < luts; ++i) {
                    std::vector<float> values = noise(9 * 9 * 9 * 4, unsigned(20 + i));
                    unit_entries(values);
                    tables.push_back(r.texture(lattice(9, format), values));
                }
                image<A>([&](CommandEncoder& e) {
                    for (size_t i = 0; i < luts; ++i) e.set(slots[i], tables[i]);
                    e.set(A::profile_impact, 0.8f);
                    e.set(A::iso_index, iso_index);
                    e.set(A::iso_weight, std::exp(-2.0f * iso_index * iso_index));
                    e.set(A::compression_enabled, compression);
                    e.set(A::compression_impact, 0.7f);
                    e.set(A::compensate_paper, compensate_paper);
                }).run(r);
            }};
}

// The fast blur's line pass along `direction`, with pairs whose offsets reach past the borders of
// a small frame and fall between texels and on them.
Case fast_blur_line(math::float2 direction) {
    return {args::Convolve2Line::name, [=](Trial& r) {
                using A = args::Convolve2Line;
                const auto weights = r.buffer({0.3f, 0.15f, 0.04f, 0.01f});
                const auto offsets = r.buffer({0.25f, 2.6f, 4.0f, 40.5f});
                image<A>([&](CommandEncoder& e) {
                    e.set(A::weights, weights);
                    e.set(A::offsets, offsets);
                    e.set(A::count, int32_t(4));
                    e.set(A::direction, direction);
                }).run(r);
            }};
}

// The bilinear resample of a source of noise of its own size and format into the grid.
Case resampled(TextureDesc desc) {
    return {args::Bilinear::name, [=](Trial& r) {
                using A = args::Bilinear;
                const auto source = r.texture(desc, noise(desc.width * desc.height * 4, 17));
                const auto destination = r.destination();
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::destination, destination);
                });
            }};
}

// A grain texture as the generator makes it: finite values of a few units.
void grain_entries(std::vector<float>& v) {
    for (float& e : v) e = std::isfinite(e) ? std::clamp(e * 2.0f - 1.5f, -4.0f, 4.0f) : 0.0f;
}

template <class Args>
void bind_grain_generator(CommandEncoder& e, int32_t clustered) {
    e.set(Args::clustered, clustered);
    e.set(Args::cluster_size, 1.6f);
    e.set(Args::scale, 1.2f);
    e.set(Args::layers, int32_t(2));
    e.set(Args::color, 0.5f);
    e.set(Args::rotation, 1.0f);
    e.set(Args::seed, 0.375f);
}

template <class Args>
void bind_grain_resampler(CommandEncoder& e) {
    e.set(Args::scale, 1.3f);
    e.set(Args::amount, 0.6f);
    e.set(Args::shadows, 0.57f);
    e.set(Args::midtones, 0.7775f);
    e.set(Args::highlights, 0.9f);
}

// The 8-bit grain texture is no float frame: the 8-bit generator's grain is seen through the 8-bit
// resampler.
Case eight_bit_grain() {
    return {args::FilmGrainGenerator8bit::name, [](Trial& r) {
                TextureDesc grain_desc =
                    picture(r.width() * 3 + 1, r.height() * 2 + 1, TextureDesc::rgba8uint);
                const auto grain = grain_desc.make(r.queue());
                const auto source = r.source(1);
                r.dispatch_over(args::FilmGrainGenerator8bit::name, grain_desc.width, grain_desc.height,
                                [&](CommandEncoder& e) {
                                    using A = args::FilmGrainGenerator8bit;
                                    e.set(A::source, source);
                                    e.set(A::destination, grain);
                                    bind_grain_generator<A>(e, 1);
                                });
                const auto destination = r.destination();
                r.dispatch(args::FilmGrainResampler8bit::name, [&](CommandEncoder& e) {
                    using A = args::FilmGrainResampler8bit;
                    e.set(A::source, destination);
                    e.set(A::destination, destination);
                    e.set(A::grain, grain);
                    bind_grain_resampler<A>(e);
                });
            }};
}

// Every function of the library with a row form, one row each.
const std::vector<Case>& functions() {
    static const std::vector<Case> all = {
        image<args::Pass>(),
        image<args::WhiteBalance>([](CommandEncoder& e) {
            e.set(args::WhiteBalance::temperature, 0.3f);
            e.set(args::WhiteBalance::tint, -0.2f);
        }),
        image<args::CameraExposureComp>(
            [](CommandEncoder& e) { e.set(args::CameraExposureComp::exposure, 0.7f); }),
        image<args::ColorHead>([](CommandEncoder& e) {
            using A = args::ColorHead;
            e.set(A::yellow, 0.2f);
            e.set(A::magenta, -0.1f);
            e.set(A::cyan, 0.05f);
            e.set(A::strength, 1.0f);
            e.set(A::preserve_exposure, 0.5f);
            e.set(A::shadows, 0.2f);
            e.set(A::midtones, -0.1f);
            e.set(A::highlights, 0.3f);
            e.set(A::opacity, 0.9f);
            e.set(A::preserve_density, int32_t(2));
        }),
        image<args::FilmCompression>([](CommandEncoder& e) {
            using A = args::FilmCompression;
            e.set(A::impact, 0.8f);
            e.set(A::range, 0.5f);
            e.set(A::white_point, 0.9f);
            e.set(A::color_density, 0.3f);
        }),
        image<args::FilmExpand>([](CommandEncoder& e) {
            using A = args::FilmExpand;
            e.set(A::blacks, 0.05f);
            e.set(A::whites, 0.9f);
            e.set(A::impact, 0.7f);
            e.set(A::mode, int32_t(1));
        }),
        image<args::FilmSaturation>([](CommandEncoder& e) {
            e.set(args::FilmSaturation::vibrance, 0.2f);
            e.set(args::FilmSaturation::saturation, 1.3f);
        }),
        image<args::Vignette>([](CommandEncoder& e) {
            using A = args::Vignette;
            e.set(A::centre, math::float2{0.45f, 0.55f});
            e.set(A::inner, 0.2f);
            e.set(A::outer, 0.8f);
            e.set(A::exposure, -1.0f);
            e.set(A::ratio, 0.3f);
            e.set(A::opacity, 0.9f);
        }),
        image<args::ClippingColors>([](CommandEncoder& e) {
            e.set(args::ClippingColors::low, 5.0f / 255.0f);
            e.set(args::ClippingColors::high, 250.0f / 255.0f);
        }),
        {args::FalseColor::name,
         [](Trial& r) {
             using A = args::FalseColor;
             const auto zones = r.buffer(kZones);
             image<A>([&](CommandEncoder& e) {
                 e.set(A::color_map, zones);
                 e.set(A::color_count, int32_t(16));
             }).run(r);
         }},
        {args::ColorChecker::name,
         [](Trial& r) {
             using A = args::ColorChecker;
             const auto patches = r.buffer(kPatches);
             image<A>([&](CommandEncoder& e) {
                 e.set(A::colours, patches);
                 e.set(A::rows, int32_t(2));
                 e.set(A::columns, int32_t(3));
             }).run(r);
         }},
        // The LUTs in both float widths; a half LUT is what the bake makes.
        image_with<args::CameraProfile>(args::CameraProfile::profile_lut,
                                        lattice(9, TextureDesc::rgba16float), unit_entries),
        image_with<args::CameraProfile>(args::CameraProfile::profile_lut,
                                        lattice(5, TextureDesc::rgba32float), noise_entries),
        image_with<args::FilmPrint>(args::FilmPrint::print_lut, lattice(9, TextureDesc::rgba16float),
                                    unit_entries,
                                    [](CommandEncoder& e) { e.set(args::FilmPrint::strength, 0.8f); }),
        image_with<args::FilmPrint>(args::FilmPrint::print_lut, lattice(7, TextureDesc::rgba32float),
                                    unit_entries,
                                    [](CommandEncoder& e) {
                                        e.set(args::FilmPrint::strength, 1.0f);
                                        e.set(args::FilmPrint::range_limiter, true);
                                    }),
        film_profile(1, TextureDesc::rgba16float, true, 0.0f, false),
        film_profile(2, TextureDesc::rgba32float, false, 0.5f, true),
        film_profile(3, TextureDesc::rgba32float, true, -1.25f, true),
        film_profile(0, TextureDesc::rgba32float, true, 1.0f, false),
        image<args::ClutNormalize>([](CommandEncoder& e) { e.set(args::ClutNormalize::normalize, true); }),
        image<args::ClutNormalize>([](CommandEncoder& e) { e.set(args::ClutNormalize::normalize, false); }),
        image<args::GateWeave>([](CommandEncoder& e) {
            using A = args::GateWeave;
            e.set(A::scale, 0.9f);
            e.set(A::translate_x, 0.03f);
            e.set(A::translate_y, -0.02f);
            e.set(A::angle, 0.1f);
        }),
        // Without an overlay the frame passes; a straight overlay of noise laid over part of it.
        image<args::OverlayImage>(),
        image_with<args::OverlayImage>(args::OverlayImage::overlay, picture(13, 3, TextureDesc::rgba32float),
                                       noise_entries,
                                       [](CommandEncoder& e) {
                                           using A = args::OverlayImage;
                                           e.set(A::opacity, 0.75f);
                                           e.set(A::premultiplied, false);
                                           e.set(A::use_alpha, true);
                                           e.set(A::offset, math::float2{4.5f, 1.0f});
                                       }),
        {args::BufferToTexture::name,
         [](Trial& r) {
             using A = args::BufferToTexture;
             const auto pixels = r.buffer(noise(r.texels() * 4, 2));
             const auto destination = r.destination();
             r.dispatch(A::name, [&](CommandEncoder& e) {
                 e.set(A::pixels, pixels);
                 e.set(A::destination, destination);
             });
         }},
        {args::TextureToBuffer::name,
         [](Trial& r) {
             using A = args::TextureToBuffer;
             const auto source = r.source(3);
             const auto pixels = r.written_buffer(r.texels() * 4);
             r.dispatch(A::name, [&](CommandEncoder& e) {
                 e.set(A::source, source);
                 e.set(A::pixels, pixels);
             });
         }},
        split(1, true),
        split(1, false),
        split(2, true),
        join(1),
        join(2),
        image<args::DerivativeEdges>([](CommandEncoder& e) {
            e.set(args::DerivativeEdges::edge_width, 2.0f);
            e.set(args::DerivativeEdges::edge_strength, 1.5f);
        }),
        image<args::SaturationAverage>([](CommandEncoder& e) {
            e.set(args::SaturationAverage::size, int32_t(3));
            e.set(args::SaturationAverage::direction, math::int2{1, 0});
        }),
        image<args::SaturationAverage>([](CommandEncoder& e) {
            e.set(args::SaturationAverage::size, int32_t(2));
            e.set(args::SaturationAverage::direction, math::int2{0, 1});
        }),
        ca_overlay(false),
        ca_overlay(true),
        ca_correction(0),
        ca_correction(3),
        fast_blur_line({1.0f, 0.0f}),
        fast_blur_line({0.0f, 1.0f}),
        // Halation: the emissions from a frame of the grid's size and from a larger one (sampled), the
        // layer with its three analysis textures at the grid's size and smaller, in half floats.
        image<args::HalationMask>([](CommandEncoder& e) {
            e.set(args::HalationMask::low, 0.1f);
            e.set(args::HalationMask::high, 0.8f);
        }),
        image<args::HalationContrast>([](CommandEncoder& e) {
            e.set(args::HalationContrast::low, 0.0f);
            e.set(args::HalationContrast::high, 0.0f);
        }),
        {args::HalationMask::name,
         [](Trial& r) {
             using A = args::HalationMask;
             const auto source =
                 r.texture(picture(r.width() * 2 + 1, r.height() * 2 + 1, TextureDesc::rgba32float),
                           noise(size_t(r.width() * 2 + 1) * (r.height() * 2 + 1) * 4, 12));
             const auto destination = r.destination();
             r.dispatch(A::name, [&](CommandEncoder& e) {
                 e.set(A::source, source);
                 e.set(A::destination, destination);
                 e.set(A::low, 0.0f);
                 e.set(A::high, 0.81f);
             });
         }},
        {args::HalationLayer::name,
         [](Trial& r) {
             using A = args::HalationLayer;
             for (uint32_t shrink : {1u, 2u}) {
                 const uint32_t w = (r.width() + shrink - 1) / shrink, h = (r.height() + shrink - 1) / shrink;
                 const auto p =
                     r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 13));
                 const auto l =
                     r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 14));
                 const auto m =
                     r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 15));
                 for (bool view : {false, true}) {
                     const auto source = r.source(1);
                     const auto destination = r.destination();
                     r.dispatch(A::name, [&](CommandEncoder& e) {
                         e.set(A::source, source);
                         e.set(A::destination, destination);
                         e.set(A::picture, p);
                         e.set(A::contrast, l);
                         e.set(A::mask, m);
                         e.set(A::mask_view, view);
                         e.set(A::opacity, 0.8f);
                         e.set(A::threshold, 0.8f);
                         e.set(A::low, 0.0f);
                         e.set(A::high, 0.81f);
                         e.set(A::global_diffusion, 0.225f);
                         e.set(A::inverse_power, 0.5f);
                         e.set(A::blue_compensation, 0.4f);
                         e.set(A::power, 0.5f);
                     });
                 }
             }
         }},
        // Bloom's functions on the working picture, and the blend over a larger frame.
        image<args::GlowUpperThreshold>([](CommandEncoder& e) {
            e.set(args::GlowUpperThreshold::threshold, 0.6f);
            e.set(args::GlowUpperThreshold::falloff, 0.3f);
        }),
        image<args::GlowReversedEdges>(
            [](CommandEncoder& e) { e.set(args::GlowReversedEdges::inverse, true); }),
        image<args::GlowBrightness>(
            [](CommandEncoder& e) { e.set(args::GlowBrightness::brightness, 1.375f); }),
        image_with<args::GlowBlendInverseMask>(args::GlowBlendInverseMask::inverse_mask,
                                               picture(37, 5, TextureDesc::rgba32float), unit_entries),
        image_with<args::GlowMaskBlender>(args::GlowMaskBlender::edges,
                                          picture(11, 3, TextureDesc::rgba16float), noise_entries),
        {args::GlowBlender::name,
         [](Trial& r) {
             using A = args::GlowBlender;
             const uint32_t w = (r.width() + 1) / 2, h = (r.height() + 1) / 2;
             const auto smoothed =
                 r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 16));
             const auto emission =
                 r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 17));
             for (bool view : {false, true}) {
                 const auto frame = r.source(1);
                 const auto destination = r.destination();
                 r.dispatch(A::name, [&](CommandEncoder& e) {
                     e.set(A::source, smoothed);
                     e.set(A::destination, destination);
                     e.set(A::frame, frame);
                     e.set(A::emission, emission);
                     e.set(A::mask_view, view);
                     e.set(A::lights_mask_level, 1.0f);
                     e.set(A::impact, 0.6f);
                     e.set(A::saturation, 0.7f);
                 });
             }
         }},
        // The mixer with each layer on or off and each mask view.
        {args::HalationBloomMixer::name,
         [](Trial& r) {
             using A = args::HalationBloomMixer;
             const TextureDesc layer = picture(r.width(), r.height(), TextureDesc::rgba16float);
             const auto bloom = r.texture(layer, noise(r.texels() * 4, 18));
             const auto halation = r.texture(layer, noise(r.texels() * 4, 19));
             for (int on = 0; on < 4; ++on)
                 for (int view = 0; view < 4; ++view) {
                     const auto source = r.source(1);
                     const auto destination = r.destination();
                     r.dispatch(A::name, [&](CommandEncoder& e) {
                         e.set(A::source, source);
                         e.set(A::destination, destination);
                         if (on & 1) e.set(A::bloom_layer, bloom);
                         if (on & 2) e.set(A::halation_layer, halation);
                         e.set(A::bloom_enabled, bool(on & 1));
                         e.set(A::halation_enabled, bool(on & 2));
                         e.set(A::bloom_mask_view, bool(view & 1));
                         e.set(A::halation_mask_view, bool(view & 2));
                     });
                 }
         }},
        convolution<args::ConvolveHorizontal>({0.1f, 0.2f, 0.4f, 0.2f, 0.1f}, 0),
        convolution<args::ConvolveVertical>({0.25f, 0.5f, 0.125f, 0.125f}, 1),
        convolution<args::ConvolveHorizontal>({0.3f, -0.1f, 0.2f, 0.25f, 0.05f, 0.3f}, 0),
        convolution<args::ConvolveVertical>({0.25f, 0.5f, 0.25f}, 0),
        // The generator sees only the size of its source; its grain is the destination.
        image<args::FilmGrainGenerator>(
            [](CommandEncoder& e) { bind_grain_generator<args::FilmGrainGenerator>(e, 1); }),
        image<args::FilmGrainGenerator>(
            [](CommandEncoder& e) { bind_grain_generator<args::FilmGrainGenerator>(e, 0); }),
        // Grain textures larger and smaller than the frame, in both float widths.
        image_with<args::FilmGrainResampler>(args::FilmGrainResampler::grain,
                                             picture(101, 23, TextureDesc::rgba16float), grain_entries,
                                             bind_grain_resampler<args::FilmGrainResampler>),
        image_with<args::FilmGrainResampler>(args::FilmGrainResampler::grain,
                                             picture(7, 2, TextureDesc::rgba32float), grain_entries,
                                             bind_grain_resampler<args::FilmGrainResampler>),
        // Sources smaller and larger than the frame, in both float widths, and one of its size.
        resampled(picture(10, 2, TextureDesc::rgba16float)),
        resampled(picture(83, 11, TextureDesc::rgba32float)),
        image<args::Bilinear>(),
        eight_bit_grain(),
        {args::FilmGrainResampler8bit::name, eight_bit_grain().run},
        image<args::ScanGrain>([](CommandEncoder& e) {
            using A = args::ScanGrain;
            e.set(A::scale, 1.7f);
            e.set(A::amount, 0.3f);
            e.set(A::shadows, 0.57f);
            e.set(A::midtones, 0.7775f);
            e.set(A::highlights, 0.9f);
            e.set(A::cluster_size, 1.6f);
            e.set(A::layers, int32_t(2));
            e.set(A::color, 0.5f);
            e.set(A::rotation, 1.0f);
            e.set(A::seed, 0.625f);
        }),
    };
    return all;
}

// Dispatches run texel by texel while it lives.
struct TexelByTexel {
    TexelByTexel() { mtl::set_row_forms(false); }
    ~TexelByTexel() { mtl::set_row_forms(true); }
};

struct BothForms : ::testing::Test {
    mtl::Ref<mtl::CommandQueue> queue = mtl::adopt(mtl::MTLCreateSystemDefaultDevice()->newCommandQueue());
};

TEST_F(BothForms, EveryRowFormAgreesWithItsTexelForm) {
    for (const Case& c : functions()) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(c.function) + ", " + shape.name);
            Trial rows(queue.get(), shape), texels(queue.get(), shape);
            c.run(rows);
            {
                const TexelByTexel off;
                c.run(texels);
            }
            const std::vector<float> a = rows.written(), b = texels.written();
            ASSERT_EQ(a.size(), b.size());
            ASSERT_FALSE(a.empty());
            size_t disagreements = 0;
            for (size_t i = 0; i < a.size(); ++i)
                if (!agree(a[i], b[i]) && disagreements++ < 4)
                    ADD_FAILURE() << "value " << i << " (texel " << i / 4 << "): row form " << a[i]
                                  << ", texel form " << b[i];
            EXPECT_EQ(disagreements, 0u);
        }
    }
}

// The functions that report a row form are exactly those of the table.
TEST_F(BothForms, TheTableHoldsEveryFunctionWithARowForm) {
    mtl::Ref<mtl::Error> error;
    auto library = mtl::adopt(mtl::MTLCreateSystemDefaultDevice()->newLibraryWithFile(kLibrary, &error));
    ASSERT_TRUE(library);
    std::set<std::string> in_table;
    for (const Case& c : functions()) in_table.insert(c.function);
    std::set<std::string> with_rows;
    for (const std::string& name : library->functionNames()) {
        auto f = mtl::adopt(library->newFunctionWithName(name));
        ASSERT_TRUE(f);
        if (f->entry().flags & TSLN_KL_FUNCTION_ROW_FORM) with_rows.insert(name);
    }
    for (const std::string& name : with_rows)
        EXPECT_TRUE(in_table.count(name)) << name << " has a row form but no row in the both-forms table";
    for (const std::string& name : in_table)
        EXPECT_TRUE(with_rows.count(name)) << name << " is in the both-forms table but has no row form";
}

}  // namespace
}  // namespace tamsolen
