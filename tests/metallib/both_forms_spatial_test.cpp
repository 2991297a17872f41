// The spatial rows of the both-forms table: geometry and overlays, the transfers between buffers and
// textures, edges, blurs, halation and bloom, the convolutions, resampling and grain.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "metallib/arguments/bloom.h"
#include "metallib/arguments/ca_reduction.h"
#include "metallib/arguments/channels.h"
#include "metallib/arguments/convolution.h"
#include "metallib/arguments/edges.h"
#include "metallib/arguments/fast_blur.h"
#include "metallib/arguments/film_grain.h"
#include "metallib/arguments/gate_weave.h"
#include "metallib/arguments/halation.h"
#include "metallib/arguments/halation_bloom_mixer.h"
#include "metallib/arguments/overlay.h"
#include "metallib/arguments/resample.h"
#include "metallib/arguments/scan_grain.h"
#include "metallib/arguments/transfer.h"
#include "tests/metallib/both_forms.h"

namespace tamsolen::both_forms {
namespace {

namespace args = tsln::kl::args;

// Gives the split and the join the same transform arguments, so the two directions are run with
// equal settings. It turns the transform on; a caller that wants it off has to set `switch_on`
// again afterwards.
template <class Args>
void bind_channel_transform(CommandEncoder& e) {
    // The switch is passed as four raw bytes through a pointer and a size, so it has to be a
    // uint32_t; a bool would give `sizeof` another width.
    const uint32_t on = 1;
    e.set(Args::a, 0.7f);
    e.set(Args::b, 1.0f);
    e.set(Args::switch_on, &on, sizeof on);
    e.set(Args::direction, int32_t(0));
    e.set(Args::kind, int32_t(0));
}

// The split of a frame's channel into a buffer `shrink` times smaller each way (averaged), its
// transform on or off.
Case split(uint32_t shrink, bool transform) {
    // The result is a buffer and not a frame, so this row makes no destination texture and the
    // shape's destination format plays no part in it.
    return {args::ImageToOneChannel::name, [=](Trial& r) {
                using A = args::ImageToOneChannel;
                // The division rounds up, so a remainder at the right or lower edge still gets an
                // element: a width of 7 with `shrink` 2 gives (7 + 1) / 2 = 4, and with `shrink` 1
                // it stays 7.
                const uint32_t width = (r.width() + shrink - 1) / shrink,
                               height = (r.height() + shrink - 1) / shrink;
                const auto source = r.source(4);
                // written_buffer() also registers the buffer with the trial, which is how the
                // channel gets into written(). It starts as noise, so elements that the function
                // leaves alone keep the same known values in each run.
                const auto channel = r.written_buffer(size_t(width) * height);
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::channel, channel);
                    // The dispatch covers the frame's grid even when the buffer is smaller. A
                    // buffer has no dimensions of its own, so these two arguments must be the ones
                    // it was allocated with.
                    e.set(A::width, int32_t(width));
                    e.set(A::height, int32_t(height));
                    e.set(A::index, int32_t(1));
                    bind_channel_transform<A>(e);
                    // The helper above has just set the switch to 1, so this has to come after it
                    // to put the row's own choice in place. The bool is widened to a uint32_t
                    // first because four bytes are passed: `transform` false gives 0, true gives
                    // 1.
                    const uint32_t on = transform;
                    e.set(A::switch_on, &on, sizeof on);
                });
            }};
}

// The join of a channel buffer `shrink` times smaller each way (read back linearly) into a frame.
Case join(uint32_t shrink) {
    // The counterpart of split(): here the channel is an input and the frame is the output. The
    // source, the old contents of the destination and the channel come from different seeds (6, 7
    // and 8), so the result tells which of them a texel was taken from.
    return {args::OneChannelToImage::name, [=](Trial& r) {
                using A = args::OneChannelToImage;
                // The same rounding up as in split(), so that a buffer made there for a given
                // `shrink` has the size expected here: a height of 5 with `shrink` 2 gives 3.
                const uint32_t width = (r.width() + shrink - 1) / shrink,
                               height = (r.height() + shrink - 1) / shrink;
                const auto source = r.source(6);
                const auto destination = r.destination(7);
                // Made with buffer() and not written_buffer(), since the function only reads it; a
                // registered buffer would add its unchanged noise to the compared results.
                const auto channel = r.buffer(noise(size_t(width) * height, 8));
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::destination, destination);
                    e.set(A::channel, channel);
                    e.set(A::width, int32_t(width));
                    e.set(A::height, int32_t(height));
                    // The channel goes to index 2 here while split() reads index 1, so the two
                    // rows between them do not rest on a single channel.
                    e.set(A::index, int32_t(2));
                    bind_channel_transform<A>(e);
                });
            }};
}

// The fringe mask from the analysis picture, the blurred picture and the edge map it is written
// over (the destination itself, `in_place`, or a texture of its own).
Case ca_overlay(bool in_place) {
    // Both variants bind the same arguments and differ only in which texture stands behind
    // `edges`.
    return {args::CAReductionOverlay::name, [=](Trial& r) {
                using A = args::CAReductionOverlay;
                const auto source = r.source(1);
                const auto destination = r.destination();
                // In place, `edges` and `destination` are the same texture object, so the function
                // reads its edge map from the texture it writes, and the map is the destination's
                // initial noise. That is why the destination is made first. Otherwise the map is
                // separate noise in the source's format and is not part of the results.
                const auto edges = in_place ? destination : r.source(12);
                const auto blurred = r.source(13);
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::destination, destination);
                    e.set(A::edges, edges);
                    e.set(A::blurred, blurred);
                    e.set(A::amount, 0.8f);
                    e.set(A::reach, 0.75f);
                });
            }};
}

// The correction of a frame from a mask and an average of the analysis size, `analysis` wide and
// tall (0: the frame's own size).
Case ca_correction(uint32_t analysis) {
    // The mask and the average share one size, which may differ from the frame's; the dispatch
    // still runs over the frame's grid.
    return {args::CAReduction::name, [=](Trial& r) {
                using A = args::CAReduction;
                const auto source = r.source(1);
                const auto destination = r.destination();
                // With `analysis` 3 both textures are 3 by 3 whatever the shape of the frame, so
                // their aspect ratio may differ from it as well as their size. With 0 each takes
                // the frame's width and height.
                const uint32_t w = analysis ? analysis : r.width(), h = analysis ? analysis : r.height();
                std::vector<float> mask = noise(size_t(w) * h * 4, 14);
                // Brings the mask into [0, 1], with NaN and infinities turned into 0.5. The
                // average below keeps its special values, so non-finite input still reaches the
                // function through it and the source.
                unit_entries(mask);
                // The mask is stored in half floats and the average in full floats, so one
                // dispatch reads both widths whatever formats the shape names.
                const auto mask_texture = r.texture(picture(w, h, TextureDesc::rgba16float), mask);
                const auto average =
                    r.texture(picture(w, h, TextureDesc::rgba32float), noise(size_t(w) * h * 4, 15));
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::destination, destination);
                    e.set(A::mask, mask_texture);
                    e.set(A::average, average);
                });
            }};
}

// Serves the horizontal and the vertical function, which take the same arguments. The rows pass 3,
// 4, 5 and 6 weights, so kernels with and without a middle tap are run, and one of them has a
// negative weight.
template <class Args>
Case convolution(std::vector<float> weights, int32_t edge_mode) {
    return {Args::name, [=](Trial& r) {
                // The convolutions work on a single channel: one float per texel, not four, from
                // buffer to buffer. The shape's two formats therefore have no effect here, only
                // its width and height.
                const auto source = r.buffer(noise(r.texels(), 5));
                // Registered as written, so it is the only thing this row adds to the results.
                const auto destination = r.written_buffer(r.texels());
                // The weights were copied into the lambda when the row was built, so every run
                // uploads the same list.
                const auto taps = r.buffer(weights);
                r.dispatch(Args::name, [&](CommandEncoder& e) {
                    e.set(Args::source, source);
                    e.set(Args::destination, destination);
                    e.set(Args::width, int32_t(r.width()));
                    e.set(Args::height, int32_t(r.height()));
                    e.set(Args::weights, taps);
                    // Taken from the list itself, so a row can change its kernel without a second
                    // number to keep in step.
                    e.set(Args::count, int32_t(weights.size()));
                    e.set(Args::edge_mode, edge_mode);
                    e.set(Args::channel, int32_t(0));
                });
            }};
}

// The fast blur's line pass along `direction`, with pairs whose offsets reach past the borders of
// a small frame and fall between texels and on them.
Case fast_blur_line(math::float2 direction) {
    // Built on image(), so the source, the destination and the dispatch come from there and only
    // the kernel is added. The table has one row along x and one along y.
    return {args::Convolve2Line::name, [=](Trial& r) {
                using A = args::Convolve2Line;
                // Entry i here belongs to offset i below. The four weights add up to 0.5, so
                // counted on both sides of a pair they come to 1.
                const auto weights = r.buffer({0.3f, 0.15f, 0.04f, 0.01f});
                // 4.0 lands on a texel, 0.25 and 2.6 between two, and 40.5 lies beyond the border
                // from any texel of a frame less than 40 texels across.
                const auto offsets = r.buffer({0.25f, 2.6f, 4.0f, 40.5f});
                image<A>([&](CommandEncoder& e) {
                    e.set(A::weights, weights);
                    e.set(A::offsets, offsets);
                    // Has to equal the length of both lists; a larger count would send the
                    // function past the end of the buffers.
                    e.set(A::count, int32_t(4));
                    e.set(A::direction, direction);
                }).run(r);
            }};
}

// The bilinear resample of a source of noise of its own size and format into the grid.
Case resampled(TextureDesc desc) {
    // Source and destination are independent in size and format: the source follows `desc` and the
    // destination the shape, so a row can read one float width and write the other.
    return {args::Bilinear::name, [=](Trial& r) {
                using A = args::Bilinear;
                // Counts width times height times four channels and leaves out the depth, so
                // `desc` has to describe a flat picture.
                const auto source = r.texture(desc, noise(desc.width * desc.height * 4, 17));
                const auto destination = r.destination();
                r.dispatch(A::name, [&](CommandEncoder& e) {
                    e.set(A::source, source);
                    e.set(A::destination, destination);
                });
            }};
}

// A grain texture as the generator makes it: finite values of a few units.
void grain_entries(std::vector<float>& v) {
    // Noise in [-0.5, 2) becomes [-2.5, 2.5), and 70000 is cut to 4. The test for finite values
    // comes first because the clamp alone would let NaN through and turn an infinity into a limit;
    // both become 0, no grain.
    for (float& e : v) e = std::isfinite(e) ? std::clamp(e * 2.0f - 1.5f, -4.0f, 4.0f) : 0.0f;
}

// Shared by the float and the 8-bit generator, so both are run with the same settings; only
// `clustered` is left to the row. The float generator has a row for 1 and one for 0, the 8-bit one
// uses 1.
template <class Args>
void bind_grain_generator(CommandEncoder& e, int32_t clustered) {
    e.set(Args::clustered, clustered);
    e.set(Args::cluster_size, 1.6f);
    e.set(Args::scale, 1.2f);
    e.set(Args::layers, int32_t(2));
    e.set(Args::color, 0.5f);
    e.set(Args::rotation, 1.0f);
    e.set(Args::seed, 0.375f);
}

// Takes nothing but the encoder, so an instance of it can be handed to image_with() as the `bind`
// function, as the float resampler's rows do. The 8-bit run calls it directly.
template <class Args>
void bind_grain_resampler(CommandEncoder& e) {
    e.set(Args::scale, 1.3f);
    e.set(Args::amount, 0.6f);
    e.set(Args::shadows, 0.57f);
    e.set(Args::midtones, 0.7775f);
    e.set(Args::highlights, 0.9f);
}

// The 8-bit grain texture is no float frame: the 8-bit generator's grain is seen through the 8-bit
// resampler.
Case eight_bit_grain() {
    // One run makes two dispatches, the generator and then the resampler, and they have to stay in
    // that order because the second reads what the first writes. The table uses the same `run`
    // again under the resampler's name, so the name of the row does not tell which function is
    // dispatched.
    return {args::FilmGrainGenerator8bit::name, [](Trial& r) {
                // The grain is larger than the frame and no exact multiple of it: a frame of 10 by
                // 4 gives a grain of 31 by 9.
                TextureDesc grain_desc =
                    picture(r.width() * 3 + 1, r.height() * 2 + 1, TextureDesc::rgba8uint);
                // Created without contents and not registered as written. Its texels mean
                // something only after the generator has filled it, and they reach the results
                // only through the resampled frame.
                const auto grain = grain_desc.make(r.queue());
                const auto source = r.source(1);
                // The grid is the grain's own size. dispatch() would cover only as many texels as
                // the frame has and leave the rest of the grain unwritten.
                r.dispatch_over(args::FilmGrainGenerator8bit::name, grain_desc.width, grain_desc.height,
                                [&](CommandEncoder& e) {
                                    using A = args::FilmGrainGenerator8bit;
                                    e.set(A::source, source);
                                    e.set(A::destination, grain);
                                    bind_grain_generator<A>(e, 1);
                                });
                const auto destination = r.destination();
                r.dispatch(args::FilmGrainResampler8bit::name, [&](CommandEncoder& e) {
                    using A = args::FilmGrainResampler8bit;
                    // The destination is bound as the source too, so the resampler works in place
                    // on the noise the destination starts with. The `source` made above serves the
                    // generator alone.
                    e.set(A::source, destination);
                    e.set(A::destination, destination);
                    e.set(A::grain, grain);
                    bind_grain_resampler<A>(e);
                });
            }};
}

}  // namespace

// As with the colour half, the rows are built once and shared by reference. Several rows may carry
// the same function name, since a function is run with different arguments, so a name is no key
// into this table.
const std::vector<Case>& spatial_functions() {
    static const std::vector<Case> all = {
        image<args::GateWeave>([](CommandEncoder& e) {
            using A = args::GateWeave;
            // The two translations differ in sign and size, so neither a swap of the axes nor a
            // wrong sign can pass unnoticed.
            e.set(A::scale, 0.9f);
            e.set(A::translate_x, 0.03f);
            e.set(A::translate_y, -0.02f);
            e.set(A::angle, 0.1f);
        }),
        // Without an overlay the frame passes; a straight overlay of noise laid over part of it.
        image<args::OverlayImage>(),
        image_with<args::OverlayImage>(args::OverlayImage::overlay, picture(13, 3, TextureDesc::rgba32float),
                                       noise_entries,
                                       [](CommandEncoder& e) {
                                           using A = args::OverlayImage;
                                           // The row before binds neither an overlay nor any of
                                           // these arguments; this one sets them all, with an
                                           // overlay whose noise keeps its NaN and infinities in
                                           // the colours and the alpha.
                                           e.set(A::opacity, 0.75f);
                                           e.set(A::premultiplied, false);
                                           e.set(A::use_alpha, true);
                                           e.set(A::offset, math::float2{4.5f, 1.0f});
                                       }),
        {args::BufferToTexture::name,
         [](Trial& r) {
             using A = args::BufferToTexture;
             // Four floats per texel, in full floats whatever the shape's format, so a half-float
             // destination makes the function convert on the way.
             const auto pixels = r.buffer(noise(r.texels() * 4, 2));
             const auto destination = r.destination();
             r.dispatch(A::name, [&](CommandEncoder& e) {
                 e.set(A::pixels, pixels);
                 e.set(A::destination, destination);
             });
         }},
        {args::TextureToBuffer::name,
         [](Trial& r) {
             using A = args::TextureToBuffer;
             const auto source = r.source(3);
             // The reverse of the row above: the output is this buffer of four floats per texel,
             // registered as written, and no destination texture is made.
             const auto pixels = r.written_buffer(r.texels() * 4);
             r.dispatch(A::name, [&](CommandEncoder& e) {
                 e.set(A::source, source);
                 e.set(A::pixels, pixels);
             });
         }},
        split(1, true),
        split(1, false),
        split(2, true),
        join(1),
        join(2),
        image<args::DerivativeEdges>([](CommandEncoder& e) {
            e.set(args::DerivativeEdges::edge_width, 2.0f);
            e.set(args::DerivativeEdges::edge_strength, 1.5f);
        }),
        image<args::SaturationAverage>([](CommandEncoder& e) {
            // This row works along x with size 3 and the next along y with size 2, so an odd and
            // an even size are run as well as both directions.
            e.set(args::SaturationAverage::size, int32_t(3));
            e.set(args::SaturationAverage::direction, math::int2{1, 0});
        }),
        image<args::SaturationAverage>([](CommandEncoder& e) {
            e.set(args::SaturationAverage::size, int32_t(2));
            e.set(args::SaturationAverage::direction, math::int2{0, 1});
        }),
        ca_overlay(false),
        ca_overlay(true),
        ca_correction(0),
        ca_correction(3),
        fast_blur_line({1.0f, 0.0f}),
        fast_blur_line({0.0f, 1.0f}),
        // Halation: the emissions from a frame of the grid's size and from a larger one (sampled), the
        // layer with its three analysis textures at the grid's size and smaller, in half floats.
        image<args::HalationMask>([](CommandEncoder& e) {
            e.set(args::HalationMask::low, 0.1f);
            e.set(args::HalationMask::high, 0.8f);
        }),
        image<args::HalationContrast>([](CommandEncoder& e) {
            // Both limits are 0, so `high - low` is 0: the range without width, which the mask's
            // rows, with limits that differ, do not reach.
            e.set(args::HalationContrast::low, 0.0f);
            e.set(args::HalationContrast::high, 0.0f);
        }),
        {args::HalationMask::name,
         [](Trial& r) {
             using A = args::HalationMask;
             // Twice the frame and one more each way, so the source's texels do not line up with
             // the grid: a width of 10 gives 21. The noise has to be counted from the same two
             // sizes, and the size_t cast keeps the product out of 32-bit arithmetic.
             const auto source =
                 r.texture(picture(r.width() * 2 + 1, r.height() * 2 + 1, TextureDesc::rgba32float),
                           noise(size_t(r.width() * 2 + 1) * (r.height() * 2 + 1) * 4, 12));
             const auto destination = r.destination();
             r.dispatch(A::name, [&](CommandEncoder& e) {
                 e.set(A::source, source);
                 e.set(A::destination, destination);
                 e.set(A::low, 0.0f);
                 e.set(A::high, 0.81f);
             });
         }},
        {args::HalationLayer::name,
         [](Trial& r) {
             using A = args::HalationLayer;
             // One run makes four dispatches: analysis textures at full and at half size, each
             // with the mask view off and on. Every dispatch gets its own destination, and
             // written() joins them in that order.
             for (uint32_t shrink : {1u, 2u}) {
                 // Rounded up as in split(), so a frame one texel high still has analysis textures
                 // one texel high and not zero.
                 const uint32_t w = (r.width() + shrink - 1) / shrink, h = (r.height() + shrink - 1) / shrink;
                 // The three textures are alike in size and format and differ only by seed (13, 14
                 // and 15), so binding one in another's place would change the result. They serve
                 // both mask views.
                 const auto p =
                     r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 13));
                 const auto l =
                     r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 14));
                 const auto m =
                     r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 15));
                 for (bool view : {false, true}) {
                     // Made anew for each view, though with the same seed and so the same
                     // contents. A fresh destination keeps the result of the first view from being
                     // overwritten by the second.
                     const auto source = r.source(1);
                     const auto destination = r.destination();
                     r.dispatch(A::name, [&](CommandEncoder& e) {
                         e.set(A::source, source);
                         e.set(A::destination, destination);
                         e.set(A::picture, p);
                         e.set(A::contrast, l);
                         e.set(A::mask, m);
                         e.set(A::mask_view, view);
                         e.set(A::opacity, 0.8f);
                         e.set(A::threshold, 0.8f);
                         e.set(A::low, 0.0f);
                         e.set(A::high, 0.81f);
                         e.set(A::global_diffusion, 0.225f);
                         e.set(A::inverse_power, 0.5f);
                         e.set(A::blue_compensation, 0.4f);
                         e.set(A::power, 0.5f);
                     });
                 }
             }
         }},
        // Bloom's functions on the working picture, and the blend over a larger frame.
        image<args::GlowUpperThreshold>([](CommandEncoder& e) {
            e.set(args::GlowUpperThreshold::threshold, 0.6f);
            e.set(args::GlowUpperThreshold::falloff, 0.3f);
        }),
        image<args::GlowReversedEdges>(
            [](CommandEncoder& e) { e.set(args::GlowReversedEdges::inverse, true); }),
        image<args::GlowBrightness>(
            [](CommandEncoder& e) { e.set(args::GlowBrightness::brightness, 1.375f); }),
        image_with<args::GlowBlendInverseMask>(args::GlowBlendInverseMask::inverse_mask,
                                               picture(37, 5, TextureDesc::rgba32float), unit_entries),
        image_with<args::GlowMaskBlender>(args::GlowMaskBlender::edges,
                                          picture(11, 3, TextureDesc::rgba16float), noise_entries),
        {args::GlowBlender::name,
         [](Trial& r) {
             using A = args::GlowBlender;
             // Half the frame, rounded up: a width of 7 gives (7 + 1) / 2 = 4. Both working
             // textures use this size.
             const uint32_t w = (r.width() + 1) / 2, h = (r.height() + 1) / 2;
             const auto smoothed =
                 r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 16));
             const auto emission =
                 r.texture(picture(w, h, TextureDesc::rgba16float), noise(size_t(w) * h * 4, 17));
             // Two dispatches, one for each value of the mask view, with a destination each, so
             // both results are compared.
             for (bool view : {false, true}) {
                 const auto frame = r.source(1);
                 const auto destination = r.destination();
                 r.dispatch(A::name, [&](CommandEncoder& e) {
                     // Here `source` is the half-size picture and the full-size frame has an
                     // argument of its own. The grid is the frame's, so the source's size must not
                     // be taken for the output's.
                     e.set(A::source, smoothed);
                     e.set(A::destination, destination);
                     e.set(A::frame, frame);
                     e.set(A::emission, emission);
                     e.set(A::mask_view, view);
                     e.set(A::lights_mask_level, 1.0f);
                     e.set(A::impact, 0.6f);
                     e.set(A::saturation, 0.7f);
                 });
             }
         }},
        // The mixer with each layer on or off and each mask view.
        {args::HalationBloomMixer::name,
         [](Trial& r) {
             using A = args::HalationBloomMixer;
             const TextureDesc layer = picture(r.width(), r.height(), TextureDesc::rgba16float);
             const auto bloom = r.texture(layer, noise(r.texels() * 4, 18));
             const auto halation = r.texture(layer, noise(r.texels() * 4, 19));
             // `on` and `view` are two-bit masks, with bit 0 for bloom and bit 1 for halation. The
             // loops give 4 * 4 = 16 dispatches and as many destinations. A view is also asked for
             // where its layer is off: `on` 1 with `view` 2 wants the halation mask while only
             // bloom is enabled.
             for (int on = 0; on < 4; ++on)
                 for (int view = 0; view < 4; ++view) {
                     const auto source = r.source(1);
                     const auto destination = r.destination();
                     r.dispatch(A::name, [&](CommandEncoder& e) {
                         e.set(A::source, source);
                         e.set(A::destination, destination);
                         // A layer that is off is left unbound as well as disabled by its flag
                         // below, so the function also has to run without the texture. The binding
                         // and the flag test the same bit and must stay in step.
                         if (on & 1) e.set(A::bloom_layer, bloom);
                         if (on & 2) e.set(A::halation_layer, halation);
                         // The cast turns the masked bit into true or false; `on & 2` on its own
                         // is 2 and not 1.
                         e.set(A::bloom_enabled, bool(on & 1));
                         e.set(A::halation_enabled, bool(on & 2));
                         e.set(A::bloom_mask_view, bool(view & 1));
                         e.set(A::halation_mask_view, bool(view & 2));
                     });
                 }
         }},
        convolution<args::ConvolveHorizontal>({0.1f, 0.2f, 0.4f, 0.2f, 0.1f}, 0),
        convolution<args::ConvolveVertical>({0.25f, 0.5f, 0.125f, 0.125f}, 1),
        convolution<args::ConvolveHorizontal>({0.3f, -0.1f, 0.2f, 0.25f, 0.05f, 0.3f}, 0),
        convolution<args::ConvolveVertical>({0.25f, 0.5f, 0.25f}, 0),
        // The generator sees only the size of its source; its grain is the destination.
        image<args::FilmGrainGenerator>(
            [](CommandEncoder& e) { bind_grain_generator<args::FilmGrainGenerator>(e, 1); }),
        image<args::FilmGrainGenerator>(
            [](CommandEncoder& e) { bind_grain_generator<args::FilmGrainGenerator>(e, 0); }),
        // Grain textures larger and smaller than the frame, in both float widths.
        image_with<args::FilmGrainResampler>(args::FilmGrainResampler::grain,
                                             picture(101, 23, TextureDesc::rgba16float), grain_entries,
                                             bind_grain_resampler<args::FilmGrainResampler>),
        image_with<args::FilmGrainResampler>(args::FilmGrainResampler::grain,
                                             picture(7, 2, TextureDesc::rgba32float), grain_entries,
                                             bind_grain_resampler<args::FilmGrainResampler>),
        // Sources smaller and larger than the frame, in both float widths, and one of its size.
        resampled(picture(10, 2, TextureDesc::rgba16float)),
        resampled(picture(83, 11, TextureDesc::rgba32float)),
        image<args::Bilinear>(),
        eight_bit_grain(),
        {args::FilmGrainResampler8bit::name, eight_bit_grain().run},
        image<args::ScanGrain>([](CommandEncoder& e) {
            using A = args::ScanGrain;
            // The arguments of the generator and of the resampler meet in one function here. They
            // are written out because bind_grain_generator() would also set `clustered`, which
            // this row does not, and both helpers set a `scale`, where this function takes a
            // single one.
            e.set(A::scale, 1.7f);
            e.set(A::amount, 0.3f);
            e.set(A::shadows, 0.57f);
            e.set(A::midtones, 0.7775f);
            e.set(A::highlights, 0.9f);
            e.set(A::cluster_size, 1.6f);
            e.set(A::layers, int32_t(2));
            e.set(A::color, 0.5f);
            e.set(A::rotation, 1.0f);
            e.set(A::seed, 0.625f);
        }),
    };
    return all;
}

}  // namespace tamsolen::both_forms
