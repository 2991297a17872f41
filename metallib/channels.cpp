// Splitting a frame into per-channel buffers and joining them back. A channel buffer may be smaller
// than the frame: the split then averages the texels under each buffer sample, so that what is later
// convolved at low resolution is a faithful low-pass copy; the join reads it back linearly.
#include "metallib/channel_buffer.h"
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

float component(const float4& v, uint32_t k) {
    return k == 0 ? v.x : k == 1 ? v.y : k == 2 ? v.z : v.w;
}

struct ImageToOneChannel {
    static constexpr const char* name = "image_to_one_channel";
    static constexpr TSLN_KL_Argument arguments[] = {
        texture_argument("source", 0), buffer_argument("channel", 1), buffer_argument("width", 2),
        buffer_argument("height", 3),  buffer_argument("index", 4),   buffer_argument("a", 5),
        buffer_argument("b", 6),       buffer_argument("switch", 7),  buffer_argument("direction", 8),
        buffer_argument("kind", 9)};
    Texture source;
    uint32_t width, height, k;
    BufferView<float> out;
    channel::Transform transform;
    bool same_size, shrinking;

    explicit ImageToOneChannel(const Arguments& a)
        : source(a.texture(0)),
          width(channel::size_argument(a, 2)),
          height(channel::size_argument(a, 3)),
          k(std::min<uint32_t>(uint32_t(std::max(a.value<int32_t>(4), 0)), 3)),
          out(channel::plane<float>(a, 1, width, height)),
          transform(channel::transform_argument(a, 5)),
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

    void operator()(uint32_t x, uint32_t y, uint32_t) const {
        float v;
        if (same_size) {
            v = texel(x, y);
        } else if (shrinking) {
            uint32_t x0, x1, y0, y1;
            footprint(x, width, source.get_width(), x0, x1);
            footprint(y, height, source.get_height(), y0, y1);
            float sum = 0.0f;
            for (uint32_t j = y0; j < y1; ++j)
                for (uint32_t i = x0; i < x1; ++i) sum += texel(i, j);
            v = sum / float((x1 - x0) * (y1 - y0));
        } else {
            v = transform(component(source.read_for(extent(), x, y), k));
        }
        out[size_t(y) * width + x] = v;
    }
};
TSLN_KERNEL(ImageToOneChannel);

struct OneChannelToImage {
    static constexpr const char* name = "one_channel_to_image";
    static constexpr TSLN_KL_Argument arguments[] = {
        texture_argument("source", 0), texture_argument("destination", 1),
        buffer_argument("channel", 2), buffer_argument("width", 3),
        buffer_argument("height", 4),  buffer_argument("index", 5),
        buffer_argument("a", 6),       buffer_argument("b", 7),
        buffer_argument("switch", 8),  buffer_argument("direction", 9),
        buffer_argument("kind", 10)};
    Texture destination;
    uint32_t width, height, k;
    BufferView<const float> in;
    channel::Transform transform;
    bool same_size;

    explicit OneChannelToImage(const Arguments& a)
        : destination(a.texture(1)),
          width(channel::size_argument(a, 3)),
          height(channel::size_argument(a, 4)),
          k(std::min<uint32_t>(uint32_t(std::max(a.value<int32_t>(5), 0)), 3)),
          in(channel::plane<const float>(a, 2, width, height)),
          transform(channel::transform_argument(a, 6)),
          same_size(width == destination.get_width() && height == destination.get_height()) {}

    // An empty buffer has nothing to give.
    Extent extent() const { return width && height ? destination.extent() : Extent{0, 0, 0}; }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const float v = transform(same_size ? in[size_t(y) * width + x]
                                            : channel::sample(in.data, width, height, destination.get_width(),
                                                              destination.get_height(), x, y));
        if (destination.format() == Format::RGBA32Float) {
            reinterpret_cast<float*>(destination.texel(x, y, z))[k] = v;
            return;
        }
        float4 texel = destination.read(x, y, z);
        (k == 0 ? texel.x : k == 1 ? texel.y : k == 2 ? texel.z : texel.w) = v;
        destination.write(texel, x, y, z);
    }
};
TSLN_KERNEL(OneChannelToImage);

}  // namespace
