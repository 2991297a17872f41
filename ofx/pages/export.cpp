/*
 * Brings the LUT export options into the state. The input transform switch goes through the
 * constant table like any plain parameter, while the size needs a second step: update_state reads
 * its index through a separate handle and translates it into a resolution. Pressing the button is
 * not handled in this class.
 */
#include "ofx/pages/export.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "state/settings.h"

namespace tamsolen::ofx {

namespace {

using namespace pages;

constexpr const char* kSize = "sizeSelector";

// The negated flag turns the tick round: with "Disable Input Transform" ticked,
// enabled.camera_profile becomes false. The size choice has no value entry, so the table's update
// leaves the resolution to update_state.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "exportGroup",
     .labels = same("LUT Generator"),
     .hint = "LUT Generator Group",
     .open_when = never},
    {.kind = Kind::toggle,
     .name = "exportDisableInputTransform",
     .labels = same("Disable Input Transform"),
     .flags = fixed | not_evaluated | negated,
     .value = TSLN_STATE(export_options.enabled.camera_profile)},
    // Option 0, the small LUT, although the state's own default is the normal size: the first
    // update of an instance stores the small size.
    {.kind = Kind::choice,
     .name = kSize,
     .labels = same("LUT Size"),
     .hint = "LUT Size",
     .flags = fixed | not_evaluated,
     .options = &Settings::Main::Export::names},
    {.kind = Kind::push_button,
     .name = "exportButton",
     .labels = same("Export LUT"),
     .hint = "LUT includes all currently enabled plugin settings (except Grain, Bloom, Halation and Vignette "
             "effects)."},
};

}  // namespace

std::span<const Parameter> ExportContext::parameters() {
    return kParameters;
}

ExportContext::ExportContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                             OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect), params(kParameters) {
    params.fetch(effect);
    // Needs the fetch above. The handle may be null, which update_state treats as option 0.
    size = params.find<OFX::ChoiceParam>(kSize);
}

ExportContext::~ExportContext() = default;

void ExportContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                             OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);
}

State ExportContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    // The option's index is not the resolution's number: the list pairs them.
    const std::vector<std::int32_t>& resolutions = Settings::Main::Export::values;
    // Reads 0 when the choice is missing, so the first listed resolution is stored rather than the
    // old one being kept.
    const int index = size ? size->getValueAtTime(args.time) : 0;
    // The sign is tested before the cast, since a negative index would become a huge unsigned
    // number. With three listed sizes, index 2 takes the last one, while 3 or -1 leaves the
    // state's resolution as it was.
    if (index >= 0 && std::size_t(index) < resolutions.size())
        state.export_options.options.resolution = resolutions[std::size_t(index)];
    return state;
}

}  // namespace tamsolen::ofx
