// tamsolen-render: lists, describes and renders through an OFX plug-in bundle with our host.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/image_io.h"

namespace {

using tamsolen::host::Host;
using tamsolen::host::Image;
using tamsolen::host::Instance;
using tamsolen::host::Plugin;
using tamsolen::host::PropertySet;

constexpr const char* kUsage =
    "usage: tamsolen-render --bundle DIR --list\n"
    "       tamsolen-render --bundle DIR --describe\n"
    "       tamsolen-render --bundle DIR --input IN --output OUT [--frames A-B]\n"
    "                       [--set NAME=VALUE]... [--set NAME@FRAME=VALUE]...\n"
    "                       [--host-name NAME] [--host-version MAJOR] [--host-level 1.4]\n"
    "IN is one image (used for every frame) or a printf pattern such as in.%04d.png;\n"
    "OUT is a printf pattern (a plain name when rendering one frame).\n";

// Frames beyond which the command shows a progress bar.
constexpr int kProgressFrames = 2;
constexpr int kProgressWidth = 30;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Setting {
    std::string name;
    std::optional<double> frame;
    std::string value;
};

struct Options {
    std::string bundle;
    bool list = false;
    bool describe = false;
    std::string input;
    std::string output;
    int first = 0;
    int last = 0;
    bool frames_given = false;
    std::vector<Setting> settings;
    std::optional<std::string> host_name;
    std::optional<int> host_version;
    bool host_1_4 = false;  // an OFX 1.4-level host
};

int to_int(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    int v = 0;
    try {
        v = std::stoi(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != text.size()) throw Failure(what + " must be an integer, not \"" + text + "\"");
    return v;
}

Options parse(int argc, char** argv) {
    Options o;
    auto next = [&](int& i, const char* flag) -> std::string {
        if (i + 1 >= argc) throw Failure(std::string(flag) + " needs a value");
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--bundle") {
            o.bundle = next(i, "--bundle");
        } else if (a == "--list") {
            o.list = true;
        } else if (a == "--describe") {
            o.describe = true;
        } else if (a == "--input") {
            o.input = next(i, "--input");
        } else if (a == "--output") {
            o.output = next(i, "--output");
        } else if (a == "--frames") {
            std::string range = next(i, "--frames");
            std::size_t dash = range.find('-', 1);
            if (dash == std::string::npos) {
                o.first = o.last = to_int(range, "--frames");
            } else {
                o.first = to_int(range.substr(0, dash), "--frames");
                o.last = to_int(range.substr(dash + 1), "--frames");
            }
            if (o.last < o.first) throw Failure("--frames " + range + " ends before it begins");
            o.frames_given = true;
        } else if (a == "--set") {
            std::string s = next(i, "--set");
            std::size_t eq = s.find('=');
            if (eq == std::string::npos || eq == 0)
                throw Failure("--set needs NAME=VALUE, not \"" + s + "\"");
            Setting setting;
            setting.name = s.substr(0, eq);
            setting.value = s.substr(eq + 1);
            if (std::size_t at = setting.name.find('@'); at != std::string::npos) {
                setting.frame = to_int(setting.name.substr(at + 1), "the frame of --set " + setting.name);
                setting.name.resize(at);
            }
            o.settings.push_back(std::move(setting));
        } else if (a == "--host-name") {
            o.host_name = next(i, "--host-name");
        } else if (a == "--host-version") {
            o.host_version = to_int(next(i, "--host-version"), "--host-version");
        } else if (a == "--host-level") {
            const std::string level = next(i, "--host-level");
            if (level != "1.4") throw Failure("--host-level knows only 1.4, not \"" + level + "\"");
            o.host_1_4 = true;
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            throw Failure("unknown argument \"" + a + "\"\n" + kUsage);
        }
    }
    if (o.bundle.empty()) throw Failure(std::string("--bundle is required\n") + kUsage);
    if (!o.list && !o.describe && (o.input.empty() || o.output.empty()))
        throw Failure(std::string("give --list, --describe, or --input and --output\n") + kUsage);
    return o;
}

// Fills a frame number into a name pattern. Only "%d" with optional flags and width (and "%%")
// are accepted, so the pattern can never read anything but the frame number.
std::string frame_name(const std::string& pattern, int frame, bool& is_pattern) {
    std::string out;
    is_pattern = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool zero = false;
        bool left = false;
        for (; j < pattern.size() && (pattern[j] == '0' || pattern[j] == '-'); ++j) {
            zero = zero || pattern[j] == '0';
            left = left || pattern[j] == '-';
        }
        int width = 0;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j])) && width < 100)
            width = width * 10 + (pattern[j++] - '0');
        if (j >= pattern.size() || (pattern[j] != 'd' && pattern[j] != 'i') || is_pattern)
            throw Failure("\"" + pattern + "\" is not a frame pattern (use one %d, e.g. %04d)");
        std::string digits = std::to_string(frame < 0 ? -static_cast<long long>(frame) : frame);
        std::string sign = frame < 0 ? "-" : "";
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
        i = j;
    }
    return out;
}

class Session {
  public:
    explicit Session(const Options& o) : host_(options(o)) {
        auto opened = host_.open_bundle(o.bundle);
        if (!opened) throw Failure(opened.error());
        if (host_.plugin_count() == 0) throw Failure("the bundle " + o.bundle + " offers no plug-in");
    }

    Host& host() { return host_; }

    void check(OfxStatus status, const std::string& what) {
        print_messages();
        if (status != kOfxStatOK && status != kOfxStatReplyDefault)
            throw Failure("the plug-in failed to " + what + " (" + tamsolen::host::status_name(status) + ")");
    }

    void load_and_describe(Plugin& plugin, bool in_context) {
        check(plugin.load(), "load");
        check(plugin.describe(), "describe itself");
        if (in_context) check(plugin.describe_in_context(), "describe itself in the filter context");
    }

    // Host messages go to stderr as they come.
    void print_messages() {
        const auto& messages = host_.records().messages;
        for (; printed_ < messages.size(); ++printed_) {
            const auto& m = messages[printed_];
            std::fprintf(stderr, "%s%s: %s\n", m.type.c_str(),
                         m.id.empty() ? "" : (" [" + m.id + "]").c_str(), m.text.c_str());
        }
    }

  private:
    static tamsolen::host::HostOptions options(const Options& o) {
        tamsolen::host::HostOptions h =
            o.host_1_4 ? tamsolen::host::ofx_1_4_host() : tamsolen::host::HostOptions{};
        if (o.host_name) h.name = *o.host_name;
        if (o.host_version) h.version_major = *o.host_version;
        return h;
    }

    Host host_;
    std::size_t printed_ = 0;
};

void list(Session& session) {
    Host& host = session.host();
    for (std::size_t i = 0; i < host.plugin_count(); ++i) {
        Plugin& plugin = host.plugin(i);
        session.load_and_describe(plugin, false);
        std::printf("%s\t%s\t%u.%u\n", plugin.identifier().c_str(),
                    plugin.descriptor().get_string(kOfxPropLabel).c_str(), plugin.version_major(),
                    plugin.version_minor());
        session.check(plugin.unload(), "unload");
    }
}

// JSON

std::string quoted(const std::string& s) {
    std::string out = "\"";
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

std::string number(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// A property's values as JSON: one value plain, several as an array, none as null; as_list makes
// every count an array.
std::string json_property(const PropertySet& props, const char* name, bool as_list = false) {
    const tamsolen::host::Property* p = props.find(name);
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
                items.push_back("null");
                break;
        }
    }
    if (items.size() == 1 && !as_list) return items[0];
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
    return out + "]";
}

std::string json_options(const PropertySet& props, const std::string& type) {
    const char* names = type == kOfxParamTypeStrChoice ? kOfxParamPropChoiceEnum : kOfxParamPropChoiceOption;
    const char* labels =
        type == kOfxParamTypeStrChoice ? kOfxParamPropChoiceOption : kOfxParamPropChoiceLabelOption;
    std::string out = "[";
    for (int i = 0; i < props.dimension(names); ++i) {
        std::string name = props.get_string(names, i);
        out += std::string(i ? ", " : "") + "{\"name\": " + quoted(name) +
               ", \"label\": " + quoted(props.get_string(labels, i, name)) + "}";
    }
    return out + "]";
}

void describe(Session& session) {
    Plugin& plugin = session.host().plugin(0);
    session.load_and_describe(plugin, true);
    const PropertySet& d = plugin.descriptor();
    std::string out = "{\n";
    out += "  \"identifier\": " + quoted(plugin.identifier()) + ",\n";
    out += "  \"label\": " + quoted(d.get_string(kOfxPropLabel)) + ",\n";
    out += "  \"version\": " +
           quoted(std::to_string(plugin.version_major()) + "." + std::to_string(plugin.version_minor())) +
           ",\n";
    out += "  \"clips\": [";
    auto clips = plugin.clips();
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const PropertySet& c = *clips[i].props;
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
        if (p.has(kOfxParamPropMin)) {
            out += ", \"range\": {\"min\": " + json_property(p, kOfxParamPropMin) +
                   ", \"max\": " + json_property(p, kOfxParamPropMax) + "}";
        } else {
            out += ", \"range\": null";
        }
        out += ", \"parent\": " + quoted(p.get_string(kOfxParamPropParent));
        out += std::string(", \"secret\": ") + (p.get_int(kOfxParamPropSecret) ? "true" : "false");
        if (type == kOfxParamTypeChoice || type == kOfxParamTypeStrChoice)
            out += ", \"options\": " + json_options(p, type);
        out += "}";
    }
    out += "\n  ]\n}\n";
    std::fputs(out.c_str(), stdout);
    session.check(plugin.unload(), "unload");
}

void progress(int done, int total) {
    int filled = total > 0 ? done * kProgressWidth / total : kProgressWidth;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kProgressWidth, '.');
    std::fprintf(stderr, "\r[%s] %d/%d frames", bar.c_str(), done, total);
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

void render(Session& session, const Options& o) {
    Plugin& plugin = session.host().plugin(0);
    session.load_and_describe(plugin, true);
    std::unique_ptr<Instance> instance = plugin.create_instance();
    session.print_messages();
    if (!instance) throw Failure("the plug-in refused to create an instance");

    bool input_is_pattern = false;
    bool output_is_pattern = false;
    frame_name(o.input, o.first, input_is_pattern);
    frame_name(o.output, o.first, output_is_pattern);
    if (o.last > o.first && !output_is_pattern)
        throw Failure("--output must be a frame pattern such as out.%04d.exr to write several frames");

    std::optional<Image> source;
    auto load_source = [&](int frame) {
        bool unused = false;
        std::string path = frame_name(o.input, frame, unused);
        auto image = tamsolen::host::read_image(path);
        if (!image) throw Failure(image.error());
        source = std::move(*image);
        instance->set_clip_image(kOfxImageEffectSimpleSourceClipName, &*source);
        instance->set_project_size(source->width(), source->height());
    };
    load_source(o.first);

    try {
        for (const Setting& s : o.settings) instance->set_from_text(s.name, s.value, s.frame);
    } catch (const std::invalid_argument& e) {
        throw Failure(e.what());
    }
    session.print_messages();

    int total = o.last - o.first + 1;
    bool show_progress = total > kProgressFrames;
    auto start = std::chrono::steady_clock::now();
    session.check(instance->begin_sequence(o.first, o.last), "begin the sequence");
    for (int frame = o.first; frame <= o.last; ++frame) {
        if (input_is_pattern && frame != o.first) load_source(frame);
        session.check(instance->render(frame), "render frame " + std::to_string(frame));
        bool unused = false;
        auto written = tamsolen::host::write_image(frame_name(o.output, frame, unused), instance->output());
        if (!written) throw Failure(written.error());
        if (show_progress) progress(frame - o.first + 1, total);
    }
    session.check(instance->end_sequence(o.first, o.last), "end the sequence");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    instance.reset();
    session.check(plugin.unload(), "unload");
    std::printf("rendered %d frame%s in %.3f s (%.2f frames per second)\n", total, total == 1 ? "" : "s",
                seconds, seconds > 0 ? total / seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    // OpenCV reads this once, at its first image call: set it before any.
    setenv("OPENCV_IO_ENABLE_OPENEXR", "1", 0);
    try {
        Options o = parse(argc, argv);
        Session session(o);
        if (o.list) {
            list(session);
        } else if (o.describe) {
            describe(session);
        } else {
            render(session, o);
        }
        return 0;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tamsolen-render: %s\n", e.what());
        return 1;
    }
}
