#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gpu/texture.h"

namespace tamsolen::test {

// The kernel library of the bundle in the build tree.
inline const std::string kInstalledLibrary = INSTALLED_KERNEL_LIBRARY;

inline TextureDesc frame_desc(size_t width, size_t height,
                              TextureDesc::PixelFormat format = TextureDesc::rgba32float) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.pixel_format = format;
    return d;
}

// The texture's RGBA floats (a host-visible rgba32float texture).
inline std::vector<float> floats_of(const std::shared_ptr<TextureHolder>& t) {
    std::vector<float> v;
    EXPECT_FALSE(t->get_contents(v));
    return v;
}

// `width` × `height` pixels of one colour.
inline std::vector<float> constant_frame(size_t width, size_t height, float r, float g, float b, float a) {
    std::vector<float> v;
    v.reserve(width * height * 4);
    for (size_t i = 0; i < width * height; ++i) v.insert(v.end(), {r, g, b, a});
    return v;
}

}  // namespace tamsolen::test
