#pragma once

// The per-frame film chain: Base holds the look from the input colour-space transform to the output
// transform, Post the passes on the finished picture, and Film runs Base, then Post. The pages
// present in the state decide which passes a chain holds; every state update decides which of them
// run. A page that becomes present later needs a new chain.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gpu/colour/stream_transform.h"
#include "gpu/command.h"
#include "gpu/filter.h"
#include "processing/passes/bloom.h"
#include "processing/passes/ca_reduction.h"
#include "processing/passes/camera_exposure_comp.h"
#include "processing/passes/camera_profile.h"
#include "processing/passes/clipping_colors.h"
#include "processing/passes/color_head.h"
#include "processing/passes/false_colors.h"
#include "processing/passes/film_compression.h"
#include "processing/passes/film_expand.h"
#include "processing/passes/film_grain.h"
#include "processing/passes/film_print.h"
#include "processing/passes/film_profile.h"
#include "processing/passes/film_saturation.h"
#include "processing/passes/gate_weave.h"
#include "processing/passes/halation.h"
#include "processing/passes/halation_bloom_mixer.h"
#include "processing/passes/output_blend.h"
#include "processing/passes/scan_grain.h"
#include "processing/passes/vignette.h"
#include "processing/passes/white_balance.h"
#include "state/state.h"

namespace tamsolen {

// Settings of picture overlays; the chains accept them and do not read them.
struct OverlaySettings {};

namespace processor {

// The Cineon film log as a stream space: the print profile's result is Cineon log when its print
// choice says so, and this space's transform takes it back to the working space. One instance,
// SimpleSingleton<cineon_print_space>::Instance(), made by the first chain that holds a print
// profile.
struct cineon_print_space : _TSLN_StreamSpace_ {
    static constexpr const char* kId = "cineon_print_log";
    static constexpr const char* kName = "Cineon Film Log";
    cineon_print_space();
};

class Base : public Filter {
  public:
    static constexpr const char* kName = "Base Filter";

    // `flag` is not read. The passes get their textures from the chain when it runs.
    Base(const void* command_queue, const State& state, bool flag,
         const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
         bool wait_until_completed, const std::string& library_path);

    void update_state(const State& state);
    // What the host should be warned of since the last call: profiles in use that could not be
    // loaded.
    std::vector<std::string> take_warnings();

    // Members in declaration order; null for a pass the chain does not hold.
    std::shared_ptr<StreamTransform> input_transform;
    std::shared_ptr<StreamTransform> output_transform;
    std::shared_ptr<StreamTransform> cineon_print_transform;
    std::shared_ptr<CameraExposureComp> camera_exposure_kernel;
    std::shared_ptr<FilmCompression> film_compression_kernel;
    std::shared_ptr<CameraProfileKernel> camera_profile_kernel;
    std::shared_ptr<CAReductionKernel> ca_reduction_kernel;
    std::shared_ptr<WBKernel> wb_kernel;
    std::shared_ptr<FilmGrainKernel> film_grain_kernel;
    std::shared_ptr<ScanGrainKernel> scan_grain_kernel;
    std::shared_ptr<HalationKernel> halation_kernel;
    std::shared_ptr<FilmBloomKernel> bloom_kernel;
    // In place of the two passes when both pages exist.
    std::shared_ptr<HalationBloomMixer> halation_bloom_mixer;
    std::shared_ptr<VignetteKernel> vignette_kernel;
    std::shared_ptr<FilmPrintKernel> film_print_kernel;
    std::shared_ptr<FilmNormalizeKernel> film_normalize_kernel;
    std::shared_ptr<FilmProfileKernel> film_profile_kernel;
    std::shared_ptr<FilmPrintProfileKernel> print_profile_kernel;
    std::shared_ptr<FilmExpandKernel> film_expand_kernel;
    std::shared_ptr<ColorHeadKernel> color_head_kernel;
    std::shared_ptr<FilmSaturationKernel> film_saturation_kernel;
};

class Post : public Filter {
  public:
    static constexpr const char* kName = "Post Filter";

    // `input` is the unprocessed frame that the output blend mixes with.
    Post(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
         const std::shared_ptr<TextureHolder>& input, const std::shared_ptr<TextureHolder>& destination,
         const OverlaySettings& overlay_settings, bool wait_until_completed, const std::string& library_path);

    void update_state(const State& state);
    // Hands the frame to the output blend when the chain holds one.
    void set_input(const std::shared_ptr<TextureHolder>& input);

    // Members in declaration order; null for a pass the chain does not hold. The two transforms
    // take the monitoring passes into the working space and back.
    std::shared_ptr<StreamTransform> input_transform;
    std::shared_ptr<StreamTransform> output_transform;
    std::shared_ptr<FalseColorsKernel> false_colors_kernel;
    std::shared_ptr<ClippingColorsKernel> clipping_colors_kernel;
    std::shared_ptr<OutputBlendKernel> output_blend_kernel;
    std::shared_ptr<GateWeaveKernel> gate_weave_kernel;
};

class Film : public Filter {
  public:
    static constexpr const char* kName = "Film Filter";

    Film(const void* command_queue, const State& state, bool flag,
         const std::shared_ptr<TextureHolder>& source = nullptr,
         const std::shared_ptr<TextureHolder>& destination = nullptr,
         const OverlaySettings& overlay_settings = {},
         bool wait_until_completed = Command::WAIT_UNTIL_COMPLETED, const std::string& library_path = "");
    explicit Film(const void* command_queue);

    void update_state(const State& state);
    std::vector<std::string> take_warnings();
    using Filter::process;
    // As every chain, but without a frame copy the chain does not need: with nothing to run after
    // the look, the look writes the destination itself (when it is another texture of the
    // source's description); without the look, the passes after it read the source itself; with
    // nothing to run, one copy. With a writable source the look runs in place in the source
    // whenever it may (see works_in_source), and the passes after it read it from there.
    Filter& process(bool emplace) override;
    // Also the frame the output blend mixes with.
    void set_source(const std::shared_ptr<TextureHolder>& source) override;

    // Whether the chain may write its source: true for a frame that the caller made for this run
    // alone and reads again only through get_result(). Off by default.
    void set_source_writable(bool writable);
    // Whether process() runs the look in place in the writable source: when every pass of the
    // look that runs reads only the texel it writes, and nothing after the look mixes with the
    // unprocessed frame (the output blend does).
    bool works_in_source() const;
    // Whether the finished frame stays in the source, no destination written: a writable source
    // that the look, if any, works in, and nothing to run after the look.
    bool finishes_in_source() const;
    // Where the finished frame is after process(): the source when finishes_in_source(), else the
    // destination.
    std::shared_ptr<TextureHolder> get_result() const;

    // Lets go of the frames of the last run: the chain's own, the output blend's unprocessed frame
    // and its passes' source and destination textures. False when a pass that may have run keeps
    // frames of its own (the passes that read around their texels, the monitoring views): such a
    // chain is not for keeping from render to render.
    bool release_frames();

    std::shared_ptr<Base> base;
    std::shared_ptr<Post> post;

  private:
    bool source_writable = false;
};

// Whether a chain built from `built` serves `next` once it has taken `next` by update_state: the
// two differ at most in what the animation moves from frame to frame (film breath's print
// exposure, tonal contrast and colour head; the gate weave's motion).
bool serves(const State& built, const State& next);

// One film chain kept from render to render, so that renders build none while the state holds: it
// is built anew for another command queue or for a state it does not serve, and kept only while
// it holds no frame between renders. For one render at a time, as an effect instance renders.
class KeptFilm {
  public:
    // Chains use the kernel library at `library_path`; empty for the installed one.
    explicit KeptFilm(std::string library_path = "");
    ~KeptFilm();
    KeptFilm(const KeptFilm&) = delete;
    KeptFilm& operator=(const KeptFilm&) = delete;

    // The kept chain brought to `state`, or a new one built from it; either is the caller's until
    // it is given back. Throws what building the chain threw.
    std::shared_ptr<Film> take(const void* command_queue, const State& state);
    // After the run: the chain lets go of its frames and is kept when it may be. A chain whose run
    // failed is dropped.
    void give_back(const std::shared_ptr<Film>& film, bool failed);
    // Whether a chain is kept.
    bool holds() const;

  private:
    const std::string library_path;
    mutable std::mutex mutex;
    const void* command_queue = nullptr;
    const void* taken_queue = nullptr;
    State built;
    State taken_state;
    std::shared_ptr<Film> film;
};

// Whether any page of the look is on: only then does the frame go to the working space and back.
bool look_on(const State& state);
// Whether the camera profile applies: a camera input with camera profiles on.
bool camera_profile_on(const State& state);
// Whether the film profile's normalisation runs: with the straight-line print it follows the film
// profile alone; with any other print it needs the print's normalise flag and runs for the film or
// the print.
bool film_normalize_on(const State& state);

}  // namespace processor
}  // namespace tamsolen
