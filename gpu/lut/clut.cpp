/*
 * Makes identity look-up tables on the GPU, converts tables between their 1D, 2D and 3D layouts,
 * and loads them from Cube text or square images. A conversion first chooses a kernel by source
 * and target kind, then makes an identity of the target's kind and size, and finally runs one
 * dispatch that reads that identity and overwrites it with the converted entries. The identity
 * must therefore be finished before the conversion starts. A Hald source is first rebuilt as a 3D
 * table on the CPU. The loaders update their size only after a successful load.
 */
#include "gpu/lut/clut.h"

#include <cmath>
#include <stdexcept>

#include "gpu/lut/cube.h"
#include "gpu/math.h"
#include "metallib/half.h"

namespace tamsolen {

namespace {

// What the identity kernels are given: entry value = index / (n − 1) × scale + offset.
const math::float2 kIdentityScaleOffset{1.0f, 0.0f};

CommandEncoder::Size size_of(const std::shared_ptr<TextureHolder>& texture) {
    return {texture->get_width(), texture->get_height(), texture->get_depth()};
}

// Runs an identity kernel (of table Args) once over its new texture.
template <class Args>
void fill_identity(Function& function, const std::shared_ptr<TextureHolder>& texture,
                   const std::function<void(CommandEncoder&)>& more = {}) {
    // The function must have been constructed with the kernel that matches Args, and the texture
    // must not be null, since its extents give the grid. The optional callback binds what a single
    // kernel needs beyond the shared arguments; when left empty it is skipped.
    function.execute([&](CommandEncoder& e) {
        e.set(Args::lut, texture);
        // With scale 1 and offset 0 the entries span 0 to 1: in a table of 33, entry 16 is 16 / 32
        // = 0.5.
        e.set(Args::scale_offset, kIdentityScaleOffset);
        if (more) more(e);
        return size_of(texture);
    });
}

// Rounds down, so a size that is no perfect square gets a smaller table: 64 gives 8 tiles, 33
// gives 5.
uint32_t tiles_of(size_t n) {
    return static_cast<uint32_t>(std::sqrt(static_cast<float>(n)));
}

// The conversion of each source kind (rows) to each target kind (columns).
const char* conversion_of(CLut::Type source, CLut::Type target) {
    using namespace clut;
    // Indexed directly by the values of CLut::Type, so the enum and this table must keep the same
    // order. The last row, for Hald sources, repeats the 3D row because such a source is turned
    // into a 3D table before its kernel runs.
    static constexpr const char* table[4][3] = {
        {kResample1DTo1D, kConvert1DTo2D, kConvert1DTo3D},
        {kConvert2DTo1D, kResample2DTo2D, kConvert2DTo3D},
        {kConvert3DTo1D, kConvert3DTo2D, kResample3DTo3D},
        {kConvert3DTo1D, kConvert3DTo2D, kResample3DTo3D},
    };
    // Guards the table access against values outside the enum, and refuses Hald as a target, for
    // which there is no column.
    if (source < CLut::lut1d || source > CLut::hald || target < CLut::lut1d || target > CLut::lut3d)
        return nullptr;
    return table[source][target];
}

}  // namespace

namespace clut {
size_t square_lut_size(size_t width) {
    if (width == 0) return 0;
    // Rounding matters: a single-precision cube root may land just below a whole number, and
    // truncation would then lose a whole step. A width of 512 gives 8 and so 64 entries, where 7
    // would give 49.
    const size_t side = static_cast<size_t>(std::round(std::cbrt(static_cast<float>(width))));
    return side * side;
}
}  // namespace clut

CLut1DIdentity::CLut1DIdentity(const void* command_queue, size_t n, bool wait,
                               const std::string& library_path)
    : Function(command_queue, clut::kMake1D, wait, library_path), OwnedLut(n) {
    texture_ = make_texture(n, 1, 1);
    fill_identity<tsln::kl::args::Make1DLut>(*this, texture_);
}

CLut2DIdentity::CLut2DIdentity(const void* command_queue, size_t n, bool wait,
                               const std::string& library_path)
    : Function(command_queue, clut::kMake2D, wait, library_path), OwnedLut(n), tiles_(tiles_of(n)) {
    // Widened before multiplying, so the product is not computed in 32 bits. 8 tiles give a 512 x
    // 512 texture, 5 tiles give 125 x 125.
    const size_t side = size_t(tiles_) * tiles_ * tiles_;
    texture_ = make_texture(side, side, 1);
    // A local copy, because a lambda cannot capture a member by name.
    const uint32_t tiles = tiles_;
    fill_identity<tsln::kl::args::Make2DLut>(
        *this, texture_, [tiles](CommandEncoder& e) { e.set(tsln::kl::args::Make2DLut::tiles, tiles); });
}

CLut3DIdentity::CLut3DIdentity(const void* command_queue, uint32_t n, bool wait,
                               const std::string& library_path, TextureDesc::PixelFormat format)
    : Function(command_queue, clut::kMake3D, wait, library_path), OwnedLut(n) {
    // The commands' own 3D format goes through the common helper; any other format needs its
    // descriptor written out here, with the same n x n x n extents.
    if (format == Command::pixel_format_3d) {
        texture_ = make_texture(n, n, n);
    } else {
        TextureDesc d;
        d.width = d.height = d.depth = n;
        d.channels = 4;
        d.pixel_format = format;
        d.type = TextureDesc::i3d;
        d.mem_flags = MemoryDesc::read_write;
        texture_ = TextureHolder::Make(command_queue, d);
    }
    fill_identity<tsln::kl::args::Make3DLut>(*this, texture_);
}

CLutTransformFunction::CLutTransformFunction(const void* command_queue, const std::string& kernel_name,
                                             const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& target, bool wait,
                                             const std::string& library_path)
    : Function(command_queue, kernel_name, wait, library_path) {
    // The target is bound twice: its identity entries tell the kernel which colour each texel
    // stands for, and the result replaces them. A target that does not hold a finished identity
    // gives wrong entries. The grid follows the target, so the source may have another size.
    execute([&](CommandEncoder& e) {
        using Args = tsln::kl::args::ConvertLut;
        e.set(Args::identity, target);
        e.set(Args::target, target);
        e.set(Args::source, source);
        return size_of(target);
    });
}

// Goes through CPU memory: reads the image back, widens halves if needed, checks the count and
// makes a new 32-bit 3D texture. Each failure detected here is thrown as std::runtime_error.
CLutHaldTo3DTransform::CLutHaldTo3DTransform(const void* command_queue, const CLut& source)
    : OwnedLut(source.get_lut_size()) {
    const auto& image = source.get_texture();
    if (!image) throw std::runtime_error("Hald image has no texture");
    std::vector<float> texels;
    if (Error e = image->get_contents(texels)) throw std::runtime_error(e.message());
    if (image->get_pixel_format() == TextureDesc::rgba16float) {
        // The read-back holds half floats two to a float's place.
        std::vector<float> widened(texels.size() * 2);
        // A 512 x 512 half image reads back as 524288 float places, which hold 1048576 halves:
        // exactly the 64 x 64 x 64 x 4 values of a table of size 64.
        const auto* halves = reinterpret_cast<const uint16_t*>(texels.data());
        for (size_t i = 0; i < widened.size(); ++i) widened[i] = tsln::kl::half_to_float(halves[i]);
        texels = std::move(widened);
    }
    // Checked after widening, when each element is one channel value, and before the texture is
    // made from the raw pointer, which carries no length. Surplus values are ignored.
    const size_t needed = size_ * size_ * size_ * 4;
    if (size_ == 0 || texels.size() < needed)
        throw std::runtime_error(error_string("Hald image holds %zu floats, a 3D LUT of %zu needs %zu",
                                              texels.size(), size_, needed));
    TextureDesc desc;
    desc.width = desc.height = desc.depth = size_;
    desc.channels = 4;
    desc.pixel_format = TextureDesc::rgba32float;
    desc.type = TextureDesc::i3d;
    desc.mem_flags = MemoryDesc::read_write;
    texture_ = TextureHolder::Make(command_queue, desc, texels.data());
}

// The wait argument is left unnamed because both the identity and the conversion are waited for in
// any case.
CLutTransform::CLutTransform(const void* command_queue, const CLut& source, CLut::Type target_kind,
                             size_t lut_size, const _TSLN_StreamSpace_& space,
                             TSLN_TransformDirection direction, bool, const std::string& library_path,
                             TextureDesc::PixelFormat lut3d_format)
    : space_(space),
      direction_(direction),
      size_(lut_size != 0 ? lut_size : source.get_lut_size()),
      kind_(target_kind),
      library_path_(library_path),
      lut3d_format_(lut3d_format) {
    // When initializer returns false nothing is dispatched.
    if (initializer(command_queue, source, target_kind)) {
        // For a Hald source this refers to the texture held by hald_, so hald_ may be released
        // only after the dispatch.
        const auto& from = hald_ ? hald_->get_texture() : source.get_texture();
        // A temporary is enough, since the constructor does all the work and waits for it.
        CLutTransformFunction(command_queue, function_name_, from, target_->get_texture(), true,
                              library_path_);
    }
    // The unpacked Hald table was only an intermediate.
    hald_.reset();
}

// Prepares the conversion without running it: afterwards target_ holds a plain identity. If the
// kinds have no conversion, the passthrough name stays and no target is made.
bool CLutTransform::initializer(const void* command_queue, const CLut& source, CLut::Type target_kind) {
    function_name_ = clut::kPassthrough;
    const char* name = conversion_of(source.get_lut_type(), target_kind);
    if (!name) return false;
    function_name_ = name;
    // Done only after the kernel lookup has succeeded, so an impossible conversion costs no
    // read-back.
    if (source.get_lut_type() == CLut::hald)
        hald_ = std::make_shared<CLutHaldTo3DTransform>(command_queue, source);
    // The identity is made with this transform's kernel library, so that a given library serves both steps.
    switch (target_kind) {
        // The identities are waited for whatever the caller asked, because the conversion reads
        // them next.
        case CLut::lut1d:
            target_ = std::make_shared<CLut1DIdentity>(command_queue, size_, Command::WAIT_UNTIL_COMPLETED,
                                                       library_path_);
            break;
        case CLut::lut2d:
            target_ = std::make_shared<CLut2DIdentity>(command_queue, size_, Command::WAIT_UNTIL_COMPLETED,
                                                       library_path_);
            break;
        // Only the 3D kind can arrive here: conversion_of has already refused Hald and unknown
        // targets.
        default:
            target_ =
                std::make_shared<CLut3DIdentity>(command_queue, static_cast<uint32_t>(size_),
                                                 Command::WAIT_UNTIL_COMPLETED, library_path_, lut3d_format_);
            break;
    }
    return target_->get_texture() != nullptr;
}

// Returns a reference, so a transform without a target needs a real object to refer to: none_.
std::shared_ptr<TextureHolder>& CLutTransform::get_texture() {
    return target_ ? target_->get_texture() : none_;
}
const std::shared_ptr<TextureHolder>& CLutTransform::get_texture() const {
    return target_ ? target_->get_texture() : none_;
}

CLutCubeInput::CLutCubeInput(const void* command_queue) : TextureInput(command_queue) {}

// The load has already run when its Error is passed in. A failed one leaves the previous size as
// it was.
Error CLutCubeInput::stored(Error e, size_t size) {
    if (!e) size_ = size;
    return e;
}
// A size of 0 is refused before the texture code sees it. The single size is used for all three
// axes.
Error CLutCubeInput::load_from_data(float* data, size_t size) {
    if (size == 0) return Error(CommonError::not_supported, error_string("%s", cube::kNoSize));
    return stored(TextureInput::load_from_data(data, size, size, size), size);
}
Error CLutCubeInput::load_from_data(const std::vector<float>& data, size_t size) {
    if (size == 0) return Error(CommonError::not_supported, error_string("%s", cube::kNoSize));
    return stored(TextureInput::load_from_data(data, size, size, size), size);
}

std::istream& operator>>(std::istream& stream, CLutCubeInput& lut) {
    CubeParser cube;
    // Set before parsing, because load_from_data expects four floats per entry.
    cube.channels = 4;
    stream >> cube;
    // An Error that tests true means failure. If the stream has exceptions enabled for failbit,
    // setstate throws.
    if (lut.load_from_data(cube.data, cube.lut_size)) stream.setstate(std::ios::failbit);
    return stream;
}

CLutSquareInput::CLutSquareInput(const void* command_queue) : TextureInput(command_queue) {}

void CLutSquareInput::update_lut_size() {
    const auto& texture = get_texture();
    // The size is derived from the texture width alone, so 512 texels mean 64 entries per axis,
    // and without a texture it is 0.
    size_ = texture ? clut::square_lut_size(texture->get_width()) : 0;
}
// Each load override below passes its result through here, so the size follows a newly loaded
// texture and stays unchanged after a failure. A further loader must do the same, or the size
// would still describe the earlier texture.
Error CLutSquareInput::updated(Error e) {
    if (!e) update_lut_size();
    return e;
}
Error CLutSquareInput::load_from_data(float* data, size_t width, size_t height, size_t depth) {
    return updated(TextureInput::load_from_data(data, width, height, depth));
}
Error CLutSquareInput::load_from_data(const std::vector<float>& data, size_t width, size_t height,
                                      size_t depth) {
    return updated(TextureInput::load_from_data(data, width, height, depth));
}
Error CLutSquareInput::load_from_data(const std::vector<float>& data, size_t width, size_t height) {
    return updated(TextureInput::load_from_data(data, width, height));
}
Error CLutSquareInput::load_from_image(const std::vector<uint8_t>& buffer) {
    return updated(TextureInput::load_from_image(buffer));
}
Error CLutSquareInput::load_from_image(const uint8_t* buffer, size_t length) {
    return updated(TextureInput::load_from_image(buffer, length));
}

}  // namespace tamsolen
