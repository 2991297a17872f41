// The harness of the both-forms test: a run of a compute function on noise with NaN and infinite
// texels, and the rows of its table. The table is kept in two halves by concern, the colour functions
// (both_forms_colour_test.cpp) and the spatial, transfer, blur and grain ones (both_forms_spatial_test.cpp);
// the test itself (both_forms_test.cpp) runs their union.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gpu/command.h"
#include "gpu/memory.h"
#include "gpu/texture.h"
#include "metallib/argument_table.h"
#include "metallib/half.h"
#include "mtl/compute.h"

namespace tamsolen::both_forms {

using Format = TextureDesc::PixelFormat;

inline const std::string kLibrary = INSTALLED_KERNEL_LIBRARY;

// Noise in [-0.5, 2) with NaN, both infinities, values past the 16-bit range, tiny values and -0
// among it, at fixed positions; the same seed gives the same values.
inline std::vector<float> noise(size_t count, unsigned seed) {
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
inline std::vector<float> storage_of(Format format, const std::vector<float>& floats) {
    if (format != TextureDesc::rgba16float) return floats;
    std::vector<float> storage((floats.size() + 1) / 2);
    auto* halves = reinterpret_cast<uint16_t*>(storage.data());
    for (size_t i = 0; i < floats.size(); ++i) halves[i] = tsln::kl::float_to_half(floats[i]);
    return storage;
}
inline std::vector<float> floats_of(Format format, const std::vector<float>& storage) {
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

inline TextureDesc lattice(size_t n, Format format) {
    TextureDesc d;
    d.width = d.height = d.depth = n;
    d.type = TextureDesc::i3d;
    d.pixel_format = format;
    return d;
}
inline TextureDesc picture(size_t width, size_t height, Format format) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.pixel_format = format;
    return d;
}

// A table of entries in [0, 1], as a baked LUT holds.
inline void unit_entries(std::vector<float>& v) {
    for (float& e : v) e = std::isfinite(e) ? std::clamp(e * 0.5f, 0.0f, 1.0f) : 0.5f;
}
inline void noise_entries(std::vector<float>&) {}

// The two halves of the table: every function of the library with a row form, one row each.
const std::vector<Case>& colour_functions();
const std::vector<Case>& spatial_functions();

}  // namespace tamsolen::both_forms
