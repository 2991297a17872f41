#pragma once

// Separable convolutions of a frame, one channel at a time and each channel at a resolution of its
// own: the frame is split into channel buffers, convolved along rows then columns, and joined back.

#include <any>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gpu/passes/channels.h"
#include "gpu/passes/pass_kernel.h"
#include "metallib/arguments/convolution.h"
#include "metallib/edge_mode.h"

namespace tamsolen {

class UnaryKernelImpl;

// Parameters of the Gaussian weight generator, one radius (pixels) per channel R, G, B, A.
struct GaussianBlurOptions {
    std::array<float, 4> radius{};
    float accuracy = 0.001f;
};

// Parameters of the deresolution weight generator.
struct DeresolutionOptions {
    std::array<float, 4> radius{};
};

class UnaryKernel : public PassKernel {
  public:
    static constexpr const char* kHorizontalKernelName = tsln::kl::args::ConvolveHorizontal::name;
    static constexpr const char* kVerticalKernelName = tsln::kl::args::ConvolveVertical::name;

    // Fills the weights of one channel (left empty: that direction is not convolved) and returns the
    // resolution scale at which the channel is processed.
    using Generator = std::function<float(int channel, std::vector<float>& weights,
                                          const std::optional<std::any>& user_data)>;

    struct Options {
        Generator horizontal;
        Generator vertical;
        std::optional<std::any> user_data;
        float amplify = 1.0f;
        TSLN_EdgeMode edge_mode = TSLN_EdgeClamp;
    };

    UnaryKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, const Options& options,
                const ChannelsDesc::Transform& transform, bool wait_until_completed,
                const std::string& library_path);
    UnaryKernel(const void* command_queue, const Options& options, const ChannelsDesc::Transform& transform,
                bool wait_until_completed, const std::string& library_path);
    ~UnaryKernel() override;

    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    virtual void set_options(const Options& options);
    virtual const Options& get_options() const;
    virtual Options& get_options();
    virtual void set_user_data(const std::optional<std::any>& user_data);

    void set_edge_mode(TSLN_EdgeMode edge_mode);
    void set_amplify(float amplify);
    void set_transform(const ChannelsDesc::Transform& transform);
    const ChannelsDesc::Transform& get_transform() const;

  private:
    friend class UnaryKernelImpl;
    std::shared_ptr<UnaryKernelImpl> impl_;
};

// Gaussian blur: per channel a radius; sigma is half the radius. Radii above 17 halve the channel's
// working size (and the sigma) until they are at most 17, so that no kernel grows long.
class GaussianBlur : public UnaryKernel {
  public:
    static constexpr float kDefaultAccuracy = 0.001f;
    // Radii beyond the largest texture side any device accepts are clamped to it; radii that are
    // negative or not a number leave their channel unconvolved.
    static constexpr float kMaximumRadius = 16384.0f;

    GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, const std::array<float, 4>& radius,
                 const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode, float accuracy,
                 bool wait_until_completed, const std::string& library_path);
    GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, float radius,
                 const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode, float accuracy,
                 bool wait_until_completed, const std::string& library_path);
    GaussianBlur(const void* command_queue, const std::array<float, 4>& radius,
                 const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode, float accuracy,
                 bool wait_until_completed, const std::string& library_path);
    GaussianBlur(const void* command_queue, float radius, const ChannelsDesc::Transform& transform,
                 TSLN_EdgeMode edge_mode, float accuracy, bool wait_until_completed,
                 const std::string& library_path);
    ~GaussianBlur() override;

    void set_radius(const std::array<float, 4>& radius);
    void set_radius(float radius);
    void set_accuracy(float accuracy);
    std::array<float, 4> get_radius() const;

    // The generator of both directions: the weights of channel `channel` and its scale.
    static float weights(int channel, std::vector<float>& weights, const std::optional<std::any>& user_data);
};

// Softens to a simulated optical resolution with the deresolution kernel, at full resolution.
class OpticalResolution : public UnaryKernel {
  public:
    OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, const std::array<float, 4>& radius,
                      const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode,
                      bool wait_until_completed, const std::string& library_path);
    OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, float radius,
                      const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode,
                      bool wait_until_completed, const std::string& library_path);
    OpticalResolution(const void* command_queue, const std::array<float, 4>& radius,
                      const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode,
                      bool wait_until_completed, const std::string& library_path);
    OpticalResolution(const void* command_queue, float radius, const ChannelsDesc::Transform& transform,
                      TSLN_EdgeMode edge_mode, bool wait_until_completed, const std::string& library_path);
    ~OpticalResolution() override;

    void set_radius(const std::array<float, 4>& radius);
    void set_radius(float radius);

    static float weights(int channel, std::vector<float>& weights, const std::optional<std::any>& user_data);
};

}  // namespace tamsolen
