#pragma once

// The objects behind the handles the host gives plug-ins. Private to the host library.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace tamsolen::host::detail {

constexpr std::uint32_t kEffectMagic = 0x45464354;    // "EFCT"
constexpr std::uint32_t kParamSetMagic = 0x50534554;  // "PSET"
constexpr std::uint32_t kParamMagic = 0x5041524d;     // "PARM"
constexpr std::uint32_t kClipMagic = 0x434c4950;      // "CLIP"
constexpr std::uint32_t kInteractMagic = 0x494e5452;  // "INTR"
constexpr std::uint32_t kMemoryMagic = 0x4d454d4f;    // "MEMO"

struct Effect;

struct Core {
    HostOptions options;
    Records records;
    std::recursive_mutex mutex;  // guards the records and the image lists
    PropertySet host_props;
    OfxHost ofx_host{};
    void* library = nullptr;
    std::string bundle_path;
    std::vector<std::unique_ptr<Plugin>> plugins;

    void record_action(const std::string& action, OfxStatus status);
    void record_problem(const std::string& text);
    void record_warning(const std::string& text);
    void build_host_props();
};

struct ParamSet {
    std::uint32_t magic = kParamSetMagic;
    Effect* effect = nullptr;
};

struct Param {
    std::uint32_t magic = kParamMagic;
    Effect* effect = nullptr;
    std::string name;
    std::string type;
    PropertySet props;
    int dimension = 1;
    bool is_text = false;
    bool is_integral = false;  // integer, boolean, choice
    bool has_value = true;     // not group, page, push button
    std::vector<double> value;
    std::string text;
    std::map<double, std::vector<double>> keys;
    std::map<double, std::string> text_keys;
    // Spatial doubles: the axis each value runs along (x for 0, y for 1 when both), whether it is a
    // position (from the project offset) rather than a size, whether the plug-in reads and writes it
    // as a fraction of the project (the old normalised types), and whether `value` still holds the
    // normalised default, made canonical when read.
    enum class Axis { None, X, Y, XY };
    Axis axis = Axis::None;
    bool absolute = false;
    bool plugin_normalised = false;
    bool default_normalised = false;
    // Parametric parameters: one curve of (position, value) control points per dimension.
    bool is_parametric = false;
    std::vector<std::vector<std::pair<double, double>>> curves;

    // Values in canonical coordinates, as the user and the host see them.
    std::vector<double> value_at(double time) const;
    // The same as the plug-in sees them, and a value the plug-in gives made canonical.
    std::vector<double> plugin_value_at(double time) const;
    std::vector<double> from_plugin(std::vector<double> values) const;
    // A normalised default made canonical in `value`, before any change.
    void settle_default();
    std::string text_at(double time) const;
    std::string value_text(std::optional<double> time) const;
};

struct Clip {
    std::uint32_t magic = kClipMagic;
    Effect* effect = nullptr;
    std::string name;
    PropertySet props;
    // An instance's input: where its images come from (empty: unconnected), the format they are
    // handed out in, and the images converted to it, by the image they came from. A conversion lives
    // while renders use it: one not used by the last render goes when the next one starts, before
    // its source could have been replaced by another image at the same address.
    ImageSource source;
    PixelFormat unmapped;  // what the source holds
    PixelFormat format;
    struct Conversion {
        std::unique_ptr<Image> image;
        bool used = true;
    };
    std::map<const Image*, Conversion> converted;
    void forget_unused_conversions();
    // A depth and components the clip says it has, whatever its images hold.
    std::optional<std::pair<std::string, std::string>> stated;

    bool is_output() const { return name == kOfxImageEffectOutputClipName; }
    bool connected() const { return is_output() || bool(source); }
    bool optional() const { return props.get_int(kOfxImageClipPropOptional) != 0; }
    bool is_mask() const { return props.get_int(kOfxImageClipPropIsMask) != 0; }
    // The image at a time in the clip's format; null when there is none then.
    Image* image_at(double time);
};

struct ImageRecord {
    PropertySet props;
    Clip* clip = nullptr;
    Image* image = nullptr;
    void* device = nullptr;
};

struct Interact {
    std::uint32_t magic = kInteractMagic;
    Effect* effect = nullptr;
    PropertySet props;
};

struct PluginState {
    Core* core = nullptr;
    OfxPlugin* plugin = nullptr;
    std::string bundle_path;
    bool loaded = false;
    bool host_given = false;
    std::unique_ptr<Effect> descriptor;  // from describe
    std::map<std::string, std::unique_ptr<Effect>> context_descriptors;
    std::string context;  // the one described last
    std::unique_ptr<Interact> overlay_descriptor;
    bool overlay_described = false;

    OfxStatus call(const char* action, const void* handle, PropertySet* in, PropertySet* out);
};

struct PendingChange {
    std::string name;
    double time;
};

struct Effect {
    std::uint32_t magic = kEffectMagic;
    Core* core = nullptr;
    PluginState* plugin = nullptr;
    bool is_instance = false;
    PropertySet props;
    ParamSet param_set;
    std::vector<std::unique_ptr<Param>> params;
    std::vector<std::unique_ptr<Clip>> clips;
    std::vector<std::unique_ptr<ImageRecord>> images;  // fetched, not yet released
    std::vector<PendingChange> pending;
    int action_depth = 0;
    bool creating = false;  // no change notices while the instance is being built or torn down
    bool draining = false;
    int edit_depth = 0;
    double time = 0;
    std::optional<OfxRectI> output_bounds;
    int output_padding = 0;
    Image output;
    // How long the plug-in took in the last render action, in seconds.
    double render_seconds = 0;
    bool thumbnail_render = false;
    std::unique_ptr<Interact> overlay;
    // What the host negotiated and asked before the last render.
    bool preferences_current = false;
    std::map<std::string, OfxRectD> regions_of_interest;
    std::map<std::string, std::vector<OfxRangeD>> frames_needed;
    OfxRangeD frame_range{0, 0};
    std::optional<OfxRectD> last_region_of_definition;

    Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    Param* find_param(const std::string& name);
    const Param* find_param(const std::string& name) const;
    Clip* find_clip(const std::string& name);
    const Clip* find_clip(const std::string& name) const;
    std::string context() const { return props.get_string(kOfxImageEffectPropContext); }
    // Runs an action on this instance; once the outermost one returns, the parameter changes the
    // plug-in made are sent back to it as instance-changed with "OfxChangePluginEdited".
    OfxStatus call(const char* action, PropertySet* in, PropertySet* out = nullptr);
    OfxStatus send_changed(const std::string& name, const char* type, const char* reason, double time);
    void deliver_pending();
    void release_unreleased_images(const char* action);
};

Param* param_from(OfxParamHandle handle);
Effect* effect_from(OfxImageEffectHandle handle);
Clip* clip_from(OfxImageClipHandle handle);
Interact* interact_from(OfxInteractHandle handle);

// Builds a parameter with the standard's defaults for its type; null for an unknown type.
std::unique_ptr<Param> make_param(const std::string& type, const std::string& name);
// An instance's parameter, holding its descriptor's default.
std::unique_ptr<Param> make_param_instance(const Param& descriptor, Effect& instance);
// An instance's clip, saying what its pixels are.
std::unique_ptr<Clip> make_clip_instance(const Clip& descriptor, Effect& instance);
// The actions around a render: clip preferences when something they depend on changed, the region
// of definition (the output's bounds), the frames needed and the regions of interest.
void prepare_render(Effect& e, double time, std::optional<OfxRectI> window, OfxRectI& bounds,
                    OfxRectI& render_window);
// The output's bounds at a time: set by the caller, or those of the region of definition.
OfxRectI output_bounds(Effect& e, double time);
// The region of definition of the effect at a time, in canonical coordinates, by the plug-in or by
// the standard's default for its context.
OfxRectD region_of_definition(Effect& e, double time);
void record_change(Param& param, const char* reason, double time);
// A plug-in changed a value: recorded, and on an instance sent back to it once its action is done.
void plugin_changed(Param& param, double time);
// The curves of a parametric parameter, as many as its dimension.
std::vector<std::vector<std::pair<double, double>>>& curves_of(Param& param);
// Sets the value, or the key at key_time; without a time a parameter with keys gets a key at the
// instance's current time.
void store_value(Param& param, std::optional<double> key_time, const std::vector<double>& values,
                 const std::string& text);

const OfxParameterSuiteV1* parameter_suite();
const OfxParametricParameterSuiteV1* parametric_suite();
// The value of a curve at a position: a smooth curve through the control points that never
// overshoots between them, flat beyond the first and the last.
double evaluate_curve(const std::vector<std::pair<double, double>>& points, double position);
const OfxInteractSuiteV1* interact_suite();
const void* fetch_suite(OfxPropertySetHandle host, const char* name, int version);

// The image-effect suite's clip members.
OfxStatus clip_define(OfxImageEffectHandle handle, const char* name, OfxPropertySetHandle* props);
OfxStatus clip_get_handle(OfxImageEffectHandle handle, const char* name, OfxImageClipHandle* clip,
                          OfxPropertySetHandle* props);
OfxStatus clip_get_property_set(OfxImageClipHandle handle, OfxPropertySetHandle* props);
OfxStatus clip_get_image(OfxImageClipHandle handle, OfxTime time, const OfxRectD* region,
                         OfxPropertySetHandle* image);
OfxStatus clip_release_image(OfxPropertySetHandle handle);
OfxStatus clip_get_region_of_definition(OfxImageClipHandle handle, OfxTime time, OfxRectD* bounds);

}  // namespace tamsolen::host::detail

namespace tamsolen::host::detail {
void set_current_core(Core* core);
Core* current_core();
void release_image(Core& core, ImageRecord& record);
}  // namespace tamsolen::host::detail
