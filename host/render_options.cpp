#include "host/render_options.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/image_io.h"

namespace tamsolen::host::render {

namespace {

constexpr const char* kUsage =
    "usage: tamsolen-render --bundle DIR --list\n"
    "       tamsolen-render --bundle DIR --describe [--plugin ID] [--context NAME]\n"
    "       tamsolen-render --bundle DIR [--input [CLIP=]IN]... --output OUT [--frames A-B]\n"
    "                       [--plugin ID] [--context NAME] [--depth 8|16|half|float]\n"
    "                       [--set NAME=VALUE]... [--set NAME@FRAME=VALUE]...\n"
    "                       [--host-name NAME] [--host-version MAJOR] [--host-level 1.4]\n"
    "                       [--compression none|rle|zips|zip|piz|pxr24|b44|b44a|dwaa|dwab]\n"
    "IN is one image (used for every frame) or a printf pattern such as in.%04d.png; a plain IN feeds\n"
    "the clip \"Source\", CLIP=IN any input clip. OUT is a printf pattern (a plain name when rendering\n"
    "one frame), written at the depth of the first input unless --depth says otherwise; EXR frames are\n"
    "compressed with --compression (zips by default). Frames are written while the next ones render.\n"
    "NAME of a context: filter, general, generator, transition (the plug-in's first of these by default).\n";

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

tamsolen::host::Depth to_depth(const std::string& text) {
    using tamsolen::host::Depth;
    if (text == "8") return Depth::Byte;
    if (text == "16") return Depth::Short;
    if (text == "half") return Depth::Half;
    if (text == "float" || text == "32") return Depth::Float;
    throw Failure("--depth takes 8, 16, half or float, not \"" + text + "\"");
}

}  // namespace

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
            o.inputs.push_back(next(i, "--input"));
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
        } else if (a == "--plugin") {
            o.plugin = next(i, "--plugin");
        } else if (a == "--context") {
            o.context = next(i, "--context");
        } else if (a == "--depth") {
            o.depth = to_depth(next(i, "--depth"));
        } else if (a == "--host-name") {
            o.host_name = next(i, "--host-name");
        } else if (a == "--host-version") {
            o.host_version = to_int(next(i, "--host-version"), "--host-version");
        } else if (a == "--host-level") {
            const std::string level = next(i, "--host-level");
            if (level != "1.4") throw Failure("--host-level knows only 1.4, not \"" + level + "\"");
            o.host_1_4 = true;
        } else if (a == "--compression") {
            o.compression = next(i, "--compression");
            if (!tamsolen::host::is_exr_compression(*o.compression))
                throw Failure(
                    "--compression takes none, rle, zips, zip, piz, pxr24, b44, b44a, dwaa or dwab, not \"" +
                    *o.compression + "\"");
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            throw Failure("unknown argument \"" + a + "\"\n" + kUsage);
        }
    }
    if (o.bundle.empty()) throw Failure(std::string("--bundle is required\n") + kUsage);
    if (!o.list && !o.describe && o.output.empty())
        throw Failure(
            std::string(
                "give --list, --describe, or --output (with --input for effects that take images)\n") +
            kUsage);
    return o;
}

}  // namespace tamsolen::host::render
