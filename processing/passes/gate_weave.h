#pragma once

// Gate weave: the picture moved as a film frame wanders in the camera or projector gate. The state
// animator sets the zoom, the two offsets and the angle for the frame; this pass only applies them.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/texture.h"
#include "metallib/arguments/gate_weave.h"
#include "state/state.h"

namespace tamsolen {

class GateWeaveKernel : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::GateWeave>();

    GateWeaveKernel(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);
    ~GateWeaveKernel() override;

    // The values of the next process().
    void update_state(const State& state);

    // Both textures must be set; they may be the same texture, because the weave reads texels
    // other than the one it writes from a copy of its own.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

  private:
    State state;
};

}  // namespace tamsolen
