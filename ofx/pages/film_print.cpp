#include "ofx/pages/film_print.h"

#include <utility>

#include "foundation/log.h"
#include "gpu/singleton.h"
#include "ofx/pages/page_support.h"
#include "profiles/film_profile_storage.h"

namespace tamsolen::ofx {

namespace {

using pages::read_at;

using Settings::Main::Print::film_print_list;

constexpr int kAnyDatabaseVersion = -1;

// The print's white target moves in hundredths over two stops either way.
constexpr double kWhiteTargetMin = -2.0;
constexpr double kWhiteTargetMax = 2.0;
constexpr double kWhiteTargetStep = 0.01;
constexpr double kExposureMin = -3.0;
constexpr double kExposureMax = 3.0;
constexpr double kExposureStep = 0.01;
constexpr double kWholeStep = 1.0;

void set_all_labels(OFX::ParamDescriptor& param, const std::string& label) {
    param.setLabels(label, label, label);
}

// A Limits-backed slider: default and range from the default state.
void define_limits_slider(OFX::ImageEffectDescriptor& descriptor, const char* name, const char* label,
                          const char* hint, OFX::PageParamDescriptor& page, OFX::GroupParamDescriptor& parent,
                          const State::Limits& limits) {
    define_slider(descriptor, name, label, hint, &page, &parent, limits.value, limits.min, limits.max,
                  kWholeStep, true);
}

// A switch of the page: evaluated on change and shown on the page.
OFX::BooleanParamDescriptor* define_switch(OFX::ImageEffectDescriptor& descriptor, const char* name,
                                           OFX::PageParamDescriptor& page, OFX::GroupParamDescriptor& parent,
                                           bool value) {
    OFX::BooleanParamDescriptor* param = descriptor.defineBooleanParam(name);
    param->setDefault(value);
    param->setEvaluateOnChange(true);
    param->setParent(parent);
    page.addChild(*param);
    return param;
}

void read(const OFX::BooleanParam* param, bool& value) {
    if (param) value = param->getValue();
}

}  // namespace

FilmPrintContext::FilmPrintContext(plugin::Group group, plugin::Group group2,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* effect)
    : EffectContext(group, group2, std::move(user), effect) {
    if (!effect) return;
    profile_list = fetch_param<OFX::StrChoiceParam>(kProfileList);
    download_button = fetch_param<OFX::PushButtonParam>(kDownloadButton);
    white_target = fetch_param<OFX::DoubleParam>(kWhiteTarget);
    exposure = fetch_param<OFX::DoubleParam>(kExposure);
    contrast = fetch_param<OFX::DoubleParam>(kContrast);
    color_density = fetch_param<OFX::DoubleParam>(kColorDensity);
    saturation = fetch_param<OFX::DoubleParam>(kSaturation);
    film_emulation = fetch_param<OFX::BooleanParam>(kFilmEmulation);
    print_enabled = fetch_param<OFX::BooleanParam>(kPrintEnabled);
    yellow = fetch_param<OFX::DoubleParam>(kYellow);
    magenta = fetch_param<OFX::DoubleParam>(kMagenta);
    cyan = fetch_param<OFX::DoubleParam>(kCyan);
    preserve_exposure = fetch_param<OFX::DoubleParam>(kPreserveExposure);
    impact = fetch_param<OFX::DoubleParam>(kImpact);
    head_enabled = fetch_param<OFX::BooleanParam>(kHeadEnabled);
    gang = fetch_param<OFX::BooleanParam>(kGang);
    shadows = fetch_param<OFX::DoubleParam>(kShadows);
    midtones = fetch_param<OFX::DoubleParam>(kMidtones);
    highlights = fetch_param<OFX::DoubleParam>(kHighlights);
    update_profile_selector();
}

FilmPrintContext::~FilmPrintContext() = default;

void FilmPrintContext::describe(OFX::PageParamDescriptor& page, OFX::ImageEffectDescriptor& descriptor,
                                OFX::ContextEnum context) {
    EffectContext::describe(page, descriptor, context);
    if (plugin::print_correction_defined(group)) define_print_correction(page, descriptor);
    if (plugin::color_head_defined(group)) define_color_head(page, descriptor);
}

void FilmPrintContext::define_print_correction(OFX::PageParamDescriptor& page,
                                               OFX::ImageEffectDescriptor& descriptor) {
    const State::Print& defaults = default_state().print;
    OFX::GroupParamDescriptor* parent = descriptor.defineGroupParam(kPrintGroup);
    set_all_labels(*parent, "Print");
    parent->setHint("Print Options");
    parent->setIsSecret(!plugin::print_correction_visible(group));

    if (plugin::print_media_offered(group)) {
        define_string_selector(descriptor, kProfileList, "Profile", "Choose Print Profile", &page, parent);
        OFX::PushButtonParamDescriptor* button = descriptor.definePushButtonParam(kDownloadButton);
        set_all_labels(*button, "Download Profiles");
        button->setParent(*parent);
        button->setIsSecret(true);
        page.addChild(*button);
        define_slider(descriptor, kWhiteTarget, "Target White", "Target White", &page, parent, 0.0,
                      kWhiteTargetMin, kWhiteTargetMax, kWhiteTargetStep, true);
        OFX::IntParamDescriptor* hash =
            define_int_value(descriptor, kProfileHash, "Current Print Hash", "", nullptr, parent, 0, true);
        hash->setAnimates(false);
        hash->setIsSecret(true);
    }

    define_slider(descriptor, kExposure, "Exposure (Ev)", "Apply film positive slide Exposure correction",
                  &page, parent, defaults.exposure, kExposureMin, kExposureMax, kExposureStep, true);
    define_limits_slider(descriptor, kContrast, "Tonal Contrast",
                         "Apply film positive slide Contrast correction", page, *parent,
                         defaults.tonal_contrast);
    define_limits_slider(descriptor, kColorDensity, "Color Density",
                         "Apply film positive slide Color Density correction", page, *parent,
                         defaults.color_density);
    define_limits_slider(descriptor, kSaturation, "Saturation", "Apply film saturation correction", page,
                         *parent, defaults.saturation);
    OFX::BooleanParamDescriptor* limiter =
        define_switch(descriptor, kFilmEmulation, page, *parent, defaults.print_film_emulation);
    set_all_labels(*limiter, "Analogue Range Limiter");
    limiter->setAnimates(false);
    OFX::BooleanParamDescriptor* on =
        define_switch(descriptor, kPrintEnabled, page, *parent, defaults.enabled);
    set_all_labels(*on, "Enabled");
    on->setAnimates(false);
}

void FilmPrintContext::define_color_head(OFX::PageParamDescriptor& page,
                                         OFX::ImageEffectDescriptor& descriptor) {
    const State::Print& defaults = default_state().print;
    const State::ColorHead& head = defaults.color_head;
    OFX::GroupParamDescriptor* parent = descriptor.defineGroupParam(kHeadGroup);
    parent->setLabels("Color Head", "YMC CH", "Color Head");
    parent->setHint("YMC Color Head");
    parent->setIsSecret(!plugin::color_head_visible(group));

    define_limits_slider(descriptor, kYellow, "Yellow - Blue", "Apply Yellow Filter", page, *parent,
                         head.yellow);
    define_limits_slider(descriptor, kMagenta, "Magenta - Green", "Apply Magenta Filter", page, *parent,
                         head.magenta);
    define_limits_slider(descriptor, kCyan, "Cyan - Red", "Apply Cyan Filter", page, *parent, head.cyan);
    OFX::BooleanParamDescriptor* ganged = define_switch(descriptor, kGang, page, *parent, head.colors_gang);
    ganged->setLabels("Gang", "Gang", "Gang Filters");
    ganged->setAnimates(false);
    define_limits_slider(descriptor, kShadows, "Shadows Tone", "Shadow Tone", page, *parent,
                         defaults.toning.shadows);
    define_limits_slider(descriptor, kMidtones, "Midtones Tone", "Midtones Tone", page, *parent,
                         defaults.toning.midtones);
    define_limits_slider(descriptor, kHighlights, "Highlights Tone", "Highlight Tone", page, *parent,
                         defaults.toning.highlights);
    define_limits_slider(descriptor, kPreserveExposure, "Preserve Exposure", "Preserve Exposure", page,
                         *parent, head.preserve_exposure);
    define_limits_slider(descriptor, kImpact, "Impact", "CH Impact", page, *parent, head.blending.opacity);
    OFX::BooleanParamDescriptor* on =
        define_switch(descriptor, kHeadEnabled, page, *parent,
                      plugin::enabled_by_default(head.enabled, group2, plugin::Group::color_head));
    on->setLabels("Enabled", "Enabled", "Enable Color Head");
}

void FilmPrintContext::update_profile_selector() {
    log::print("Print Film profiles db status: update profiles selector...");
    if (!profile_list) return;
    if (!user) {
        log::print("Print Film profiles db error: user container is null");
        return;
    }
    film_print_list& shared = SimpleSingleton<film_print_list>::Instance();
    const auto& store = user->get_print_profile_storage();
    const std::vector<std::string> ids = store.get_ids(kAnyDatabaseVersion);
    size_t added = 0;
    if (!ids.empty()) {
        shared.reload();
        for (const std::string& id : ids) {
            if (auto record = store.get_by_id(id, kAnyDatabaseVersion)) {
                shared.add(*record);
                ++added;
            }
        }
    }
    print_list = shared;
    if (download_button) download_button->setIsSecret(added > 0);

    const std::string chosen = profile_list->getValue();
    if (profile_list->getNOptions() > 0) profile_list->resetOptions();
    int chosen_index = -1;
    for (size_t i = 0; i < print_list.size(); ++i) {
        const auto& entry = print_list[i];
        profile_list->appendOption(entry.id, entry.name);
        log::print(" === Print Film profile[%i] %s added, default=%i, hash = %i, WB = %i", int(i),
                   entry.id.c_str(), int(i == 0), int(entry.id_hash), int(entry.wb));
        if (entry.id == chosen) {
            profile_list->setValue(chosen);
            chosen_index = int(i);
            log::print(" === Print Film profile[%s] %s set as CURRENT", entry.id.c_str(), entry.name.c_str());
        }
    }
    if (white_target) {
        white_target->setEnabled(false);
        log::print(" === Print Film profile INDEX = %i", chosen_index);
        if (chosen_index >= 0) {
            const bool wb = print_list[size_t(chosen_index)].wb;
            white_target->setEnabled(wb);
            log::print(" === Print Film profile[%i] set WB = %i", chosen_index, int(wb));
        }
    }
    if (!print_list.empty()) profile_list->setDefault(print_list.front().id);
}

OFX::DoubleParam* FilmPrintContext::filter_named(const std::string& name) const {
    if (name == kYellow) return yellow;
    if (name == kMagenta) return magenta;
    if (name == kCyan) return cyan;
    return nullptr;
}

State FilmPrintContext::changed_param(State state, const OFX::InstanceChangedArgs& args,
                                      const std::string& name) {
    // Only the user's own edits: the values this page sets come back as the plug-in's edits and
    // must not start another round of copying.
    if (args.reason != OFX::eChangeUserEdit) return state;
    const bool ganged = gang && gang->getValue();
    OFX::DoubleParam* filters[] = {yellow, magenta, cyan};

    if (name == kGang) {
        if (ganged) {
            const State::ColorHead& head = default_state().print.color_head;
            const float starts[] = {head.yellow.value, head.magenta.value, head.cyan.value};
            for (int i = 0; i < 3; ++i)
                if (filters[i]) filters[i]->setValue(starts[i]);
        }
    } else if (OFX::DoubleParam* moved = filter_named(name); moved && ganged) {
        const double value = moved->getValueAtTime(args.time);
        for (OFX::DoubleParam* other : filters)
            if (other && other != moved) other->setValue(value);
    }

    if (name == kProfileList && profile_list) {
        const std::string id = profile_list->getValue();
        log::print("Print Film profile[%s] is changed", id.c_str());
        for (const auto& entry : print_list) {
            if (entry.id != id) continue;
            if (white_target) {
                white_target->setEnabled(entry.wb);
                if (entry.wb) white_target->setValue(default_state().print.print_media.iso_index);
            }
            break;
        }
    }
    return EffectContext::changed_param(std::move(state), args, name);
}

State FilmPrintContext::update_selectors(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    update_profile_selector();
    return state;
}

State FilmPrintContext::update_state(State state, const OFX::RenderArguments& args) {
    state = EffectContext::update_state(std::move(state), args);
    State::Print& print = state.print;
    State::ColorHead& head = print.color_head;
    const double t = args.time;
    read_at(exposure, t, print.exposure);
    read_at(white_target, t, print.print_media.iso_index);
    read_at(contrast, t, print.tonal_contrast);
    read_at(color_density, t, print.color_density);
    read_at(saturation, t, print.saturation);
    read(film_emulation, print.print_film_emulation);
    read(print_enabled, print.enabled);
    read_at(preserve_exposure, t, head.preserve_exposure);
    read_at(impact, t, head.blending.opacity);
    read(head_enabled, head.enabled);
    read(gang, head.colors_gang);
    read_at(yellow, t, head.yellow);
    read_at(magenta, t, head.magenta);
    read_at(cyan, t, head.cyan);
    read_at(shadows, t, print.toning.shadows);
    read_at(midtones, t, print.toning.midtones);
    read_at(highlights, t, print.toning.highlights);
    // The state resolves the choice against the print list; a choice it cannot resolve leaves the
    // reference without a file, which the chain treats as no print LUT.
    if (profile_list && user) (void)state.update_print_profile(profile_list->getValue(), *user);
    return state;
}

}  // namespace tamsolen::ofx
