// tamsolen-render: lists, describes and renders through an OFX plug-in bundle with our host.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <expected>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/image_io.h"
#include "host/render_options.h"

namespace {

using tamsolen::host::Host;
using tamsolen::host::Image;
using tamsolen::host::Instance;
using tamsolen::host::Plugin;
using tamsolen::host::PropertySet;
using tamsolen::host::render::Failure;
using tamsolen::host::render::Options;
using tamsolen::host::render::Setting;

// Frames being written at once while the next renders.
constexpr std::size_t kFramesInFlight = 3;
// Frames beyond which the command shows a progress bar.
constexpr int kProgressFrames = 2;
// Characters between the brackets of the bar; progress() scales the frame count to this.
constexpr int kProgressWidth = 30;
// The project of a render without inputs.
constexpr int kDefaultProjectWidth = 1920;
constexpr int kDefaultProjectHeight = 1080;

// Fills a frame number into a name pattern. Only "%d" with optional flags and width (and "%%")
// are accepted, so the pattern can never read anything but the frame number.
std::string frame_name(const std::string& pattern, int frame, bool& is_pattern) {
    // is_pattern does double duty: it tells the caller whether a number was placed, and inside the
    // loop it marks that one already was, so a second %d in the same name is refused. A name
    // without %d comes back as it is, with is_pattern false.
    std::string out;
    is_pattern = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        // "%%" becomes one percent sign and does not make the name a pattern.
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // j runs ahead over flags, width and conversion letter while i stays on the percent sign.
        std::size_t j = i + 1;
        bool zero = false;
        bool left = false;
        // Flags may come in any order and repeat. When both are given, '-' wins over '0', as in
        // printf.
        for (; j < pattern.size() && (pattern[j] == '0' || pattern[j] == '-'); ++j) {
            zero = zero || pattern[j] == '0';
            left = left || pattern[j] == '-';
        }
        int width = 0;
        // Reading stops once the width reaches 100, so it takes at most three digits and cannot
        // overflow. In "%1000d" the last 0 is left over, is not a conversion letter, and fails the
        // check below.
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && width < 100)
            width = width * 10 + (pattern[j++] - '0');
        // The test on j comes first: a name that ends in a bare '%' or in "%04" has no character
        // left to look at.
        if (j >= pattern.size() || (pattern[j] != 'd' && pattern[j] != 'i') || is_pattern)
            throw Failure("\"" + pattern + "\" is not a frame pattern (use one %d, e.g. %04d)");
        // Negated in 64 bits because the lowest int has no positive counterpart in an int.
        std::string digits = std::to_string(frame < 0 ? -static_cast<long long>(frame) : frame);
        std::string sign = frame < 0 ? "-" : "";
        // The sign counts towards the width, as in printf. For "%04d" and frame -7 there is one
        // digit and one sign, so pad is 2 and the result is "-007".
        auto pad =
            static_cast<std::size_t>(std::max(0, width - static_cast<int>(digits.size() + sign.size())));
        if (left) {
            out += sign + digits + std::string(pad, ' ');
        } else if (zero) {
            out += sign + std::string(pad, '0') + digits;
        } else {
            out += std::string(pad, ' ') + sign + digits;
        }
        is_pattern = true;
        // Leaves i on the conversion letter; the loop's own ++i then steps past it.
        i = j;
    }
    return out;
}

// Owns the host for the length of one command and turns failed actions into Failure. It also
// tracks how far the host's message and warning lists have been printed, so that each entry goes
// to stderr once; this relies on the lists growing only at their end.
class Session {
  public:
    // Throws unless the bundle opens and has at least one plug-in, so choose() can take plugin(0)
    // without checking.
    explicit Session(const Options& o) : host_(options(o)) {
        auto opened = host_.open_bundle(o.bundle);
        if (!opened) throw Failure(opened.error());
        if (host_.plugin_count() == 0) throw Failure("the bundle " + o.bundle + " offers no plug-in");
    }

    Host& host() { return host_; }

    // A failed action stops the command, with the plug-in's own word on why when it gave one.
    void check(const char* action, OfxStatus status, const std::string& what) {
        // The action itself has already run, as an argument of the call. Its messages are those
        // from printed_ on, and they must be searched before print_messages() moves printed_ to
        // the end of the list. With several errors the last one is quoted.
        std::string why;
        const auto& messages = host_.records().messages;
        for (std::size_t i = printed_; i < messages.size(); ++i)
            if (messages[i].type == kOfxMessageError || messages[i].type == kOfxMessageFatal)
                why = messages[i].text;
        print_messages();
        // The action goes along with the status because what counts as success is asked per
        // action.
        if (!tamsolen::host::succeeded(action, status))
            throw Failure("the plug-in failed to " + what + " (" + tamsolen::host::status_name(status) + ")" +
                          (why.empty() ? "" : ": " + why));
    }

    // The plug-in --plugin names, else the bundle's first.
    Plugin& choose(const std::optional<std::string>& id) {
        if (!id) return host_.plugin(0);
        // Collects the identifiers passed over, so that the error can list the choices if none
        // matches.
        std::string known;
        for (std::size_t i = 0; i < host_.plugin_count(); ++i) {
            if (host_.plugin(i).identifier() == *id) return host_.plugin(i);
            if (i) known += ", ";
            known += host_.plugin(i).identifier();
        }
        throw Failure("the bundle offers no plug-in " + *id + " (it offers " + known + ")");
    }

    // The order matters: check() throws when loading fails, so a plug-in that did not load is not
    // asked to describe itself.
    void load_and_describe(Plugin& plugin) {
        check(kOfxActionLoad, plugin.load(), "load");
        check(kOfxActionDescribe, plugin.describe(), "describe itself");
    }

    // Describes the plug-in in the context --context names, else in the one the host prefers.
    void describe_in_context(Plugin& plugin, const std::optional<std::string>& wanted) {
        // Both callers run load_and_describe() first. The context has to pass two tests: a
        // requested one must be in the plug-in's list, and any context, the preferred one
        // included, must be offered by the host.
        std::string context = plugin.preferred_context();
        if (wanted) {
            // An unknown name comes back as an empty string, which is refused here before the
            // plug-in's list is searched.
            context = tamsolen::host::context_from_name(*wanted);
            if (context.empty()) throw Failure("\"" + *wanted + "\" is not a context (" + kContexts + ")");
            auto listed = plugin.contexts();
            if (std::find(listed.begin(), listed.end(), context) == listed.end())
                throw Failure("the plug-in does not work in the " + *wanted + " context (it lists " +
                              short_names(listed) + ")");
        }
        // Compares against the host's own property, the same list it presents as its supported
        // contexts. An empty list leaves offered false and the command stops.
        const PropertySet& host = host_.host_props();
        bool offered = false;
        for (int i = 0; i < host.dimension(kOfxImageEffectPropSupportedContexts); ++i)
            offered |= host.get_string(kOfxImageEffectPropSupportedContexts, i) == context;
        if (!offered)
            throw Failure("the host does not offer the " + tamsolen::host::context_short_name(context) +
                          " context the plug-in works in");
        check(kOfxImageEffectActionDescribeInContext, plugin.describe_in_context(context),
              "describe itself in the " + tamsolen::host::context_short_name(context) + " context");
    }

    // Host messages and the host's own warnings go to stderr as they come.
    void print_messages() {
        // The loops advance the members themselves, so the next call goes on where this one
        // stopped. Warnings are printed ahead of messages, whatever order the two arrived in.
        const auto& warnings = host_.records().warnings;
        for (; warned_ < warnings.size(); ++warned_)
            std::fprintf(stderr, "tamsolen-render: warning: %s\n", warnings[warned_].c_str());
        const auto& messages = host_.records().messages;
        for (; printed_ < messages.size(); ++printed_) {
            const auto& m = messages[printed_];
            // The temporary string behind c_str() lives until the end of the whole fprintf call,
            // which is what keeps the pointer valid.
            std::fprintf(stderr, "%s%s: %s\n", m.type.c_str(),
                         m.id.empty() ? "" : (" [" + m.id + "]").c_str(), m.text.c_str());
        }
    }

    // Joined without spaces, so that the contexts stay one field of the tab-separated line that
    // list() prints.
    static std::string short_names(const std::vector<std::string>& contexts) {
        std::string out;
        for (const auto& c : contexts) {
            if (!out.empty()) out += ",";
            out += tamsolen::host::context_short_name(c);
        }
        return out.empty() ? "none" : out;
    }

    static constexpr const char* kContexts = "filter, general, generator or transition";

  private:
    // Static because it runs in the constructor's initializer list, before host_ exists. The name
    // and major version from the command line are applied after the preset and so override it.
    static tamsolen::host::HostOptions options(const Options& o) {
        tamsolen::host::HostOptions h =
            o.host_1_4 ? tamsolen::host::ofx_1_4_host() : tamsolen::host::HostOptions{};
        if (o.host_name) h.name = *o.host_name;
        if (o.host_version) h.version_major = *o.host_version;
        return h;
    }

    Host host_;
    // Index of the first message not yet printed. check() uses it to tell the messages of the
    // current action from older ones.
    std::size_t printed_ = 0;
    std::size_t warned_ = 0;
};

// Every plug-in of the bundle with its contexts; one that fails is reported and the rest still listed.
void list(Session& session) {
    Host& host = session.host();
    for (std::size_t i = 0; i < host.plugin_count(); ++i) {
        Plugin& plugin = host.plugin(i);
        // Inside the loop, so a Failure ends the work on this plug-in alone. Other exceptions
        // leave the loop and reach main.
        try {
            session.load_and_describe(plugin);
            std::printf("%s\t%s\t%u.%u\t%s\n", plugin.identifier().c_str(),
                        plugin.descriptor().get_string(kOfxPropLabel).c_str(), plugin.version_major(),
                        plugin.version_minor(), Session::short_names(plugin.contexts()).c_str());
            // Pushes the line out before unloading can print to stderr, so the two streams stay in
            // order when they share a terminal.
            std::fflush(stdout);
            session.check(kOfxActionUnload, plugin.unload(), "unload");
        } catch (const Failure& e) {
            std::fflush(stdout);
            std::fprintf(stderr, "tamsolen-render: %s: %s\n", plugin.identifier().c_str(), e.what());
        }
    }
}

// JSON

std::string quoted(const std::string& s) {
    // Escapes the quote, the backslash and control characters. Bytes from 0x20 up are copied
    // unchanged, so UTF-8 text passes through as it is.
    std::string out = "\"";
    // Read as unsigned: with a signed char, UTF-8 bytes of 0x80 and above would be negative and
    // fall into the control character branch.
    for (unsigned char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Seventeen significant digits are enough for a double to be read back exactly, at the price of
// output such as 0.10000000000000001 for 0.1.
std::string number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// A property's values as JSON: one value plain, several as an array, none as null; as_list makes
// every count an array.
std::string json_property(const PropertySet& props, const char* name, bool as_list = false) {
    const tamsolen::host::Property* p = props.find(name);
    // A property that is not defined and one without values look the same in the output.
    if (!p || p->dimension() == 0) return as_list ? "[]" : "null";
    std::vector<std::string> items;
    for (int i = 0; i < p->dimension(); ++i) {
        auto k = static_cast<std::size_t>(i);
        switch (p->type) {
            case tamsolen::host::Property::Type::Int:
                items.push_back(std::to_string(p->ints[k]));
                break;
            case tamsolen::host::Property::Type::Double:
                items.push_back(number(p->doubles[k]));
                break;
            case tamsolen::host::Property::Type::String:
                items.push_back(quoted(p->strings[k]));
                break;
            case tamsolen::host::Property::Type::Pointer:
                // An address means nothing outside this process. The null still holds the value's
                // place, so the count stays right.
                items.push_back("null");
                break;
        }
    }
    // A default of {0.5} is written as 0.5 and one of {0.5, 1} as [0.5, 1]; with as_list the first
    // becomes [0.5].
    if (items.size() == 1 && !as_list) return items[0];
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

// The two kinds of choice keep their texts in different properties. A string choice has its name
// in the enum property and its label in the option property; a plain choice has its name in the
// option property and its label in the label option property.
std::string json_options(const PropertySet& props, const std::string& type) {
    const char* names = type == kOfxParamTypeStrChoice ? kOfxParamPropChoiceEnum : kOfxParamPropChoiceOption;
    const char* labels =
        type == kOfxParamTypeStrChoice ? kOfxParamPropChoiceOption : kOfxParamPropChoiceLabelOption;
    std::string out = "[";
    for (int i = 0; i < props.dimension(names); ++i) {
        std::string name = props.get_string(names, i);
        // The std::string around the separator is needed because two C string literals cannot be
        // joined with +. The option's name is passed as the fallback for its label.
        out += std::string(i ? ", " : "") + "{\"name\": " + quoted(name) +
               ", \"label\": " + quoted(props.get_string(labels, i, name)) + "}";
    }
    return out + "]";
}

std::string json_strings(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += quoted(items[i]);
    }
    return out + "]";
}

// The JSON is built in memory and written in one go, so a plug-in that fails to load or describe
// itself leaves stdout empty. Unloading comes after the output, so a failure there still ends in
// exit code 1 with the JSON already printed.
void describe(Session& session, const Options& o) {
    Plugin& plugin = session.choose(o.plugin);
    session.load_and_describe(plugin);
    session.describe_in_context(plugin, o.context);
    const PropertySet& d = plugin.descriptor();
    std::vector<std::string> contexts;
    for (const auto& c : plugin.contexts()) contexts.push_back(tamsolen::host::context_short_name(c));
    std::string out = "{\n";
    out += "  \"identifier\": " + quoted(plugin.identifier()) + ",\n";
    out += "  \"label\": " + quoted(d.get_string(kOfxPropLabel)) + ",\n";
    out += "  \"version\": " +
           quoted(std::to_string(plugin.version_major()) + "." + std::to_string(plugin.version_minor())) +
           ",\n";
    out += "  \"contexts\": " + json_strings(contexts) + ",\n";
    out += "  \"context\": " + quoted(tamsolen::host::context_short_name(plugin.context())) + ",\n";
    out += "  \"clips\": [";
    auto clips = plugin.clips();
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const PropertySet& c = *clips[i].props;
        // Components are forced to a list, so a reader finds an array even when the clip supports
        // a single kind.
        out += std::string(i ? "," : "") + "\n    {\"name\": " + quoted(clips[i].name) +
               ", \"components\": " + json_property(c, kOfxImageEffectPropSupportedComponents, true) +
               ", \"optional\": " + (c.get_int(kOfxImageClipPropOptional) ? "true" : "false") +
               ", \"mask\": " + (c.get_int(kOfxImageClipPropIsMask) ? "true" : "false") + "}";
    }
    out += "\n  ],\n  \"params\": [";
    auto params = plugin.params();
    for (std::size_t i = 0; i < params.size(); ++i) {
        const PropertySet& p = *params[i].props;
        const std::string& type = params[i].type;
        out += std::string(i ? "," : "") + "\n    {\"name\": " + quoted(params[i].name) +
               ", \"type\": " + quoted(type) + ", \"label\": " + quoted(p.get_string(kOfxPropLabel)) +
               ", \"default\": " + json_property(p, kOfxParamPropDefault);
        // The presence of a minimum decides whether there is a range. Without one the key is still
        // written, as null, so every parameter has it.
        if (p.has(kOfxParamPropMin)) {
            out += ", \"range\": {\"min\": " + json_property(p, kOfxParamPropMin) +
                   ", \"max\": " + json_property(p, kOfxParamPropMax) + "}";
        } else {
            out += ", \"range\": null";
        }
        out += ", \"parent\": " + quoted(p.get_string(kOfxParamPropParent));
        out += std::string(", \"secret\": ") + (p.get_int(kOfxParamPropSecret) ? "true" : "false");
        // Only the two choice types get this key.
        if (type == kOfxParamTypeChoice || type == kOfxParamTypeStrChoice)
            out += ", \"options\": " + json_options(p, type);
        out += "}";
    }
    out += "\n  ]\n}\n";
    std::fputs(out.c_str(), stdout);
    session.check(kOfxActionUnload, plugin.unload(), "unload");
}

void progress(long long done, long long total) {
    // Integer division rounds down, so the bar is full only at the last frame: 1 of 4 frames gives
    // 30 / 4 = 7 marks, and the resize below adds 23 dots. A total of zero counts as full instead
    // of dividing by it.
    auto filled = total > 0 ? done * kProgressWidth / total : kProgressWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kProgressWidth, '.');
    // The carriage return redraws the bar over the previous one; the line ends only when the last
    // frame is done.
    std::fprintf(stderr, "\r[%s] %lld/%lld frames", bar.c_str(), done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// The images of one input: a still for every frame, or a sequence read frame by frame. Frames stay
// loaded while a render may read them and are let go once it is done with them.
class InputFrames {
  public:
    // Called for its flag alone; the name it builds is dropped. A malformed pattern already throws
    // here, before any file is opened.
    explicit InputFrames(std::string pattern) : pattern_(std::move(pattern)) {
        frame_name(pattern_, 0, is_pattern_);
    }

    // The first frame: read now, so that a bad file stops the command before any render.
    const tamsolen::host::ImageFile& open(int frame) {
        // A still is kept under key 0 whatever frame is asked for, so it is read once.
        const tamsolen::host::ImageFile* file = load(is_pattern_ ? frame : 0);
        if (!file) throw Failure(error_);
        return *file;
    }

    // The image at a time; null when there is none (the error says why). Called from inside the
    // plug-in's actions: it never throws.
    const Image* at(double time) noexcept {
        // Without the catch, an exception would end the process, since the function is noexcept.
        // The time is rounded to the nearest frame, halves away from zero: 12.4 reads frame 12 and
        // 12.5 reads frame 13. For a sequence, the image returned is valid until forget_unused()
        // drops its frame.
        try {
            const tamsolen::host::ImageFile* file = load(is_pattern_ ? int(std::lround(time)) : 0);
            return file ? &file->image : nullptr;
        } catch (...) {
            error_ = "cannot read " + pattern_;
            return nullptr;
        }
    }

    // Before a render: the frame must be there.
    void require(int frame) {
        // open() has already read a still, and nothing lets it go.
        if (!is_pattern_) return;
        // Loading also marks the frame as used, so it survives the next forget_unused() even if
        // the plug-in did not read it.
        if (!load(frame)) throw Failure(error_);
    }

    // After a render: frames it did not read are let go (a still stays).
    void forget_unused() {
        if (!is_pattern_) return;
        // Frames shared by neighbouring renders are kept. If rendering frame 10 read 9 to 11 and
        // frame 11 reads 10 to 12, then 10 and 11 are not read from disk again, and 9 goes after
        // the second render.
        std::erase_if(frames_, [&](const auto& entry) { return !used_.count(entry.first); });
        // Starts the record for the next render.
        used_.clear();
    }

  private:
    const tamsolen::host::ImageFile* load(int frame) {
        // Marked before the lookup, so that a frame found in memory counts as used too.
        used_.insert(frame);
        auto it = frames_.find(frame);
        if (it != frames_.end()) return &it->second;
        bool unused = false;
        auto file = tamsolen::host::read_image_file(frame_name(pattern_, frame, unused));
        // A failure is not remembered, so asking for the frame again tries the file again.
        if (!file) {
            error_ = file.error();
            return nullptr;
        }
        return &frames_.emplace(frame, std::move(*file)).first->second;
    }

    std::string pattern_;
    bool is_pattern_ = false;
    // A map, because its entries stay where they are while others are added or erased; load() and
    // at() hand out pointers into it.
    std::map<int, tamsolen::host::ImageFile> frames_;
    std::set<int> used_;
    // The reason for the latest failure. Success does not clear it, so it has meaning only right
    // after a null result.
    std::string error_;
};

// An image source tied to one clip. The frames sit behind a unique_ptr so that their address stays
// the same when the Input moves into the vector, since the clip's callback keeps a raw pointer to
// them. The size and depth come from the first frame.
struct Input {
    std::string clip;
    std::unique_ptr<InputFrames> frames;
    int display_width = 0;
    int display_height = 0;
    tamsolen::host::Depth depth = tamsolen::host::Depth::Float;
};

// --input CLIP=IN names a clip when the plug-in has an input clip of that name; anything else is
// a file for the source.
std::vector<Input> connect_inputs(Instance& instance, const Options& o) {
    const std::vector<std::string> clips = instance.input_clips();
    auto is_input = [&](const std::string& name) {
        return std::find(clips.begin(), clips.end(), name) != clips.end();
    };
    std::vector<Input> inputs;
    for (const std::string& given : o.inputs) {
        Input input;
        input.clip = kOfxImageEffectSimpleSourceClipName;
        std::string file = given;
        // Split at the first '=', and only if the text before it is a clip. With a clip named
        // Mask, "Mask=a=b.exr" gives it the file "a=b.exr"; without such a clip the whole text is
        // a file name for the source.
        if (std::size_t eq = given.find('='); eq != std::string::npos && is_input(given.substr(0, eq))) {
            input.clip = given.substr(0, eq);
            file = given.substr(eq + 1);
        }
        std::string names;
        for (const auto& c : clips) {
            if (!names.empty()) names += ", ";
            names += c;
        }
        // Also catches a plain file name given to a plug-in that has no source clip.
        if (!is_input(input.clip))
            throw Failure("the plug-in has no clip \"" + input.clip + "\" (its input clips: " +
                          (names.empty() ? "none" : names) + "; give --input CLIP=FILE)");
        for (const Input& other : inputs)
            if (other.clip == input.clip) throw Failure("two inputs for the clip \"" + input.clip + "\"");
        input.frames = std::make_unique<InputFrames>(file);
        const tamsolen::host::ImageFile& first = input.frames->open(o.first);
        input.display_width = first.display_width;
        input.display_height = first.display_height;
        input.depth = first.depth;
        // Taken before the Input is moved below, which empties input.frames but leaves the object
        // in place.
        InputFrames* frames = input.frames.get();
        instance.set_clip_source(input.clip, [frames](double time) { return frames->at(time); });
        inputs.push_back(std::move(input));
    }
    // Runs after all inputs are connected. A clip without an image is accepted only if the plug-in
    // marked it optional.
    for (const std::string& clip : clips) {
        if (instance.clip_connected(clip) || instance.clip_props(clip).get_int(kOfxImageClipPropOptional))
            continue;
        throw Failure("the plug-in needs an image for its clip \"" + clip + "\" (give --input " + clip +
                      "=FILE)");
    }
    return inputs;
}

void render(Session& session, const Options& o) {
    Plugin& plugin = session.choose(o.plugin);
    session.load_and_describe(plugin);
    session.describe_in_context(plugin, o.context);
    std::unique_ptr<Instance> instance = plugin.create_instance();
    // Creation returns an instance and no status, so check() cannot be used; the messages are
    // printed here and the status is looked up in the host's records.
    session.print_messages();
    if (!instance) {
        auto status = session.host().records().last_status(kOfxActionCreateInstance);
        throw Failure("the plug-in refused to create an instance (" +
                      tamsolen::host::status_name(status.value_or(kOfxStatFailed)) + ")");
    }

    bool output_is_pattern = false;
    // Tests the name before any rendering: a malformed pattern throws here, and a plain name is
    // refused for several frames because each would overwrite the one before.
    frame_name(o.output, o.first, output_is_pattern);
    if (o.last > o.first && !output_is_pattern)
        throw Failure("--output must be a frame pattern such as out.%04d.exr to write several frames");

    std::vector<Input> inputs;
    try {
        inputs = connect_inputs(*instance, o);
    } catch (const std::invalid_argument& e) {
        throw Failure(e.what());
    }
    // The project is the picture of the first input, of the source when it has one.
    const Input* main = inputs.empty() ? nullptr : &inputs.front();
    // Each clip has at most one input, so at most one matches. The pointer stays valid because the
    // vector no longer changes.
    for (const Input& input : inputs)
        if (input.clip == kOfxImageEffectSimpleSourceClipName) main = &input;
    const int width = main ? main->display_width : kDefaultProjectWidth;
    const int height = main ? main->display_height : kDefaultProjectHeight;
    instance->set_project_size(width, height);
    instance->set_frame_range(o.first, o.last);

    try {
        bool transition_set = false;
        for (const Setting& s : o.settings) {
            instance->set_from_text(s.name, s.value, s.frame);
            transition_set |= s.name == kOfxImageEffectTransitionParamName;
        }
        // A transition runs from the first frame to the last unless told otherwise.
        if (plugin.context() == kOfxImageEffectContextTransition && !transition_set && o.last > o.first &&
            instance->has_param(kOfxImageEffectTransitionParamName)) {
            // Needs two different frames, as both keys would otherwise fall on the same one. Any
            // setting of this parameter on the command line leaves these keys out.
            instance->set_key(kOfxImageEffectTransitionParamName, o.first, {0.0});
            instance->set_key(kOfxImageEffectTransitionParamName, o.last, {1.0});
        }
    } catch (const std::invalid_argument& e) {
        throw Failure(e.what());
    }
    session.print_messages();

    tamsolen::host::WriteOptions write;
    write.depth = o.depth;
    // Without a depth on the command line the files take that of the main input; with no input
    // either, it stays unset.
    if (!write.depth && main) write.depth = main->depth;
    write.display = OfxRectI{0, 0, width, height};
    write.compression = o.compression;

    // Counted in 64 bits: a range may run up to the last frame an int holds.
    const long long total = static_cast<long long>(o.last) - o.first + 1;
    bool show_progress = total > kProgressFrames;
    auto start = std::chrono::steady_clock::now();
    session.check(kOfxImageEffectActionBeginSequenceRender, instance->begin_sequence(o.first, o.last),
                  "begin the sequence");
    // Frames are written while the next ones render, a few at once, so that one file's trip to the
    // disk overlaps the next one's encoding: each writer holds the image of its frame, and the host
    // gets back the oldest one written, to render into again.
    struct Writing {
        Image image;
        std::future<std::expected<void, std::string>> done;  // waited for before the image goes
    };
    // Declared after write, so it is destroyed first. If something throws, the destructor of each
    // future from std::async waits for its writer, which still finds both its image and write
    // alive.
    std::deque<Writing> writing;  // the oldest first
    auto finish_oldest = [&] {
        // The writer reads the image in its place until it is done.
        auto written = writing.front().done.get();
        // Moved out only after get() has returned. The entry is removed before a write error is
        // thrown, because a future can be read only once.
        Image image = std::move(writing.front().image);
        writing.pop_front();
        if (!written) throw Failure(written.error());
        return image;
    };
    // A 64-bit counter can step past the largest int and end the loop; the cast below is exact
    // because next does not exceed o.last.
    for (long long next = o.first; next <= o.last; ++next) {
        const int frame = static_cast<int>(next);
        // Done ahead of the render, so a missing file is reported as such and not as a failure of
        // the plug-in.
        for (Input& input : inputs) input.frames->require(frame);
        session.check(kOfxImageEffectActionRender, instance->render(frame),
                      "render frame " + std::to_string(frame));
        for (Input& input : inputs) input.frames->forget_unused();
        Image image;
        // The first three frames pass an empty image to the swap. From the fourth on, this waits
        // for the oldest file and reuses its image, which also limits the files being written to
        // three.
        if (writing.size() >= kFramesInFlight) image = finish_oldest();
        // Gives the host an image to render into next and takes out the frame just rendered.
        instance->swap_output(image);
        // A deque does not move its elements when others are added at the back or removed at the
        // front, so the writer's reference to w.image holds. A vector could move them.
        Writing& w = writing.emplace_back(Writing{std::move(image), {}});
        bool unused = false;
        // The launch policy forces a thread; by default the write could be put off until get() and
        // overlap nothing. The file name is built on this thread and held by the task, while image
        // and write are only referred to.
        w.done = std::async(std::launch::async,
                            [&image = w.image, &write, name = frame_name(o.output, frame, unused)] {
                                return tamsolen::host::write_image(name, image, write);
                            });
        // Counts frames rendered, not written: up to three files may still be under way when the
        // bar is full.
        if (show_progress) progress(frame - o.first + 1, total);
    }
    while (!writing.empty()) finish_oldest();
    session.check(kOfxImageEffectActionEndSequenceRender, instance->end_sequence(o.first, o.last),
                  "end the sequence");
    // Every writer has finished by now, so the time covers rendering and writing, but not the
    // setup before the sequence.
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Destroyed by hand because the plug-in is unloaded next; left to the end of the scope, the
    // instance would outlive the unloading.
    instance.reset();
    session.check(kOfxActionUnload, plugin.unload(), "unload");
    std::printf("rendered %lld frame%s in %.3f s (%.2f frames per second)\n", total, total == 1 ? "" : "s",
                seconds, seconds > 0 ? double(total) / seconds : 0.0);
}

}  // namespace

// Each way of failing ends up here as an exception and gives one line on stderr and exit code 1.
// If both are asked for, listing wins over describing.
int main(int argc, char** argv) {
    try {
        Options o = tamsolen::host::render::parse(argc, argv);
        Session session(o);
        if (o.list) {
            list(session);
        } else if (o.describe) {
            describe(session, o);
        } else {
            render(session, o);
        }
        return 0;
    } catch (const std::exception& e) {
        // Puts out what was already printed, so that the error follows it.
        std::fflush(stdout);
        std::fprintf(stderr, "tamsolen-render: %s\n", e.what());
        return 1;
    }
}
