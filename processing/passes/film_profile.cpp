/*
 * Applies the LUTs of a film stock or a print medium to a frame, and copies the frame when there
 * are none. Both kernels hand a record to a shared base, which keeps its own copy and asks the
 * process-wide cache for the LUTs on construction and on each state update. Control runs from
 * update_state through find_profile to process, with setup binding the arguments. A failed load
 * does not stop the pass; its reason waits as text in take_warning. The normalisation kernel
 * stands apart and carries one flag.
 */
#include "processing/passes/film_profile.h"

#include <cmath>
#include <string_view>
#include <utility>

#include "foundation/error.h"
#include "foundation/singleton.h"
#include "gpu/passes/pass_kernel.h"
#include "state/defaults.h"

namespace tamsolen {

namespace {

constexpr const char* kNotLoaded = "%s profile \"%s\" could not be loaded, the picture is left as it is: %s";
// The readers' messages carry the prefix that the warning has already.
constexpr std::string_view kErrorPrefix = "Tamsolen error: ";

// The result is a view into the caller's text and must not outlive it. Only a leading prefix is
// cut: "Tamsolen error: no file" becomes "no file", and other text comes back unchanged.
std::string_view without_prefix(std::string_view reason) {
    if (reason.starts_with(kErrorPrefix)) reason.remove_prefix(kErrorPrefix.size());
    return reason;
}

// The profile's LUT file; none while the reference names no file (no profile chosen, or one the
// store or the print list does not know), so that no other profile's LUTs can stand in for it.
std::string lut_path_of(const State::CLutFile& profile) {
    return profile.local_path.empty() ? std::string() : profile.get_path();
}

// The print medium's record as the print profile applies it: never compressed, and without a file
// unless the print list backs the choice with one (an id it does not list keeps the file of the
// print chosen before).
State::FilmProfile print_record_of(const State& state) {
    State::FilmProfile record = state.print.print_media;
    record.compression_enabled = false;
    if (!record.profile.is_exist) record.profile.drop_file();
    return record;
}

}  // namespace

// `what` is kept as a bare pointer, so the text must outlive the kernel, as a string literal does.
// The lookup runs in the body because it writes profile and warning, which are initialised after
// record, space and direction.
FilmBaseProfileKernel::FilmBaseProfileKernel(const void* command_queue, const State::FilmProfile& record,
                                             const _TSLN_StreamSpace_& space,
                                             TSLN_TransformDirection direction,
                                             const std::shared_ptr<TextureHolder>& source,
                                             const std::shared_ptr<TextureHolder>& destination,
                                             bool wait_until_completed, const std::string& library_path,
                                             const char* what)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      record(record),
      space(space),
      direction(direction),
      what(what) {
    // A pass that is built is not necessarily in use: a failure is reported once it is.
    find_profile(false);
}

FilmBaseProfileKernel::~FilmBaseProfileKernel() = default;

// All three values are stored before the lookup, since find_profile reads the members and not the
// arguments.
void FilmBaseProfileKernel::update_state(const State::FilmProfile& new_record,
                                         const _TSLN_StreamSpace_& new_space,
                                         TSLN_TransformDirection new_direction) {
    record = new_record;
    space = new_space;
    direction = new_direction;
    find_profile(true);
}

void FilmBaseProfileKernel::find_profile(bool report) {
    const State::CLutFile& reference = record.profile;
    auto found = SimpleSingleton<film_profile_cache>::Instance().find(
        get_command_queue(), lut_path_of(reference), reference.get_cache_dir(), Defaults::key, space,
        direction, report, get_library_path());
    // The old profile is replaced even when the lookup returns none, so process falls back to the
    // copy instead of going on with the LUTs of the previous choice.
    profile = std::move(found.profile);
    // Only a failure with text writes the warning; a lookup without one leaves in place a warning
    // that was not taken yet. The trimmed view becomes a std::string because %s needs a terminated
    // string, which a view does not promise.
    if (!found.failure.empty())
        warning = error_string(kNotLoaded, what, reference.get_id().c_str(),
                               std::string(without_prefix(found.failure)).c_str());
}

std::string FilmBaseProfileKernel::take_warning() {
    return std::exchange(warning, std::string());
}

void FilmBaseProfileKernel::setup(CommandEncoder& encoder) {
    if (profile) {
        // Slots and arguments are paired by index, so both arrays need the same order and length.
        // A slot without a LUT, or whose LUT has no texture, is skipped and its argument is not
        // set here.
        const FilmProfile::Type slots[] = {FilmProfile::first, FilmProfile::second, FilmProfile::third};
        const tsln::kl::TextureArgument bindings[] = {Args::first_lut, Args::second_lut, Args::third_lut};
        for (size_t i = 0; i < std::size(slots); ++i)
            if (const auto& lut = profile->get(slots[i]); lut && lut->get_texture())
                encoder.set(bindings[i], lut->get_texture());
    }
    const float iso = record.iso_index;
    encoder.set(Args::profile_impact, record.profile_impact.get_normalized_value());
    encoder.set(Args::iso_index, iso);
    // A bell curve around iso 0, equal to exp(-2 iso²): iso 0 gives 1, 0.5 gives about 0.61 and 1
    // gives about 0.14, the same for either sign.
    encoder.set(Args::iso_weight, std::exp(-0.5f * (2.0f * iso) * (2.0f * iso)));
    encoder.set(Args::compression_enabled, record.compression_enabled);
    encoder.set(Args::compression_impact, record.compression_impact.get_normalized_value());
    encoder.set(Args::compensate_paper, record.compensate_paper);
}

void FilmBaseProfileKernel::process() {
    if (profile) {
        Kernel::process();
        return;
    }
    // In place there is nothing to copy.
    if (get_source() == get_destination()) return;
    // The copy takes over this kernel's wait setting, so a caller that counts on finished work
    // gets it on this path as well.
    PassKernel copy(get_command_queue(), get_source(), get_destination(), get_wait_completed(),
                    get_library_path());
    copy.process();
}

// The textures stay set after the call. Ending in process() gives this overload the same copy
// fallback.
void FilmBaseProfileKernel::process(const std::shared_ptr<TextureHolder>& source,
                                    const std::shared_ptr<TextureHolder>& destination) {
    set_source(source);
    set_destination(destination);
    process();
}

FilmProfileKernel::FilmProfileKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     bool wait_until_completed, const std::string& library_path)
    : FilmBaseProfileKernel(command_queue, state.film, state.input.space, TSLN_NoTransform, source,
                            destination, wait_until_completed, library_path, "Film") {}

FilmProfileKernel::~FilmProfileKernel() = default;

void FilmProfileKernel::update_state(const State& state) {
    FilmBaseProfileKernel::update_state(state.film, state.input.space, TSLN_NoTransform);
}

// The record is looked up once, when the base is built, already without compression.
FilmPrintProfileKernel::FilmPrintProfileKernel(const void* command_queue, const State& state,
                                               const std::shared_ptr<TextureHolder>& source,
                                               const std::shared_ptr<TextureHolder>& destination,
                                               bool wait_until_completed, const std::string& library_path)
    : FilmBaseProfileKernel(command_queue, print_record_of(state), state.input.space, TSLN_NoTransform,
                            source, destination, wait_until_completed, library_path, "Print") {}

FilmPrintProfileKernel::~FilmPrintProfileKernel() = default;

// The print record is derived anew from each state, so compression stays off and an unlisted file
// stays dropped after updates too.
void FilmPrintProfileKernel::update_state(const State& state) {
    FilmBaseProfileKernel::update_state(print_record_of(state), state.input.space, TSLN_NoTransform);
}

// The flag is fixed at construction; a different value needs a new kernel.
FilmNormalizeKernel::FilmNormalizeKernel(const void* command_queue,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination,
                                         bool normalize_flag, bool wait_until_completed,
                                         const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      normalize_flag(normalize_flag) {}

FilmNormalizeKernel::~FilmNormalizeKernel() = default;

void FilmNormalizeKernel::setup(CommandEncoder& encoder) {
    encoder.set(Args::normalize, normalize_flag);
}

}  // namespace tamsolen
