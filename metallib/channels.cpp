// Splitting a frame into per-channel buffers and joining them back. A channel buffer may be smaller
// than the frame: the split then averages the texels under each buffer sample, so that what is later
// convolved at low resolution is a faithful low-pass copy; the join reads it back linearly.
//
// Both run a row segment at a time, reading and writing through row pointers.
#include "metallib/arguments/channels.h"

#include "metallib/channel_buffer.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

// Component k of `samples` RGBA float texels from `line` (already at component k) into a channel, and
// back: the untransformed rows, in a vector form where the processor has AVX2.
__attribute__((target_clones("avx2", "default"))) void gather(float* o, const float* line, uint32_t samples) {
    for (uint32_t x = 0; x < samples; ++x) o[x] = line[size_t(x) * 4];
}
__attribute__((target_clones("avx2", "default"))) void scatter(float* line, const float* from,
                                                               uint32_t samples) {
    for (uint32_t x = 0; x < samples; ++x) line[size_t(x) * 4] = from[x];
}

float component(const float4& v, uint32_t k) {
    return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w;
}

struct ImageToOneChannel {
    using Args = args::ImageToOneChannel;
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;  // 256 × 16: long row segments
    static constexpr uint32_t thread_execution_width = 16;
    Texture source;
    uint32_t width, height, k;
    BufferView<float> out;
    channel::Transform transform;
    bool same_size, shrinking;

    explicit ImageToOneChannel(const Arguments& a)
        : source(a.texture(Args::source)),
          width(channel::size_argument(a, Args::width)),
          height(channel::size_argument(a, Args::height)),
          k(std::min<uint32_t>(uint32_t(std::max(a.value(Args::index), 0)), 3)),
          out(channel::plane(a, Args::channel, width, height)),
          transform(channel::transform_argument<Args>(a)),
          same_size(width == source.get_width() && height == source.get_height()),
          shrinking(width <= source.get_width() && height <= source.get_height()) {}

    Extent extent() const { return {width, height, 1}; }

    float texel(uint32_t x, uint32_t y) const {
        if (source.format() == Format::RGBA32Float)
            return transform(reinterpret_cast<const float*>(source.texel(x, y))[k]);
        return transform(component(source.read(x, y), k));
    }

    // The texels whose centres fall into the footprint of sample i, at least one.
    static void footprint(uint32_t i, uint32_t samples, uint32_t size, uint32_t& first, uint32_t& last) {
        first = uint32_t(uint64_t(i) * size / samples);
        last = std::max(first + 1, uint32_t(uint64_t(i + 1) * size / samples));
    }

    // Transformed component k of the texels [first, last) of row y, added up.
    float row_sum(uint32_t y, uint32_t first, uint32_t last) const {
        float sum = 0.0f;
        if (source.format() == Format::RGBA32Float) {
            const float* line = reinterpret_cast<const float*>(source.texel(0, y)) + k;
            for (uint32_t i = first; i < last; ++i) sum += transform(line[size_t(i) * 4]);
        } else {
            for (uint32_t i = first; i < last; ++i) sum += texel(i, y);
        }
        return sum;
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t) const {
        float* o = out.data + size_t(y) * width;
        if (same_size && source.format() == Format::RGBA32Float) {
            const float* line = reinterpret_cast<const float*>(source.texel(0, y)) + k;
            if (!transform.enabled) return gather(o + x_begin, line + size_t(x_begin) * 4, x_end - x_begin);
            for (uint32_t x = x_begin; x < x_end; ++x) o[x] = transform(line[size_t(x) * 4]);
        } else if (same_size) {
            for (uint32_t x = x_begin; x < x_end; ++x) o[x] = texel(x, y);
        } else if (shrinking) {
            uint32_t y0, y1;
            footprint(y, height, source.get_height(), y0, y1);
            for (uint32_t x = x_begin; x < x_end; ++x) {
                uint32_t x0, x1;
                footprint(x, width, source.get_width(), x0, x1);
                float sum = 0.0f;
                for (uint32_t j = y0; j < y1; ++j) sum += row_sum(j, x0, x1);
                o[x] = sum / float((x1 - x0) * (y1 - y0));
            }
        } else {
            for (uint32_t x = x_begin; x < x_end; ++x)
                o[x] = transform(component(source.read_for(extent(), x, y), k));
        }
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const { row(y, x, x + 1, z); }
};
TSLN_ROW_KERNEL(ImageToOneChannel);

struct OneChannelToImage {
    using Args = args::OneChannelToImage;
    static constexpr uint32_t max_total_threads_per_threadgroup = 4096;  // 256 × 16: long row segments
    static constexpr uint32_t thread_execution_width = 16;
    Texture destination;
    uint32_t width, height, k;
    BufferView<const float> in;
    channel::Transform transform;
    bool same_size;
    float ratio_x, ratio_y;

    explicit OneChannelToImage(const Arguments& a)
        : destination(a.texture(Args::destination)),
          width(channel::size_argument(a, Args::width)),
          height(channel::size_argument(a, Args::height)),
          k(std::min<uint32_t>(uint32_t(std::max(a.value(Args::index), 0)), 3)),
          in(channel::plane(a, Args::channel, width, height)),
          transform(channel::transform_argument<Args>(a)),
          same_size(width == destination.get_width() && height == destination.get_height()),
          ratio_x(float(width) / float(std::max(destination.get_width(), 1u))),
          ratio_y(float(height) / float(std::max(destination.get_height(), 1u))) {}

    // An empty buffer has nothing to give.
    Extent extent() const { return width && height ? destination.extent() : Extent{0, 0, 0}; }

    void store(float v, uint32_t x, uint32_t y, uint32_t z) const {
        float4 texel = destination.read(x, y, z);
        (k == 0 ? texel.x : k == 1 ? texel.y : k == 2 ? texel.z : texel.w) = v;
        destination.write(texel, x, y, z);
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        float* line = destination.format() == Format::RGBA32Float
                          ? reinterpret_cast<float*>(destination.texel(0, y, z)) + k
                          : nullptr;
        const auto put = [&](uint32_t x, float v) {
            if (line)
                line[size_t(x) * 4] = transform(v);
            else
                store(transform(v), x, y, z);
        };
        if (same_size) {
            const float* from = in.data + size_t(y) * width;
            if (line && !transform.enabled)
                return scatter(line + size_t(x_begin) * 4, from + x_begin, x_end - x_begin);
            for (uint32_t x = x_begin; x < x_end; ++x) put(x, from[x]);
            return;
        }
        const channel::LinearTaps ty(y, ratio_y, height);
        for (uint32_t x = x_begin; x < x_end; ++x)
            put(x, channel::sample(in.data, width, channel::LinearTaps(x, ratio_x, width), ty));
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const { row(y, x, x + 1, z); }
};
TSLN_ROW_KERNEL(OneChannelToImage);

}  // namespace
