// Clips and images: the clips a plug-in defines, the images handed out and taken back, and the
// actions that size the output and say what the plug-in reads: region of definition, frames needed,
// regions of interest.

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "host/clip_preferences.h"
#include "host/host.h"
#include "host/host_objects.h"

namespace tamsolen::host {

namespace detail {

namespace {

// An output side beyond which a region of definition is taken for a mistake.
constexpr double kMaxOutputSide = 32768;
// Frames of one clip the host fetches ahead for the frames-needed action.
constexpr int kMaxFramesAhead = 64;

// The numbers carry over unscaled, since this code works at render scale 1 and pixel aspect ratio
// 1 throughout: one pixel is one canonical unit.
OfxRectD canonical(const OfxRectI& r) {
    return {double(r.x1), double(r.y1), double(r.x2), double(r.y2)};
}

// The comparisons are negated on purpose: with a NaN side, x2 > x1 is false, so the rectangle
// counts as empty instead of slipping through.
bool is_empty(const OfxRectD& r) {
    return !(r.x2 > r.x1) || !(r.y2 > r.y1);
}

// An empty rectangle adds nothing, not even its corner: {0,0,0,0} with {100,100,200,200} gives the
// second one, where a plain min and max would stretch it to the origin.
OfxRectD unite(const OfxRectD& a, const OfxRectD& b) {
    if (is_empty(a)) return b;
    if (is_empty(b)) return a;
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

Property rect_property(const OfxRectD& r) {
    return Property::of_doubles({r.x1, r.y1, r.x2, r.y2});
}

// Reads a rectangle a plug-in may have rewritten. Unless it still has exactly four values the
// result is nullopt, and callers put their own default in its place.
std::optional<OfxRectD> rect_from(const PropertySet& props, const std::string& name) {
    if (props.dimension(name) != 4) return std::nullopt;
    return OfxRectD{props.get_double(name, 0), props.get_double(name, 1), props.get_double(name, 2),
                    props.get_double(name, 3)};
}

// The project's rectangle starts at the origin; the two values of the property serve as its right
// and top sides.
OfxRectD project_extent(const Effect& e) {
    return {0, 0, e.props.get_double(kOfxImageEffectPropProjectExtent, 0),
            e.props.get_double(kOfxImageEffectPropProjectExtent, 1)};
}

// For an input this is the bounds of the picture its source gives at that time, before conversion,
// which changes the format handed out. Not connected, or nothing at this time, gives an empty
// rectangle that unite() skips.
OfxRectD clip_region(Clip& c, double time) {
    if (c.is_output()) return region_of_definition(*c.effect, time);
    if (!c.connected()) return {0, 0, 0, 0};
    const Image* raw = c.source(time);
    return raw ? canonical(raw->bounds()) : OfxRectD{0, 0, 0, 0};
}

// The region of definition a host gives an effect that leaves it to the host.
OfxRectD default_region(Effect& e, double time) {
    const std::string context = e.context();
    // A context's clip may be absent from the plug-in's description; it then counts as an empty
    // region.
    auto region_of = [&](const char* name) {
        Clip* c = e.find_clip(name);
        return c ? clip_region(*c, time) : OfxRectD{0, 0, 0, 0};
    };
    if (context == kOfxImageEffectContextGenerator) return project_extent(e);
    if (context == kOfxImageEffectContextFilter || context == kOfxImageEffectContextPaint ||
        context == kOfxImageEffectContextRetimer)
        return region_of(kOfxImageEffectSimpleSourceClipName);
    // A transition covers both pictures: 0..100 and 50..200 across give 0..200, so neither is
    // cropped.
    if (context == kOfxImageEffectContextTransition)
        return unite(region_of(kOfxImageEffectTransitionSourceFromClipName),
                     region_of(kOfxImageEffectTransitionSourceToClipName));
    // General: the union of the mandatory inputs, else of all, else the project.
    for (bool mandatory_only : {true, false}) {
        // Starts empty in each pass, so optional inputs count only when the mandatory ones yield
        // nothing. A mandatory input of 0..100 and an optional one of 50..300 give 0..100.
        OfxRectD all{0, 0, 0, 0};
        for (Clip* c : inputs(e))
            if (c->connected() && (!mandatory_only || !c->optional()))
                all = unite(all, clip_region(*c, time));
        if (!is_empty(all)) return all;
    }
    return project_extent(e);
}

// Pixel bounds of a region: rounded outwards, infinite or absurd sides replaced by the project's.
OfxRectI pixel_bounds(Effect& e, const OfxRectD& region) {
    const OfxRectD project = project_extent(e);
    OfxRectD r = region;
    // The finite test comes along with the size test because converting an infinite or NaN double
    // to int is undefined; such values must not reach the casts below.
    auto sane = [](double v) { return std::isfinite(v) && std::abs(v) <= kMaxOutputSide; };
    // Sides can each pass and still span too many pixels together, hence the area test, done in
    // double so that the product cannot overflow an int.
    const bool fits = sane(r.x1) && sane(r.x2) && sane(r.y1) && sane(r.y2) &&
                      (r.x2 - r.x1) * (r.y2 - r.y1) <= double(kMaxImagePixels);
    if (!fits) {
        e.core->record_problem("region of definition too large for an image; the project's is used");
        // One bad side replaces the whole rectangle, the good sides included.
        r = project;
    }
    // Floor and ceil keep partly covered pixels: 0.5..10.2 becomes 0..11, and -0.5 becomes -1,
    // where a cast alone would give 0.
    OfxRectI b{int(std::floor(r.x1)), int(std::floor(r.y1)), int(std::ceil(r.x2)), int(std::ceil(r.y2))};
    // An inverted region collapses to zero width or height at its lower corner, so that no
    // negative size goes further.
    if (b.x2 < b.x1) b.x2 = b.x1;
    if (b.y2 < b.y1) b.y2 = b.y1;
    return b;
}

// Asks the plug-in which frames of each input it reads around this time, keeps the answer in
// frames_needed and loads those frames. Without temporal clip access the action is not called and
// the map stays empty.
void ask_frames_needed(Effect& e, double time) {
    e.frames_needed.clear();
    if (e.props.get_int(kOfxImageEffectPropTemporalClipAccess) == 0) return;
    PropertySet in;
    in.set_double(kOfxPropTime, time);
    PropertySet out;
    // Each input is preset to the current frame alone, so a plug-in that answers for one clip only
    // leaves a valid range on the others.
    for (Clip* c : inputs(e))
        out.set(kOfxImageClipPropFrameRangePrefix + c->name, Property::of_doubles({time, time}));
    OfxStatus status = e.call(kOfxImageEffectActionGetFramesNeeded, &in, &out);
    if (status != kOfxStatOK && status != kOfxStatReplyDefault)
        e.core->record_problem("frames needed failed (" + status_name(status) +
                               "); the current frame is used");
    for (Clip* c : inputs(e)) {
        const std::string key = kOfxImageClipPropFrameRangePrefix + c->name;
        std::vector<OfxRangeD> ranges;
        // Values come in pairs of first and last; the division drops an odd one left over, so five
        // values make two ranges. After any status but OK, whatever was written to the set is
        // ignored.
        const int n = status == kOfxStatOK ? out.dimension(key) / 2 : 0;
        for (int i = 0; i < n; ++i)
            ranges.push_back({out.get_double(key, 2 * i), out.get_double(key, 2 * i + 1)});
        // An input always ends up with at least one range, the current frame, even when the
        // plug-in emptied its property.
        if (ranges.empty()) ranges.push_back({time, time});
        // Fetch what it will read, so that sources load their frames before the render.
        if (c->connected()) {
            // Counted across all ranges of the clip, not per range. The limit also ends the loop
            // for an infinite range, where adding one to f would never pass r.max.
            int fetched = 0;
            // Only whole frames inside a range are fetched: 9.5..12 loads 10, 11 and 12, and a
            // range whose first value exceeds its last loads none. The returned images are not
            // kept here.
            for (const OfxRangeD& r : ranges)
                for (double f = std::ceil(r.min); f <= r.max && fetched < kMaxFramesAhead; ++f, ++fetched)
                    c->source(f);
        }
        e.frames_needed[c->name] = std::move(ranges);
    }
}

// Asks which part of each input is needed to render the window. Each region is preset to the
// window itself, which also stands when the action fails or returns something other than four
// values.
void ask_regions_of_interest(Effect& e, double time, const OfxRectI& window) {
    PropertySet in;
    in.set_double(kOfxPropTime, time);
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    in.set(kOfxImageEffectPropRegionOfInterest, rect_property(canonical(window)));
    PropertySet out;
    for (Clip* c : inputs(e)) out.set(kOfxImageClipPropRoIPrefix + c->name, rect_property(canonical(window)));
    OfxStatus status = e.call(kOfxImageEffectActionGetRegionsOfInterest, &in, &out);
    if (status != kOfxStatOK && status != kOfxStatReplyDefault)
        e.core->record_problem("regions of interest failed (" + status_name(status) +
                               "); the render window is used");
    e.regions_of_interest.clear();
    for (Clip* c : inputs(e)) {
        // Inputs without a connection get no entry, so a lookup in regions_of_interest has to
        // allow for a missing name.
        if (!c->connected()) continue;
        auto r = status == kOfxStatOK ? rect_from(out, kOfxImageClipPropRoIPrefix + c->name) : std::nullopt;
        e.regions_of_interest[c->name] = r.value_or(canonical(window));
    }
}

}  // namespace

// A clip handle is the Clip's own address, as clip_get_handle() gives it out. The magic value
// tells a Clip from another object; a null handle is refused before it is read.
Clip* clip_from(OfxImageClipHandle handle) {
    auto* c = reinterpret_cast<Clip*>(handle);
    return c && c->magic == kClipMagic ? c : nullptr;
}

// The image a plug-in sees at a time, or null when there is none. The output clip gives the
// effect's own output image, so what the plug-in writes lands there directly; inputs give the
// source's picture in the negotiated format.
Image* Clip::image_at(double time) {
    if (is_output()) return effect->output.empty() ? nullptr : &effect->output;
    if (!source) return nullptr;
    const Image* raw = source(time);
    if (!raw) return nullptr;
    // Handed out as it is when it already has the clip's format; else converted once, however many
    // times and renders read it.
    if (raw->format() == format) return const_cast<Image*>(raw);
    // Keyed by the address of the source's image, not by its content. A first lookup creates an
    // empty slot, which the next line fills.
    Conversion& slot = converted[raw];
    if (!slot.image) slot.image = std::make_unique<Image>(raw->converted(format));
    // Marks the conversion as wanted, so the next forget_unused_conversions() keeps it.
    slot.used = true;
    return slot.image.get();
}

// Called at the start of each render. A conversion survives if it was read since the last call,
// then has its mark cleared: read in render 1 only, it outlives the start of render 2 and goes at
// the start of render 3. Erasing has to come before clearing, or every entry would be dropped.
void Clip::forget_unused_conversions() {
    std::erase_if(converted, [](const auto& entry) { return !entry.second.used; });
    for (auto& [raw, conversion] : converted) conversion.used = false;
}

// Only a description can gain clips; an instance is refused. Defining a name twice returns the
// first clip's properties untouched, so names stay unique for find_clip().
OfxStatus clip_define(OfxImageEffectHandle handle, const char* name, OfxPropertySetHandle* props) {
    Effect* e = effect_from(handle);
    if (!e || e->is_instance) return kOfxStatErrBadHandle;
    if (!name) return kOfxStatErrValue;
    if (Clip* existing = e->find_clip(name)) {
        if (props) *props = existing->props.handle();
        return kOfxStatOK;
    }
    auto clip = std::make_unique<Clip>();
    clip->effect = e;
    clip->name = name;
    PropertySet& s = clip->props;
    s.define(kOfxPropType, Property::of_strings({kOfxTypeClip}));
    s.define(kOfxPropName, Property::of_strings({name}));
    s.define(kOfxPropLabel, Property::of_strings({name}));
    s.define(kOfxPropShortLabel, Property::of_strings({name}));
    s.define(kOfxPropLongLabel, Property::of_strings({name}));
    s.define(kOfxImageEffectPropSupportedComponents, Property::of_strings({}));
    s.define(kOfxImageEffectPropTemporalClipAccess, Property::of_ints({0}));
    s.define(kOfxImageClipPropOptional, Property::of_ints({0}));
    s.define(kOfxImageClipPropIsMask, Property::of_ints({0}));
    s.define(kOfxImageEffectPropSupportsTiles, Property::of_ints({1}));
    s.define(kOfxImageClipPropFieldExtraction, Property::of_strings({kOfxImageFieldDoubled}));
    // The handle stays good after the move below: the vector takes over the pointer, while the
    // Clip itself stays where it is on the heap.
    if (props) *props = s.handle();
    e->clips.push_back(std::move(clip));
    return kOfxStatOK;
}

// Works on descriptions and instances alike. Either result may be left out by passing null.
OfxStatus clip_get_handle(OfxImageEffectHandle handle, const char* name, OfxImageClipHandle* clip,
                          OfxPropertySetHandle* props) {
    Effect* e = effect_from(handle);
    if (!e) return kOfxStatErrBadHandle;
    if (!name) return kOfxStatErrUnknown;
    Clip* c = e->find_clip(name);
    if (!c) return kOfxStatErrUnknown;
    if (clip) *clip = reinterpret_cast<OfxImageClipHandle>(c);
    if (props) *props = c->props.handle();
    return kOfxStatOK;
}

OfxStatus clip_get_property_set(OfxImageClipHandle handle, OfxPropertySetHandle* props) {
    Clip* c = clip_from(handle);
    if (!c || !props) return kOfxStatErrBadHandle;
    *props = c->props.handle();
    return kOfxStatOK;
}

// Hands out an image as a property set held by an ImageRecord in the effect's list, where it stays
// until clip_release_image() removes it. The region argument is ignored: the plug-in gets the
// whole image, with its bounds telling where it lies.
OfxStatus clip_get_image(OfxImageClipHandle handle, OfxTime time, const OfxRectD*,
                         OfxPropertySetHandle* out) {
    Clip* c = clip_from(handle);
    if (!c || !out) return kOfxStatErrBadHandle;
    Effect& e = *c->effect;
    if (!e.is_instance) return kOfxStatErrBadHandle;
    // Plug-ins fetch from their worker threads too.
    std::lock_guard lock(e.core->mutex);
    Image* image = c->image_at(time);
    if (!image) return kOfxStatFailed;

    auto record = std::make_unique<ImageRecord>();
    record->clip = c;
    record->image = image;
    void* data = image->bytes();
    const HostOptions& options = e.core->options;
    // With Metal rendering the data pointer is the device buffer made over the image's bytes, not
    // the bytes themselves. It is kept in the record because release_image() must give back the
    // same one.
    if (options.metal_render && options.metal_buffer) {
        record->device = options.metal_buffer(image->bytes(), image->byte_size());
        data = record->device;
    }
    PropertySet& s = record->props;
    // The way back from the handle to its record, which clip_release_image() relies on. The
    // record's address does not change when the list takes it over.
    s.owner = record.get();
    const OfxRectI& b = image->bounds();
    s.set_string(kOfxPropType, kOfxTypeImage);
    s.set_pointer(kOfxImagePropData, data);
    s.set(kOfxImagePropBounds, Property::of_ints({b.x1, b.y1, b.x2, b.y2}));
    s.set(kOfxImagePropRegionOfDefinition, Property::of_ints({b.x1, b.y1, b.x2, b.y2}));
    s.set_int(kOfxImagePropRowBytes, image->row_bytes());
    // Depth and components are read from the clip's properties, not from the image, so names set
    // through set_clip_format() show up on its images too.
    s.set_string(kOfxImageEffectPropPixelDepth,
                 c->props.get_string(kOfxImageEffectPropPixelDepth, 0, kOfxBitDepthFloat));
    s.set_string(kOfxImageEffectPropComponents,
                 c->props.get_string(kOfxImageEffectPropComponents, 0, kOfxImageComponentRGBA));
    s.set_string(kOfxImageEffectPropPreMultiplication,
                 c->props.get_string(kOfxImageEffectPropPreMultiplication, 0, kOfxImageUnPreMultiplied));
    s.set_double(kOfxImagePropPixelAspectRatio, 1.0);
    s.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    s.set_string(kOfxImagePropField, kOfxImageFieldNone);
    s.set_string(kOfxImagePropUniqueIdentifier, c->name + "@" + std::to_string(time));
    *out = s.handle();
    e.images.push_back(std::move(record));
    return kOfxStatOK;
}

// Gives back only the device buffer. The caller erases the record afterwards, since the record and
// its image are still read here.
void release_image(Core& core, ImageRecord& record) {
    const HostOptions& options = core.options;
    if (record.device && options.metal_buffer_release)
        options.metal_buffer_release(record.device, record.image->bytes(), record.image->byte_size());
}

OfxStatus clip_release_image(OfxPropertySetHandle handle) {
    PropertySet* props = PropertySet::from(handle);
    if (!props) return kOfxStatErrBadHandle;
    // An image's property set knows its record; the record knows the instance that handed it out.
    auto* record = static_cast<ImageRecord*>(props->owner);
    // The type is compared before the record's clip is read: a property set of another kind may
    // have an owner that is no ImageRecord.
    if (!record || props->get_string(kOfxPropType) != kOfxTypeImage || !record->clip)
        return kOfxStatErrBadHandle;
    Effect& e = *record->clip->effect;
    std::lock_guard lock(e.core->mutex);
    // The record is looked up by address in its effect's list, and only one found there is
    // released; erasing it also ends the life of the property set behind the handle.
    for (auto it = e.images.begin(); it != e.images.end(); ++it) {
        if (it->get() == record) {
            release_image(*e.core, *record);
            e.images.erase(it);
            return kOfxStatOK;
        }
    }
    return kOfxStatErrBadHandle;
}

// An input's region is worked out afresh under the lock. For the output the action is not run
// again, as a plug-in asking from within that action would otherwise call itself without end;
// before any region is known, the project's answers.
OfxStatus clip_get_region_of_definition(OfxImageClipHandle handle, OfxTime time, OfxRectD* bounds) {
    Clip* c = clip_from(handle);
    if (!c || !bounds) return kOfxStatErrBadHandle;
    if (!c->effect->is_instance) return kOfxStatErrBadHandle;
    if (c->is_output()) {
        // Asked from inside the region-of-definition action too: the last one found answers.
        *bounds = c->effect->last_region_of_definition.value_or(project_extent(*c->effect));
        return kOfxStatOK;
    }
    std::lock_guard lock(c->effect->core->mutex);
    *bounds = clip_region(*c, time);
    return kOfxStatOK;
}

// Builds an instance's clip from the described one: the described properties are copied first, so
// supported components and flags carry over, then those only an instance has are set on top.
// Adding it to the instance's clips is left to the caller.
std::unique_ptr<Clip> make_clip_instance(const Clip& dc, Effect& instance) {
    auto c = std::make_unique<Clip>();
    c->effect = &instance;
    c->name = dc.name;
    c->props = dc.props;
    PropertySet& cp = c->props;
    cp.set_string(kOfxImageEffectPropPreMultiplication, kOfxImageUnPreMultiplied);
    cp.set_double(kOfxImagePropPixelAspectRatio, 1.0);
    cp.set_double(kOfxImageEffectPropFrameRate, 24.0);
    cp.set_double(kOfxImageEffectPropUnmappedFrameRate, 24.0);
    cp.set(kOfxImageEffectPropFrameRange, Property::of_doubles({0, 0}));
    cp.set(kOfxImageEffectPropUnmappedFrameRange, Property::of_doubles({0, 0}));
    cp.set_string(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    cp.set_int(kOfxImageClipPropContinuousSamples, 0);
    if (instance.core->options.vendor_clip_properties) cp.set_int(kOfxImageClipPropThumbnail, 0);
    // Last, as it writes connection, depth and components over the copied properties.
    show_clip(*c);
    return c;
}

// The output's region in canonical units, before any rounding to pixels. The action's result is
// preset with the host's default, which stands when the plug-in replies default, fails, or answers
// OK with a malformed rectangle.
OfxRectD region_of_definition(Effect& e, double time) {
    const OfxRectD fallback = default_region(e, time);
    PropertySet in;
    in.set_double(kOfxPropTime, time);
    in.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    PropertySet out;
    out.set(kOfxImageEffectPropRegionOfDefinition, rect_property(fallback));
    OfxStatus status = e.call(kOfxImageEffectActionGetRegionOfDefinition, &in, &out);
    OfxRectD region = fallback;
    if (status == kOfxStatOK) {
        region = rect_from(out, kOfxImageEffectPropRegionOfDefinition).value_or(fallback);
    } else if (status != kOfxStatReplyDefault) {
        e.core->record_problem("region of definition failed (" + status_name(status) +
                               "); the default is used");
    }
    // Kept for clip_get_region_of_definition(), which answers from here for the output clip.
    e.last_region_of_definition = region;
    return region;
}

// The preferences are settled first, so the region action runs with current clip properties.
OfxRectI output_bounds(Effect& e, double time) {
    refresh_preferences(e, time);
    const OfxRectD region = region_of_definition(e, time);
    // Fixed bounds win and skip the size checks of pixel_bounds(). The region is asked for even
    // then, because it also updates last_region_of_definition.
    return e.output_bounds ? *e.output_bounds : pixel_bounds(e, region);
}

// Runs what must precede a render, in order: stale conversions go before any input is read anew,
// and the bounds come before the regions of interest, which need a render window. Without a given
// window the full bounds are rendered.
void prepare_render(Effect& e, double time, std::optional<OfxRectI> window, OfxRectI& bounds,
                    OfxRectI& render_window) {
    for (auto& c : e.clips) c->forget_unused_conversions();
    bounds = output_bounds(e, time);
    render_window = window.value_or(bounds);
    ask_frames_needed(e, time);
    ask_regions_of_interest(e, time, render_window);
}

}  // namespace detail

using detail::Clip;
using detail::Effect;

namespace {

// Throws on an unknown name and lists the names that exist, so a misspelt one is easy to spot.
Clip& require_clip(Effect& e, const std::string& name) {
    Clip* c = e.find_clip(name);
    if (!c) {
        std::string names;
        for (const auto& k : e.clips) {
            if (!names.empty()) names += ", ";
            names += k->name;
        }
        throw std::invalid_argument("the plug-in has no clip \"" + name + "\" (its clips: " + names + ")");
    }
    return *c;
}

Clip& require_input(Effect& e, const std::string& name) {
    Clip& c = require_clip(e, name);
    if (c.is_output()) throw std::invalid_argument("\"" + name + "\" is the output clip");
    return c;
}

}  // namespace

// One image serves every time. Only its pointer is kept, so the image must outlive its use as a
// source; null disconnects the clip.
void Instance::set_clip_image(const std::string& clip, const Image* image) {
    if (image) {
        set_clip_source(clip, [image](double) { return image; });
    } else {
        set_clip_source(clip, {});
    }
}

void Instance::set_clip_source(const std::string& clip, ImageSource source) {
    Clip& c = require_input(*effect_, clip);
    // Read before the source is replaced, to tell below whether the connection changed.
    const bool was_connected = c.connected();
    c.source = std::move(source);
    // Conversions are filed under the old source's image addresses, which mean nothing for the new
    // source.
    c.converted.clear();
    // Swapping one picture for another does not call for new preferences here; a different format
    // is noticed by the next refresh, which compares what the inputs hold.
    if (c.connected() != was_connected) detail::preferences_changed(*effect_);
    detail::show_clip(c);
}

std::vector<std::string> Instance::input_clips() const {
    std::vector<std::string> out;
    for (const auto& c : effect_->clips)
        if (!c->is_output()) out.push_back(c->name);
    return out;
}

bool Instance::clip_connected(const std::string& clip) const {
    return require_clip(*effect_, clip).connected();
}

// Not const, because it may first run the clip preferences action, at the effect's current time.
PixelFormat Instance::clip_format(const std::string& clip) {
    Clip& c = require_clip(*effect_, clip);
    detail::refresh_preferences(*effect_, effect_->time);
    return c.format;
}

PropertySet& Instance::clip_props(const std::string& clip) {
    return require_clip(*effect_, clip).props;
}

// With nullopt the bounds follow the region of definition again, as output_bounds() shows.
void Instance::set_output_format(std::optional<OfxRectI> bounds, int row_padding) {
    effect_->output_bounds = bounds;
    effect_->output_padding = row_padding;
}

const Image& Instance::output() const {
    return effect_->output;
}

// Exchanges the two images: the caller receives the current output, and the effect holds the
// caller's image in its place.
void Instance::swap_output(Image& other) {
    std::swap(effect_->output, other);
}

double Instance::render_seconds() const {
    return effect_->render_seconds;
}

// Applies to every clip, the output included. Without a value the property is removed altogether,
// which a plug-in can tell apart from a value of 0.
void Instance::set_thumbnail(std::optional<int> value) {
    for (auto& c : effect_->clips) {
        if (value) {
            c->props.set_int(kOfxImageClipPropThumbnail, *value);
        } else {
            c->props.remove(kOfxImageClipPropThumbnail);
        }
    }
}

void Instance::set_thumbnail_render(bool thumbnail) {
    effect_->thumbnail_render = thumbnail;
}

// Changes what the clip says, not what it delivers: images are still converted to c.format. The
// names are not checked against the known ones, and show_format() writes them again after each
// negotiation, so they last.
void Instance::set_clip_format(const std::string& clip, const std::string& depth,
                               const std::string& components) {
    Clip& c = require_clip(*effect_, clip);
    c.stated = std::pair{depth, components};
    c.props.set_string(kOfxImageEffectPropPixelDepth, depth);
    c.props.set_string(kOfxImageEffectPropComponents, components);
}

// Size and extent are set alike, so the project fills its whole extent. The extent is what
// generators and regions too large for an image fall back on.
void Instance::set_project_size(double width, double height) {
    effect_->props.set(kOfxImageEffectPropProjectSize, Property::of_doubles({width, height}));
    effect_->props.set(kOfxImageEffectPropProjectExtent, Property::of_doubles({width, height}));
}

void Instance::set_frame_range(double first, double last) {
    Effect& e = *effect_;
    e.frame_range = {first, last};
    // Both ends count: frames 1 to 10 last 10 frames, and a single frame lasts 1.
    e.props.set_double(kOfxImageEffectInstancePropEffectDuration, last - first + 1);
    for (auto& c : e.clips) {
        c->props.set(kOfxImageEffectPropFrameRange, Property::of_doubles({first, last}));
        c->props.set(kOfxImageEffectPropUnmappedFrameRange, Property::of_doubles({first, last}));
    }
}

// Brings the preferences up to date before asking, as output_bounds() does for a render. The
// result is neither rounded nor replaced by fixed output bounds.
OfxRectD Instance::region_of_definition(double time) {
    detail::refresh_preferences(*effect_, time);
    return detail::region_of_definition(*effect_, time);
}

// As left by the last prepare_render(), with an entry for each input connected at that time.
const std::map<std::string, OfxRectD>& Instance::regions_of_interest() const {
    return effect_->regions_of_interest;
}

// Empty when the plug-in has no temporal clip access; otherwise it has an entry for every input,
// connected or not.
const std::map<std::string, std::vector<OfxRangeD>>& Instance::frames_needed() const {
    return effect_->frames_needed;
}

}  // namespace tamsolen::host
