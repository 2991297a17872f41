#pragma once

// What the grain tests share: textures of 32-bit or 16-bit floats filled from floats and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gpu/texture.h"
#include "metallib/half.h"

namespace tamsolen::test {

// A texture of 32-bit or 16-bit floats, filled from floats when given.
inline std::shared_ptr<TextureHolder> texture(const void* queue, size_t width, size_t height,
                                              TextureDesc::PixelFormat format = TextureDesc::rgba32float,
                                              const float* data = nullptr) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.pixel_format = format;
    if (!data || format != TextureDesc::rgba16float) return d.make(queue, data);
    // Half textures take their texels' own bytes.
    std::vector<std::uint16_t> halves(width * height * 4);
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = tsln::kl::float_to_half(data[i]);
    return d.make(queue, reinterpret_cast<const float*>(halves.data()));
}

// The texels of a 32-bit or 16-bit float texture as floats.
inline std::vector<float> texels(const std::shared_ptr<TextureHolder>& t) {
    std::vector<float> raw;
    EXPECT_FALSE(t->get_contents(raw));
    if (t->get_desc().pixel_format != TextureDesc::rgba16float) return raw;
    std::vector<std::uint16_t> halves(raw.size() * 2);
    std::memcpy(halves.data(), raw.data(), halves.size() * sizeof(std::uint16_t));
    std::vector<float> v(halves.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = tsln::kl::half_to_float(halves[i]);
    return v;
}

}  // namespace tamsolen::test
