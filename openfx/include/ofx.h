#pragma once

// Everything of the OFX C API this project declares.
#include "openfx/include/ofx_core.h"
#include "openfx/include/ofx_extensions.h"
#include "openfx/include/ofx_gpu_render.h"
#include "openfx/include/ofx_image_effect.h"
#include "openfx/include/ofx_interact.h"
#include "openfx/include/ofx_memory.h"
#include "openfx/include/ofx_message.h"
#include "openfx/include/ofx_multithread.h"
#include "openfx/include/ofx_param.h"
#include "openfx/include/ofx_parametric_param.h"
#include "openfx/include/ofx_property.h"
