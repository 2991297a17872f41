// Clips and images: the clips a plug-in defines, what each instance's clips say about their
// pixels, the images handed out and taken back, and the output the host keeps.

#include <mutex>
#include <stdexcept>

#include "host/host.h"
#include "host/host_objects.h"

namespace tamsolen::host {

namespace detail {

Clip* clip_from(OfxImageClipHandle handle) {
    auto* c = reinterpret_cast<Clip*>(handle);
    return c && c->magic == kClipMagic ? c : nullptr;
}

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
    s.define(kOfxImageEffectPropSupportedComponents, Property::of_strings({}));
    s.define(kOfxImageEffectPropTemporalClipAccess, Property::of_ints({0}));
    s.define(kOfxImageClipPropOptional, Property::of_ints({0}));
    s.define(kOfxImageClipPropIsMask, Property::of_ints({0}));
    s.define(kOfxImageEffectPropSupportsTiles, Property::of_ints({1}));
    s.define(kOfxImageClipPropFieldExtraction, Property::of_strings({kOfxImageFieldDoubled}));
    if (props) *props = s.handle();
    e->clips.push_back(std::move(clip));
    return kOfxStatOK;
}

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

OfxStatus clip_get_image(OfxImageClipHandle handle, OfxTime time, const OfxRectD*,
                         OfxPropertySetHandle* out) {
    Clip* c = clip_from(handle);
    if (!c || !out) return kOfxStatErrBadHandle;
    Effect& e = *c->effect;
    Image* image = nullptr;
    if (c->name == kOfxImageEffectOutputClipName) {
        if (!e.output.empty()) image = &e.output;
    } else if (c->image) {
        image = const_cast<Image*>(c->image);
    }
    if (!image) return kOfxStatFailed;

    auto record = std::make_unique<ImageRecord>();
    record->clip = c;
    record->image = image;
    void* data = image->data();
    const HostOptions& options = e.core->options;
    if (options.metal_render && options.metal_buffer) {
        record->device = options.metal_buffer(image->data(), image->byte_size());
        data = record->device;
    }
    PropertySet& s = record->props;
    s.owner = record.get();
    const OfxRectI& b = image->bounds();
    s.set_string(kOfxPropType, kOfxTypeImage);
    s.set_pointer(kOfxImagePropData, data);
    s.set(kOfxImagePropBounds, Property::of_ints({b.x1, b.y1, b.x2, b.y2}));
    s.set(kOfxImagePropRegionOfDefinition, Property::of_ints({b.x1, b.y1, b.x2, b.y2}));
    s.set_int(kOfxImagePropRowBytes, image->row_bytes());
    s.set_string(kOfxImageEffectPropPixelDepth,
                 c->props.get_string(kOfxImageEffectPropPixelDepth, 0, kOfxBitDepthFloat));
    s.set_string(kOfxImageEffectPropComponents,
                 c->props.get_string(kOfxImageEffectPropComponents, 0, kOfxImageComponentRGBA));
    s.set_string(kOfxImageEffectPropPreMultiplication, kOfxImageUnPreMultiplied);
    s.set_double(kOfxImagePropPixelAspectRatio, 1.0);
    s.set(kOfxImageEffectPropRenderScale, Property::of_doubles({1.0, 1.0}));
    s.set_string(kOfxImagePropField, kOfxImageFieldNone);
    s.set_string(kOfxImagePropUniqueIdentifier, c->name + "@" + std::to_string(time));
    *out = s.handle();
    std::lock_guard lock(e.core->mutex);
    e.images.push_back(std::move(record));
    return kOfxStatOK;
}

void release_image(Core& core, ImageRecord& record) {
    const HostOptions& options = core.options;
    if (record.device && options.metal_buffer_release)
        options.metal_buffer_release(record.device, record.image->data(), record.image->byte_size());
}

OfxStatus clip_release_image(OfxPropertySetHandle handle) {
    PropertySet* props = PropertySet::from(handle);
    if (!props) return kOfxStatErrBadHandle;
    // An image's property set knows its record; the record knows the instance that handed it out.
    auto* record = static_cast<ImageRecord*>(props->owner);
    if (!record || props->get_string(kOfxPropType) != kOfxTypeImage || !record->clip)
        return kOfxStatErrBadHandle;
    Effect& e = *record->clip->effect;
    std::lock_guard lock(e.core->mutex);
    for (auto it = e.images.begin(); it != e.images.end(); ++it) {
        if (it->get() == record) {
            release_image(*e.core, *record);
            e.images.erase(it);
            return kOfxStatOK;
        }
    }
    return kOfxStatErrBadHandle;
}

OfxStatus clip_get_region_of_definition(OfxImageClipHandle handle, OfxTime, OfxRectD* bounds) {
    Clip* c = clip_from(handle);
    if (!c || !bounds) return kOfxStatErrBadHandle;
    const Image* image = c->name == kOfxImageEffectOutputClipName ? &c->effect->output : c->image;
    if (!image || image->empty()) {
        double w = c->effect->props.get_double(kOfxImageEffectPropProjectSize, 0);
        double h = c->effect->props.get_double(kOfxImageEffectPropProjectSize, 1);
        *bounds = {0, 0, w, h};
        return kOfxStatOK;
    }
    const OfxRectI& b = image->bounds();
    *bounds = {double(b.x1), double(b.y1), double(b.x2), double(b.y2)};
    return kOfxStatOK;
}

std::unique_ptr<Clip> make_clip_instance(const Clip& dc, Effect& instance) {
    auto c = std::make_unique<Clip>();
    c->effect = &instance;
    c->name = dc.name;
    c->props = dc.props;
    PropertySet& cp = c->props;
    cp.set_string(kOfxImageEffectPropPixelDepth, kOfxBitDepthFloat);
    cp.set_string(kOfxImageEffectPropComponents, kOfxImageComponentRGBA);
    cp.set_string(kOfxImageClipPropUnmappedPixelDepth, kOfxBitDepthFloat);
    cp.set_string(kOfxImageClipPropUnmappedComponents, kOfxImageComponentRGBA);
    cp.set_string(kOfxImageEffectPropPreMultiplication, kOfxImageUnPreMultiplied);
    cp.set_double(kOfxImagePropPixelAspectRatio, 1.0);
    cp.set_double(kOfxImageEffectPropFrameRate, 24.0);
    cp.set_double(kOfxImageEffectPropUnmappedFrameRate, 24.0);
    cp.set(kOfxImageEffectPropFrameRange, Property::of_doubles({0, 0}));
    cp.set(kOfxImageEffectPropUnmappedFrameRange, Property::of_doubles({0, 0}));
    cp.set_int(kOfxImageClipPropConnected, 1);
    cp.set_string(kOfxImageClipPropFieldOrder, kOfxImageFieldNone);
    cp.set_int(kOfxImageClipPropContinuousSamples, 0);
    if (instance.core->options.vendor_clip_properties) cp.set_int(kOfxImageClipPropThumbnail, 0);
    return c;
}

OfxRectI output_bounds(Effect& e) {
    if (e.output_bounds) return *e.output_bounds;
    for (auto& c : e.clips)
        if (c->name != kOfxImageEffectOutputClipName && c->image) return c->image->bounds();
    return {0, 0, int(e.props.get_double(kOfxImageEffectPropProjectSize, 0)),
            int(e.props.get_double(kOfxImageEffectPropProjectSize, 1))};
}

}  // namespace detail

using detail::Effect;

void Instance::set_clip_image(const std::string& clip, const Image* image) {
    detail::Clip* c = effect_->find_clip(clip);
    if (!c) throw std::invalid_argument("the plug-in has no clip \"" + clip + "\"");
    c->image = image;
}

void Instance::set_output_format(std::optional<OfxRectI> bounds, int row_padding) {
    effect_->output_bounds = bounds;
    effect_->output_padding = row_padding;
}

const Image& Instance::output() const {
    return effect_->output;
}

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

void Instance::set_clip_format(const std::string& clip, const std::string& depth,
                               const std::string& components) {
    detail::Clip* c = effect_->find_clip(clip);
    if (!c) throw std::invalid_argument("the plug-in has no clip \"" + clip + "\"");
    c->props.set_string(kOfxImageEffectPropPixelDepth, depth);
    c->props.set_string(kOfxImageEffectPropComponents, components);
}

void Instance::set_project_size(double width, double height) {
    effect_->props.set(kOfxImageEffectPropProjectSize, Property::of_doubles({width, height}));
    effect_->props.set(kOfxImageEffectPropProjectExtent, Property::of_doubles({width, height}));
}

}  // namespace tamsolen::host
