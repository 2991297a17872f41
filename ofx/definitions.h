#pragma once

// One-call definitions of the parameter kinds the pages use. Each defines the parameter on the
// descriptor by name, sets what its row below says and nothing else, and returns the descriptor
// for whatever a page needs beyond that. A null page or parent is skipped where they are
// optional; the two selectors need both.

#include <string>

#include "openfx/support/ofxs.h"

namespace tamsolen::ofx {

// RGBA: only the main label; default (value, value, value, 1); the same display range for all
// four channels.
OFX::RGBAParamDescriptor* define_rgba(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                      const std::string& label, const std::string& hint,
                                      OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                      double value, double display_min, double display_max);

// Where a selector's options come from. Fixed options are the same in every session, so the host
// saves the choice with the project. Options filled from the profile stores follow the stores, so a
// saved choice could name another record when the project is opened again: such a selector is not
// saved, and its page keeps the chosen record in a hidden parameter of its own.
enum class SelectorOptions { fixed, profiles };

// A choice of strings: not animated, evaluated on change, persistent unless filled from the
// profile stores.
OFX::StrChoiceParamDescriptor* define_string_selector(OFX::ImageEffectDescriptor& descriptor,
                                                      const std::string& name, const std::string& label,
                                                      const std::string& hint, OFX::PageParamDescriptor* page,
                                                      OFX::GroupParamDescriptor* parent,
                                                      SelectorOptions options = SelectorOptions::fixed);

// A choice by index: animated, evaluated on change, persistent unless filled from the profile
// stores, default option 0.
OFX::ChoiceParamDescriptor* define_selector(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                            const std::string& label, const std::string& hint,
                                            OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                            SelectorOptions options = SelectorOptions::fixed);

// A double of the scale type whose display range is its range.
OFX::DoubleParamDescriptor* define_slider(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                          double value, double min, double max, double increment,
                                          bool evaluate_on_change);

// An integer whose display range is its range.
OFX::IntParamDescriptor* define_int_slider(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                           const std::string& label, const std::string& hint,
                                           OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                           int value, int min, int max, bool evaluate_on_change);

// An integer without a range.
OFX::IntParamDescriptor* define_int_value(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                          int value, bool evaluate_on_change);

}  // namespace tamsolen::ofx
