#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/singleton.h"
#include "gpu/colour/stream_space.h"
#include "gpu/command.h"
#include "gpu/lut/clut.h"
#include "metallib/arguments/stream_transform.h"

namespace tamsolen {

// A space's LUT on the GPU, loaded once per command queue, space and direction and kept until
// invalidated. The process-wide cache is SimpleSingleton<stream_space_cache>::Instance().
class stream_space_cache {
  public:
    static size_t get_hash(const void* command_queue, const _TSLN_StreamSpace_& space,
                           TSLN_TransformDirection direction);
    // The LUT of the direction (the one-entry identity when the space has none enabled); empty
    // when the table could not be loaded, and then nothing is cached.
    std::shared_ptr<CLutCubeInput> get_lut(const void* command_queue, const _TSLN_StreamSpace_& space,
                                           TSLN_TransformDirection direction);
    void invalidate();

  private:
    std::mutex mutex_;
    std::unordered_map<size_t, std::shared_ptr<CLutCubeInput>> luts_;
};

// Converts its source into its destination between a stream space and the working space; impact
// 1 is the whole conversion, 0 none. Keeps its own copy of the space.
class StreamTransform : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::StreamTransformExt>();

    StreamTransform(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination,
                    const _TSLN_StreamSpace_& space = _TSLN_StreamSpace_{},
                    TSLN_TransformDirection direction = TSLN_FromStream, float impact = 1.0f,
                    bool wait = Command::WAIT_UNTIL_COMPLETED, const std::string& library_path = "");

    void setup(CommandEncoder& encoder) override;

    void set_space(const _TSLN_StreamSpace_& space);
    void set_direction(TSLN_TransformDirection direction) { direction_ = direction; }
    void set_impact(float impact) { impact_ = impact; }
    const _TSLN_StreamSpace_& get_space() const { return space_; }
    TSLN_TransformDirection get_direction() const { return direction_; }
    float get_impact() const { return impact_; }

  private:
    _TSLN_StreamSpace_ space_;
    TSLN_TransformDirection direction_;
    float impact_;
};

}  // namespace tamsolen
