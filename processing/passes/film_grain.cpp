/*
 * Adds film grain in three steps that share the destination texture: the picture is softened into
 * it, a grain texture is generated separately, and the resampler lays that grain over the softened
 * picture in place. FilmGrainKernel::process drives the steps and builds the generator and
 * resampler anew on each call, so neither keeps settings between frames. What does last is the one
 * random source behind the generators, which moves on with every dispatch.
 */
#include "processing/passes/film_grain.h"

#include <algorithm>

#include "gpu/passes/pass_kernel.h"

namespace tamsolen {

namespace {

// Seeded when the library is loaded; every generator dispatch of the process draws from it.
GrainRandom generator_random;

constexpr TextureDesc::PixelFormat kGrainFormat = TextureDesc::rgba16float;
constexpr MemoryDesc::MemFlags kGrainMemory = MemoryDesc::device_only;
// The grain texture format that the 8-bit functions read and write.
constexpr TextureDesc::PixelFormat kEightBitFormat = TextureDesc::rgba8uint;

}  // namespace

// --- Generator ----------------------------------------------------------------------------------

FilmGrainGenerator::FilmGrainGenerator(const void* command_queue, const Options& options,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination,
                                       bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, options.is_8bit ? kKernelName8bit : kKernelName, source, destination,
             wait_until_completed, library_path),
      options_(options) {}

FilmGrainGenerator::~FilmGrainGenerator() = default;

// Takes effect at the next setup, except for is_8bit: the compute function was fixed in the
// constructor, so changing that flag needs a new generator.
void FilmGrainGenerator::update_options(const Options& options) {
    options_ = options;
}

// Returns a reference rather than a copy, so a draw made through it advances the sequence that all
// generators share.
GrainRandom& FilmGrainGenerator::random() {
    return generator_random;
}

void FilmGrainGenerator::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::FilmGrainGeneratorArguments;
    // The names of the options do not show where they go: first_integer feeds clustered, and
    // second_integer feeds layers below.
    encoder.set(Args::clustered, options_.first_integer);
    encoder.set(Args::cluster_size, options_.cluster_size);
    encoder.set(Args::scale, options_.scale);
    encoder.set(Args::layers, options_.second_integer);
    encoder.set(Args::color, options_.color);
    encoder.set(Args::rotation, options_.rotation);
    // Each call uses up one draw, so two dispatches with equal options still get their seeds from
    // different places in the sequence.
    encoder.set(Args::seed, random().draw());
    Kernel::setup(encoder);
}

// --- Resampler ----------------------------------------------------------------------------------

namespace impl {

FilmGrainKernelImpl::FilmGrainKernelImpl(const void* command_queue, const State& state, bool is_8bit,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination,
                                         const std::shared_ptr<TextureHolder>& grain,
                                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, is_8bit ? kKernelName8bit : kKernelName, source, destination,
             wait_until_completed, library_path),
      state(state),
      grain_texture(grain) {}

FilmGrainKernelImpl::~FilmGrainKernelImpl() = default;

void FilmGrainKernelImpl::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::FilmGrainResamplerArguments;
    const State::Grain& g = state.grain;
    // The softened picture lies in the destination; binding get_source() here would lay the grain
    // over the picture as it was before softening.
    encoder.set(Args::source, get_destination());
    encoder.set(Args::destination, get_destination());
    encoder.set(Args::grain, grain_texture);
    // The scale is passed as a bare segment position, whereas the amount and the three tonal zones
    // also go through zone_response.
    encoder.set(Args::scale, grain::segment_position(g.scale));
    encoder.set(Args::amount, grain::zone_response(grain::segment_position(g.amount)));
    encoder.set(Args::shadows, grain::zone_response(grain::segment_position(g.shadows)));
    encoder.set(Args::midtones, grain::zone_response(grain::segment_position(g.midtones)));
    encoder.set(Args::highlights, grain::zone_response(grain::segment_position(g.highlights)));
    Kernel::setup(encoder);
}

}  // namespace impl

// --- The pass -----------------------------------------------------------------------------------

FilmGrainKernel::FilmGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : GrainPass(command_queue, PassKernel::kKernelName, state, source, destination, wait_until_completed,
                library_path) {}

FilmGrainKernel::~FilmGrainKernel() = default;

void FilmGrainKernel::setup(CommandEncoder&) {}

TextureDesc FilmGrainKernel::make_grain_desc() const {
    const std::shared_ptr<TextureHolder> source = get_source(), destination = get_destination();
    if (!source || !destination) {
        // A size of 0 × 0 is the signal by which make_grain_texture knows to return null.
        TextureDesc none;
        none.width = 0;
        none.height = 0;
        return none;
    }
    // Starting from the destination's description carries over every field not replaced below.
    // Each side is scaled and capped by itself, and fractions are cut off: with a factor of 1.5
    // and a limit of 16384, a frame of 6001 × 12000 gives 9001 × 16384. A product under 1 becomes
    // 0, which means no texture.
    TextureDesc desc = destination->get_desc();
    const float k = get_grain_scale_factor();
    const TextureInfo limit = get_texture_info(TextureDesc::i2d);
    // Products that are not finite numbers (no canvas reaches here without a size) give nothing.
    auto side = [&](size_t frame, size_t largest) {
        const float wanted = std::min(static_cast<float>(largest), static_cast<float>(frame) * k);
        return std::isfinite(wanted) && wanted > 0.0f ? static_cast<size_t>(wanted) : size_t{0};
    };
    desc.width = side(destination->get_width(), limit.width);
    desc.height = side(destination->get_height(), limit.height);
    desc.pixel_format = kGrainFormat;
    desc.mem_flags = kGrainMemory;
    return desc;
}

std::shared_ptr<TextureHolder> FilmGrainKernel::make_grain_texture() const {
    const TextureDesc desc = make_grain_desc();
    if (desc.width == 0 || desc.height == 0) return nullptr;
    return desc.make(get_command_queue());
}

void FilmGrainKernel::process() {
    const std::shared_ptr<TextureHolder> source = get_source(), destination = get_destination();
    if (!source || !destination) return;
    // Has to come first, since the resampler reads its picture from the destination.
    soften(source, destination);

    std::shared_ptr<TextureHolder> grain_texture = make_grain_texture();
    // Without a grain texture the pass ends here, leaving the destination softened but without
    // grain.
    if (!grain_texture) return;
    GrainOptions opts = options;
    // The flag is set on a copy, so the member options stay as they were. Taking it from the
    // texture's real format, rather than from the caller's options, keeps the generator that
    // writes the grain and the resampler that reads it on matching functions, even if kGrainFormat
    // changes.
    opts.is_8bit = grain_texture->get_desc().pixel_format == kEightBitFormat;
    {
        FilmGrainGenerator generator(get_command_queue(), opts, source, grain_texture, get_wait_completed(),
                                     get_library_path());
        generator.process();
    }
    {
        impl::FilmGrainKernelImpl resampler(get_command_queue(), state, opts.is_8bit, source, destination,
                                            grain_texture, get_wait_completed(), get_library_path());
        resampler.process();
    }
}

}  // namespace tamsolen
