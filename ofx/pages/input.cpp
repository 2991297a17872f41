/*
 * Settles which colour space the footage is in and, for camera spaces, which camera profile
 * applies. A user's pick in a selector is turned from a list position into an id, the id is stored
 * in a hidden string, and the selectors are then rebuilt from those strings. Rendering reads the
 * source and the hidden format id, never the selectors' positions. The ids must therefore be
 * written before any refresh, and a changed vendor or model has to clear the ids below it.
 */
#include "ofx/pages/input.h"

#include <utility>
#include <vector>

#include "profiles/camera_profile_storage.h"
#include "state/defaults.h"

namespace tamsolen::ofx {

namespace {

using namespace pages;

// Used both to fill the format selector and to turn its position back into an id. The two calls
// need the same list, or a position would name a different profile.
constexpr int kAnyDatabaseVersion = -1;

// Bits of the first mask that add controls to the page.
constexpr bool camera_controls(plugin::Group group) {
    return plugin::any(group, plugin::Group::camera);
}
constexpr bool defringe_controls(plugin::Group group) {
    return plugin::any(group, plugin::Group::ca_reduction);
}
// The table is constant, so it holds this function's address and not its answer.
bool camera_supported() {
    return Defaults::is_camera_supported();
}

// Rows without a value are not tied to a state field here. The source and the hidden format id
// reach the state through get_space and update_state instead.
constexpr Parameter kParameters[] = {
    {.kind = Kind::group,
     .name = "inputGroup",
     .labels = {"Input", "Input", "Processing Input Timeline"},
     .hint = "Input"},
    // Its options are the stream-space table's, filled when the page describes.
    {.kind = Kind::string_choice,
     .name = InputContext::kSource,
     .labels = same("Source"),
     .hint = "Choose Source Stream"},
    // The camera selectors are filled from the camera store on the instance.
    {.kind = Kind::choice,
     .name = InputContext::kVendor,
     .labels = same("Vendor"),
     .hint = "Choose Camera Vendor",
     .flags = fixed | from_profiles,
     .available = camera_supported,
     .unavailable_hint = "This version does not support camera vendors..."},
    {.kind = Kind::choice,
     .name = InputContext::kModel,
     .labels = same("Camera"),
     .hint = "Choose Camera Model",
     .flags = fixed | from_profiles,
     .available = camera_supported},
    {.kind = Kind::choice,
     .name = InputContext::kFormat,
     .labels = same("Format"),
     .hint = "Choose Model Stream Format",
     .flags = fixed | from_profiles,
     .available = camera_supported},
    {.kind = Kind::push_button,
     .name = InputContext::kDownloadButton,
     .labels = same("Download Profiles"),
     .flags = secret},
    // The slider moves in quarters of its range's unit; the state holds a quarter of its value.
    {.kind = Kind::slider,
     .name = InputContext::kExposure,
     .labels = same("Exposure Comp."),
     .hint = "Camera Exposure Compensation",
     .value = TSLN_STATE(input.camera.exposure.compensation),
     .range = {-3.0, 3.0},
     .increment = 0.25,
     .defined_when = camera_controls,
     .divided_by = TSLN_STATE(input.camera.exposure.delim)},
    {.kind = Kind::amount,
     .name = "inputTemperature",
     .labels = same("Temperature Comp."),
     .hint = "Source Temperature Compensation",
     .value = TSLN_STATE(input.wb.temperature),
     .defined_when = camera_controls},
    {.kind = Kind::amount,
     .name = "inputTint",
     .labels = same("Tint Comp."),
     .hint = "Source Tint Compensation",
     .value = TSLN_STATE(input.wb.tint),
     .defined_when = camera_controls},
    // Without the defringe controls the reduction is off and has no amount.
    {.kind = Kind::amount,
     .name = "cameraCAReductionAmount",
     .labels = same("Defringe"),
     .hint = "Apply Purple Defringe (Chromatic Aberrations Reduction)",
     .flags = off_when_missing,
     .value = TSLN_STATE(input.ca_reduction.amount),
     .defined_when = defringe_controls},
    {.kind = Kind::amount,
     .name = "cameraCAReductionDetails",
     .labels = same("Defringe Radius"),
     .hint = "Apply Purple Defringe (Chromatic Aberrations Details)",
     .value = TSLN_STATE(input.ca_reduction.details),
     .defined_when = defringe_controls},
    {.kind = Kind::toggle,
     .name = "inputEnabled",
     .labels = same("Defringe Enabled"),
     .flags = fixed | off_when_missing,
     .value = TSLN_STATE(input.ca_reduction.enabled),
     .enabled_by = plugin::Group::ca_reduction,
     .defined_when = defringe_controls},
    // The camera choice as ids, saved with the project; the selectors are rebuilt from them.
    {.kind = Kind::text, .name = InputContext::kVendorId, .labels = {}, .flags = secret | fixed},
    {.kind = Kind::text, .name = InputContext::kModelId, .labels = {}, .flags = secret | fixed},
    {.kind = Kind::text, .name = InputContext::kFormatId, .labels = {}, .flags = secret | fixed},
};

// Decides both whether the selectors are filled and whether rendering looks for a camera profile,
// so the two stay in step.
bool is_camera(const _TSLN_StreamSpace_& space) {
    return space.type == TSLN_CameraInput;
}

}  // namespace

std::span<const Parameter> InputContext::parameters() {
    return kParameters;
}

InputContext::InputContext(plugin::Group group, plugin::Group group2, std::shared_ptr<platform::User> user,
                           OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect),
      params(kParameters),
      inputs(std::make_shared<processor::ofx::StreamInputOfx>()) {
    // Without an effect every control pointer stays null, but the space table already exists, so
    // get_space still answers and a refresh returns at once.
    if (!effect) return;
    params.fetch(effect);
    // The source has one name but is defined either as a string choice or as an index choice,
    // depending on the host. It is looked up as both, and later code accepts whichever pointer is
    // set.
    source = params.find<OFX::StrChoiceParam>(kSource);
    source_index = params.find<OFX::ChoiceParam>(kSource);
    vendor = params.find<OFX::ChoiceParam>(kVendor);
    model = params.find<OFX::ChoiceParam>(kModel);
    format = params.find<OFX::ChoiceParam>(kFormat);
    download_button = params.find<OFX::PushButtonParam>(kDownloadButton);
    vendor_id = params.find<OFX::StringParam>(kVendorId);
    model_id = params.find<OFX::StringParam>(kModelId);
    format_id = params.find<OFX::StringParam>(kFormatId);
    if (auto* exposure = params.find<OFX::DoubleParam>(kExposure)) exposure->setIsSecret(false);
    // Must come last, since it reads the pointers set above. It fills the selectors of a reopened
    // project from the saved ids.
    update_profile_selector();
}

InputContext::~InputContext() = default;

void InputContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                            OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    params.describe(descriptor, page, default_state(), group, group2);

    // The sources are the spaces of a table made for them, as the host flags stand now; the
    // default is the table's default space when the table lists it. A host without string choices
    // holds them by index, showing their names.
    const processor::ofx::StreamInputOfx table;
    // Asking for not_found yields the table's default space, the same one get_space falls back to.
    const _TSLN_StreamSpace_& fallback = table.get_source_by_index(processor::StreamInput::not_found);
    std::size_t listed = table.get_source_index_by_id(fallback.id.str());
    // An entry that shares the default's id but has another type counts as not listed. No default
    // is then set, rather than one that points to a different kind of space.
    if (listed != processor::StreamInput::not_found &&
        table.get_source_by_index(listed).type != fallback.type)
        listed = processor::StreamInput::not_found;
    if (pages::strings_offered()) {
        OFX::StrChoiceParamDescriptor* sources = descriptor.defineStrChoiceParam(kSource);
        for (const _TSLN_StreamSpace_& space : table.get_source())
            sources->appendOption(space.id.str(), space.name.str());
        // A string choice stores the space's id and shows its name, so its default is an id. The
        // index form below stores only a position, so its default is the position in this same
        // table.
        if (listed != processor::StreamInput::not_found) sources->setDefault(fallback.id.str());
    } else {
        OFX::ChoiceParamDescriptor* sources = descriptor.defineChoiceParam(kSource);
        for (const _TSLN_StreamSpace_& space : table.get_source()) sources->appendOption(space.name.str());
        if (listed != processor::StreamInput::not_found) sources->setDefault(static_cast<int>(listed));
    }
}

_TSLN_StreamSpace_ InputContext::get_space() const {
    // The index form takes precedence when present. Both forms are read without a time, unlike the
    // sliders, which update_state reads at the render time.
    if (source_index) {
        const int index = source_index->getValue();
        // A negative index is mapped to not_found explicitly, because converting it to an unsigned
        // size would give a huge position.
        return inputs->get_source_by_index(index < 0 ? processor::StreamInput::not_found
                                                     : std::size_t(index));
    }
    const std::string id = source ? source->getValue() : std::string();
    return inputs->get_source_by_index(inputs->get_source_index_by_id(id));
}

// A missing parameter reads as an empty string, which callers treat like a choice not yet made.
std::string InputContext::hidden_id(const OFX::StringParam* param) const {
    return param ? param->getValue() : std::string();
}

void InputContext::set_hidden_id(OFX::StringParam* param, const std::string& id) {
    if (param) param->setValue(id);
}

void InputContext::update_profile_selector() {
    // Either form of the source will do, but all three selectors are needed, because they are
    // reset and refilled together.
    if ((!source && !source_index) || !vendor || !model || !format) return;
    // The hidden ids are left alone here, so going back to a camera source brings the earlier
    // vendor, model and format back.
    if (!is_camera(get_space())) {
        reset_selector(vendor, false);
        reset_selector(model, false);
        reset_selector(format, false);
        if (download_button) download_button->setIsSecret(true);
        return;
    }
    if (!user) return;
    const auto& store = user->get_camera_profile_storage();
    const std::vector<camera::Vendor> vendors = store.get_vendors();
    // The button offers the profile fetcher only while there is nothing to choose from.
    if (download_button) download_button->setIsSecret(!vendors.empty());

    // The choice comes from the hidden ids and not from the selectors, whose options are about to
    // be replaced. Each id also narrows the next list: the vendor id picks the models, and vendor
    // and model ids together pick the formats.
    const std::string chosen_vendor = hidden_id(vendor_id);
    const std::string chosen_model = hidden_id(model_id);
    const std::string chosen_format = hidden_id(format_id);
    set_current_selector_id(chosen_vendor, vendor, vendors);
    set_current_selector_id(chosen_model, model, store.get_models(chosen_vendor));
    set_current_selector_id(chosen_format, format,
                            store.get_list(chosen_vendor, chosen_model, kAnyDatabaseVersion));
    vendor->setEnabled(true);
    // Each lower selector opens once the one above has an id. With a vendor chosen but no model,
    // the model selector is enabled and the format selector is not.
    model->setEnabled(!chosen_vendor.empty());
    format->setEnabled(!chosen_model.empty());
}

State InputContext::changed_param(State state, const OFX::InstanceChangedArgs& args,
                                  const std::string& name) {
    // Only the user's own choices: the values this page sets come back as the plug-in's edits.
    if (!user || args.reason != OFX::eChangeUserEdit)
        return EffectContext::changed_param(std::move(state), args, name);
    const auto& store = user->get_camera_profile_storage();

    if (name == kSource && (source || source_index)) {
        update_profile_selector();
    } else if (name == kVendor && vendor) {
        if (vendor_id) {
            // The position is looked up in the same kind of list that filled the selector, and the
            // id is stored before the refresh that reads it. The model and format ids are cleared
            // because rendering goes by the format id alone: an old one would keep applying the
            // previous camera's profile.
            set_hidden_id(vendor_id, get_input_selector_id(vendor, store.get_vendors()));
            set_hidden_id(model_id, std::string());
            set_hidden_id(format_id, std::string());
        }
        update_profile_selector();
    } else if (name == kModel && model) {
        if (model_id) {
            // The model list depends on the stored vendor id, which stays as it is; only the
            // format id below the model is dropped.
            set_hidden_id(model_id, get_input_selector_id(model, store.get_models(hidden_id(vendor_id))));
            set_hidden_id(format_id, std::string());
        }
        update_profile_selector();
    } else if (name == kFormat && format) {
        // Both ids above must already be stored, as they select the list in which the position is
        // looked up. Nothing lies below the format, so nothing is cleared.
        const auto profiles = store.get_list(hidden_id(vendor_id), hidden_id(model_id), kAnyDatabaseVersion);
        set_hidden_id(format_id, get_input_selector_id(format, profiles));
        update_profile_selector();
    }
    return EffectContext::changed_param(std::move(state), args, name);
}

// Refreshes whatever the reason for the change, without the user-edit test of changed_param, and
// touches only the controls.
State InputContext::update_selectors(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    update_profile_selector();
    return state;
}

State InputContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    params.update(state, args.time);
    State::Input& input = state.input;
    input.space = get_space();

    // Footage that is not from a camera takes no profile, so film compression is switched on,
    // whatever the state held before.
    if (!is_camera(input.space)) {
        state.film.compression_enabled = true;
        return state;
    }
    if (!user) return state;
    const std::string profile_id = hidden_id(format_id);
    // An empty format id means the choice is incomplete, even if vendor and model are set. The
    // profile is marked as absent and compression is switched on, as for other footage.
    if (profile_id.empty()) {
        input.camera.profile.is_exist = false;
        state.film.compression_enabled = true;
        return state;
    }
    // A profile the store does not know applies nothing, so the film's own compression stays on.
    if (state.update_camera_profile(profile_id, *user, nullptr)) state.film.compression_enabled = true;
    return state;
}

}  // namespace tamsolen::ofx
