#pragma once

// Everything of the OFX support layer.
#include "openfx/support/ofxs_core.h"
#include "openfx/support/ofxs_image_effect.h"
#include "openfx/support/ofxs_interact.h"
#include "openfx/support/ofxs_param.h"
#include "openfx/support/ofxs_processing.h"
