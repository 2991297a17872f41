#pragma once

// The input stream spaces the input page offers: the colour spaces footage may arrive in, and the
// camera input when the host supports camera profiles. Which spaces are listed follows the host
// feature flags at the moment the table is built; the table does not change afterwards.

#include "gpu/colour/stream_space.h"
#include "state/stream_input.h"

namespace tamsolen::processor::ofx {

class StreamInputOfx : public StreamInput {
  public:
    StreamInputOfx();
    ~StreamInputOfx() override;

    // The transform function of the spaces that need none of their own, for the recorded host kind.
    static _TSLN_StreamSpace_::TransformFunction default_transform_function();
};

}  // namespace tamsolen::processor::ofx
