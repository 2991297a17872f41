#include "processing/passes/gate_weave.h"

#include <stdexcept>

#include "foundation/error.h"
#include "gpu/passes/pass_kernel.h"

namespace tamsolen {

namespace {
constexpr const char* kWorkingCopyLabel = "gate weave working copy";
constexpr const char* kMissingTexturesMessage = "Gate weave needs a source and a destination texture";
}  // namespace

GateWeaveKernel::GateWeaveKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      state(state) {}

GateWeaveKernel::~GateWeaveKernel() = default;

void GateWeaveKernel::update_state(const State& state) {
    this->state = state;
}

void GateWeaveKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error(error_string("%s", kMissingTexturesMessage));

    // The weave reads around the texel it writes: where it runs in place (the source is the
    // destination) it reads a copy shaped like the destination instead. Otherwise it samples the
    // source itself at normalised positions, whatever the source's size.
    std::shared_ptr<TextureHolder> read = source;
    if (source == destination || source->get_memory() == destination->get_memory()) {
        TextureDesc desc = destination->get_desc();
        desc.label = kWorkingCopyLabel;
        read = desc.make(get_command_queue());
        // The copy comes from the same kernel library as the weave itself.
        PassKernel(get_command_queue(), source, read, get_wait_completed(), get_library_path()).process();
    }

    const auto& weave = state.gate_weave;
    execute([&](CommandEncoder& e) {
        using Args = tsln::kl::args::GateWeave;
        e.set(Args::source, read);
        e.set(Args::destination, destination);
        e.set(Args::scale, weave.scale);
        e.set(Args::translate_x, weave.translate_x);
        e.set(Args::translate_y, weave.translate_y);
        e.set(Args::angle, weave.angle);
        return CommandEncoder::Size{destination->get_width(), destination->get_height(),
                                    destination->get_depth()};
    });
}

void GateWeaveKernel::process(const std::shared_ptr<TextureHolder>& source,
                              const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

void GateWeaveKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
}

}  // namespace tamsolen
