// Host frames to and from textures: a buffer of width × height × depth RGBA floats, row after
// row, and a texture of any float format (16-bit textures round on write and widen on read).
#include "metallib/arguments/transfer.h"

#include <cstring>

#include "metallib/rows.h"
#include "metallib/stream_copy.h"

using namespace tsln::kl;

namespace {

size_t texel_count(const Texture& t) {
    return size_t(t.get_width()) * t.get_height() * t.get_depth();
}

size_t index_of(const Texture& t, uint32_t x, uint32_t y, uint32_t z) {
    return (size_t(z) * t.get_height() + y) * t.get_width() + x;
}

struct BufferToTexture {
    using Args = args::BufferToTexture;
    Texture destination;
    BufferView<const float4> pixels;
    explicit BufferToTexture(const Arguments& a)
        : destination(a.texture(Args::destination)),
          pixels(a.buffer(Args::pixels, texel_count(destination))) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(pixels[index_of(destination, x, y, z)], x, y, z);
    }
    // A float texture's row is the buffer's row as it stands.
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (destination.format() == Format::RGBA32Float) {
            stream_copy(destination.texel(x_begin, y, z), &pixels[index_of(destination, x_begin, y, z)],
                        size_t(x_end - x_begin) * sizeof(float4));
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(BufferToTexture);

struct TextureToBuffer {
    using Args = args::TextureToBuffer;
    Texture source;
    BufferView<float4> pixels;
    explicit TextureToBuffer(const Arguments& a)
        : source(a.texture(Args::source)), pixels(a.buffer(Args::pixels, texel_count(source))) {}
    Extent extent() const { return source.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        pixels[index_of(source, x, y, z)] = source.read(x, y, z);
    }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (source.format() == Format::RGBA32Float) {
            stream_copy(&pixels[index_of(source, x_begin, y, z)], source.texel(x_begin, y, z),
                        size_t(x_end - x_begin) * sizeof(float4));
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(TextureToBuffer);

}  // namespace
