// Host frames to and from textures: a buffer of width × height × depth RGBA floats, row after
// row, and a texture of any float format (16-bit textures round on write and widen on read).
#include "metallib/arguments/transfer.h"

#include <cstring>

#include "metallib/half_rows.h"
#include "metallib/processor.h"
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
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;  // 256 × 16: long row segments
    static constexpr uint32_t thread_execution_width = 16;
    Texture destination;
    BufferView<const float4> pixels;
    explicit BufferToTexture(const Arguments& a)
        : destination(a.texture(Args::destination)),
          pixels(a.buffer(Args::pixels, texel_count(destination))) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(pixels[index_of(destination, x, y, z)], x, y, z);
    }
    // A float texture's row is the buffer's row as it stands; a half texture's is the buffer's row
    // rounded to halves, in hardware where the processor can, as write() rounds them.
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        const float4* from = &pixels[index_of(destination, x_begin, y, z)];
        const size_t count = size_t(x_end - x_begin);
        if (destination.format() == Format::RGBA32Float) {
            stream_copy(destination.texel(x_begin, y, z), from, count * sizeof(float4));
            return;
        }
        if (destination.format() == Format::RGBA16Float) {
            auto* to = reinterpret_cast<uint16_t*>(destination.texel(x_begin, y, z));
            const auto* floats = reinterpret_cast<const float*>(from);
            if (processor::has_f16c())
                halves_from_floats_f16c(to, floats, count * 4);
            else
                halves_from_floats(to, floats, count * 4);
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(BufferToTexture);

struct TextureToBuffer {
    using Args = args::TextureToBuffer;
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;  // 256 × 16: long row segments
    static constexpr uint32_t thread_execution_width = 16;
    Texture source;
    BufferView<float4> pixels;
    explicit TextureToBuffer(const Arguments& a)
        : source(a.texture(Args::source)), pixels(a.buffer(Args::pixels, texel_count(source))) {}
    Extent extent() const { return source.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        pixels[index_of(source, x, y, z)] = source.read(x, y, z);
    }
    // The buffer's row is a float texture's row as it stands, or a half texture's widened, in
    // hardware where the processor can, as read() widens it.
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float4* to = &pixels[index_of(source, x_begin, y, z)];
        const size_t count = size_t(x_end - x_begin);
        if (source.format() == Format::RGBA32Float) {
            stream_copy(to, source.texel(x_begin, y, z), count * sizeof(float4));
            return;
        }
        if (source.format() == Format::RGBA16Float) {
            const auto* from = reinterpret_cast<const uint16_t*>(source.texel(x_begin, y, z));
            auto* floats = reinterpret_cast<float*>(to);
            if (processor::has_f16c())
                floats_from_halves_f16c(floats, from, count * 4);
            else
                floats_from_halves(floats, from, count * 4);
            return;
        }
        for (uint32_t x = x_begin; x < x_end; ++x) (*this)(x, y, z);
    }
};
TSLN_ROW_KERNEL(TextureToBuffer);

}  // namespace
