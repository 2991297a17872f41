/*
 * Serves the blur page from one constant table: describe declares it, the constructor fetches the
 * live parameters, and update_state copies their values into the state at render time. The three
 * radii and the gang switch are also kept as handles for changed_param. That method moves the
 * host's own sliders rather than the state, so aligned radii reach the state with the next
 * update_state.
 */
#include "ofx/pages/blur.h"

#include <utility>

namespace tamsolen::ofx {

namespace {

using namespace pages;

// Shared by the table, the constructor's lookups and the name test in changed_param, so the three
// cannot disagree about a spelling.
constexpr const char* kRed = "blurRRadius";
constexpr const char* kGreen = "blurGRadius";
constexpr const char* kBlue = "blurBRadius";
constexpr const char* kGang = "blurGang";

// No entry carries off_when_missing, so a missing switch keeps the state's value here instead of
// turning the blur off.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group, .name = "blurGroup", .labels = same("Blur"), .hint = "Blur", .open_when = always},
    {.kind = Kind::amount,
     .name = kRed,
     .labels = same("Red Radius"),
     .hint = "Apply Blur Red Channel",
     .value = TSLN_STATE(blur.red_radius)},
    {.kind = Kind::amount,
     .name = kGreen,
     .labels = same("Green Radius"),
     .hint = "Apply Blur Green Channel",
     .value = TSLN_STATE(blur.green_radius)},
    {.kind = Kind::amount,
     .name = kBlue,
     .labels = same("Blue Radius"),
     .hint = "Apply Blur Blue Channel",
     .value = TSLN_STATE(blur.blue_radius)},
    {.kind = Kind::toggle,
     .name = kGang,
     .labels = same("Gang"),
     .flags = fixed,
     .value = TSLN_STATE(blur.gang)},
    {.kind = Kind::toggle,
     .name = "blurEnabled",
     .labels = same("Enabled"),
     .flags = fixed | alone,
     .value = TSLN_STATE(blur.enabled),
     .enabled_by = plugin::Group::blur},
    {.kind = Kind::toggle,
     .name = "blurLegacy",
     .labels = same("Legacy"),
     .flags = fixed,
     .value = TSLN_STATE(blur.legacy)},
};

}  // namespace

std::span<const Parameter> BlurContext::parameters() {
    return kParameters;
}

BlurContext::BlurContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                         OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    // Fills the set that the four lookups search. A handle left null disables the gang as a whole,
    // since changed_param needs all four.
    params.fetch(effect);
    red = params.find<OFX::DoubleParam>(kRed);
    green = params.find<OFX::DoubleParam>(kGreen);
    blue = params.find<OFX::DoubleParam>(kBlue);
    gang = params.find<OFX::BooleanParam>(kGang);
}

BlurContext::~BlurContext() = default;

void BlurContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                           OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State BlurContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // The base class sees every change, whatever its reason; the early returns below skip only the
    // alignment.
    state = EffectContext::changed_param(std::move(state), args, name);
    // Only the user's own edits: the radii this page sets come back as the plug-in's edits and must
    // not align again.
    if (args.reason != OFX::eChangeUserEdit || !gang || !red || !green || !blue) return state;
    if (!gang->getValue()) return state;
    const double r = red->getValueAtTime(args.time);
    const double g = green->getValueAtTime(args.time);
    const double b = blue->getValueAtTime(args.time);
    // Exact comparison is enough, because aligned radii are copies of one value. Equal radii need
    // no further edits sent to the host.
    if (r == g && g == b) return state;

    // Picks the radius that was edited. With radii 20, 5 and 5 after a drag of red, green and blue
    // both become 20. Any other name gives null, so ticking the gang itself leaves unequal radii
    // alone until one of them is next edited.
    OFX::DoubleParam* moved = name == kRed ? red : name == kGreen ? green : name == kBlue ? blue : nullptr;
    if (!moved) return state;
    const double value = moved->getValueAtTime(args.time);
    for (OFX::DoubleParam* other : {red, green, blue})
        if (other != moved) other->setValue(value);
    return state;
}

State BlurContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    return state;
}

}  // namespace tamsolen::ofx
