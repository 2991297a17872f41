#include "processing/passes/camera_exposure_comp.h"

namespace tamsolen {

CameraExposureComp::CameraExposureComp(const void* command_queue, const State& state,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination,
                                       bool wait_until_completed, const std::string& library_path)
    : StateKernel(command_queue, kKernelName, state, source, destination, wait_until_completed,
                  library_path) {}

CameraExposureComp::~CameraExposureComp() = default;

// The record's range and step belong to the page; only the value goes to the kernel.
void CameraExposureComp::setup(CommandEncoder& encoder) {
    encoder.set(tsln::kl::args::CameraExposureComp::exposure, state.input.camera.exposure.compensation);
}

}  // namespace tamsolen
