#pragma once

// The camera profile: the selected camera profile's 3D LUT applied to every pixel. The LUT comes
// from the process-wide camera profile cache; without one (no profile chosen, or a file that could
// not be loaded) the frame is copied unchanged.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "metallib/arguments/camera_profile.h"
#include "processing/passes/camera_profile_cache.h"
#include "state/state.h"

namespace tamsolen {

class CameraProfileKernel : public Kernel {
  public:
    using Args = tsln::kl::args::CameraProfile;
    static constexpr const char* kKernelName = image_pass_function<Args>();

    // Looks the state's profile up at once, even for a pass that will not run, so that its LUT is
    // in the cache when it is switched on.
    CameraProfileKernel(const void* command_queue, const State& state,
                        const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                        const std::string& library_path);
    ~CameraProfileKernel() override;

    // Takes the state and finds its profile; the chain calls it only while the profile is in use.
    void update_state(const State& new_state);
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void setup(CommandEncoder& encoder) override;

    const State& get_state() const { return state; }
    const std::shared_ptr<CameraProfile>& get_profile() const { return profile; }
    // Why the profile in use could not be loaded, once per failing file; empty otherwise. Taking it
    // empties it.
    std::string take_warning();

  private:
    void find_profile(bool report);
    bool has_lut() const;

    State state;
    std::shared_ptr<CameraProfile> profile;
    std::string warning;
};

}  // namespace tamsolen
