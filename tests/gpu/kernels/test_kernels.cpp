// Compute functions the GPU and software-Metal tests dispatch.
#include "kernels/scale_offset.h"
#include "metallib/kernel.h"

using namespace tsln::kl;

namespace {

using ScaleOffset = ScaleOffsetKernel<0>;
TSLN_KERNEL(ScaleOffset);

// The texture at 0 is filled with the value at 2.
struct Fill {
    static constexpr const char* name = "kernel_fill";
    static constexpr TSLN_KL_Argument arguments[] = {texture_argument("destination", 0),
                                                     buffer_argument("value", 2)};
    Texture destination;
    float4 value;
    explicit Fill(const Arguments& a) : destination(a.texture(0)), value(a.value<float4>(2)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const { destination.write(value, x, y, z); }
};
TSLN_KERNEL(Fill);

// Counts, per position of the texture at 0, how often a thread ran there; the buffer at 2 holds
// width × height × depth counters and may be longer, so that stray positions show.
struct Mark {
    static constexpr const char* name = "kernel_mark";
    static constexpr TSLN_KL_Argument arguments[] = {texture_argument("image", 0),
                                                     buffer_argument("counts", 2)};
    Texture image;
    BufferView<uint32_t> counts;
    explicit Mark(const Arguments& a)
        : image(a.texture(0)),
          counts(a.buffer<uint32_t>(2, size_t(image.get_width()) * image.get_height() * image.get_depth())) {}
    Extent extent() const { return image.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        ++counts[(size_t(z) * image.get_height() + y) * image.get_width() + x];
    }
};
TSLN_KERNEL(Mark);

// Writes the byte length of the argument at 2 into every texel of the texture at 0.
struct BytesLength {
    static constexpr const char* name = "kernel_bytes_length";
    static constexpr TSLN_KL_Argument arguments[] = {texture_argument("destination", 0),
                                                     buffer_argument("bytes", 2)};
    Texture destination;
    float length;
    explicit BytesLength(const Arguments& a)
        : destination(a.texture(0)), length(float(a.buffer<uint8_t>(2).size())) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(float4{length, 0, 0, 0}, x, y, z);
    }
};
TSLN_KERNEL(BytesLength);

// Present only under the prefixed name; copies source to destination.
struct PrefixedCopy {
    static constexpr TSLN_KL_Argument arguments[] = {texture_argument("source", 0),
                                                     texture_argument("destination", 1)};
    static constexpr uint32_t max_total_threads_per_threadgroup = 256;
    static constexpr uint32_t thread_execution_width = 32;
    Texture source, destination;
    explicit PrefixedCopy(const Arguments& a) : source(a.texture(0)), destination(a.texture(1)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(source.read_for(extent(), x, y, z), x, y, z);
    }
};
TSLN_KERNEL_AS(PrefixedCopy, "Lumivex::kernel_prefixed_copy");

}  // namespace

TSLN_KERNEL_LIBRARY()
