/*
 * Maps a frame through the false-colour table and, when the scale is enabled, draws a legend with
 * it. The object is itself the overlay pass for the gradient bar and owns two further passes, the
 * table lookup and the scale overlay. set_destination() fetches the legend images that process()
 * draws, so it has to come first.
 */
#include "processing/passes/false_colors.h"

#include <vector>

#include "processing/passes/overlay_images.h"
#include "state/defaults.h"

namespace tamsolen {

namespace {

// The table, flattened once per process.
const std::vector<float>& flat_color_map() {
    // Initialised on first use, which C++ guarantees happens once even with several threads; later
    // calls return the same vector.
    static const std::vector<float> map = Defaults::get_color_map();
    return map;
}

// The gradient is premultiplied: laid over with its alpha, so only the bar covers the frame.
constexpr OverlayKernel::Options kGradientOptions{1.0f, true, false};
constexpr Defaults::OverlayType kAlphaOverlays{1000};

}  // namespace

FalseColorsKernel::FalseColorsKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     bool wait_until_completed, const std::string& library_path)
    : FalseColorsKernel(command_queue, Options{}, source, destination, wait_until_completed, library_path) {}

FalseColorsKernel::FalseColorsKernel(const void* command_queue, Options options,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     bool wait_until_completed, const std::string& library_path)
    : OverlayKernel(command_queue, source, destination, nullptr, kGradientOptions, ResampleKernel::bicubic,
                    wait_until_completed, library_path) {
    // Created in place on the destination, but process() names the textures again for each run.
    false_color_kernel = std::make_shared<Kernel>(command_queue, kFalseColorName, destination, destination,
                                                  wait_until_completed, library_path);
    // The lambda captures this and reads the members when the kernel encodes, so the table can be
    // assigned further down. It also means the inner kernel must not be run after this object is
    // gone.
    false_color_kernel->encoder = [this](CommandEncoder& encoder) {
        using Args = tsln::kl::args::FalseColor;
        encoder.set(Args::color_map, color_map);
        encoder.set(Args::color_count, color_count);
    };
    // The scale's straight colour takes part by its alpha where the host overlays are drawn so.
    const OverlayKernel::Options scale_options{1.0f, false, Defaults::get_overlay_type() == kAlphaOverlays};
    scale_overlay =
        std::make_shared<OverlayKernel>(command_queue, destination, destination, nullptr, scale_options,
                                        ResampleKernel::bicubic, wait_until_completed, library_path);
    scale_enabled = options.scale_enabled;
    const std::vector<float>& table = flat_color_map();
    color_map =
        MemoryHolder::Make(command_queue, table.data(), table.size() * sizeof(float), MemoryDesc::read_write);
    // Counts the entries of the map, whereas the buffer above is sized from the floats of the
    // flattened table.
    color_count = static_cast<int32_t>(Defaults::false_color_map.size());
    // A destination given now takes its legends now.
    if (destination) FalseColorsKernel::set_destination(destination);
}

FalseColorsKernel::~FalseColorsKernel() = default;

// Dereferences scale_overlay, so the constructor calls this only after creating that pass.
void FalseColorsKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    OverlayKernel::set_destination(destination);
    // Both legends are requested at one resolution, taken from the new destination, so they are
    // fitted to the same frame.
    const overlay::Resolution resolution = overlay::resolution_from(destination);
    set_overlay(overlay::GradientCache::Instance().get(get_command_queue(), resolution));
    scale_overlay->set_overlay(overlay::ScaleCache::Instance().get(get_command_queue(), resolution));
}

void FalseColorsKernel::process() {
    const auto destination = get_destination();
    if (scale_enabled) {
        // The bar over the frame, into the destination; then everything in place.
        OverlayKernel::process();
        // Runs after the bar is drawn, so that the bar is mapped along with the picture, and
        // before the scale, whose numerals would otherwise be recoloured too.
        false_color_kernel->process(destination, destination);
        scale_overlay->process(destination, destination);
    } else {
        // With no legend to draw, one pass goes straight from source to destination.
        false_color_kernel->process(get_source(), destination);
    }
}

}  // namespace tamsolen
