/*
 * Blurs a texture with two one-dimensional passes, across and then down, using a table of weights
 * and offsets that set_radius computes on the CPU and uploads. Setting a radius settles the table,
 * its number of pairs and the shrink factor together; they travel as one Options value through
 * fast_process into line_pass, so they must belong to the same radius. fast_process then picks the
 * road: a plain pass for radius 0, two passes at full size, or shrink, blur and enlarge.
 */
#include "processing/passes/fast_blur.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>

#include "foundation/error.h"
#include "gpu/math.h"
#include "gpu/passes/gaussian.h"
#include "gpu/passes/pass_kernel.h"
#include "gpu/passes/resample_kernel.h"

namespace tamsolen {
namespace {

constexpr float kSqrt2 = 1.4142135f;
// Intermediate textures: half floats, private to the GPU.
constexpr TextureDesc::PixelFormat kIntermediateFormat = TextureDesc::rgba16float;
constexpr MemoryDesc::MemFlags kIntermediateMemory = MemoryDesc::device_only;

std::shared_ptr<MemoryHolder> upload(const void* command_queue, const std::vector<float>& values) {
    return MemoryHolder::Make(command_queue, values.data(), values.size() * sizeof(float),
                              MemoryDesc::read_write);
}

}  // namespace

void GenerateGaussShaderKernelWeightsAndOffsets(float sigma, std::vector<float>& weights,
                                                std::vector<float>& offsets, int& sample_count) {
    std::vector<float> kernel;
    size_t half = 1;
    // Clamped before it becomes a tap count: a sigma that is not a number or not positive blurs
    // nothing, and one past the largest radius blurs as that radius would.
    sigma = sigma > 0.0f ? std::min(sigma, FastBlur::kMaxRadius) : 0.0f;
    if (sigma == 0.0f) {
        kernel = {0.0f, 1.0f, 0.0f};
    } else {
        // The tap count has the form 4k − 1 so that it is odd, with one centre, and so that the
        // centre plus one side makes 2k taps, which pair up with none left over. Sigma 2.5 gives k
        // = 3, 11 taps, half = 5 and six one-sided taps, hence 3 pairs.
        const int k = static_cast<int>(std::ceil(sigma));
        const int kernel_size = 4 * k - 1;
        assert((kernel_size % 2) == 1);
        assert((((kernel_size / 2) + 1) % 2) == 0);
        math::make_gaussian_kernel(kernel, static_cast<size_t>(kernel_size), (sigma + sigma) / 3.0f);
        half = static_cast<size_t>(kernel_size / 2);
    }

    // The centre tap is shared by the two sides, half each.
    std::vector<float> one_side;
    one_side.reserve(half + 1);
    one_side.push_back(kernel[half] * 0.5f);
    // Walks from the tap beside the centre out to the farthest; testing before the decrement lets
    // the unsigned index reach 0 without wrapping. Only the lower half is read, which relies on a
    // symmetric kernel.
    for (size_t i = half; i-- > 0;) one_side.push_back(kernel[i]);
    assert((one_side.size() % 2) == 0);

    sample_count = static_cast<int>(one_side.size() / 2);
    for (int j = 0; j < sample_count; ++j) weights.push_back(one_side[2 * j] + one_side[2 * j + 1]);
    for (int j = 0; j < sample_count; ++j) {
        // Counted from the end, because the caller's lists may already hold entries. A linear read
        // at the offset returns both taps in their ratio: taps 0.3 and 0.1 give w = 0.4 and
        // between = 0.25, and 0.4 × (0.75 a + 0.25 b) = 0.3 a + 0.1 b.
        const float w = weights[weights.size() - sample_count + j];
        // Both taps of a pair may be zero far out in a tail; the pair then reads its first tap.
        const float between = w > 0.0f ? one_side[2 * j + 1] / w : 0.0f;
        offsets.push_back(between + static_cast<float>(2 * j));
    }
}

FastBlur::FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, float radius, bool wait_until_completed,
                   const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path) {
    set_radius(radius);
}

FastBlur::~FastBlur() = default;

float FastBlur::clamp_radius(float radius) {
    // Not-a-number needs its own test: it fails the comparison with 0, and std::min would hand it
    // back unchanged.
    if (std::isnan(radius) || radius < 0.0f) return 0.0f;
    return std::min(radius, kMaxRadius);
}

void FastBlur::set_radius(float radius) {
    radius = clamp_radius(radius);
    radius_.fill(radius);

    float sigma = radius / kSqrt2;
    float downscale = 1.0f;
    // Each halving of sigma is matched by a doubled downscale, so their product stays the same.
    // Radius 100 starts at sigma 70.7 and ends after three halvings at 8.84 with downscale 8,
    // which makes 9 pairs; radius 24 gives 16.97 and stays at full size.
    while (sigma > static_cast<float>(options_.max_samples)) {
        sigma *= 0.5f;
        downscale *= 2.0f;
    }

    std::vector<float> weights, offsets;
    int sample_count = 0;
    GenerateGaussShaderKernelWeightsAndOffsets(sigma, weights, offsets, sample_count);

    options_.weights = upload(get_command_queue(), weights);
    options_.offsets = upload(get_command_queue(), offsets);
    options_.sample_count = sample_count;
    options_.downscale = downscale;
}

void FastBlur::process() {
    fast_process(get_source(), get_destination(), options_);
}

void FastBlur::process(const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

void FastBlur::line_pass(const std::shared_ptr<TextureHolder>& input,
                         const std::shared_ptr<TextureHolder>& output, const Options& options,
                         bool horizontal) {
    execute([&](CommandEncoder& encoder) {
        using Args = tsln::kl::args::Convolve2Line;
        encoder.set(Args::source, input);
        encoder.set(Args::destination, output);
        encoder.set(Args::weights, options.weights);
        encoder.set(Args::offsets, options.offsets);
        encoder.set(Args::count, static_cast<int32_t>(options.sample_count));
        encoder.set(Args::direction, horizontal ? math::float2{1.0f, 0.0f} : math::float2{0.0f, 1.0f});
        return CommandEncoder::Size{output->get_width(), output->get_height(), output->get_depth()};
    });
}

void FastBlur::fast_process(const std::shared_ptr<TextureHolder>& source,
                            const std::shared_ptr<TextureHolder>& destination, const Options& options) {
    if (!source || !destination)
        throw std::runtime_error(error_string("%s needs a source and a destination texture", kKernelName));

    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();

    // Looks at this object's own radius, not at the options passed in: while it is 0, the caller's
    // tables go unused.
    if (radius_[0] == 0.0f && radius_[1] == 0.0f && radius_[2] == 0.0f && radius_[3] == 0.0f) {
        PassKernel(queue, source, destination, wait, library).process();
        return;
    }

    TextureDesc desc = destination->get_desc();
    // A factor larger than the frame would leave nothing to blur; one texel remains.
    desc.width = std::max<size_t>(1, static_cast<size_t>(static_cast<float>(desc.width) / options.downscale));
    desc.height =
        std::max<size_t>(1, static_cast<size_t>(static_cast<float>(desc.height) / options.downscale));
    desc.pixel_format = kIntermediateFormat;
    desc.mem_flags = kIntermediateMemory;
    const std::shared_ptr<TextureHolder> a = desc.make(queue);

    // At full size the second pass writes straight into the destination. It reads only the
    // intermediate texture, never the source, which is what lets source and destination be the
    // same texture.
    std::shared_ptr<TextureHolder> b = destination;
    std::shared_ptr<TextureHolder> input = source;
    if (options.downscale > 1.0f) {
        b = desc.make(queue);
        if (options.downscale > 2.0f)
            ResampleKernel(queue, source, b, ResampleKernel::bilinear, wait, library).process();
        else
            PassKernel(queue, source, b, wait, library).process();
        // The small copy is first input, then output: the first pass reads b into a, the second
        // overwrites b from a. The order of the two passes therefore matters.
        input = b;
    }

    line_pass(input, a, options, true);
    line_pass(a, b, options, false);

    if (options.downscale > 1.0f) {
        if (options.downscale >= 2.0f)
            ResampleKernel(queue, b, destination, ResampleKernel::bilinear, wait, library).process();
        else
            PassKernel(queue, b, destination, wait, library).process();
    }
}

}  // namespace tamsolen
