// A second library: it has kernel_scale_offset (adding 100 to the result) and nothing else.
#include "kernels/scale_offset.h"

namespace {
using OtherScaleOffset = ScaleOffsetKernel<100>;
TSLN_KERNEL(OtherScaleOffset);
}  // namespace

TSLN_KERNEL_LIBRARY()
