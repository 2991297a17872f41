// Loading a bundle: the host descriptor, the plug-ins a binary offers, their descriptions and the
// instances made from them.

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "host/host.h"
#include "host/host_objects.h"

namespace tamsolen::host {

namespace detail {

namespace {

// Copies the C strings into owned ones, so the property does not depend on the lifetime of the
// arguments.
Property strings(std::initializer_list<const char*> values) {
    std::vector<std::string> v;
    for (const char* s : values) v.emplace_back(s);
    return Property::of_strings(std::move(v));
}

}  // namespace

// Runs in the Host constructor and again at the first load of each plug-in, so changes made to the
// options in between take effect. Each run starts from an empty set: edits made directly through
// Host::host_props() are gone after the next one, and a lasting change has to go through the
// options.
void Core::build_host_props() {
    PropertySet& s = host_props;
    s = PropertySet();
    s.owner = this;
    s.define(kOfxPropType, strings({kOfxTypeImageEffectHost}));
    s.define(kOfxPropName, Property::of_strings({options.name}));
    s.define(kOfxPropLabel, Property::of_strings({options.label}));
    s.define(kOfxPropVersion,
             Property::of_ints({options.version_major, options.version_minor, options.version_micro}));
    s.define(kOfxPropVersionLabel, Property::of_strings({options.version_label}));
    s.define(kOfxPropAPIVersion, Property::of_ints({1, options.api_version_minor}));
    s.define(kOfxImageEffectHostPropIsBackground, Property::of_ints({1}));
    s.define(kOfxImageEffectPropSupportsOverlays, Property::of_ints({1}));
    s.define(kOfxImageEffectPropSupportsMultiResolution, Property::of_ints({1}));
    s.define(kOfxImageEffectPropSupportsTiles, Property::of_ints({0}));
    s.define(kOfxImageEffectPropTemporalClipAccess, Property::of_ints({1}));
    s.define(kOfxImageEffectPropSupportedComponents,
             strings({kOfxImageComponentRGBA, kOfxImageComponentRGB, kOfxImageComponentAlpha}));
    s.define(kOfxImageEffectPropSupportedContexts,
             strings({kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral,
                      kOfxImageEffectContextGenerator, kOfxImageEffectContextTransition}));
    s.define(kOfxImageEffectPropSupportedPixelDepths,
             strings({kOfxBitDepthByte, kOfxBitDepthShort, kOfxBitDepthFloat}));
    s.define(kOfxImageEffectPropSupportsMultipleClipDepths,
             Property::of_ints({options.multiple_clip_depths ? 1 : 0}));
    s.define(kOfxImageEffectPropSupportsMultipleClipPARs, Property::of_ints({0}));
    s.define(kOfxImageEffectPropSetableFrameRate, Property::of_ints({1}));
    s.define(kOfxImageEffectPropSetableFielding, Property::of_ints({0}));
    s.define(kOfxImageEffectInstancePropSequentialRender, Property::of_ints({0}));
    s.define(kOfxImageEffectHostPropNativeOrigin, strings({kOfxHostNativeOriginBottomLeft}));
    s.define(kOfxImageEffectPropRenderQualityDraft, Property::of_ints({0}));
    s.define(kOfxPropHostOSHandle, Property::of_pointers({nullptr}));
    s.define(kOfxParamHostPropSupportsCustomAnimation, Property::of_ints({0}));
    s.define(kOfxParamHostPropSupportsStringAnimation, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsBooleanAnimation, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsChoiceAnimation, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsStrChoice, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsStrChoiceAnimation, Property::of_ints({1}));
    s.define(kOfxParamHostPropSupportsCustomInteract, Property::of_ints({0}));
    s.define(kOfxParamHostPropMaxParameters, Property::of_ints({-1}));
    s.define(kOfxParamHostPropMaxPages, Property::of_ints({0}));
    s.define(kOfxParamHostPropPageRowColumnCount, Property::of_ints({0, 0}));
    s.define(kOfxParamHostPropSupportsParametricAnimation, Property::of_ints({0}));
    s.define(kOfxImageEffectPropMetalRenderSupported, strings({options.metal_render ? "true" : "false"}));
    s.define(kOfxImageEffectPropOpenCLRenderSupported, strings({"false"}));
    s.define(kOfxImageEffectPropCudaRenderSupported, strings({"false"}));
    s.define(kOfxImageEffectPropCudaStreamSupported, strings({"false"}));
    s.define(kOfxImageEffectPropOpenGLRenderSupported, strings({"false"}));
    s.define(kOfxImageEffectPropCPURenderSupported, strings({"true"}));
    // Has to come after the definitions, as a later define would bring a removed property back.
    for (const std::string& name : options.missing_host_properties) s.remove(name);
    // The same ofx_host and property set are filled in place on each run, so a plug-in that was
    // given the address earlier reads the new values. The Core must therefore outlive the plug-ins
    // that hold it.
    ofx_host.host = s.handle();
    ofx_host.fetchSuite = &fetch_suite;
}

}  // namespace detail

namespace {

constexpr std::pair<const char*, const char*> kContextNames[] = {
    {kOfxImageEffectContextFilter, "filter"},       {kOfxImageEffectContextGeneral, "general"},
    {kOfxImageEffectContextGenerator, "generator"}, {kOfxImageEffectContextTransition, "transition"},
    {kOfxImageEffectContextPaint, "paint"},         {kOfxImageEffectContextRetimer, "retimer"},
};

}  // namespace

// A context outside the table is returned unchanged, so the result always has something to print
// for a non-empty name.
std::string context_short_name(const std::string& context) {
    for (const auto& [full, name] : kContextNames)
        if (context == full) return name;
    return context;
}

// Accepts the full and the short form, so "filter" and kOfxImageEffectContextFilter both give the
// latter. An unknown name gives an empty string, which describe_in_context takes as a request for
// the preferred context; a caller that must tell the two apart checks for it first.
std::string context_from_name(const std::string& name) {
    for (const auto& [full, short_name] : kContextNames)
        if (name == full || name == short_name) return full;
    return {};
}

using detail::Core;
using detail::Effect;
using detail::PluginState;

// ---------------------------------------------------------------------------------------------
// Plugin

Plugin::Plugin(Core& core, OfxPlugin* plugin, const std::string& bundle_path)
    : state_(std::make_unique<PluginState>()) {
    // Neither pointer is owned. The OfxPlugin belongs to the loaded library and the core to the
    // Host, so both must outlast this object.
    state_->core = &core;
    state_->plugin = plugin;
    state_->bundle_path = bundle_path;
}

Plugin::~Plugin() {
    // Instances must be gone before this point: their effects point at state_, and the Instance
    // destructor still calls the plug-in through it.
    if (state_->loaded) unload();
}

std::string Plugin::identifier() const {
    // Building a std::string from a null pointer is undefined, so a missing identifier becomes an
    // empty one.
    return state_->plugin->pluginIdentifier ? state_->plugin->pluginIdentifier : "";
}
unsigned int Plugin::version_major() const {
    return state_->plugin->pluginVersionMajor;
}
unsigned int Plugin::version_minor() const {
    return state_->plugin->pluginVersionMinor;
}
OfxPlugin* Plugin::ofx_plugin() const {
    return state_->plugin;
}
std::string Plugin::api() const {
    return state_->plugin->pluginApi ? state_->plugin->pluginApi : "";
}

OfxStatus Plugin::load() {
    PluginState& s = *state_;
    // The host is handed over once, ahead of the first load action, so that the plug-in has it
    // when that action runs. The flag survives unload, and loading again sends the action alone.
    if (!s.host_given) {
        s.core->build_host_props();
        if (s.plugin->setHost) s.plugin->setHost(&s.core->ofx_host);
        s.host_given = true;
    }
    OfxStatus status = s.call(kOfxActionLoad, nullptr, nullptr, nullptr);
    // Only a load that succeeded makes the destructor send an unload.
    s.loaded = status == kOfxStatOK || status == kOfxStatReplyDefault;
    return status;
}

OfxStatus Plugin::unload() {
    PluginState& s = *state_;
    OfxStatus status = s.call(kOfxActionUnload, nullptr, nullptr, nullptr);
    // Cleared whatever the plug-in answered, so that the destructor does not send the action a
    // second time.
    s.loaded = false;
    return status;
}

// Fills a fresh descriptor with default values and then lets the plug-in overwrite them in its
// describe action. The three labels start as the identifier, so a plug-in that sets none still has
// a name to show. The supported contexts start empty, and what the plug-in adds there is what
// contexts() later reports.
OfxStatus Plugin::describe() {
    PluginState& s = *state_;
    auto e = std::make_unique<Effect>();
    e->core = s.core;
    e->plugin = &s;
    PropertySet& p = e->props;
    p.define(kOfxPropType, Property::of_strings({kOfxTypeImageEffect}));
    p.define(kOfxPluginPropFilePath, Property::of_strings({s.bundle_path}));
    p.define(kOfxPropLabel, Property::of_strings({identifier()}));
    p.define(kOfxPropShortLabel, Property::of_strings({identifier()}));
    p.define(kOfxPropLongLabel, Property::of_strings({identifier()}));
    p.define(kOfxImageEffectPropSupportedContexts, Property::of_strings({}));
    p.define(kOfxImageEffectPropSupportedPixelDepths, Property::of_strings({}));
    p.define(kOfxImageEffectPluginPropOverlayInteractV1, Property::of_pointers({nullptr}));
    p.define(kOfxImageEffectPropSupportsTiles, Property::of_ints({1}));
    p.define(kOfxImageEffectPropSupportsMultiResolution, Property::of_ints({1}));
    p.define(kOfxImageEffectPropTemporalClipAccess, Property::of_ints({0}));
    p.define(kOfxImageEffectPluginPropSingleInstance, Property::of_ints({0}));
    p.define(kOfxImageEffectPluginPropHostFrameThreading, Property::of_ints({0}));
    p.define(kOfxImageEffectPluginRenderThreadSafety,
             Property::of_strings({kOfxImageEffectRenderInstanceSafe}));
    p.define(kOfxPropPluginDescription, Property::of_strings({""}));
    p.define(kOfxImageEffectPluginPropGrouping, Property::of_strings({""}));
    p.define(kOfxImageEffectPluginPropFieldRenderTwiceAlways, Property::of_ints({1}));
    p.define(kOfxImageEffectPropClipPreferencesSlaveParam, Property::of_strings({}));
    p.define(kOfxImageEffectPropSupportsMultipleClipDepths, Property::of_ints({0}));
    p.define(kOfxImageEffectPropSupportsMultipleClipPARs, Property::of_ints({0}));
    p.define(kOfxImageEffectInstancePropSequentialRender, Property::of_ints({0}));
    for (const char* key : {kOfxImageEffectPropMetalRenderSupported, kOfxImageEffectPropOpenCLRenderSupported,
                            kOfxImageEffectPropCudaRenderSupported, kOfxImageEffectPropCudaStreamSupported,
                            kOfxImageEffectPropOpenGLRenderSupported, kOfxImageEffectPropNoSpatialAwareness})
        p.define(key, Property::of_strings({"false"}));
    p.define(kOfxImageEffectPropCPURenderSupported, Property::of_strings({"true"}));
    // Stored before the call because the plug-in receives its address as the handle, and it must
    // stay valid after the action. Describing again destroys the earlier descriptor.
    s.descriptor = std::move(e);
    return s.call(kOfxActionDescribe, s.descriptor.get(), nullptr, nullptr);
}

// Needs a descriptor from describe(). An empty `wanted` selects preferred_context().
OfxStatus Plugin::describe_in_context(const std::string& wanted) {
    PluginState& s = *state_;
    if (!s.descriptor) {
        s.core->record_problem("describe in context before describe");
        return kOfxStatErrBadHandle;
    }
    const std::string context = wanted.empty() ? preferred_context() : wanted;
    auto e = std::make_unique<Effect>();
    e->core = s.core;
    e->plugin = &s;
    // Each context starts from what the plug-in set in describe and gets an Effect of its own, so
    // the clips and parameters of one context do not mix with those of another.
    e->props = s.descriptor->props;
    e->props.set_string(kOfxImageEffectPropContext, context);
    PropertySet in;
    in.set_string(kOfxImageEffectPropContext, context);
    // Taken before the move, since `e` is null afterwards; the map owns the object from then on.
    Effect* raw = e.get();
    s.context_descriptors[context] = std::move(e);
    // Set before the call and kept even if it fails, so descriptor(), clips(), params() and
    // create_instance() refer to the context described last, whatever its status.
    s.context = context;
    OfxStatus status = s.call(kOfxImageEffectActionDescribeInContext, raw, &in, nullptr);
    // Checked only after a success, since a failed action may have stopped before defining its
    // parameters. The problem is recorded and the status is returned unchanged.
    if (succeeded(kOfxImageEffectActionDescribeInContext, status) &&
        context == kOfxImageEffectContextTransition && !raw->find_param(kOfxImageEffectTransitionParamName))
        s.core->record_problem("a transition without its \"Transition\" parameter");
    return status;
}

// Reads the general descriptor, not that of a context, so the list is ready after describe() and
// empty before it.
std::vector<std::string> Plugin::contexts() const {
    std::vector<std::string> out;
    if (!state_->descriptor) return out;
    const PropertySet& p = state_->descriptor->props;
    for (int i = 0; i < p.dimension(kOfxImageEffectPropSupportedContexts); ++i)
        out.push_back(p.get_string(kOfxImageEffectPropSupportedContexts, i));
    return out;
}

std::string Plugin::preferred_context() const {
    const std::vector<std::string> listed = contexts();
    // The order of this list decides, not the plug-in's: one that lists generator and then general
    // gets general. If it lists none of the four, its first entry is taken, and with no entry at
    // all the filter context.
    for (const char* c : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral,
                          kOfxImageEffectContextGenerator, kOfxImageEffectContextTransition})
        if (std::find(listed.begin(), listed.end(), c) != listed.end()) return c;
    return listed.empty() ? std::string(kOfxImageEffectContextFilter) : listed.front();
}

std::string Plugin::context() const {
    return state_->context;
}

// Falls back in steps: the descriptor of the current context, then the general one, then an empty
// set that lives as long as the program, so the returned reference always has an object behind it.
// Describing again ends the life of the set it refers to.
const PropertySet& Plugin::descriptor() const {
    static const PropertySet kEmpty;
    const PluginState& s = *state_;
    auto it = s.context_descriptors.find(s.context);
    if (it != s.context_descriptors.end()) return it->second->props;
    return s.descriptor ? s.descriptor->props : kEmpty;
}

// The entries point at property sets inside the descriptor, so they hold until this context is
// described again or the plug-in is destroyed. The list is empty before the first
// describe_in_context.
std::vector<ClipDescription> Plugin::clips() const {
    std::vector<ClipDescription> out;
    auto it = state_->context_descriptors.find(state_->context);
    if (it == state_->context_descriptors.end()) return out;
    for (const auto& c : it->second->clips) out.push_back({c->name, &c->props});
    return out;
}

// Same lifetime as the result of clips().
std::vector<ParamDescription> Plugin::params() const {
    std::vector<ParamDescription> out;
    auto it = state_->context_descriptors.find(state_->context);
    if (it == state_->context_descriptors.end()) return out;
    for (const auto& p : it->second->params) out.push_back({p->name, p->type, &p->props});
    return out;
}

// Builds an effect from the descriptor of the current context, tells the plug-in to create its
// side of it, and wraps it in an Instance only on success. Null means either a missing descriptor,
// which is recorded as a problem, or a create action that failed.
std::unique_ptr<Instance> Plugin::create_instance() {
    PluginState& s = *state_;
    auto it = s.context_descriptors.find(s.context);
    if (it == s.context_descriptors.end()) {
        s.core->record_problem("create instance before describe in context");
        return nullptr;
    }
    const Effect& d = *it->second;
    auto e = std::make_unique<Effect>();
    e->core = s.core;
    e->plugin = &s;
    e->is_instance = true;
    e->props = d.props;
    PropertySet& p = e->props;
    p.set_string(kOfxPropType, kOfxTypeImageEffectInstance);
    p.set_string(kOfxImageEffectPropContext, s.context);
    p.set_pointer(kOfxPropInstanceData, nullptr);
    // The instance keeps the address of its context descriptor, so a context should not be
    // described again while instances made from it are alive.
    p.set_pointer(kOfxImageEffectPropPluginHandle, it->second.get());
    p.set_int(kOfxPropIsInteractive, 0);
    // The plug-in sees these values during its create action: a 1920 x 1080 project at 24 frames a
    // second, one frame long. A caller can change them through Instance::props() only afterwards.
    p.set(kOfxImageEffectPropProjectSize, Property::of_doubles({1920, 1080}));
    p.set(kOfxImageEffectPropProjectOffset, Property::of_doubles({0, 0}));
    p.set(kOfxImageEffectPropProjectExtent, Property::of_doubles({1920, 1080}));
    p.set_double(kOfxImageEffectPropProjectPixelAspectRatio, 1.0);
    p.set_double(kOfxImageEffectInstancePropEffectDuration, 1.0);
    p.set_double(kOfxImageEffectPropFrameRate, 24.0);
    p.set_int(kOfxImageEffectInstancePropSequentialRender, 0);

    // Parameters and clips must exist before the create action, in which a plug-in may already
    // look them up by name.
    for (const auto& dp : d.params) e->params.push_back(detail::make_param_instance(*dp, *e));
    for (const auto& dc : d.clips) e->clips.push_back(detail::make_clip_instance(*dc, *e));

    // Parameter changes are not sent back while the plug-in is still setting itself up; any left
    // pending go out after a later action.
    e->creating = true;
    OfxStatus status = e->call(kOfxActionCreateInstance, nullptr);
    e->creating = false;
    // On failure the effect is dropped without a destroy action, which only the Instance
    // destructor sends.
    if (!succeeded(kOfxActionCreateInstance, status)) return nullptr;
    return std::make_unique<Instance>(std::move(e));
}

// ---------------------------------------------------------------------------------------------
// Host

Host::Host(HostOptions options) : core_(std::make_unique<Core>()) {
    core_->options = std::move(options);
    // Reads the options, so they have to be stored first.
    core_->build_host_props();
}

Host::~Host() {
    // The plug-ins go before the library, because their destructors may still send an unload
    // action into its code.
    core_->plugins.clear();
    if (core_->library) dlclose(core_->library);
}

// Some options are read at the moment of use, such as metal_render in gpu_args; those behind the
// host properties count from the next run of build_host_props, at a plug-in's first load.
HostOptions& Host::options() {
    return core_->options;
}
Records& Host::records() {
    return core_->records;
}
const OfxHost* Host::ofx_host() const {
    return &core_->ofx_host;
}
PropertySet& Host::host_props() {
    return core_->host_props;
}

// Opens one bundle per Host. Errors are returned before anything is stored in the core, so another
// path can be tried after one. For "/x/Blur.ofx.bundle" the binary is
// "/x/Blur.ofx.bundle/Contents/Linux-x86-64/Blur.ofx".
std::expected<void, std::string> Host::open_bundle(const std::string& bundle_dir) {
    namespace fs = std::filesystem;
    if (core_->library) return std::unexpected("a bundle is already open");
    fs::path dir(bundle_dir);
    // A path ending in a slash has an empty file name; its parent is the same directory without
    // the slash, which gives the bundle name below.
    if (dir.has_filename() == false) dir = dir.parent_path();
    // With an error code the file checks return false on failure instead of throwing, and the
    // caller gets the text below.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return std::unexpected("no plug-in bundle at " + bundle_dir);
    std::string bundle_name = dir.filename().string();
    const std::string suffix = ".ofx.bundle";
    // The length test comes first: it keeps the subtraction from wrapping and rejects a bare
    // ".ofx.bundle". "Blur.ofx.bundle" has 15 characters, 11 of them the suffix, which leaves
    // "Blur".
    if (bundle_name.size() <= suffix.size() ||
        bundle_name.compare(bundle_name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return std::unexpected("not a plug-in bundle (the name must end in .ofx.bundle): " + bundle_dir);
    std::string name = bundle_name.substr(0, bundle_name.size() - suffix.size());
    fs::path binary = dir / "Contents" / "Linux-x86-64" / (name + ".ofx");
    if (!fs::is_regular_file(binary, ec))
        return std::unexpected("the bundle has no plug-in binary " + binary.string());

    // The binary stays mapped after dlclose: plug-ins keep objects they never free (their
    // factories), and a leak checker must still see them as reachable.
    void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* why = dlerror();
        return std::unexpected("cannot load " + binary.string() + ": " + (why ? why : "unknown error"));
    }
    auto count =
        reinterpret_cast<OfxGetNumberOfPluginsFunction>(dlsym(library, kOfxGetNumberOfPluginsSymbol));
    auto get = reinterpret_cast<OfxGetPluginFunction>(dlsym(library, kOfxGetPluginSymbol));
    // Nothing has been stored yet, so closing the library here leaves the Host as it was.
    if (!count || !get) {
        dlclose(library);
        return std::unexpected(binary.string() + " does not export OfxGetNumberOfPlugins and OfxGetPlugin");
    }
    core_->library = library;
    core_->bundle_path = dir.string();
    int n = count();
    // Rejected entries leave no gap, so an index for plugin() is a position among the accepted
    // ones: if the second of three is rejected, plugin(1) is the binary's third. The bundle counts
    // as open even if none is accepted.
    for (int i = 0; i < n; ++i) {
        OfxPlugin* plugin = get(i);
        if (!plugin || !plugin->mainEntry) {
            core_->record_problem("plug-in " + std::to_string(i) + " is missing");
            continue;
        }
        // The null test has to precede the std::string, which cannot be built from a null pointer.
        if (!plugin->pluginApi || std::string(plugin->pluginApi) != kOfxImageEffectPluginApi) {
            core_->record_problem("plug-in " + std::to_string(i) + " is not an image effect");
            continue;
        }
        // The plug-in keeps a reference to the core, which lives on the heap and so keeps its
        // address.
        core_->plugins.push_back(std::make_unique<Plugin>(*core_, plugin, core_->bundle_path));
    }
    return {};
}

std::size_t Host::plugin_count() const {
    return core_->plugins.size();
}

Plugin& Host::plugin(std::size_t index) {
    // An index at or past plugin_count() throws. The returned reference holds as long as the Host,
    // since the list owns each plug-in through a pointer.
    if (index >= core_->plugins.size()) throw std::out_of_range("no plug-in " + std::to_string(index));
    return *core_->plugins[index];
}

}  // namespace tamsolen::host
