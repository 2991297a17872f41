#include "processing/passes/camera_profile.h"

#include <string_view>
#include <utility>

#include "foundation/error.h"
#include "foundation/singleton.h"
#include "gpu/passes/pass_kernel.h"
#include "state/defaults.h"

namespace tamsolen {

namespace {

constexpr const char* kNotLoaded =
    "Camera profile \"%s\" could not be loaded, the picture is left as it is: %s";
// The readers' messages carry the prefix that the warning has already.
constexpr std::string_view kErrorPrefix = "Tamsolen error: ";

std::string_view without_prefix(std::string_view reason) {
    if (reason.starts_with(kErrorPrefix)) reason.remove_prefix(kErrorPrefix.size());
    return reason;
}

// The profile's LUT file; none while the reference names no file (no profile chosen, or one the
// camera store does not know), so that no other profile's LUT can stand in for it.
std::string lut_path_of(const State::CLutFile& profile) {
    return profile.local_path.empty() ? std::string() : profile.get_path();
}

}  // namespace

CameraProfileKernel::CameraProfileKernel(const void* command_queue, const State& state,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination,
                                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path),
      state(state) {
    // A pass that is built is not necessarily in use: a failure is reported once it is.
    find_profile(false);
}

CameraProfileKernel::~CameraProfileKernel() = default;

void CameraProfileKernel::update_state(const State& new_state) {
    state = new_state;
    find_profile(true);
}

void CameraProfileKernel::find_profile(bool report) {
    const State::CLutFile& reference = state.input.camera.profile;
    auto found = SimpleSingleton<camera_profile_cache>::Instance().find(
        get_command_queue(), lut_path_of(reference), reference.get_cache_dir(), Defaults::key,
        state.input.space, TSLN_NoTransform, report, get_library_path());
    profile = std::move(found.profile);
    if (!found.failure.empty())
        warning = error_string(kNotLoaded, reference.get_id().c_str(),
                               std::string(without_prefix(found.failure)).c_str());
}

std::string CameraProfileKernel::take_warning() {
    return std::exchange(warning, std::string());
}

bool CameraProfileKernel::has_lut() const {
    return profile && profile->get() && profile->get()->get_texture();
}

void CameraProfileKernel::setup(CommandEncoder& encoder) {
    if (has_lut()) encoder.set(Args::profile_lut, profile->get()->get_texture());
}

void CameraProfileKernel::process() {
    if (has_lut()) {
        Kernel::process();
        return;
    }
    // In place there is nothing to copy.
    if (get_source() == get_destination()) return;
    PassKernel copy(get_command_queue(), get_source(), get_destination(), get_wait_completed(),
                    get_library_path());
    copy.process();
}

void CameraProfileKernel::process(const std::shared_ptr<TextureHolder>& source,
                                  const std::shared_ptr<TextureHolder>& destination) {
    set_source(source);
    set_destination(destination);
    process();
}

}  // namespace tamsolen
