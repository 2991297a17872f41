/*
 * Convolves a texture in two one-dimensional passes, with weights that a generator function
 * supplies per channel and direction. UnaryKernel forwards its work to UnaryKernelImpl, which
 * uploads the weights, splits the source at the scales the generators return, filters rows and
 * then columns, and joins the channels with the reversed transform. GaussianBlur and
 * OpticalResolution plug in by passing a static generator together with the user data type it
 * expects. A channel without row weights is left out of the split and reaches the destination as a
 * copy of the source. Weights are rebuilt on each run, so they always match the current options.
 */
#include "gpu/passes/convolution.h"

#include <cmath>
#include <stdexcept>

#include "gpu/passes/gaussian.h"

namespace tamsolen {

namespace {

constexpr size_t kChannels = ChannelsDesc::kChannels;
// Radii above this halve the working size of their channel instead of lengthening the kernel.
constexpr float kFullSizeRadius = 17.0f;

// The weights of one channel in one direction. Null weights mean that this direction is not
// convolved.
struct Direction {
    std::shared_ptr<MemoryHolder> weights;
    int count = 0;
};

size_t checked_channel(int channel) {
    if (channel < 0 || size_t(channel) >= kChannels)
        throw std::out_of_range("channel index " + std::to_string(channel) + " out of range");
    return size_t(channel);
}

// Radii that are negative or not a number leave a channel unconvolved; huge ones are capped.
float sane_radius(float radius, float maximum) {
    // NaN fails the comparison and gives 0. An infinite radius becomes the maximum, which matters
    // because halving infinity would never end the loop in GaussianBlur::weights.
    return radius > 0.0f ? std::min(radius, maximum) : 0.0f;
}

}  // namespace

// Holds the state of a UnaryKernel and runs its passes. It reads queue, textures and wait flag
// from the pass at each run, so it keeps no copies that could go stale.
class UnaryKernelImpl {
  public:
    UnaryKernelImpl(UnaryKernel* pass, const UnaryKernel::Options& options,
                    const ChannelsDesc::Transform& transform, const std::string& library_path)
        : pass_(pass),
          options_(options),
          transform_(transform),
          library_path_(library_path),
          horizontal_(pass->get_command_queue(), UnaryKernel::kHorizontalKernelName,
                      pass->get_wait_completed(), library_path),
          vertical_(pass->get_command_queue(), UnaryKernel::kVerticalKernelName, pass->get_wait_completed(),
                    library_path) {}

    // Without user data no generator is called; a new pass then has no weights, and process()
    // comes down to copying the source.
    void recompute_kernel() {
        if (!options_.user_data) return;
        for (size_t i = 0; i < kChannels; ++i) {
            if (options_.horizontal) {
                const float scale = generate(options_.horizontal, i, rows_[i]);
                // Row weights alone decide whether a channel takes part. With a colour radius the
                // alpha channel has none, so the flags become true, true, true, false and alpha is
                // never split.
                flags_[i] = rows_[i].weights != nullptr;
                // The two scales are independent, so a channel may be reduced in one direction and
                // stay at full size in the other.
                scales_[i].horizontal = rows_[i].weights ? scale : 1.0f;
            }
            if (options_.vertical) {
                const float scale = generate(options_.vertical, i, columns_[i]);
                scales_[i].vertical = columns_[i].weights ? scale : 1.0f;
            }
        }
    }

    void process() {
        const void* queue = pass_->get_command_queue();
        const bool wait = pass_->get_wait_completed();
        const auto source = pass_->get_source();
        const auto destination = pass_->get_destination();
        if (!source || !destination) return;

        // Before the split, so that options changed in place split at the scales their weights need.
        recompute_kernel();
        // The split applies transform_ and the join has to undo it, so that the convolution runs
        // on transformed values and the destination gets them back in the source's form.
        const ChannelsDesc::Transform reversed = transform_.reversed();
        // The splitter is built anew for each run, as scales, flags and transform may all have
        // changed since the last one.
        auto splitter =
            std::make_shared<ChannelsInput>(queue, source, transform_, scales_, flags_, wait, library_path_);
        splitter->process();
        const auto split = splitter->get_channels();
        // Made from the same description and flags as the split, so each scratch buffer has
        // exactly the size of its channel. A separate buffer is needed because filtering in place
        // would read samples that are already overwritten.
        auto scratch = ChannelsHolder::Make(queue, split->get_desc(), flags_);

        for (size_t i = 0; i < split->size(); ++i) {
            const auto channel = split->at(int(i));
            const auto temporary = scratch->at(int(i));
            // The buffer can be missing even with weights: a side of 3 samples at scale 0.25
            // rounds down to 0, and such a channel keeps the source's values.
            if (!rows_[i].weights || !channel || !temporary) continue;
            const int width = int(split->get_width(int(i))), height = int(split->get_height(int(i)));
            // Rows go from the channel to the scratch buffer and columns back again, so the result
            // ends in split, which the joiner reads.
            dispatch(horizontal_, channel, temporary, width, height, rows_[i], int(i));
            // A channel without column weights still has to come back from the scratch buffer.
            dispatch(vertical_, temporary, channel, width, height,
                     columns_[i].weights ? columns_[i] : identity(), int(i));
        }
        scratch.reset();

        // The source is copied under the joined channels, so that unconvolved ones keep its values.
        auto joiner =
            std::make_shared<ChannelsOutput>(queue, destination, split, reversed, wait, library_path_);
        joiner->set_source(source);
        joiner->process();
    }

    // A plain pointer, because the pass owns this object; a shared one would make a cycle that is
    // never freed. The pass has to outlive it.
    UnaryKernel* pass_;
    UnaryKernel::Options options_;
    ChannelsDesc::Transform transform_;
    std::array<Direction, kChannels> rows_{}, columns_{};
    std::array<ChannelsDesc::Scale, kChannels> scales_{};
    std::array<bool, kChannels> flags_{};
    std::string library_path_;
    Function horizontal_, vertical_;

  private:
    // Runs one generator and uploads its weights. An empty result clears the buffer left from
    // earlier options and gives scale 1, so the channel is not reduced for nothing.
    float generate(const UnaryKernel::Generator& generator, size_t channel, Direction& direction) {
        std::vector<float> weights;
        const float scale = generator(int(channel), weights, options_.user_data);
        direction.count = int(weights.size());
        if (weights.empty()) {
            direction.weights.reset();
            return 1.0f;
        }
        // The vector is filled afresh on each call, so the factor is applied once per generation
        // and does not build up over repeated runs.
        for (float& w : weights) w *= options_.amplify;
        direction.weights = MemoryHolder::Make(pass_->get_command_queue(), weights.data(),
                                               weights.size() * sizeof(float), MemoryDesc::read_write);
        return scale;
    }

    // One weight of 1 makes the convolution a plain copy. It is built on first use and then shared
    // by the channels; options_.amplify is not applied to it.
    const Direction& identity() {
        if (!identity_.weights) {
            const float one = 1.0f;
            identity_ = {
                MemoryHolder::Make(pass_->get_command_queue(), &one, sizeof one, MemoryDesc::read_write), 1};
        }
        return identity_;
    }

    // Both functions take the same argument table, so rows and columns differ just in the
    // function, the buffers and the weights passed in.
    void dispatch(Function& function, const std::shared_ptr<MemoryHolder>& from,
                  const std::shared_ptr<MemoryHolder>& to, int width, int height, const Direction& direction,
                  int channel) {
        function.execute([&](CommandEncoder& encoder) {
            using Args = tsln::kl::args::Convolve;
            encoder.set(Args::source, from);
            encoder.set(Args::destination, to);
            encoder.set(Args::width, width);
            encoder.set(Args::height, height);
            encoder.set(Args::weights, direction.weights);
            encoder.set(Args::count, direction.count);
            encoder.set(Args::edge_mode, int32_t(options_.edge_mode));
            encoder.set(Args::channel, channel);
            return CommandEncoder::Size{size_t(width), size_t(height), 1};
        });
    }

    Direction identity_;
};

// The base is built before impl_, so the implementation can already ask it for queue and wait
// flag. The generators run here while a derived object is still under construction, so they may
// depend on nothing but the channel and the user data.
UnaryKernel::UnaryKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, const Options& options,
                         const ChannelsDesc::Transform& transform, bool wait_until_completed,
                         const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      impl_(std::make_shared<UnaryKernelImpl>(this, options, transform, library_path)) {
    impl_->recompute_kernel();
}

// With no textures yet, process() returns without doing anything until both source and destination
// are set.
UnaryKernel::UnaryKernel(const void* command_queue, const Options& options,
                         const ChannelsDesc::Transform& transform, bool wait_until_completed,
                         const std::string& library_path)
    : UnaryKernel(command_queue, nullptr, nullptr, options, transform, wait_until_completed, library_path) {}

UnaryKernel::~UnaryKernel() = default;

void UnaryKernel::process() {
    impl_->process();
}

void UnaryKernel::process(const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

void UnaryKernel::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
}

void UnaryKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
}

// process() regenerates too, but doing it here lets an error such as user data of the wrong type
// surface at the setter.
void UnaryKernel::set_options(const Options& options) {
    impl_->options_ = options;
    impl_->recompute_kernel();
}

const UnaryKernel::Options& UnaryKernel::get_options() const {
    return impl_->options_;
}

// Changes made through this reference take effect at the next process(), which regenerates the
// weights before it splits.
UnaryKernel::Options& UnaryKernel::get_options() {
    return impl_->options_;
}

// The stored type has to be the one the generators cast to; any other makes std::any_cast throw
// std::bad_any_cast.
void UnaryKernel::set_user_data(const std::optional<std::any>& user_data) {
    impl_->options_.user_data = user_data;
    impl_->recompute_kernel();
}

// The edge mode is read when a dispatch is encoded and has no part in the weights, so nothing is
// regenerated.
void UnaryKernel::set_edge_mode(TSLN_EdgeMode edge_mode) {
    impl_->options_.edge_mode = edge_mode;
}

// The factor is multiplied into the uploaded weights, so they have to be rebuilt. With weights in
// both directions it acts twice: 2 scales the result by 4.
void UnaryKernel::set_amplify(float amplify) {
    impl_->options_.amplify = amplify;
    impl_->recompute_kernel();
}

// Takes the forward transform; process() derives the reverse from it, so the two cannot get out of
// step.
void UnaryKernel::set_transform(const ChannelsDesc::Transform& transform) {
    impl_->transform_ = transform;
}

const ChannelsDesc::Transform& UnaryKernel::get_transform() const {
    return impl_->transform_;
}

// Gaussian blur

namespace {

// One radius applies to R, G and B; alpha gets 0, which yields no weights and leaves it
// unconvolved.
std::array<float, 4> colour_radius(float r) {
    return {r, r, r, 0.0f};
}

// The same generator serves rows and columns, since a two-dimensional Gaussian separates into two
// equal one-dimensional ones.
UnaryKernel::Options gaussian_options(const std::array<float, 4>& radius, TSLN_EdgeMode edge_mode,
                                      float accuracy) {
    return {GaussianBlur::weights, GaussianBlur::weights, std::any(GaussianBlurOptions{radius, accuracy}),
            1.0f, edge_mode};
}

UnaryKernel::Options deresolution_options(const std::array<float, 4>& radius, TSLN_EdgeMode edge_mode) {
    return {OpticalResolution::weights, OpticalResolution::weights, std::any(DeresolutionOptions{radius}),
            1.0f, edge_mode};
}

}  // namespace

GaussianBlur::GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination,
                           const std::array<float, 4>& radius, const ChannelsDesc::Transform& transform,
                           TSLN_EdgeMode edge_mode, float accuracy, bool wait_until_completed,
                           const std::string& library_path)
    : UnaryKernel(command_queue, source, destination, gaussian_options(radius, edge_mode, accuracy),
                  transform, wait_until_completed, library_path) {}

GaussianBlur::GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, float radius,
                           const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode, float accuracy,
                           bool wait_until_completed, const std::string& library_path)
    : GaussianBlur(command_queue, source, destination, colour_radius(radius), transform, edge_mode, accuracy,
                   wait_until_completed, library_path) {}

GaussianBlur::GaussianBlur(const void* command_queue, const std::array<float, 4>& radius,
                           const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode, float accuracy,
                           bool wait_until_completed, const std::string& library_path)
    : GaussianBlur(command_queue, nullptr, nullptr, radius, transform, edge_mode, accuracy,
                   wait_until_completed, library_path) {}

GaussianBlur::GaussianBlur(const void* command_queue, float radius, const ChannelsDesc::Transform& transform,
                           TSLN_EdgeMode edge_mode, float accuracy, bool wait_until_completed,
                           const std::string& library_path)
    : GaussianBlur(command_queue, nullptr, nullptr, colour_radius(radius), transform, edge_mode, accuracy,
                   wait_until_completed, library_path) {}

GaussianBlur::~GaussianBlur() = default;

// The options are replaced as a whole, so the accuracy in use is read out first and carried over.
void GaussianBlur::set_radius(const std::array<float, 4>& radius) {
    Options options = get_options();
    const float accuracy = options.user_data
                               ? std::any_cast<const GaussianBlurOptions&>(*options.user_data).accuracy
                               : kDefaultAccuracy;
    options.user_data = GaussianBlurOptions{radius, accuracy};
    set_options(options);
}

void GaussianBlur::set_radius(float radius) {
    set_radius(colour_radius(radius));
}

// The counterpart of set_radius: here the radius is carried over, and it is all zeros, meaning no
// blur, if there was no user data.
void GaussianBlur::set_accuracy(float accuracy) {
    Options options = get_options();
    options.user_data = GaussianBlurOptions{get_radius(), accuracy};
    set_options(options);
}

std::array<float, 4> GaussianBlur::get_radius() const {
    const auto& user_data = get_options().user_data;
    return user_data ? std::any_cast<const GaussianBlurOptions&>(*user_data).radius : std::array<float, 4>{};
}

// Returns the scale at which the channel is to be split and fills the weights for that reduced
// size. The vector stays empty, with scale 1, when there is nothing to blur.
float GaussianBlur::weights(int channel, std::vector<float>& weights,
                            const std::optional<std::any>& user_data) {
    weights.clear();
    if (!user_data) return 1.0f;
    const auto& options = std::any_cast<const GaussianBlurOptions&>(*user_data);
    const float radius = sane_radius(options.radius.at(checked_channel(channel)), kMaximumRadius);
    if (radius == 0.0f) return 1.0f;

    // w × a stays equal to the radius, so the blur at the reduced size matches the requested one
    // at full size. A radius of 40 goes to 20 and then 10 with a = 4; sigma is 5 and the channel
    // is split at a quarter. A radius of exactly 17 is not halved.
    float w = radius, a = 1.0f;
    while (w > kFullSizeRadius) {
        w *= 0.5f;
        a *= 2.0f;
    }
    const float sigma = w * 0.5f;
    // The distance at which the Gaussian falls to the given accuracy, plus one. The accuracy is
    // clamped before the logarithm, because 0 would make the root infinite and a value above 1
    // would make it NaN.
    const float reach =
        std::ceil(std::sqrt(-2.0f * std::log(math::clamp_accuracy(options.accuracy))) * sigma) + 1.0f;
    // A lower bound that grows with sigma: for sigma 5 it is 6 × 4 − 1 = 23, and for sigma 0.25 it
    // is 7.
    const float least = std::ceil(sigma + 1.0f) * 4.0f - 1.0f;
    size_t k = size_t(std::max(reach, least));
    // The length has to be odd so that one weight sits in the centre. With sigma 5 and a clamped
    // accuracy of 0.000001, reach is 28, which beats 23 and becomes 29.
    if (k % 2 == 0) ++k;
    if (k < 4) k = 3;
    math::make_gaussian_kernel(weights, k, sigma);
    return 1.0f / a;
}

// Optical resolution

OpticalResolution::OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     const std::array<float, 4>& radius,
                                     const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode,
                                     bool wait_until_completed, const std::string& library_path)
    : UnaryKernel(command_queue, source, destination, deresolution_options(radius, edge_mode), transform,
                  wait_until_completed, library_path) {}

OpticalResolution::OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, float radius,
                                     const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode,
                                     bool wait_until_completed, const std::string& library_path)
    : OpticalResolution(command_queue, source, destination, colour_radius(radius), transform, edge_mode,
                        wait_until_completed, library_path) {}

OpticalResolution::OpticalResolution(const void* command_queue, const std::array<float, 4>& radius,
                                     const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode,
                                     bool wait_until_completed, const std::string& library_path)
    : OpticalResolution(command_queue, nullptr, nullptr, radius, transform, edge_mode, wait_until_completed,
                        library_path) {}

OpticalResolution::OpticalResolution(const void* command_queue, float radius,
                                     const ChannelsDesc::Transform& transform, TSLN_EdgeMode edge_mode,
                                     bool wait_until_completed, const std::string& library_path)
    : OpticalResolution(command_queue, nullptr, nullptr, colour_radius(radius), transform, edge_mode,
                        wait_until_completed, library_path) {}

OpticalResolution::~OpticalResolution() = default;

// The radius is the one setting passed on here, so the user data can be replaced without reading
// the old value first.
void OpticalResolution::set_radius(const std::array<float, 4>& radius) {
    set_user_data(std::any(DeresolutionOptions{radius}));
}

void OpticalResolution::set_radius(float radius) {
    set_radius(colour_radius(radius));
}

// The scale is 1 on every path, so this filter works at full size whatever the radius. The radius
// goes to math::magic_resampler as given, without the limits that GaussianBlur applies; if no
// weights come back, the channel is left unconvolved.
float OpticalResolution::weights(int channel, std::vector<float>& weights,
                                 const std::optional<std::any>& user_data) {
    weights.clear();
    if (!user_data) return 1.0f;
    const auto& options = std::any_cast<const DeresolutionOptions&>(*user_data);
    math::magic_resampler(options.radius.at(checked_channel(channel)), weights);
    return 1.0f;
}

}  // namespace tamsolen
