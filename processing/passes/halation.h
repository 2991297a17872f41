#pragma once

// Halation: the glow that bright highlights spread around themselves in film, widest in red. At an
// analysis height it builds a highlight mask and a contrast layer, spreads both with channel-
// transformed Gaussian blurs whose radii differ per colour channel, and a final function lays the
// glow over the full-resolution frame.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/passes/blend_kernel.h"
#include "gpu/passes/channels.h"
#include "gpu/passes/resample_kernel.h"
#include "gpu/texture.h"
#include "metallib/arguments/halation.h"
#include "state/state.h"

namespace tamsolen {

// The per-channel log encodings around the halation blurs: the first spreads the highlight mask,
// the second the contrast layer's wide scatter. Red and green are encoded, blue and alpha are not.
extern const ChannelsDesc::Transform halation_log_linear_tree_solver;
extern const ChannelsDesc::Transform halation_log_linear_tree_amp;

class HalationKernel : public ResampleKernel {
  public:
    static constexpr const char* kLayerKernelName = image_pass_function<tsln::kl::args::HalationLayer>();
    static constexpr const char* kMaskKernelName = image_pass_function<tsln::kl::args::HalationMask>();
    static constexpr const char* kContrastKernelName =
        image_pass_function<tsln::kl::args::HalationContrast>();
    // The analysis height when the state's is not a positive finite number.
    static constexpr float kDefaultBasicSize = 1080.0f;

    HalationKernel(const void* command_queue, const State& state,
                   const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                   const std::string& library_path);
    ~HalationKernel() override;

    void update_state(const State& state);
    const State& get_state() const { return state; }

    // Throws std::runtime_error without a source or a destination. The analysis textures are
    // released when it returns, also when a dispatch fails.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    std::shared_ptr<TextureHolder> get_destination() const override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    // The analysis description: the source's at scale min(basic size / height, 1), GPU-private;
    // an empty 2D description without a source.
    TextureDesc make_resample_desc() const;
    std::shared_ptr<TextureHolder> make_resample_texture() const;
    // The red and green blur radii of the highlight mask.
    void get_relations(float& x, float& y) const;
    // The dilation of the highlight mask, in texels a side.
    size_t get_dilation_size() const;
    // The analysis height in use: the state's, or kDefaultBasicSize when it is not usable.
    float get_basic_size() const;

    void alloc_textures();
    void free_textures();

  private:
    State state;
    std::shared_ptr<TextureHolder> destination;
    std::shared_ptr<TextureHolder> resampled_source;
    std::shared_ptr<TextureHolder> mask;
    std::shared_ptr<TextureHolder> blurred_contrast;
    std::shared_ptr<Kernel> layer_kernel;
    std::shared_ptr<Kernel> mask_kernel;
    std::shared_ptr<Kernel> contrast_kernel;
    std::shared_ptr<BlendKernel> blend_kernel;
};

}  // namespace tamsolen
