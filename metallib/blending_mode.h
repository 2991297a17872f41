#pragma once

// Blend modes as the blend compute function reads them; the host side passes the same numbers.

#include <stdint.h>

enum TSLN_BlendingMode : int32_t {
    TSLN_BlendingNormal = 0,      // the overlay's colour
    TSLN_BlendingLuminosity = 1,  // the source's colour at the overlay's luminance
    TSLN_BlendingMultiply = 2,
    TSLN_BlendingScreen = 3,
    TSLN_BlendingOverlay = 4,
    TSLN_BlendingSoftLight = 5,
    TSLN_BlendingAdd = 6,
};
