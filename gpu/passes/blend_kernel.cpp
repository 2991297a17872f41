/*
 * Holds the inputs of a blend pass and binds them to the encoder in setup(). The shorter
 * constructors all delegate to the first one and pass null for the textures they do not take. A
 * null mask is replaced at once by a white texel, while a null overlay is accepted until setup(),
 * which throws.
 */
#include "gpu/passes/blend_kernel.h"

#include <stdexcept>

#include "foundation/error.h"

namespace tamsolen {

namespace {

// A 1 × 1 white texel: every channel of the overlay passes at full weight.
std::shared_ptr<TextureHolder> make_neutral_mask(const void* command_queue) {
    TextureDesc d;
    d.width = 1;
    d.height = 1;
    d.depth = 1;
    d.channels = 4;
    d.pixel_format = TextureDesc::rgba32float;
    d.type = TextureDesc::i2d;
    d.mem_flags = MemoryDesc::read_write;
    // Four floats are exactly one rgba32float texel, the whole content of the texture.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return d.make(command_queue, white);
}

}  // namespace

// Source and destination go straight to the Kernel base; only the blend's own inputs are kept
// here. The neutral mask is made on the same command queue as the kernel.
BlendKernel::BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination,
                         const std::shared_ptr<TextureHolder>& overlay,
                         const std::shared_ptr<TextureHolder>& mask, float opacity, Mode mode,
                         ResampleKernel::Mode interpolation, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      overlay_(overlay),
      mask_(mask ? mask : make_neutral_mask(command_queue)),
      opacity_(opacity),
      mode_(mode),
      interpolation_(interpolation) {}

BlendKernel::BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& overlay,
                         const std::shared_ptr<TextureHolder>& mask, float opacity, Mode mode,
                         ResampleKernel::Mode interpolation, bool wait_until_completed,
                         const std::string& library_path)
    : BlendKernel(command_queue, nullptr, nullptr, overlay, mask, opacity, mode, interpolation,
                  wait_until_completed, library_path) {}

BlendKernel::BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& overlay,
                         float opacity, Mode mode, ResampleKernel::Mode interpolation,
                         bool wait_until_completed, const std::string& library_path)
    : BlendKernel(command_queue, nullptr, nullptr, overlay, nullptr, opacity, mode, interpolation,
                  wait_until_completed, library_path) {}

// Leaves the overlay null as well, so setup() throws for as long as none has been provided.
BlendKernel::BlendKernel(const void* command_queue, float opacity, Mode mode,
                         ResampleKernel::Mode interpolation, bool wait_until_completed,
                         const std::string& library_path)
    : BlendKernel(command_queue, nullptr, nullptr, nullptr, nullptr, opacity, mode, interpolation,
                  wait_until_completed, library_path) {}

BlendKernel::~BlendKernel() = default;

void BlendKernel::set_mask(const std::shared_ptr<TextureHolder>& mask) {
    // Null does not leave the old mask in place: it puts the neutral one back.
    mask_ = mask ? mask : make_neutral_mask(get_command_queue());
}

void BlendKernel::setup(CommandEncoder& encoder) {
    // Checked before the first argument is bound, so a kernel without an overlay leaves the
    // encoder untouched by this method.
    if (!overlay_)
        throw std::runtime_error(error_string("Blend kernel %s has no overlay", get_name().c_str()));
    using Args = tsln::kl::args::Blend;
    encoder.set(Args::overlay, overlay_);
    encoder.set(Args::has_mask, true);  // a mask is always bound: the neutral one stands in for none
    encoder.set(Args::opacity, opacity_);
    // The kernel function receives the enumerators as plain 32-bit numbers, so renumbering either
    // enum changes what it is told to do.
    encoder.set(Args::mode, static_cast<int32_t>(mode_));
    encoder.set(Args::interpolation, static_cast<int32_t>(interpolation_));
    encoder.set(Args::mask, mask_);
}

}  // namespace tamsolen
