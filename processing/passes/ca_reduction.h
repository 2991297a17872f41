#pragma once

// Chromatic-aberration reduction: colour fringes along strong edges are pulled toward the colour
// around them. The pass analyses a copy of the frame reduced to a fixed height (a blurred copy, an
// edge map that an overlay function turns into a correction mask, dilated, and the copy with the
// colour of a window averaged over it); the last function then corrects the full-resolution frame
// from the source, the mask and the averaged copy. The resample base reduces the source.

#include <cstddef>
#include <memory>
#include <string>

#include "gpu/passes/channels.h"
#include "gpu/passes/resample_kernel.h"
#include "metallib/arguments/ca_reduction.h"
#include "state/state.h"

namespace tamsolen {

// The value transform around the analysis blur: it blurs the logarithm of the light.
extern const ChannelsDesc::Transform ca_reduction_log_linear;

class CAReductionKernel : public ResampleKernel {
  public:
    static constexpr const char* kOverlayKernelName =
        image_pass_function<tsln::kl::args::CAReductionOverlay>();
    static constexpr const char* kReductionKernelName = image_pass_function<tsln::kl::args::CAReduction>();
    // The analysis height used when the state's is 0 or not a finite number.
    static constexpr float kFallbackBasicSize = 1080.0f;
    // The options of the edge map the mask is made from.
    static constexpr float kEdgeDetails = 1.0f;
    static constexpr float kEdgeRadius = 2.0f;
    static constexpr float kEdgeWidth = 3.0f;
    static constexpr float kEdgeStrength = 4.0f;

    CAReductionKernel(const void* command_queue, const State& state,
                      const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    ~CAReductionKernel() override;

    // The chains hand every new state to their passes before they switch them on or off.
    void update_state(const State& new_state) { state = new_state; }
    const State& get_state() const { return state; }

    // Throws std::runtime_error without a source or a destination.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    // The pass's own destination; the resample base writes the analysis picture.
    std::shared_ptr<TextureHolder> get_destination() const override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    // The source's description at the analysis size: scale = min(basic size / source height, 1),
    // each side at least 1; an empty 2D description without a source.
    TextureDesc make_resample_desc() const;
    std::shared_ptr<TextureHolder> make_resample_texture() const;
    void alloc_textures();
    void free_textures();

    // What the state asks of the analysis.
    float get_basic_size() const;
    // The normalised details, at least 0: the radius of the analysis blur.
    float get_blur_radius() const;
    // The overlay's amount and reach: normalised amount, normalised details × 0.25.
    float get_overlay_amount() const;
    float get_overlay_reach() const;
    // trunc(ceil(normalised details × 0.5) + 1), at least 1 and at most the analysis picture's longer
    // side (a wider window averages no further).
    size_t get_saturation_average_size() const;

    const std::shared_ptr<TextureHolder>& get_resampled_source() const { return resampled_source; }
    const std::shared_ptr<TextureHolder>& get_blurred_source() const { return blurred_source; }
    const std::shared_ptr<TextureHolder>& get_edges() const { return edges; }

  private:
    float details() const;

    State state;
    std::shared_ptr<TextureHolder> destination;
    std::shared_ptr<TextureHolder> resampled_source;
    std::shared_ptr<TextureHolder> blurred_source;
    std::shared_ptr<TextureHolder> edges;
    std::shared_ptr<Kernel> overlay_kernel;
    std::shared_ptr<Kernel> reduction_kernel;
};

}  // namespace tamsolen
