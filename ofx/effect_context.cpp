#include "ofx/effect_context.h"

#include <type_traits>
#include <utility>

#include "profiles/camera_profile_info.h"

namespace tamsolen::ofx {
namespace {

constexpr const char* select_option = "Select...";
constexpr const char* deselect_option = "Deselect";

}  // namespace

EffectContext::EffectContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                             OFX::ImageEffect* effect)
    : effect(effect), group(group), group2(group2), user(std::move(user)) {}

EffectContext::~EffectContext() = default;

void EffectContext::describe(OFX::PageParamDescriptor&, OFX::ImageEffectDescriptor&, OFX::ContextEnum) {}

State EffectContext::changed_param(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return state;
}

State EffectContext::update_selectors(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    return state;
}

State EffectContext::update_state(State state, const OFX::RenderArguments&) {
    return state;
}

const State& EffectContext::default_state() const {
    static const State defaults;
    return defaults;
}

OFX::ChoiceParam* EffectContext::reset_selector(OFX::ChoiceParam* param, bool enabled) {
    if (!param) return nullptr;
    param->resetOptions();
    param->appendOption(select_option);
    param->setDefault(0);
    param->setEnabled(enabled);
    return param;
}

template <class T>
std::string EffectContext::get_input_selector_id(OFX::ChoiceParam* param, const std::vector<T>& items) {
    if (!param) return {};
    const int value = param->getValue();
    if (value <= 0 || value >= param->getNOptions()) return {};
    std::string caption;
    param->getOption(value, caption);
    for (const T& item : items) {
        if (item.caption == caption) return item.id;
    }
    return {};
}

template <class T>
void EffectContext::set_current_selector_id(const std::string& id, OFX::ChoiceParam* param,
                                            const std::vector<T>& items) {
    if (!param) return;
    param->resetOptions();
    param->appendOption(select_option);
    param->setDefault(0);
    bool matched = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        param->appendOption(items[i].caption);
        if (!matched && items[i].id == id) {
            param->setValue(static_cast<int>(i + 1));
            matched = true;
        }
    }
    if (!matched) {
        param->setValue(0);
        param->setOption(0, select_option);
    } else {
        param->setOption(0, id.empty() ? select_option : deselect_option);
    }
}

template <class P>
P* EffectContext::fetch_param(const std::string& name) const {
    if (!effect || !effect->paramExists(name)) return nullptr;
    if constexpr (std::is_same_v<P, OFX::IntParam>)
        return effect->fetchIntParam(name);
    else if constexpr (std::is_same_v<P, OFX::DoubleParam>)
        return effect->fetchDoubleParam(name);
    else if constexpr (std::is_same_v<P, OFX::Double2DParam>)
        return effect->fetchDouble2DParam(name);
    else if constexpr (std::is_same_v<P, OFX::RGBAParam>)
        return effect->fetchRGBAParam(name);
    else if constexpr (std::is_same_v<P, OFX::BooleanParam>)
        return effect->fetchBooleanParam(name);
    else if constexpr (std::is_same_v<P, OFX::ChoiceParam>)
        return effect->fetchChoiceParam(name);
    else if constexpr (std::is_same_v<P, OFX::StrChoiceParam>)
        return effect->fetchStrChoiceParam(name);
    else if constexpr (std::is_same_v<P, OFX::StringParam>)
        return effect->fetchStringParam(name);
    else if constexpr (std::is_same_v<P, OFX::PushButtonParam>)
        return effect->fetchPushButtonParam(name);
    else if constexpr (std::is_same_v<P, OFX::GroupParam>)
        return effect->fetchGroupParam(name);
    else {
        static_assert(std::is_same_v<P, OFX::PageParam>, "not a parameter class of the support layer");
        return effect->fetchPageParam(name);
    }
}

// The records the selectors list.
template std::string EffectContext::get_input_selector_id(OFX::ChoiceParam*,
                                                          const std::vector<camera::Vendor>&);
template std::string EffectContext::get_input_selector_id(OFX::ChoiceParam*,
                                                          const std::vector<camera::Model>&);
template std::string EffectContext::get_input_selector_id(OFX::ChoiceParam*,
                                                          const std::vector<camera::ProfileInfo>&);
template void EffectContext::set_current_selector_id(const std::string&, OFX::ChoiceParam*,
                                                     const std::vector<camera::Vendor>&);
template void EffectContext::set_current_selector_id(const std::string&, OFX::ChoiceParam*,
                                                     const std::vector<camera::Model>&);
template void EffectContext::set_current_selector_id(const std::string&, OFX::ChoiceParam*,
                                                     const std::vector<camera::ProfileInfo>&);

template OFX::IntParam* EffectContext::fetch_param(const std::string&) const;
template OFX::DoubleParam* EffectContext::fetch_param(const std::string&) const;
template OFX::Double2DParam* EffectContext::fetch_param(const std::string&) const;
template OFX::RGBAParam* EffectContext::fetch_param(const std::string&) const;
template OFX::BooleanParam* EffectContext::fetch_param(const std::string&) const;
template OFX::ChoiceParam* EffectContext::fetch_param(const std::string&) const;
template OFX::StrChoiceParam* EffectContext::fetch_param(const std::string&) const;
template OFX::StringParam* EffectContext::fetch_param(const std::string&) const;
template OFX::PushButtonParam* EffectContext::fetch_param(const std::string&) const;
template OFX::GroupParam* EffectContext::fetch_param(const std::string&) const;
template OFX::PageParam* EffectContext::fetch_param(const std::string&) const;

}  // namespace tamsolen::ofx
