#pragma once

// A separable Gaussian blur whose taps are paired, so that one filtered read stands in for two
// adjacent taps. Radii beyond the tap limit blur at a power-of-two reduced resolution and are
// resampled back. A building block of other passes and of the blur page.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gpu/command.h"
#include "gpu/memory.h"
#include "gpu/texture.h"
#include "metallib/arguments/fast_blur.h"

namespace tamsolen {

// The paired weights and offsets of one side of a Gaussian for `sigma`, appended to the two lists;
// `sample_count` receives their number. Sigma 0 gives the single pair (0.5, 0), and so does a sigma
// that is negative or not a number; sigmas above FastBlur::kMaxRadius give the table of that sigma.
void GenerateGaussShaderKernelWeightsAndOffsets(float sigma, std::vector<float>& weights,
                                                std::vector<float>& offsets, int& sample_count);

class FastBlur : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::Convolve2Line>();
    // The largest sigma blurred at the working resolution, and so the most pairs per side.
    static constexpr int kMaxSamples = 17;
    // Radii are clamped into [0, kMaxRadius]; not-a-number counts as 0. Beyond the largest texture
    // side a wider blur changes nothing, and an unbounded radius would halve for ever.
    static constexpr float kMaxRadius = 16384.0f;

    struct Options {
        std::shared_ptr<MemoryHolder> weights;
        std::shared_ptr<MemoryHolder> offsets;
        int32_t sample_count = 0;
        float downscale = 1.0f;
        int32_t max_samples = kMaxSamples;
    };

    FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
             const std::shared_ptr<TextureHolder>& destination, float radius, bool wait_until_completed,
             const std::string& library_path);
    ~FastBlur() override;

    void set_radius(float radius);
    // Both textures must be set; they may be the same texture.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void fast_process(const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, const Options& options);

    const std::array<float, 4>& get_radius() const { return radius_; }
    const Options& get_options() const { return options_; }

    // The radius as the tables are built from it.
    static float clamp_radius(float radius);

  private:
    void line_pass(const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& output,
                   const Options& options, bool horizontal);

    std::array<float, 4> radius_{};
    Options options_;
};

}  // namespace tamsolen
