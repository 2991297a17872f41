// The installed kernel library. Compute functions register themselves from their own source files.
#include "metallib/kernel.h"

TSLN_KERNEL_LIBRARY()
