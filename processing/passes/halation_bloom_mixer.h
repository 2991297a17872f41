#pragma once

// When both the halation and the bloom pages exist, the chain runs one mixer in their place: it runs
// the halation pass and the bloom pass side by side on the same source, each into a layer of its
// own, and a mixer function combines the source with both layers into the destination.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/texture.h"
#include "metallib/arguments/halation_bloom_mixer.h"
#include "state/state.h"

namespace tamsolen {

class HalationBloomMixer : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::HalationBloomMixer>();

    HalationBloomMixer(const void* command_queue, const State& state,
                       const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path);
    ~HalationBloomMixer() override;

    // Keeps the pages' mask views for the mixer function; inside the mixer the bloom pass always
    // makes its glow alone (its mask view) and the halation pass its finished picture.
    void update_state(const State& state);
    const State& get_state() const { return state; }

    // Makes a layer for each effect that is on (none when both are off); nothing without a source.
    void alloc_textures();
    void free_textures();
    const std::shared_ptr<TextureHolder>& get_bloom_layer() const { return bloom_layer; }
    const std::shared_ptr<TextureHolder>& get_halation_layer() const { return halation_layer; }

    // The layers are released when it returns, also when a pass fails.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void setup(CommandEncoder& encoder) override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;

  private:
    State state;
    bool bloom_mask_view = false;
    bool halation_mask_view = false;
    std::shared_ptr<TextureHolder> bloom_layer;
    std::shared_ptr<TextureHolder> halation_layer;
};

}  // namespace tamsolen
