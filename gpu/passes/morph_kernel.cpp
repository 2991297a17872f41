/*
 * Turns each iteration into two dispatches of one compute function that differ in their textures
 * and a direction argument. The order matters, because each dispatch reads what the one before it
 * wrote. Size and iteration count are only stored until process() reads them, so a setter takes
 * effect on the next run. Dilation and erosion share all of this and differ in the function name
 * they pass up.
 */
#include "gpu/passes/morph_kernel.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "foundation/error.h"
#include "metallib/arguments/morphology.h"

namespace tamsolen {

namespace {
using Args = tsln::kl::args::Morphology;
constexpr const char* kDilateKernelName = tsln::kl::args::Dilate::name;
constexpr const char* kErodeKernelName = tsln::kl::args::Erode::name;

// Extent of a dispatch, taken from the texture that the pass writes.
CommandEncoder::Size size_of(const std::shared_ptr<TextureHolder>& texture) {
    return {texture->get_width(), texture->get_height(), texture->get_depth()};
}
}  // namespace

MorphKernel::MorphKernel(const void* command_queue, const std::string& kernel_name,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, size_t size, size_t iterations,
                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      size(size),
      iterations(iterations) {}

MorphKernel::~MorphKernel() = default;

void MorphKernel::process() {
    const auto destination = get_destination();
    if (!destination)
        throw std::runtime_error(error_string("Morphology kernel %s has no destination", get_name().c_str()));
    // The copied description keeps the destination's dimensions, so both passes cover the same
    // extent. The format is replaced so that the row result is held in half floats whatever the
    // destination stores.
    TextureDesc intermediate_desc = destination->get_desc();
    intermediate_desc.pixel_format = TextureDesc::rgba16float;
    intermediate_desc.mem_flags = MemoryDesc::device_only;
    auto intermediate = intermediate_desc.make(get_command_queue());

    // The shader argument is an int while the member has 64 bits, so larger sizes saturate instead
    // of wrapping to a negative window.
    const int window = static_cast<int>(std::min<uint64_t>(size, uint64_t(INT32_MAX)));
    // Without a source the destination is processed in place. That works because the row pass
    // writes to the intermediate and never to the texture it reads.
    auto input = get_source() ? get_source() : destination;
    // Two iterations run source to intermediate, intermediate to destination, destination to
    // intermediate, intermediate to destination. Zero iterations dispatch nothing and leave the
    // destination as it was.
    for (uint64_t i = 0; i < iterations; ++i) {
        execute([&](CommandEncoder& e) {
            e.set(Args::source, input);
            e.set(Args::destination, intermediate);
            e.set(Args::size, window);
            e.set(Args::direction, math::int2{1, 0});
            return size_of(intermediate);
        });
        execute([&](CommandEncoder& e) {
            e.set(Args::source, intermediate);
            e.set(Args::destination, destination);
            e.set(Args::size, window);
            e.set(Args::direction, math::int2{0, 1});
            return size_of(destination);
        });
        input = destination;
    }
}

// Overridden because the process() declared in this class would otherwise hide the two-argument
// overload of the base.
void MorphKernel::process(const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

// Nothing to rebuild here: process() makes its intermediate from the current destination each
// time.
void MorphKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
}

DilateKernel::DilateKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, size_t size, size_t iterations,
                           bool wait_until_completed, const std::string& library_path)
    : MorphKernel(command_queue, kDilateKernelName, source, destination, size, iterations,
                  wait_until_completed, library_path) {}
// Starts without textures; process() throws until a destination is set.
DilateKernel::DilateKernel(const void* command_queue, size_t size, size_t iterations,
                           bool wait_until_completed, const std::string& library_path)
    : DilateKernel(command_queue, nullptr, nullptr, size, iterations, wait_until_completed, library_path) {}
DilateKernel::~DilateKernel() = default;

ErodeKernel::ErodeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, size_t size, size_t iterations,
                         bool wait_until_completed, const std::string& library_path)
    : MorphKernel(command_queue, kErodeKernelName, source, destination, size, iterations,
                  wait_until_completed, library_path) {}
ErodeKernel::ErodeKernel(const void* command_queue, size_t size, size_t iterations, bool wait_until_completed,
                         const std::string& library_path)
    : ErodeKernel(command_queue, nullptr, nullptr, size, iterations, wait_until_completed, library_path) {}
ErodeKernel::~ErodeKernel() = default;

}  // namespace tamsolen
