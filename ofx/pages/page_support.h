#pragma once

// Small helpers the pages share for defining their sliders and reading them at the render time.

#include "ofx/definitions.h"
#include "openfx/support/ofxs.h"
#include "state/state.h"

namespace tamsolen::ofx::pages {

// An amount runs over the range of its Limits, in whole steps.
inline OFX::DoubleParamDescriptor* define_amount(OFX::ImageEffectDescriptor& descriptor, const char* name,
                                                 const char* label, const char* hint,
                                                 OFX::PageParamDescriptor& page,
                                                 OFX::GroupParamDescriptor& parent,
                                                 const State::Limits& limits) {
    return define_slider(descriptor, name, label, hint, &page, &parent, limits.value, limits.min, limits.max,
                         1.0, true);
}

// A parameter the instance lacks leaves the state's value as it is.
inline void read_at(const OFX::DoubleParam* param, double time, float& value) {
    if (param) value = static_cast<float>(param->getValueAtTime(time));
}

// Only the value moves; the range and its normalisation stay the state's.
inline void read_at(const OFX::DoubleParam* param, double time, State::Limits& limits) {
    read_at(param, time, limits.value);
}

}  // namespace tamsolen::ofx::pages
