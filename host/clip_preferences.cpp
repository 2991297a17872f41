// Clip preferences: the depth and components each clip of an instance hands its images out in,
// the host's defaults first, then what the plug-in makes of them; and the properties that say so.

#include "host/clip_preferences.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "host/host_objects.h"

namespace tamsolen::host::detail {

namespace {

// The depths the host holds images in, shallowest first.
constexpr Depth kHostDepths[] = {Depth::Byte, Depth::Short, Depth::Float};

int rank(Depth d) {
    return d == Depth::Byte ? 0 : d == Depth::Short ? 1 : 2;
}

// The depths the plug-in lists that the host holds images in.
std::vector<Depth> supported_depths(const Effect& e) {
    std::vector<Depth> out;
    for (int i = 0; i < e.props.dimension(kOfxImageEffectPropSupportedPixelDepths); ++i)
        if (auto d = depth_from_ofx(e.props.get_string(kOfxImageEffectPropSupportedPixelDepths, i)))
            out.push_back(*d);
    return out;
}

std::vector<Components> supported_components(const Clip& c) {
    std::vector<Components> out;
    for (int i = 0; i < c.props.dimension(kOfxImageEffectPropSupportedComponents); ++i)
        if (auto k = components_from_ofx(c.props.get_string(kOfxImageEffectPropSupportedComponents, i)))
            out.push_back(*k);
    return out;
}

// The same depth when the plug-in takes it; else the next deeper one it takes; else its deepest.
Depth nearest_depth(const std::vector<Depth>& supported, Depth wanted) {
    std::optional<Depth> deeper;
    std::optional<Depth> deepest;
    for (Depth d : kHostDepths) {
        if (std::find(supported.begin(), supported.end(), d) == supported.end()) continue;
        if (d == wanted) return d;
        if (!deeper && rank(d) > rank(wanted)) deeper = d;
        deepest = d;
    }
    return deeper.value_or(deepest.value_or(Depth::Float));
}

// The same components when the clip takes them; else the nearest in meaning.
Components nearest_components(const std::vector<Components>& supported, Components wanted) {
    static constexpr Components kOrder[3][3] = {
        {Components::RGBA, Components::RGB, Components::Alpha},
        {Components::RGB, Components::RGBA, Components::Alpha},
        {Components::Alpha, Components::RGBA, Components::RGB},
    };
    const auto& order = kOrder[wanted == Components::RGBA ? 0 : wanted == Components::RGB ? 1 : 2];
    for (Components k : order)
        if (std::find(supported.begin(), supported.end(), k) != supported.end()) return k;
    return wanted;
}

// Pictures read from files are straight (unpremultiplied) when they have an alpha, else opaque.
const char* premultiplication_of(Components raw) {
    return raw == Components::RGBA ? kOfxImageUnPreMultiplied : kOfxImageOpaque;
}

// The input whose picture the output follows by default: the first connected one that is not a
// mask, the mandatory ones first.
Clip* main_input(Effect& e) {
    for (bool mandatory_only : {true, false})
        for (Clip* c : inputs(e))
            if (c->connected() && !c->is_mask() && (!mandatory_only || !c->optional())) return c;
    return nullptr;
}

// The clip's properties as they follow from its connection and format.
void show_format(Clip& c) {
    PropertySet& p = c.props;
    p.set_int(kOfxImageClipPropConnected, c.connected() ? 1 : 0);
    if (!c.connected()) {
        for (const char* key : {kOfxImageEffectPropPixelDepth, kOfxImageClipPropUnmappedPixelDepth})
            p.set_string(key, kOfxBitDepthNone);
        for (const char* key : {kOfxImageEffectPropComponents, kOfxImageClipPropUnmappedComponents})
            p.set_string(key, kOfxImageComponentNone);
    } else {
        p.set_string(kOfxImageEffectPropPixelDepth, ofx_name(c.format.depth));
        p.set_string(kOfxImageEffectPropComponents, ofx_name(c.format.components));
        p.set_string(kOfxImageClipPropUnmappedPixelDepth, ofx_name(c.unmapped.depth));
        p.set_string(kOfxImageClipPropUnmappedComponents, ofx_name(c.unmapped.components));
    }
    if (c.stated) {
        p.set_string(kOfxImageEffectPropPixelDepth, c.stated->first);
        p.set_string(kOfxImageEffectPropComponents, c.stated->second);
    }
}

// Reads back what the plug-in chose, keeping the host's choice where the plug-in named something its
// own description rules out.
void apply_choice(Effect& e, Clip& c, const PropertySet& out, const std::vector<Depth>& depths) {
    const std::string comps = out.get_string(kOfxImageClipPropComponentsPrefix + c.name);
    const std::string depth = out.get_string(kOfxImageClipPropDepthPrefix + c.name);
    auto k = components_from_ofx(comps);
    auto supported = supported_components(c);
    if (k && (supported.empty() || std::find(supported.begin(), supported.end(), *k) != supported.end())) {
        c.format.components = *k;
    } else if (comps != ofx_name(c.format.components)) {
        e.core->record_problem("clip preferences: clip \"" + c.name + "\" cannot take components \"" + comps +
                               "\"");
    }
    auto d = depth_from_ofx(depth);
    if (d && std::find(depths.begin(), depths.end(), *d) != depths.end()) {
        c.format.depth = *d;
    } else if (depth != ofx_name(c.format.depth)) {
        e.core->record_problem("clip preferences: clip \"" + c.name + "\" cannot take depth \"" + depth +
                               "\"");
    }
}

// The clip preferences: the host's defaults, then what the plug-in makes of them.
void negotiate(Effect& e) {
    std::vector<Depth> depths = supported_depths(e);
    if (depths.empty()) depths = {Depth::Float};
    const bool multiple = e.core->options.multiple_clip_depths &&
                          e.props.get_int(kOfxImageEffectPropSupportsMultipleClipDepths) != 0;

    // One depth for every clip, unless both sides take several: that of the deepest picture in.
    std::optional<Depth> deepest;
    for (Clip* c : inputs(e))
        if (c->connected() && (!deepest || rank(c->unmapped.depth) > rank(*deepest)))
            deepest = c->unmapped.depth;
    const Depth shared = nearest_depth(depths, deepest.value_or(Depth::Float));

    Clip* main = main_input(e);
    PropertySet out;
    for (auto& c : e.clips) {
        if (!c->connected()) {
            out.set_string(kOfxImageClipPropComponentsPrefix + c->name, kOfxImageComponentNone);
            out.set_string(kOfxImageClipPropDepthPrefix + c->name, kOfxBitDepthNone);
            out.set_double(kOfxImageClipPropPARPrefix + c->name, 1.0);
            continue;
        }
        const PixelFormat from = c->is_output() ? (main ? main->unmapped : PixelFormat{}) : c->unmapped;
        c->format.components = nearest_components(supported_components(*c), from.components);
        c->format.depth = multiple ? nearest_depth(depths, from.depth) : shared;
        out.set_string(kOfxImageClipPropComponentsPrefix + c->name, ofx_name(c->format.components));
        out.set_string(kOfxImageClipPropDepthPrefix + c->name, ofx_name(c->format.depth));
        out.set_double(kOfxImageClipPropPARPrefix + c->name, 1.0);
    }
    const char* premultiplication =
        main ? premultiplication_of(main->unmapped.components) : kOfxImagePreMultiplied;
    out.set_string(kOfxImageEffectPropPreMultiplication, premultiplication);
    out.set_double(kOfxImageEffectPropFrameRate, e.props.get_double(kOfxImageEffectPropFrameRate, 0, 24.0));
    out.set_string(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    out.set_int(kOfxImageClipPropContinuousSamples, 0);
    out.set_int(kOfxImageEffectFrameVarying, 0);

    OfxStatus status = e.call(kOfxImageEffectActionGetClipPreferences, nullptr, &out);
    if (status == kOfxStatOK) {
        for (auto& c : e.clips)
            if (c->connected()) apply_choice(e, *c, out, depths);
    } else if (status != kOfxStatReplyDefault) {
        e.core->record_problem("clip preferences failed (" + status_name(status) +
                               "); the host's defaults stand");
    }

    for (auto& c : e.clips) {
        c->converted.clear();
        PropertySet& p = c->props;
        p.set_double(kOfxImagePropPixelAspectRatio, 1.0);
        if (c->is_output()) {
            if (status == kOfxStatOK) {
                p.set_string(kOfxImageEffectPropPreMultiplication,
                             out.get_string(kOfxImageEffectPropPreMultiplication, 0, premultiplication));
                p.set_double(kOfxImageEffectPropFrameRate,
                             out.get_double(kOfxImageEffectPropFrameRate, 0, 24.0));
                p.set_string(kOfxImageClipPropFieldOrder,
                             out.get_string(kOfxImageClipPropFieldOrder, 0, kOfxImageFieldNone));
                p.set_int(kOfxImageClipPropContinuousSamples,
                          out.get_int(kOfxImageClipPropContinuousSamples));
            } else {
                p.set_string(kOfxImageEffectPropPreMultiplication, premultiplication);
            }
        } else {
            p.set_string(kOfxImageEffectPropPreMultiplication, premultiplication_of(c->unmapped.components));
        }
        show_format(*c);
    }
    e.preferences_current = true;
}

// Reads what each connected input holds now; a change calls for new clip preferences.
void look_at_inputs(Effect& e, double time) {
    for (Clip* c : inputs(e)) {
        if (!c->connected()) continue;
        const Image* raw = c->source(time);
        if (!raw) continue;  // nothing at this time: it keeps what it held
        if (raw->format() != c->unmapped) {
            c->unmapped = raw->format();
            e.preferences_current = false;
        }
    }
}

}  // namespace

std::vector<Clip*> inputs(Effect& e) {
    std::vector<Clip*> out;
    for (auto& c : e.clips)
        if (!c->is_output()) out.push_back(c.get());
    return out;
}

void preferences_changed(Effect& e) {
    e.preferences_current = false;
}

void refresh_preferences(Effect& e, double time) {
    look_at_inputs(e, time);
    if (!e.preferences_current) negotiate(e);
}

void show_clip(Clip& c) {
    show_format(c);
}

}  // namespace tamsolen::host::detail
