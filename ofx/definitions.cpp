#include "ofx/definitions.h"

#include <stdexcept>

#include "foundation/error.h"

namespace tamsolen::ofx {
namespace {

constexpr const char* missing_place_message = "the selector %s needs a page and a parent group";

void set_labels(OFX::ParamDescriptor& param, const std::string& label, const std::string& hint) {
    param.setLabels(label, label, label);
    param.setHint(hint);
}

void place(OFX::ParamDescriptor& param, OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent) {
    if (parent) param.setParent(*parent);
    if (page) page->addChild(param);
}

// A selector outside a group would land at the top of the host's panel: refuse it while
// describing, where the failure reaches the developer rather than the user.
void require_place(const std::string& name, OFX::PageParamDescriptor* page,
                   OFX::GroupParamDescriptor* parent) {
    if (page && parent) return;
    throw std::invalid_argument(message_string(missing_place_message, name.c_str()));
}

// What both selector kinds share; a selector is evaluated on every change and saved with the
// project only when its options are fixed.
void set_selector(OFX::ValueParamDescriptor& param, bool animates, const std::string& label,
                  const std::string& hint, const OFX::GroupParamDescriptor& parent, SelectorOptions options) {
    param.setAnimates(animates);
    param.setEvaluateOnChange(true);
    set_labels(param, label, hint);
    param.setParent(parent);
    param.setIsPersistant(options == SelectorOptions::fixed);
}

}  // namespace

OFX::RGBAParamDescriptor* define_rgba(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                      const std::string& label, const std::string& hint,
                                      OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                      double value, double display_min, double display_max) {
    OFX::RGBAParamDescriptor* param = descriptor.defineRGBAParam(name);
    param->setLabel(label);
    param->setHint(hint);
    param->setDefault(value, value, value, 1.0);
    param->setDisplayRange(display_min, display_min, display_min, display_min, display_max, display_max,
                           display_max, display_max);
    place(*param, page, parent);
    return param;
}

OFX::StrChoiceParamDescriptor* define_string_selector(OFX::ImageEffectDescriptor& descriptor,
                                                      const std::string& name, const std::string& label,
                                                      const std::string& hint, OFX::PageParamDescriptor* page,
                                                      OFX::GroupParamDescriptor* parent,
                                                      SelectorOptions options) {
    require_place(name, page, parent);
    OFX::StrChoiceParamDescriptor* param = descriptor.defineStrChoiceParam(name);
    set_selector(*param, false, label, hint, *parent, options);
    page->addChild(*param);
    return param;
}

OFX::ChoiceParamDescriptor* define_selector(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                            const std::string& label, const std::string& hint,
                                            OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                            SelectorOptions options) {
    require_place(name, page, parent);
    OFX::ChoiceParamDescriptor* param = descriptor.defineChoiceParam(name);
    set_selector(*param, true, label, hint, *parent, options);
    param->setDefault(0);
    page->addChild(*param);
    return param;
}

OFX::DoubleParamDescriptor* define_slider(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                          double value, double min, double max, double increment,
                                          bool evaluate_on_change) {
    OFX::DoubleParamDescriptor* param = descriptor.defineDoubleParam(name);
    set_labels(*param, label, hint);
    param->setDefault(value);
    param->setRange(min, max);
    param->setIncrement(increment);
    param->setDisplayRange(min, max);
    param->setDoubleType(OFX::eDoubleTypeScale);
    param->setEvaluateOnChange(evaluate_on_change);
    place(*param, page, parent);
    return param;
}

OFX::IntParamDescriptor* define_int_slider(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                           const std::string& label, const std::string& hint,
                                           OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                           int value, int min, int max, bool evaluate_on_change) {
    OFX::IntParamDescriptor* param = descriptor.defineIntParam(name);
    set_labels(*param, label, hint);
    param->setDefault(value);
    param->setRange(min, max);
    param->setDisplayRange(min, max);
    param->setEvaluateOnChange(evaluate_on_change);
    place(*param, page, parent);
    return param;
}

OFX::IntParamDescriptor* define_int_value(OFX::ImageEffectDescriptor& descriptor, const std::string& name,
                                          const std::string& label, const std::string& hint,
                                          OFX::PageParamDescriptor* page, OFX::GroupParamDescriptor* parent,
                                          int value, bool evaluate_on_change) {
    OFX::IntParamDescriptor* param = descriptor.defineIntParam(name);
    set_labels(*param, label, hint);
    param->setDefault(value);
    param->setEvaluateOnChange(evaluate_on_change);
    place(*param, page, parent);
    return param;
}

}  // namespace tamsolen::ofx
