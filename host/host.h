#pragma once

// A small OFX host: loads a plug-in bundle, drives its plug-ins through the image-effect API and
// records what they tell it. Tests drive it directly; tamsolen-render is its command line.

#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/image.h"
#include "host/property_set.h"
#include "openfx/include/ofx.h"

namespace tamsolen::host {

namespace detail {
struct Core;
struct Effect;
struct PluginState;
}  // namespace detail

// What the host says about itself, and what it pretends not to have.
struct HostOptions {
    std::string name = "org.tamsolen.render";
    std::string label = "Tamsolen Render";
    int version_major = 1;
    int version_minor = 0;
    int version_micro = 0;
    std::string version_label = "1.0.0";
    std::set<std::string> missing_suites;           // fetchSuite answers NULL for these names
    std::set<std::string> missing_host_properties;  // left out of the host descriptor
    std::set<std::string> unsupported_param_types;  // paramDefine answers kOfxStatErrUnsupported
    std::set<std::string> native_overlay_params;    // parameters the host draws a handle for
    // Metal: off unless asked for. With it on, images carry metal_buffer(pixels, bytes) as their data
    // (the pixels themselves when no mapping is given) and renders pass metal_command_queue.
    bool metal_render = false;
    void* metal_command_queue = nullptr;
    std::function<void*(void* pixels, std::size_t bytes)> metal_buffer;
    std::function<void(void* buffer, void* pixels, std::size_t bytes)> metal_buffer_release;
    unsigned int threads = 0;   // CPUs the thread suite reports; 0 = the machine's
    int api_version_minor = 5;  // the OFX API version the host says it implements is 1.<this>
    // The vendor clip property "kOfxImageClipPropThumbnail" (0 until a test sets it).
    bool vendor_clip_properties = true;
    // Clips of one instance may have different depths when the plug-in can take them.
    bool multiple_clip_depths = true;
};

// Our host as an OFX 1.4-level host: API version 1.4, no string-choice parameters (neither the
// host properties nor the type), no vendor clip properties; a thumbnail render is marked only by the
// standard's flag in the render arguments.
inline HostOptions ofx_1_4_host(HostOptions options = {}) {
    options.api_version_minor = 4;
    options.missing_host_properties.insert(kOfxParamHostPropSupportsStrChoice);
    options.missing_host_properties.insert(kOfxParamHostPropSupportsStrChoiceAnimation);
    options.unsupported_param_types.insert(kOfxParamTypeStrChoice);
    options.vendor_clip_properties = false;
    return options;
}

// Where an input clip's images come from: the image at a time, or null when there is none then.
using ImageSource = std::function<const Image*(double time)>;

struct MessageRecord {
    std::string type;
    std::string id;
    std::string text;
    bool persistent = false;
};

struct ParamChangeRecord {
    std::string name;
    std::string reason;  // kOfxChangeUserEdited or kOfxChangePluginEdited
    double time = 0;
    std::string value;  // the new value as text
};

struct ActionRecord {
    std::string action;
    OfxStatus status = kOfxStatOK;
};

struct Records {
    std::vector<MessageRecord> messages;
    std::vector<ParamChangeRecord> param_changes;
    std::vector<ActionRecord> actions;
    std::vector<OfxStatus> render_statuses;
    std::vector<std::string> edit_blocks;  // names of the parameter edit blocks opened
    std::vector<std::string> problems;     // misuse the host noticed (unreleased images, ...)
    std::vector<std::string> warnings;     // what the host changed of the user's edits (clamped values)
    int redraws = 0;

    // The last status of an action, or nothing when it never ran.
    std::optional<OfxStatus> last_status(const std::string& action) const;
};

struct ParamDescription {
    std::string name;
    std::string type;
    const PropertySet* props = nullptr;
};

struct ClipDescription {
    std::string name;
    const PropertySet* props = nullptr;
};

// The short name of a context ("filter" for kOfxImageEffectContextFilter, ...), and the context of a
// short or full name (empty when it is neither).
std::string context_short_name(const std::string& context);
std::string context_from_name(const std::string& name);

class Instance;

// One plug-in of a loaded bundle.
class Plugin {
  public:
    Plugin(detail::Core& core, OfxPlugin* plugin, const std::string& bundle_path);
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    std::string identifier() const;
    unsigned int version_major() const;
    unsigned int version_minor() const;
    std::string api() const;
    // The plug-in's own record, for callers that talk to its entry point directly.
    OfxPlugin* ofx_plugin() const;

    // Each runs its action once; load also gives the plug-in the host.
    OfxStatus load();
    OfxStatus describe();
    // An empty context is the one the host prefers.
    OfxStatus describe_in_context(const std::string& context = {});
    OfxStatus unload();

    // After describe: the contexts the plug-in lists, and the one the host prefers of them (filter,
    // then general, generator, transition, then the plug-in's own first).
    std::vector<std::string> contexts() const;
    std::string preferred_context() const;
    // The context described last.
    std::string context() const;

    // After describe: the effect descriptor; after describe_in_context also clips and parameters.
    const PropertySet& descriptor() const;
    std::vector<ClipDescription> clips() const;
    std::vector<ParamDescription> params() const;

    // In the context described last; null when the plug-in refused (the status is in the records).
    std::unique_ptr<Instance> create_instance();

    detail::PluginState& state() { return *state_; }

  private:
    std::unique_ptr<detail::PluginState> state_;
};

// One instance of an effect; destroying it runs the destroy action.
class Instance {
  public:
    explicit Instance(std::unique_ptr<detail::Effect> effect);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    PropertySet& props();

    // Parameters. Values are numbers (ints, booleans and choices too) or text (strings and string
    // choices). Without a time the value is that at the host's current time.
    bool has_param(const std::string& name) const;
    std::string param_type(const std::string& name) const;
    PropertySet& param_props(const std::string& name);
    std::vector<double> value(const std::string& name, std::optional<double> time = {}) const;
    std::string text(const std::string& name, std::optional<double> time = {}) const;
    // User edits: each sends begin/instance-changed/end with "OfxChangeUserEdited".
    void set_value(const std::string& name, const std::vector<double>& value);
    void set_text(const std::string& name, const std::string& text);
    void set_key(const std::string& name, double time, const std::vector<double>& value);
    // The control points (position, value) of one curve of a parametric parameter, and a user's
    // edit of them.
    std::vector<std::pair<double, double>> control_points(const std::string& name, int curve) const;
    void set_control_points(const std::string& name, int curve,
                            const std::vector<std::pair<double, double>>& points);
    void set_text_key(const std::string& name, double time, const std::string& text);
    // Reads a value the way the command line writes it: a number, 0/1/true/false, an option's index
    // or name, or text. A time sets a keyframe. Throws std::invalid_argument with a clear message.
    void set_from_text(const std::string& name, const std::string& value, std::optional<double> time = {});
    void press(const std::string& button);
    void set_time(double time);
    double time() const;

    // Clips. An input clip is connected while it has images: one image for every time, or a source
    // asked at each time; null or empty disconnects it. The plug-in gets each image converted to the
    // format the clip preferences gave its clip; a converted copy is kept while renders read it, so
    // an image whose pixels change is set again. The output image is made at the first render with
    // the output bounds (the region of definition unless set) and row padding, and serves the renders
    // that follow while those and the output clip's format hold.
    void set_clip_image(const std::string& clip, const Image* image);
    void set_clip_source(const std::string& clip, ImageSource source);
    std::vector<std::string> input_clips() const;
    bool clip_connected(const std::string& clip) const;
    // The format the plug-in gets for a clip after the clip preferences, which run when needed; the
    // clip's properties as they stand.
    PixelFormat clip_format(const std::string& clip);
    PropertySet& clip_props(const std::string& clip);
    void set_output_format(std::optional<OfxRectI> bounds, int row_padding = 0);
    const Image& output() const;
    // Trades the output image for `other`: the caller keeps the last render's pixels (to write them
    // while the next frame renders) and gives back an image the next render may reuse.
    void swap_output(Image& other);
    // How long the plug-in spent in the last render action, in seconds: the render alone, without
    // the host's own work around it.
    double render_seconds() const;
    // The thumbnail flag of every clip: a value, or nothing to remove the property.
    void set_thumbnail(std::optional<int> value);
    // The standard's thumbnail flag in the arguments of the renders that follow ("false" until set).
    void set_thumbnail_render(bool thumbnail);
    // What a clip says its pixels are, whatever its images hold (for a plug-in's own checks).
    void set_clip_format(const std::string& clip, const std::string& depth, const std::string& components);
    void set_project_size(double width, double height);
    // The frames the clips and the effect span.
    void set_frame_range(double first, double last);

    // The region of definition at a time (the plug-in's, or the default of its context), canonical.
    OfxRectD region_of_definition(double time);
    // What the plug-in asked for before the last render: each input's region of interest, and the
    // frames it needs of each input (only when it reads other times).
    const std::map<std::string, OfxRectD>& regions_of_interest() const;
    const std::map<std::string, std::vector<OfxRangeD>>& frames_needed() const;

    OfxStatus render(double time, std::optional<OfxRectI> window = {});
    OfxStatus begin_sequence(double first, double last);
    OfxStatus end_sequence(double first, double last);
    OfxStatus is_identity(double time);

    // The overlay interact, when the plug-in has one.
    OfxStatus create_overlay();
    OfxStatus pen_down(double x, double y);
    OfxStatus pen_motion(double x, double y);
    OfxStatus pen_up(double x, double y);
    OfxStatus lose_focus();
    OfxStatus destroy_overlay();

    detail::Effect& effect() { return *effect_; }

  private:
    std::unique_ptr<detail::Effect> effect_;
};

class Host {
  public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    HostOptions& options();
    Records& records();
    const OfxHost* ofx_host() const;
    PropertySet& host_props();

    // Opens <dir>/Contents/Linux-x86-64/<name>.ofx of the bundle <dir> (named <name>.ofx.bundle).
    std::expected<void, std::string> open_bundle(const std::string& bundle_dir);
    std::size_t plugin_count() const;
    Plugin& plugin(std::size_t index);

  private:
    std::unique_ptr<detail::Core> core_;
};

// The name of a status code, e.g. "kOfxStatFailed".
std::string status_name(OfxStatus status);
// Whether a status says an action did its work: OK, or kOfxStatReplyDefault (the host does the
// default) wherever the standard allows it - everywhere but the render.
bool succeeded(const std::string& action, OfxStatus status);

}  // namespace tamsolen::host
