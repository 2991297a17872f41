#pragma once

// The base of the colour passes that read their arguments from a whole copy of the effect state
// when they are dispatched.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "state/state.h"

namespace tamsolen {

class StateKernel : public Kernel {
  public:
    StateKernel(const void* command_queue, const std::string& kernel_name, const State& state,
                const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                bool wait_until_completed, const std::string& library_path)
        : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
          state(state) {}

    // The chains hand every new state to their passes before they switch them on or off.
    void update_state(const State& new_state) { state = new_state; }
    const State& get_state() const { return state; }

  protected:
    State state;
};

}  // namespace tamsolen
