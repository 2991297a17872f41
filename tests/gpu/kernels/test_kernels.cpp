// Compute functions the GPU and software-Metal tests dispatch.
#include "kernels/scale_offset.h"
#include "metallib/kernel.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

using ScaleOffset = ScaleOffsetKernel<0>;
TSLN_KERNEL(ScaleOffset);

// The texture at 0 is filled with the value at 2.
struct Fill {
    struct Args {
        static constexpr const char* name = "kernel_fill";
        static constexpr TextureArgument destination{0, "destination"};
        static constexpr ValueArgument<float4> value{2, "value"};
        static constexpr auto reflection = reflect(destination, value);
    };
    Texture destination;
    float4 value;
    explicit Fill(const Arguments& a)
        : destination(a.texture(Args::destination)), value(a.value(Args::value)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const { destination.write(value, x, y, z); }
};
TSLN_KERNEL(Fill);

// Writes which form ran at each texel of the texture at 0: 1 in red from the row form, 2 from the
// per-texel form. The two differ on purpose, so that the dispatch switch shows.
struct WhichForm {
    struct Args {
        static constexpr const char* name = "kernel_which_form";
        static constexpr TextureArgument destination{0, "destination"};
        static constexpr auto reflection = reflect(destination);
    };
    Texture destination;
    explicit WhichForm(const Arguments& a) : destination(a.texture(Args::destination)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const { destination.write({2, 0, 0, 0}, x, y, z); }
    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        for (uint32_t x = x_begin; x < x_end; ++x) destination.write({1, 0, 0, 0}, x, y, z);
    }
};
TSLN_ROW_KERNEL(WhichForm);

// Counts, per position of the texture at 0, how often a thread ran there; the buffer at 2 holds
// width × height × depth counters and may be longer, so that stray positions show.
struct Mark {
    struct Args {
        static constexpr const char* name = "kernel_mark";
        static constexpr TextureArgument image{0, "image"};
        static constexpr BufferArgument<uint32_t> counts{2, "counts"};
        static constexpr auto reflection = reflect(image, counts);
    };
    Texture image;
    BufferView<uint32_t> counts;
    explicit Mark(const Arguments& a)
        : image(a.texture(Args::image)),
          counts(a.buffer(Args::counts, size_t(image.get_width()) * image.get_height() * image.get_depth())) {
    }
    Extent extent() const { return image.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        ++counts[(size_t(z) * image.get_height() + y) * image.get_width() + x];
    }
};
TSLN_KERNEL(Mark);

// Writes the byte length of the argument at 2 into every texel of the texture at 0.
struct BytesLength {
    struct Args {
        static constexpr const char* name = "kernel_bytes_length";
        static constexpr TextureArgument destination{0, "destination"};
        static constexpr BytesArgument bytes{2, "bytes"};
        static constexpr auto reflection = reflect(destination, bytes);
    };
    Texture destination;
    float length;
    explicit BytesLength(const Arguments& a)
        : destination(a.texture(Args::destination)), length(float(a.bytes(Args::bytes).size())) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(float4{length, 0, 0, 0}, x, y, z);
    }
};
TSLN_KERNEL(BytesLength);

// Present only under the prefixed name; copies source to destination.
struct PrefixedCopy {
    struct Args {
        static constexpr TextureArgument source{0, "source"};
        static constexpr TextureArgument destination{1, "destination"};
        static constexpr auto reflection = reflect(source, destination);
    };
    static constexpr uint32_t max_total_threads_per_threadgroup = 256;
    static constexpr uint32_t thread_execution_width = 32;
    Texture source, destination;
    explicit PrefixedCopy(const Arguments& a)
        : source(a.texture(Args::source)), destination(a.texture(Args::destination)) {}
    Extent extent() const { return destination.extent(); }
    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        destination.write(source.read_for(extent(), x, y, z), x, y, z);
    }
};
TSLN_KERNEL_AS(PrefixedCopy, "Lumivex::kernel_prefixed_copy");

}  // namespace

TSLN_KERNEL_LIBRARY()
