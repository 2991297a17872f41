/*
 * Answers the OpenFX host's actions for one plug-in: load, describe, describe in context and
 * create instance. Construction obtains the user object first and then fills the page contexts,
 * which share that object and the two group masks. A failure to get the user object is kept as
 * text and shown to the host at load, where the host-dependent settings in Defaults are also set.
 * The describe actions turn the masks and contexts into clips, parameters and flags, and each new
 * instance gets the same user object and masks, so both sides work from one configuration.
 */
#include "ofx/factory.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "foundation/error.h"
#include "foundation/log.h"
#include "gpu/installation.h"
#include "foundation/singleton.h"
#include "ofx/contexts.h"
#include "ofx/plugin_instance.h"
#include "ofx/position_interact.h"
#include "ofx/registration.h"
#include "processing/film_pool.h"
#include "state/defaults.h"

namespace tamsolen::ofx {
namespace {

using TamsolenBreathMetal_x86_64::v6::Factory;

// Host names are compared on this many characters, cut or padded with NULs: a shorter name never
// matches, a longer one matches by its beginning.
constexpr std::size_t host_key_length = 14;
// Lower case and exactly host_key_length letters long, so the search can match only at the start
// of the key. If this name grows, the length must grow with it, or nothing matches.
constexpr const char* old_camera_host = "davinciresolve";
constexpr int first_camera_host_version = 16;

constexpr Defaults::Host host_kind{0};
constexpr Defaults::OverlayType overlay_type{1000};

constexpr const char* grouping = "Film Emulation";
constexpr const char* options_label = "Options";
constexpr const char* options_long_label = "Tamsolen Common Options";
constexpr const char* precision_label = "Quality";
constexpr const char* precision_hint = "Choose Precision Computation";
constexpr const char* precision_half_label = "Normal - fast";
constexpr const char* precision_full_label = "High - slow";

constexpr const char* user_error_format = "profiles are unavailable: %s";
constexpr const char* unknown_error = "unknown";

using Slot = std::shared_ptr<EffectContext> Factory::*;

}  // namespace

// A matching host is judged by version alone and `supported` is ignored. "DaVinciResolveLite" is
// cut to 14 characters and lowered to "davinciresolve", so version 15 gives false and 16 gives
// true. "Resolve" is padded with NULs, does not match and returns `supported` unchanged.
bool camera_supported_by_host(const std::string& host_name, int host_major_version, bool supported) {
    std::string key = host_name;
    key.resize(host_key_length, '\0');
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (key.find(old_camera_host) == std::string::npos) return supported;
    return host_major_version >= first_camera_host_version;
}

namespace TamsolenBreathMetal_x86_64::v6 {

// Delegates with the standard maker. The lambda does not run here but inside make_user(), so what
// the User constructor throws is caught there.
Factory::Factory(const std::string& identifier, const std::string& prefix, const std::string& label,
                 const std::string& description, const std::string& version_text, plugin::Group group,
                 plugin::Group group2)
    : Factory(identifier, prefix, label, description, version_text, group, group2, [](const std::string& id) {
          return std::make_shared<platform::User>(id, registration::user_permission_mask);
      }) {}

Factory::Factory(const std::string& identifier, const std::string& prefix, const std::string& label,
                 const std::string& description, const std::string& version_text, plugin::Group group,
                 plugin::Group group2, const UserMaker& make)
    : OFX::PluginFactoryHelper<Factory>(identifier, registration::version_major, registration::version_minor),
      identifier_(identifier),
      prefix_(prefix),
      label_(label),
      description_(description),
      version_text_(version_text),
      group_(group),
      group2_(group2) {
    // Must come before the loop below, which passes user_ to the contexts; it may still be null
    // then.
    make_user(make);
    log::print("Factory::plugin_id  id: %s", identifier_.c_str());

    using plugin::Page;
    // Pairs each page with the member that holds its context. A new page needs an entry here and
    // one in describe_order; without the second, its parameters are never defined.
    static constexpr std::pair<Page, Slot> creation_order[] = {
        {Page::input, &Factory::input_},
        {Page::film_profile, &Factory::film_profile_},
        {Page::film_print, &Factory::film_print_},
        {Page::film_compression, &Factory::film_compression_},
        {Page::film_expand, &Factory::film_expand_},
        {Page::monitor_colors, &Factory::monitor_colors_},
        {Page::grain, &Factory::grain_},
        {Page::halation, &Factory::halation_},
        {Page::bloom, &Factory::bloom_},
        {Page::vignette, &Factory::vignette_},
        {Page::film_breath, &Factory::film_breath_},
        {Page::gate_weave, &Factory::gate_weave_},
        {Page::output, &Factory::output_},
        {Page::export_lut, &Factory::export_},
        {Page::blur, &Factory::blur_},
        {Page::color_checker, &Factory::color_checker_},
    };
    for (const auto& [page, slot] : creation_order)
        this->*slot = make_context(page, group_, group2_, user_, nullptr);
}

// Leaves exactly one of two states: user_ set and user_error_ empty, or user_ null and user_error_
// filled. The last test keeps this true when the maker returns null or throws an exception with an
// empty text, since report_user_error() takes an empty text to mean success.
void Factory::make_user(const UserMaker& make) {
    // A failing profile folder or database must not cost the host its plug-in.
    try {
        user_ = make(identifier_);
    } catch (const std::exception& e) {
        user_error_ = e.what();
    } catch (...) {
        user_error_ = unknown_error;
    }
    if (!user_ && user_error_.empty()) user_error_ = unknown_error;
}

void Factory::report_user_error() const {
    if (user_error_.empty() || !OFX::Private::gMessageSuite) return;
    const std::string text = error_string(user_error_format, user_error_.c_str());
    // The text also goes through "%s" as an argument, so a percent sign in an exception's message
    // is shown as it is and not read as a format. The handle is null because no effect instance
    // exists at load.
    OFX::Private::gMessageSuite->message(nullptr, kOfxMessageWarning, text.c_str(), "%s", text.c_str());
}

void Factory::load() {
    log::print(" >>>>  Factory::load() has in progress: %i",
               int(SimpleSingleton<processor::cache>::Instance().has_in_progress()));
    const OFX::ImageEffectHostDescription* host = OFX::getImageEffectHostDescription();
    Defaults::set_host(host_kind);
    Defaults::set_overlay_type(overlay_type);
    // Without a host description the camera setting keeps its present value. With one, that value
    // is passed in as the answer for hosts the name test does not match.
    if (host) {
        Defaults::set_camera_supported(
            camera_supported_by_host(host->hostName, host->versionMajor, Defaults::is_camera_supported()));
    }
    Defaults::set_aces_supported(false);
    report_user_error();
}

// Nothing is released: a chain still handed out belongs to whoever holds it.
void Factory::unload() {
    log::print(" >>>> Factory::unload () has in progress: %i",
               int(SimpleSingleton<processor::cache>::Instance().has_in_progress()));
}

void Factory::describe(OFX::ImageEffectDescriptor& descriptor) {
    const std::string version = std::to_string(registration::version_major) + "." +
                                std::to_string(registration::version_minor) + "." +
                                std::to_string(registration::version_micro);
    // The version becomes part of the visible name: a label "Tamsolen Full" with version parts 1,
    // 2 and 3 would read "Tamsolen Full 1.2.3".
    const std::string labelled = label_ + " " + version;

    descriptor.setVersion(registration::version_major, registration::version_minor,
                          registration::version_micro, registration::version_build, identifier_);
    descriptor.setLabels(labelled, labelled, description_);
    descriptor.setPluginGrouping(grouping);
    descriptor.setPluginDescription(description_);
    descriptor.addSupportedContext(OFX::eContextFilter);
    descriptor.addSupportedContext(OFX::eContextGeneral);
    descriptor.addSupportedBitDepth(OFX::eBitDepthFloat);
    // The interact drags the vignette centre: without the vignette page there is nothing to drag,
    // and every interact would fail to find its parameter.
    if (plugin::has_page(group_, plugin::Page::vignette))
        descriptor.setOverlayInteractDescriptor(new VignetteCenterOverlay);
    descriptor.setSingleInstance(false);
    descriptor.setHostFrameThreading(true);
    descriptor.setTemporalClipAccess(false);
    descriptor.setRenderTwiceAlways(false);
    descriptor.setSupportsMultipleClipPARs(false);
    descriptor.setSupportsMultiResolution(false);
    descriptor.setSupportsTiles(false);
    // The host may render several instances at the same time, but not one instance twice at once.
    // Anything instances share has to bear concurrent use.
    descriptor.setRenderThreadSafety(OFX::eRenderInstanceSafe);
    descriptor.setSupportsMetalRender(true);
    descriptor.setNoSpatialAwareness(true);
}

void Factory::describeInContext(OFX::ImageEffectDescriptor& descriptor, OFX::ContextEnum context) {
    OFX::ClipDescriptor* source = descriptor.defineClip(names::source_clip);
    source->addSupportedComponent(OFX::ePixelComponentRGBA);
    source->setTemporalClipAccess(false);
    source->setSupportsTiles(false);
    source->setIsMask(false);

    OFX::ClipDescriptor* output = descriptor.defineClip(names::output_clip);
    output->addSupportedComponent(OFX::ePixelComponentRGBA);
    output->setSupportsTiles(false);
    output->setTemporalClipAccess(false);
    output->setIsMask(false);

    OFX::PageParamDescriptor* page = descriptor.definePageParam(names::main_page);

    // The order in which parameters are defined, separate from creation_order: here compression
    // and expand come before the film print, and monitor colours after gate weave. Reordering this
    // list changes the layout, not the construction of the contexts.
    static constexpr Slot describe_order[] = {
        &Factory::input_,         &Factory::film_profile_, &Factory::film_compression_,
        &Factory::film_expand_,   &Factory::film_print_,   &Factory::grain_,
        &Factory::halation_,      &Factory::bloom_,        &Factory::vignette_,
        &Factory::film_breath_,   &Factory::gate_weave_,   &Factory::monitor_colors_,
        &Factory::output_,        &Factory::export_,       &Factory::blur_,
        &Factory::color_checker_,
    };
    for (Slot slot : describe_order) {
        // A slot can be null, and such a page adds no parameters.
        if (const auto& page_context = this->*slot) page_context->describe(*page, descriptor, context);
    }

    OFX::GroupParamDescriptor* options = descriptor.defineGroupParam(names::options_group);
    options->setHint(options_label);
    options->setLabels(options_label, options_label, options_long_label);

    // Without an input context there is no default state to ask, so the precision default falls to
    // full.
    const bool half = input_ && input_->default_state().input.precision_half;
    const OFX::ImageEffectHostDescription* host = OFX::getImageEffectHostDescription();
    // A string choice is set by option name, so its default is a name here, while the plain choice
    // below takes an index.
    if (host && host->supportsStrChoice) {
        OFX::StrChoiceParamDescriptor* precision = define_string_selector(
            descriptor, names::precision, precision_label, precision_hint, page, options);
        precision->appendOption(names::precision_half, precision_half_label);
        precision->appendOption(names::precision_full, precision_full_label);
        precision->setDefault(half ? names::precision_half : names::precision_full);
    } else {
        // The same options as a plain choice, which every host has: a host shows a plain choice's
        // option texts, so they are the labels, and the instance reads the index.
        OFX::ChoiceParamDescriptor* precision =
            define_selector(descriptor, names::precision, precision_label, precision_hint, page, options);
        precision->setAnimates(false);
        // Indices follow the order of these calls: half is 0 and full is 1. The option constants
        // used for the default must keep to that order.
        precision->appendOption(precision_half_label);
        precision->appendOption(precision_full_label);
        precision->setDefault(half ? names::precision_half_option : names::precision_full_option);
    }
}

// The instance is handed over as a raw pointer, and the OpenFX support library deletes it when the
// host destroys the effect. user_ may be null here, so the instance has to cope without one.
OFX::ImageEffect* Factory::createInstance(OfxImageEffectHandle handle, OFX::ContextEnum) {
    return new Plugin(handle, user_, label_, group_, group2_, prefix_);
}

}  // namespace TamsolenBreathMetal_x86_64::v6

void register_factory(std::vector<OFX::PluginFactory*>& ids, const std::function<Factory*()>& make) {
    try {
        // Room is made before the factory exists, so push_back cannot fail on allocation and lose
        // the new object. If make() throws, the list keeps its former entries.
        ids.reserve(ids.size() + 1);
        Factory* factory = make();
        ids.push_back(factory);
        log::print(" **** OFX::Plugin::getPluginIDs = %s", factory->getID().c_str());
        log::print(" **** OFX::Plugin lib path = %s", device::get_lib_path().c_str());
    } catch (const std::exception& e) {
        log::error(true, " **** OFX::Plugin::getPluginIDs error: %s", e.what());
    } catch (...) {
        log::error(true, " **** OFX::Plugin::getPluginIDs error: %s", unknown_error);
    }
}

}  // namespace tamsolen::ofx
