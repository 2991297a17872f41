/*
 * Builds a soft edge map in four GPU steps, and defines the constructors of a window filter based
 * on MorphKernel. EdgesDetector::process() goes from the source through two temporary textures to
 * the destination, with its own kernel doing only the derivative step. One FastBlur object serves
 * both blurs with a different radius for each, so the order of the steps matters.
 */
#include "processing/passes/edges_detector.h"

#include <cmath>
#include <stdexcept>

#include "foundation/error.h"
#include "gpu/passes/resample_kernel.h"
#include "processing/passes/fast_blur.h"

namespace tamsolen {

namespace {
// The edge map is worked in half floats.
constexpr TextureDesc::PixelFormat kEdgeFormat = TextureDesc::rgba16float;
}  // namespace

EdgesDetector::EdgesDetector(const void* command_queue, const Options& options,
                             const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                             const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      options_(options) {}

EdgesDetector::~EdgesDetector() = default;

float EdgesDetector::get_blur_details_radius() const {
    // Less detail means a wider blur: details of 1 gives a radius of 1, 0.5 gives 8.5 and 0 gives
    // 16.
    const float radius = (1.0f - options_.details) * 15.0f + 1.0f;
    // A comparison with NaN is false, so NaN takes the 0 branch; std::max(radius, 0.0f) would
    // return the NaN instead.
    return radius > 0.0f ? radius : 0.0f;
}

std::shared_ptr<TextureHolder> EdgesDetector::make_resampled_texture() const {
    const auto source = get_source();
    if (!source) return nullptr;
    return make_texture(source->get_width(), source->get_height(), 1);
}

void EdgesDetector::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    // Checked before anything is allocated, because the source's descriptor is read just below.
    if (!source || !destination)
        throw std::runtime_error(error_string("%s needs a source and a destination texture", kKernelName));
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();
    const std::string& library = get_library_path();

    // The edge texture takes over the source's descriptor except for the pixel format, so it has
    // the source's size.
    TextureDesc edges_desc = source->get_desc();
    edges_desc.pixel_format = kEdgeFormat;
    const auto edges = edges_desc.make(queue);

    // Built without textures, since each process() call below names its own pair.
    FastBlur blur(queue, nullptr, nullptr, get_blur_details_radius(), wait, library);
    {
        // The enclosing block ends this texture's scope, so the function drops its reference
        // before the second blur.
        const auto blurred = make_resampled_texture();
        blur.process(source, blurred);
        execute([&](CommandEncoder& e) {
            using Args = tsln::kl::args::DerivativeEdges;
            // The kernel's own source and destination are not bound here: the derivative reads the
            // blurred copy and writes the edge texture.
            e.set(Args::source, blurred);
            e.set(Args::destination, edges);
            e.set(Args::edge_width, options_.edge_width);
            e.set(Args::edge_strength, options_.edge_strength);
            // The grid follows the edge texture, not the destination, whose size may differ; the
            // final resampling bridges the two.
            return CommandEncoder::Size{edges->get_width(), edges->get_height(), edges->get_depth()};
        });
    }

    // The radius may change only after the first blur has run. The next call then works in place,
    // with the edge texture as both input and output.
    blur.set_radius(options_.edge_radius);
    blur.process(edges, edges);
    ResampleKernel(queue, edges, destination, ResampleKernel::bilinear, wait, library).process();
}

void EdgesDetector::process(const std::shared_ptr<TextureHolder>& source,
                            const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

void EdgesDetector::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
}

SaturationAverage::SaturationAverage(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, size_t size,
                                     size_t iterations, bool wait_until_completed,
                                     const std::string& library_path)
    : MorphKernel(command_queue, kKernelName, source, destination, size, iterations, wait_until_completed,
                  library_path) {}

// Starts with both textures null, for a caller that names them later.
SaturationAverage::SaturationAverage(const void* command_queue, size_t size, size_t iterations,
                                     bool wait_until_completed, const std::string& library_path)
    : SaturationAverage(command_queue, nullptr, nullptr, size, iterations, wait_until_completed,
                        library_path) {}

SaturationAverage::~SaturationAverage() = default;

}  // namespace tamsolen
