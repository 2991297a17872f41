#pragma once

// How the convolution functions treat samples beyond a channel's border; the host side passes the
// same numbers.

#include <stdint.h>

enum TSLN_EdgeMode : int32_t {
    TSLN_EdgeClamp = 0,  // the nearest sample on the border stands in for every one beyond it
};
