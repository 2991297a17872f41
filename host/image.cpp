/*
 * Keeps pictures in zeroed memory and converts their pixels between depths and component layouts.
 * An image checks its bounds and padding, works out its row length and takes one block of storage,
 * which the memory class draws from the heap or from a kernel mapping according to size. Pixel
 * access goes through one bounds-checked address calculation, which the row converter and the
 * single-pixel calls share. Conversion passes each value through floats: scale, rearrange the
 * components, then round and clamp for integers. Whole-image conversion first turns the two
 * run-time formats into template arguments, so its pixel loop contains no format switches.
 */
#include "host/image.h"

#include <sys/mman.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace tamsolen::host {

namespace {

constexpr float kByteScale = 1.0f / 255.0f;
constexpr float kShortScale = 1.0f / 65535.0f;

// The kernel's huge pages: a block of at least one is mapped on their boundaries.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Integers become 0..1 by one multiplication, and go back rounded to the nearest (ties to even) and
// clamped; a value that is not a number becomes 0.
inline float to_float(std::uint8_t v) {
    return float(v) * kByteScale;
}
inline float to_float(std::uint16_t v) {
    return float(v) * kShortScale;
}
inline float to_float(float v) {
    return v;
}

// Declared without a body, so only the three specialisations below can be used.
template <class T>
T from_float(float v);

// Nearest, ties to even, for 0 <= v < 2^23: adding 2^23 leaves no bits below the unit.
inline float round_even(float v) {
    // Floats from 2^23 to 2^24 are whole numbers, so 2.5 becomes 8388610 and gives 2, while 3.5
    // becomes 8388612 and gives 4. This needs the default rounding mode and a build that does not
    // reassociate float sums, as -ffast-math may, or the two shifts would cancel out.
    constexpr float kShift = 8388608.0f;
    return (v + kShift) - kShift;
}

template <>
inline std::uint8_t from_float<std::uint8_t>(float v) {
    const float scaled = v * 255.0f;
    // Written as a negation because every ordered comparison with NaN is false: NaN lands here
    // with the negatives, before a cast that would be undefined for it.
    if (!(scaled > 0.0f)) return 0;
    // The upper bound is tested before the cast, so 2.0 or infinity gives 255 rather than an
    // out-of-range conversion. An input of 0.5 scales to 127.5, a tie, and becomes 128.
    return scaled >= 255.0f ? 255 : static_cast<std::uint8_t>(round_even(scaled));
}
template <>
inline std::uint16_t from_float<std::uint16_t>(float v) {
    const float scaled = v * 65535.0f;
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 65535.0f ? 65535 : static_cast<std::uint16_t>(round_even(scaled));
}
// Floats pass unchanged, so values below 0, above 1 or NaN survive in float images; clamping
// happens only on the way to integers.
template <>
inline float from_float<float>(float v) {
    return v;
}

// One pixel of `in_channels` values as `out_channels` values, by the rules in the header.
template <int In, int Out>
inline void map_components(const float* in, float* out) {
    if constexpr (Out == 1) {
        // The input is indexed only as far as In allows, so callers may leave the rest of their
        // four values unset.
        out[0] = In == 4 ? in[3] : In == 3 ? 1.0f : in[0];
    } else {
        const bool grey = In == 1;
        out[0] = in[0];
        out[1] = grey ? in[0] : in[1];
        out[2] = grey ? in[0] : in[2];
        if constexpr (Out == 4) out[3] = In == 4 ? in[3] : 1.0f;
    }
}

// Both images must have the same bounds. Each row's start is looked up separately in each image,
// so their paddings may differ. A byte of 128 going to shorts becomes about 0.50196 and then
// 32896.
template <class In, class Out, int InC, int OutC>
void convert_rows(const Image& from, Image& to) {
    const OfxRectI& b = from.bounds();
    for (int y = b.y1; y < b.y2; ++y) {
        const In* src = static_cast<const In*>(from.address(b.x1, y));
        Out* dst = static_cast<Out*>(to.address(b.x1, y));
        for (int x = 0; x < from.width(); ++x, src += InC, dst += OutC) {
            float in[4];
            float out[4];
            for (int c = 0; c < InC; ++c) in[c] = to_float(src[c]);
            map_components<InC, OutC>(in, out);
            for (int c = 0; c < OutC; ++c) dst[c] = from_float<Out>(out[c]);
        }
    }
}

// The last of four steps that fix source depth, target depth, source components and target
// components in turn. A new enum value needs a case in each switch concerned, or its images would
// be left unconverted.
template <class In, class Out, int InC>
void convert_to_components(const Image& from, Image& to) {
    switch (to.format().components) {
        case Components::RGBA:
            return convert_rows<In, Out, InC, 4>(from, to);
        case Components::RGB:
            return convert_rows<In, Out, InC, 3>(from, to);
        case Components::Alpha:
            return convert_rows<In, Out, InC, 1>(from, to);
    }
}

template <class In, class Out>
void convert_from_components(const Image& from, Image& to) {
    switch (from.format().components) {
        case Components::RGBA:
            return convert_to_components<In, Out, 4>(from, to);
        case Components::RGB:
            return convert_to_components<In, Out, 3>(from, to);
        case Components::Alpha:
            return convert_to_components<In, Out, 1>(from, to);
    }
}

template <class In>
void convert_to_depth(const Image& from, Image& to) {
    switch (to.format().depth) {
        case Depth::Byte:
            return convert_from_components<In, std::uint8_t>(from, to);
        case Depth::Short:
            return convert_from_components<In, std::uint16_t>(from, to);
        case Depth::Half:
        case Depth::Float:
            return convert_from_components<In, float>(from, to);
    }
}

void convert(const Image& from, Image& to) {
    switch (from.format().depth) {
        case Depth::Byte:
            return convert_to_depth<std::uint8_t>(from, to);
        case Depth::Short:
            return convert_to_depth<std::uint16_t>(from, to);
        case Depth::Half:
        case Depth::Float:
            return convert_to_depth<float>(from, to);
    }
}

}  // namespace

int bytes_of(Depth depth) {
    switch (depth) {
        case Depth::Byte:
            return 1;
        case Depth::Short:
            return 2;
        case Depth::Half:
        case Depth::Float:
            return 4;  // half images are held as floats
    }
    return 4;
}

int channels_of(Components components) {
    switch (components) {
        case Components::RGBA:
            return 4;
        case Components::RGB:
            return 3;
        case Components::Alpha:
            return 1;
    }
    return 4;
}

const char* ofx_name(Depth depth) {
    switch (depth) {
        case Depth::Byte:
            return kOfxBitDepthByte;
        case Depth::Short:
            return kOfxBitDepthShort;
        case Depth::Half:
            return kOfxBitDepthHalf;
        case Depth::Float:
            return kOfxBitDepthFloat;
    }
    return kOfxBitDepthNone;
}

const char* ofx_name(Components components) {
    switch (components) {
        case Components::RGBA:
            return kOfxImageComponentRGBA;
        case Components::RGB:
            return kOfxImageComponentRGB;
        case Components::Alpha:
            return kOfxImageComponentAlpha;
    }
    return kOfxImageComponentNone;
}

// Not a full inverse of ofx_name: that gives a name for Half, but the name yields nothing here.
std::optional<Depth> depth_from_ofx(const std::string& name) {
    if (name == kOfxBitDepthByte) return Depth::Byte;
    if (name == kOfxBitDepthShort) return Depth::Short;
    if (name == kOfxBitDepthFloat) return Depth::Float;
    return std::nullopt;
}

std::optional<Components> components_from_ofx(const std::string& name) {
    if (name == kOfxImageComponentRGBA) return Components::RGBA;
    if (name == kOfxImageComponentRGB) return Components::RGB;
    if (name == kOfxImageComponentAlpha) return Components::Alpha;
    return std::nullopt;
}

Bytes::Bytes(std::size_t size) : size_(size) {
    // An empty block keeps a null data pointer and owns nothing.
    if (size == 0) return;
    if (size < kHugePage) {
        data_ = static_cast<std::byte*>(std::calloc(size, 1));
        if (!data_) throw std::bad_alloc();
        return;
    }
    // One huge page more than asked, so that the block can start on a boundary.
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    // A request for 3 MiB rounds up to 4 MiB and maps 6 MiB. Aligning the start skips less than 2
    // MiB, so the rounded block still fits.
    mapped_ = rounded + kHugePage;
    mapping_ = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        mapping_ = nullptr;
        mapped_ = size_ = 0;
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping_);
    // Rounds the address up to a 2 MiB boundary; one already there stays. The result may differ
    // from the mapping's start, which is why that is kept separately for unmapping.
    data_ = reinterpret_cast<std::byte*>((start + kHugePage - 1) & ~(kHugePage - 1));
    ::madvise(data_, rounded, MADV_HUGEPAGE);  // advice only: without it the pages are small
}

Bytes::Bytes(const Bytes& other) : Bytes(other.size_) {
    // An empty block has null pointers, which memcpy must not be given even for zero bytes.
    if (size_) std::memcpy(data_, other.data_, size_);
}

Bytes& Bytes::operator=(const Bytes& other) {
    // The copy is complete before anything is released, so a failed allocation throws with the old
    // contents intact.
    if (this != &other) *this = Bytes(other);
    return *this;
}

Bytes::Bytes(Bytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapped_(std::exchange(other.mapped_, 0)) {}

Bytes& Bytes::operator=(Bytes&& other) noexcept {
    // Without this test a self-move would release the very block it is about to take.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

Bytes::~Bytes() {
    release();
}

// The mapping pointer tells which allocator owns the block, since munmap and free are not
// interchangeable. Clearing the fields makes a second call harmless, as free accepts null.
void Bytes::release() noexcept {
    if (mapping_)
        ::munmap(mapping_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    mapping_ = nullptr;
    size_ = mapped_ = 0;
}

Image::Image(const OfxRectI& bounds, int padding) : Image(bounds, PixelFormat{}, padding) {}

Image::Image(const OfxRectI& bounds, PixelFormat format, int padding) : bounds_(bounds), format_(format) {
    // Replaced before any size is worked out, so format() reports Float for an image requested as
    // Half.
    if (format_.depth == Depth::Half) format_.depth = Depth::Float;
    if (width() < 0 || height() < 0) throw std::invalid_argument("image bounds are inverted");
    const int element = bytes_of(format_.depth);
    // Keeps every row aligned for its element type: 6 bytes suit shorts but are refused for
    // floats.
    if (padding < 0 || padding % element != 0)
        throw std::invalid_argument("row padding must be a non-negative multiple of " +
                                    std::to_string(element) + " bytes");
    // Three RGB short pixels with 2 bytes of padding make a row of 3 * 6 + 2 = 20 bytes.
    row_bytes_ = width() * pixel_bytes() + padding;
    storage_ = Bytes(static_cast<std::size_t>(row_bytes_) * static_cast<std::size_t>(height()));
}

void* Image::address(int x, int y) {
    return const_cast<void*>(static_cast<const Image&>(*this).address(x, y));
}

const void* Image::address(int x, int y) const {
    if (x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2) return nullptr;
    // Widened before multiplying: 16384 rows of 16384 float RGBA pixels span 4 GiB, more than an
    // int can count.
    std::size_t offset = static_cast<std::size_t>(y - bounds_.y1) * static_cast<std::size_t>(row_bytes_) +
                         static_cast<std::size_t>(x - bounds_.x1) * static_cast<std::size_t>(pixel_bytes());
    return storage_.data() + offset;
}

float* Image::data() {
    return const_cast<float*>(static_cast<const Image&>(*this).data());
}

const float* Image::data() const {
    // Callers walking the whole image from this pointer must step rows by row_bytes(), since
    // padding may follow the pixels.
    if (format_.depth != Depth::Float) return nullptr;
    return reinterpret_cast<const float*>(storage_.data());
}

float* Image::pixel(int x, int y) {
    return const_cast<float*>(static_cast<const Image&>(*this).pixel(x, y));
}

const float* Image::pixel(int x, int y) const {
    if (format_.depth != Depth::Float) return nullptr;
    return static_cast<const float*>(address(x, y));
}

std::array<float, 4> Image::rgba(int x, int y) const {
    const void* p = address(x, y);
    // Outside the bounds a read gives transparent black, and set_rgba does nothing.
    if (!p) return {0, 0, 0, 0};
    float in[4] = {0, 0, 0, 0};
    const int n = channels_of(format_.components);
    for (int c = 0; c < n; ++c) {
        switch (format_.depth) {
            case Depth::Byte:
                in[c] = to_float(static_cast<const std::uint8_t*>(p)[c]);
                break;
            case Depth::Short:
                in[c] = to_float(static_cast<const std::uint16_t*>(p)[c]);
                break;
            case Depth::Half:
            case Depth::Float:
                in[c] = static_cast<const float*>(p)[c];
                break;
        }
    }
    std::array<float, 4> out{};
    switch (format_.components) {
        case Components::RGBA:
            map_components<4, 4>(in, out.data());
            break;
        case Components::RGB:
            map_components<3, 4>(in, out.data());
            break;
        case Components::Alpha:
            // An Alpha value of 0.25 reads as 0.25, 0.25, 0.25, 1. Passing that to set_rgba stores
            // 1, because writing takes the fourth value.
            map_components<1, 4>(in, out.data());
            break;
    }
    return out;
}

void Image::set_rgba(int x, int y, const std::array<float, 4>& value) {
    void* p = address(x, y);
    if (!p) return;
    float out[4];
    switch (format_.components) {
        case Components::RGBA:
            map_components<4, 4>(value.data(), out);
            break;
        case Components::RGB:
            map_components<4, 3>(value.data(), out);
            break;
        case Components::Alpha:
            map_components<4, 1>(value.data(), out);
            break;
    }
    // Only the first n values of out were set above, so the loop must stop there.
    const int n = channels_of(format_.components);
    for (int c = 0; c < n; ++c) {
        switch (format_.depth) {
            case Depth::Byte:
                static_cast<std::uint8_t*>(p)[c] = from_float<std::uint8_t>(out[c]);
                break;
            case Depth::Short:
                static_cast<std::uint16_t*>(p)[c] = from_float<std::uint16_t>(out[c]);
                break;
            case Depth::Half:
            case Depth::Float:
                static_cast<float*>(p)[c] = out[c];
                break;
        }
    }
}

// Goes pixel by pixel through set_rgba, so row padding is untouched and an Alpha image takes only
// a.
void Image::fill(float r, float g, float b, float a) {
    for (int y = bounds_.y1; y < bounds_.y2; ++y)
        for (int x = bounds_.x1; x < bounds_.x2; ++x) set_rgba(x, y, {r, g, b, a});
}

Image Image::converted(PixelFormat format) const {
    Image out(bounds_, format);
    // Equal formats are copied byte for byte, with no trip through floats. A request for Half
    // never matches, as the stored format is Float, and takes the conversion path to the same kind
    // of image.
    if (format == format_) {
        const std::size_t row = static_cast<std::size_t>(width()) * static_cast<std::size_t>(pixel_bytes());
        // Copied by rows because the source may be padded while the result is tight. At zero width
        // address() returns null, hence the test on row.
        for (int y = bounds_.y1; y < bounds_.y2; ++y)
            if (row) std::memcpy(out.address(bounds_.x1, y), address(bounds_.x1, y), row);
        return out;
    }
    if (width() > 0) convert(*this, out);
    return out;
}

}  // namespace tamsolen::host
