/*
 * Wraps the OFX C suites in C++ objects and turns the host's action calls into virtual calls on
 * them. mainEntry() receives an action, dispatch() picks its branch, unpacks the in-arguments into
 * a struct and calls the plug-in's factory or the ImageEffect whose pointer is stored in the
 * handle's property set. Descriptors are cached per host handle; clips and parameters are made on
 * first request and belong to the descriptor or effect that handed them out, while fetched images
 * belong to the caller. Failures travel as exceptions, which mainEntry() turns into status codes.
 * The load action has to come first, because it fetches the suites that the rest calls through.
 */
#include "openfx/support/ofxs_image_effect.h"

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "openfx/support/ofxs_interact.h"

namespace OFX {

namespace {

// Callers use the result without a null test, since a missing suite is reported by exception here.
// Code that must not throw, such as ~Image(), tests gEffectSuite itself instead.
const OfxImageEffectSuiteV1* effect_suite() {
    if (!Private::gEffectSuite) throwHostMissingSuiteException(kOfxImageEffectSuite);
    return Private::gEffectSuite;
}

const OfxParameterSuiteV1* param_suite() {
    if (!Private::gParamSuite) throwHostMissingSuiteException(kOfxParameterSuite);
    return Private::gParamSuite;
}

// Some properties, the GPU support flags among them, hold the text "true" or "false" where others
// hold an int.
const char* bool_string(bool value) {
    return value ? "true" : "false";
}

// Falls back unless the property has at least two values. A host that does not know the property
// reports a dimension of 0 here, because the query does not throw, so a missing render scale
// becomes {1, 1} and not {0, 0}.
OfxPointD get_point(const PropertySet& props, const char* name, OfxPointD fallback) {
    if (props.propGetDimension(name, false) < 2) return fallback;
    return {props.propGetDouble(name, 0, false), props.propGetDouble(name, 1, false)};
}

// Reads x1, y1, x2, y2 from indexes 0 to 3. There is no fallback: a missing property gives four
// zeros, which is an empty rectangle.
OfxRectI get_rect(const PropertySet& props, const char* name) {
    return {props.propGetInt(name, 0, false), props.propGetInt(name, 1, false),
            props.propGetInt(name, 2, false), props.propGetInt(name, 3, false)};
}

// Answers 0 for the None and Custom kinds, which have no component count known here.
int component_count(PixelComponentEnum components) {
    switch (components) {
        case ePixelComponentRGBA:
            return 4;
        case ePixelComponentRGB:
            return 3;
        case ePixelComponentAlpha:
            return 1;
        default:
            return 0;
    }
}

// The one object per parameter name, made on first use; a second use must ask for the same kind.
template <class T, class Base, class Make>
T* find_or_make(std::map<std::string, std::unique_ptr<Base>>& cache, const std::string& name,
                ParamTypeEnum type, Make make) {
    // The type tag justifies the static_cast: a cached object whose getType() equals the requested
    // type was made as a T. The same name asked for as another kind throws and leaves the cached
    // object in place.
    if (auto it = cache.find(name); it != cache.end()) {
        if (it->second->getType() != type) throw Exception::TypeRequest(name);
        return static_cast<T*>(it->second.get());
    }
    // If make() throws, nothing has been cached yet, so a later request for the name tries again.
    std::unique_ptr<T> made = make();
    // Taken before the move empties made. The object itself stays put on the heap, so the pointer
    // remains valid however much the map grows, until the cache is destroyed.
    T* result = made.get();
    cache.emplace(name, std::move(made));
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ClipDescriptor

ClipDescriptor::ClipDescriptor(const std::string& name, OfxPropertySetHandle props)
    : name_(name), props_(props) {}

// The host has to accept the plain label, or this throws. The short and long labels are optional:
// their failures are ignored.
void ClipDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                               const std::string& longLabel) {
    props_.propSetString(kOfxPropLabel, label);
    props_.propSetString(kOfxPropShortLabel, shortLabel, 0, false);
    props_.propSetString(kOfxPropLongLabel, longLabel, 0, false);
}
// Appends by writing at the index one past the last value: with two components already set at 0
// and 1, the dimension is 2 and the new one goes to index 2. Repeated calls with the same
// component are not merged.
void ClipDescriptor::addSupportedComponent(PixelComponentEnum components) {
    int n = props_.propGetDimension(kOfxImageEffectPropSupportedComponents);
    props_.propSetString(kOfxImageEffectPropSupportedComponents, mapPixelComponentEnumToString(components),
                         n);
}
void ClipDescriptor::setTemporalClipAccess(bool access) {
    props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, access);
}
void ClipDescriptor::setSupportsTiles(bool tiles) {
    props_.propSetInt(kOfxImageEffectPropSupportsTiles, tiles);
}
void ClipDescriptor::setIsMask(bool mask) {
    props_.propSetInt(kOfxImageClipPropIsMask, mask);
}
void ClipDescriptor::setOptional(bool optional) {
    props_.propSetInt(kOfxImageClipPropOptional, optional);
}

// ---------------------------------------------------------------------------------------------
// ImageEffectDescriptor

ImageEffectDescriptor::ImageEffectDescriptor(OfxImageEffectHandle handle) : handle_(handle) {
    // Any failure in these three lookups throws out of the constructor, so a descriptor that
    // exists has all its handles filled in.
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(effect_suite()->getPropertySet(handle, &props));
    props_.propSetHandle(props);
    // Must come before the next suite call, which needs param_set_ to find the parameter set's own
    // properties.
    throwSuiteStatusException(effect_suite()->getParamSet(handle, &param_set_));
    OfxPropertySetHandle set_props = nullptr;
    throwSuiteStatusException(param_suite()->paramSetGetPropertySet(param_set_, &set_props));
    param_set_props_.propSetHandle(set_props);
}

ImageEffectDescriptor::~ImageEffectDescriptor() = default;

void ImageEffectDescriptor::setLabel(const std::string& label) {
    props_.propSetString(kOfxPropLabel, label);
}
void ImageEffectDescriptor::setLabels(const std::string& label, const std::string& shortLabel,
                                      const std::string& longLabel) {
    props_.propSetString(kOfxPropLabel, label);
    props_.propSetString(kOfxPropShortLabel, shortLabel, 0, false);
    props_.propSetString(kOfxPropLongLabel, longLabel, 0, false);
}
void ImageEffectDescriptor::setPluginGrouping(const std::string& grouping) {
    props_.propSetString(kOfxImageEffectPluginPropGrouping, grouping);
}
void ImageEffectDescriptor::setPluginDescription(const std::string& description) {
    props_.propSetString(kOfxPropPluginDescription, description, 0, false);
}
// The version is one int property with four values, so 2, 1, 0, 7 go to indexes 0 to 3. Failures
// are ignored, so a host without these properties can still describe the plug-in.
void ImageEffectDescriptor::setVersion(int major, int minor, int micro, int build, const std::string& label) {
    props_.propSetInt(kOfxPropVersion, major, 0, false);
    props_.propSetInt(kOfxPropVersion, minor, 1, false);
    props_.propSetInt(kOfxPropVersion, micro, 2, false);
    props_.propSetInt(kOfxPropVersion, build, 3, false);
    props_.propSetString(kOfxPropVersionLabel, label, 0, false);
}
// Appends at the current dimension in the same way as ClipDescriptor::addSupportedComponent(), so
// the order of calls is the order the host sees.
void ImageEffectDescriptor::addSupportedContext(ContextEnum context) {
    int n = props_.propGetDimension(kOfxImageEffectPropSupportedContexts);
    props_.propSetString(kOfxImageEffectPropSupportedContexts, mapContextEnumToString(context), n);
}
void ImageEffectDescriptor::addSupportedBitDepth(BitDepthEnum depth) {
    int n = props_.propGetDimension(kOfxImageEffectPropSupportedPixelDepths);
    props_.propSetString(kOfxImageEffectPropSupportedPixelDepths, mapBitDepthEnumToString(depth), n);
}
// The boolean setters from here to setSupportsMultipleClipDepths() store 0 or 1 as an int and
// throw if the host refuses, unlike the GPU setters further down.
void ImageEffectDescriptor::setSingleInstance(bool single) {
    props_.propSetInt(kOfxImageEffectPluginPropSingleInstance, single);
}
void ImageEffectDescriptor::setHostFrameThreading(bool threading) {
    props_.propSetInt(kOfxImageEffectPluginPropHostFrameThreading, threading);
}
void ImageEffectDescriptor::setSupportsMultiResolution(bool multiResolution) {
    props_.propSetInt(kOfxImageEffectPropSupportsMultiResolution, multiResolution);
}
void ImageEffectDescriptor::setSupportsTiles(bool tiles) {
    props_.propSetInt(kOfxImageEffectPropSupportsTiles, tiles);
}
void ImageEffectDescriptor::setTemporalClipAccess(bool access) {
    props_.propSetInt(kOfxImageEffectPropTemporalClipAccess, access);
}
void ImageEffectDescriptor::setRenderTwiceAlways(bool twice) {
    props_.propSetInt(kOfxImageEffectPluginPropFieldRenderTwiceAlways, twice);
}
void ImageEffectDescriptor::setSupportsMultipleClipPARs(bool multiple) {
    props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipPARs, multiple);
}
void ImageEffectDescriptor::setSupportsMultipleClipDepths(bool multiple) {
    props_.propSetInt(kOfxImageEffectPropSupportsMultipleClipDepths, multiple);
}
// Any value other than the first two enumerators is declared as fully safe, so a new enumerator
// needs a case of its own here.
void ImageEffectDescriptor::setRenderThreadSafety(RenderSafetyEnum safety) {
    const char* value = safety == eRenderUnsafe         ? kOfxImageEffectRenderUnsafe
                        : safety == eRenderInstanceSafe ? kOfxImageEffectRenderInstanceSafe
                                                        : kOfxImageEffectRenderFullySafe;
    props_.propSetString(kOfxImageEffectPluginRenderThreadSafety, value);
}
// The GPU and spatial-awareness properties are newer than many hosts: a host that does not know
// them is simply not asked.
void ImageEffectDescriptor::setSupportsMetalRender(bool supported) {
    props_.propSetString(kOfxImageEffectPropMetalRenderSupported, bool_string(supported), 0, false);
}
void ImageEffectDescriptor::setSupportsOpenCLRender(bool supported) {
    props_.propSetString(kOfxImageEffectPropOpenCLRenderSupported, bool_string(supported), 0, false);
}
void ImageEffectDescriptor::setSupportsCudaRender(bool supported) {
    props_.propSetString(kOfxImageEffectPropCudaRenderSupported, bool_string(supported), 0, false);
}
void ImageEffectDescriptor::setNoSpatialAwareness(bool noSpatialAwareness) {
    props_.propSetString(kOfxImageEffectPropNoSpatialAwareness, bool_string(noSpatialAwareness), 0, false);
}
// Takes ownership of descriptor and deletes the one set before. The host gets only the address of
// the overlay's main entry, passed as a plain pointer, and a null descriptor sets no property.
void ImageEffectDescriptor::setOverlayInteractDescriptor(EffectOverlayDescriptor* descriptor) {
    overlay_.reset(descriptor);
    if (overlay_) {
        props_.propSetPointer(kOfxImageEffectPluginPropOverlayInteractV1,
                              reinterpret_cast<void*>(overlay_->getMainEntry()));
    }
}

// A second call with the same name returns the first descriptor without asking the host again, so
// clipDefine runs once per name. The pointer belongs to this object and must not be deleted by the
// caller.
ClipDescriptor* ImageEffectDescriptor::defineClip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    OfxPropertySetHandle props = nullptr;
    // A failure throws before anything is added to clips_, so the name stays free for another
    // attempt.
    throwSuiteStatusException(effect_suite()->clipDefine(handle_, name.c_str(), &props));
    auto clip = std::make_unique<ClipDescriptor>(name, props);
    ClipDescriptor* result = clip.get();
    clips_.emplace(name, std::move(clip));
    return result;
}

// Defines a parameter with the host on the first use of its name; the lambda runs only when the
// cache has no entry. A name already defined as another kind throws TypeRequest without reaching
// the host. T and type have to belong together, because the cache casts on the strength of the
// type tag alone.
template <class T>
T* ImageEffectDescriptor::define(const std::string& name, ParamTypeEnum type) {
    return find_or_make<T>(params_, name, type, [&] {
        OfxPropertySetHandle props = nullptr;
        throwSuiteStatusException(
            param_suite()->paramDefine(param_set_, mapParamTypeEnumToString(type), name.c_str(), &props));
        return std::make_unique<T>(name, props);
    });
}

// The typed definers differ only in the class and type tag they pair. The tag must be the one the
// class reports from getType(), or the second request for the same name would throw TypeRequest.
IntParamDescriptor* ImageEffectDescriptor::defineIntParam(const std::string& name) {
    return define<IntParamDescriptor>(name, eIntParam);
}
DoubleParamDescriptor* ImageEffectDescriptor::defineDoubleParam(const std::string& name) {
    return define<DoubleParamDescriptor>(name, eDoubleParam);
}
Double2DParamDescriptor* ImageEffectDescriptor::defineDouble2DParam(const std::string& name) {
    return define<Double2DParamDescriptor>(name, eDouble2DParam);
}
RGBAParamDescriptor* ImageEffectDescriptor::defineRGBAParam(const std::string& name) {
    return define<RGBAParamDescriptor>(name, eRGBAParam);
}
BooleanParamDescriptor* ImageEffectDescriptor::defineBooleanParam(const std::string& name) {
    return define<BooleanParamDescriptor>(name, eBooleanParam);
}
ChoiceParamDescriptor* ImageEffectDescriptor::defineChoiceParam(const std::string& name) {
    return define<ChoiceParamDescriptor>(name, eChoiceParam);
}
StrChoiceParamDescriptor* ImageEffectDescriptor::defineStrChoiceParam(const std::string& name) {
    return define<StrChoiceParamDescriptor>(name, eStrChoiceParam);
}
StringParamDescriptor* ImageEffectDescriptor::defineStringParam(const std::string& name) {
    return define<StringParamDescriptor>(name, eStringParam);
}
PushButtonParamDescriptor* ImageEffectDescriptor::definePushButtonParam(const std::string& name) {
    return define<PushButtonParamDescriptor>(name, ePushButtonParam);
}
GroupParamDescriptor* ImageEffectDescriptor::defineGroupParam(const std::string& name) {
    return define<GroupParamDescriptor>(name, eGroupParam);
}
PageParamDescriptor* ImageEffectDescriptor::definePageParam(const std::string& name) {
    return define<PageParamDescriptor>(name, ePageParam);
}

// ---------------------------------------------------------------------------------------------
// Image

Image::Image(OfxPropertySetHandle props) : props_(props) {
    // The reads in this constructor do not throw, so a property the host leaves out shows up as a
    // null pointer or zeros. A null data_ makes getPixelAddress() answer null for every pixel.
    data_ = props_.propGetPointer(kOfxImagePropData, 0, false);
    bounds_ = get_rect(props_, kOfxImagePropBounds);
    rod_ = get_rect(props_, kOfxImagePropRegionOfDefinition);
    row_bytes_ = props_.propGetInt(kOfxImagePropRowBytes, 0, false);
    depth_ = mapBitDepthStringToEnum(props_.propGetString(kOfxImageEffectPropPixelDepth, 0, false));
    components_ =
        mapPixelComponentStringToEnum(props_.propGetString(kOfxImageEffectPropComponents, 0, false));
    render_scale_ = get_point(props_, kOfxImageEffectPropRenderScale, {1, 1});
    // Tests for the property first because a failed read would answer 0 and overwrite the member's
    // initial value.
    if (props_.propExists(kOfxImagePropPixelAspectRatio))
        pixel_aspect_ratio_ = props_.propGetDouble(kOfxImagePropPixelAspectRatio, 0, false);
    field_ = mapFieldStringToEnum(props_.propGetString(kOfxImagePropField, 0, false));
}

// Hands the image back to the host, so each property set must be wrapped by one Image only. The
// suite is tested directly and the returned status is dropped, because effect_suite() and the
// status check can throw, which a destructor must not let out.
Image::~Image() {
    if (Private::gEffectSuite) Private::gEffectSuite->clipReleaseImage(props_.propSetHandle());
}

int Image::getPixelComponentCount() const {
    return component_count(components_);
}

// Read from the host at each call and not kept with the other values, so it must be asked for
// while the Image is alive.
std::string Image::getUniqueIdentifier() const {
    return props_.propGetString(kOfxImagePropUniqueIdentifier, 0, false);
}

// Returns null for a pixel outside the bounds, for an image without data and for a depth of
// unknown size, so callers have to test the result before using it.
void* Image::getPixelAddress(int x, int y) const {
    // The bounds are half-open: with x1 = 0 and x2 = 100, x = 99 is the last valid column and x =
    // 100 gives null. Coordinates are those of the bounds, which need not start at 0.
    if (!data_ || x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2) return nullptr;
    // None and Custom depths have no known size; their 0 leads to the null return below.
    int bytes_per_component = depth_ == eBitDepthUByte    ? 1
                              : depth_ == eBitDepthUShort ? 2
                              : depth_ == eBitDepthHalf   ? 2
                              : depth_ == eBitDepthFloat  ? 4
                                                          : 0;
    if (bytes_per_component == 0) return nullptr;
    // With bounds starting at (10, 20), RGBA float pixels and 1600 bytes per row, pixel (12, 21)
    // lies at 1 * 1600 + 2 * 4 * 4 = 1632 bytes. The casts come before the products so that large
    // images do not overflow an int. The offset is signed, so a negative row_bytes_ steps
    // backwards through memory.
    std::ptrdiff_t offset =
        static_cast<std::ptrdiff_t>(y - bounds_.y1) * row_bytes_ +
        static_cast<std::ptrdiff_t>(x - bounds_.x1) * getPixelComponentCount() * bytes_per_component;
    return static_cast<char*>(data_) + offset;
}

// ---------------------------------------------------------------------------------------------
// Clip

Clip::Clip(const std::string& name, OfxImageClipHandle handle, OfxPropertySetHandle props)
    : name_(name), handle_(handle), props_(props) {}

// The clip getters ask the host on every call and so follow its changes. Unlike the reads in
// Image's constructor they throw when the property is missing.
BitDepthEnum Clip::getPixelDepth() const {
    return mapBitDepthStringToEnum(props_.propGetString(kOfxImageEffectPropPixelDepth));
}
PixelComponentEnum Clip::getPixelComponents() const {
    return mapPixelComponentStringToEnum(props_.propGetString(kOfxImageEffectPropComponents));
}
int Clip::getPixelComponentCount() const {
    return component_count(getPixelComponents());
}
// The depth before the host converts the clip for the effect; it can differ from getPixelDepth(),
// which describes the pixels the effect is given.
BitDepthEnum Clip::getUnmappedPixelDepth() const {
    return mapBitDepthStringToEnum(props_.propGetString(kOfxImageClipPropUnmappedPixelDepth));
}
PixelComponentEnum Clip::getUnmappedPixelComponents() const {
    return mapPixelComponentStringToEnum(props_.propGetString(kOfxImageClipPropUnmappedComponents));
}
bool Clip::isConnected() const {
    return props_.propGetInt(kOfxImageClipPropConnected) != 0;
}
double Clip::getFrameRate() const {
    return props_.propGetDouble(kOfxImageEffectPropFrameRate);
}
// Index 0 holds the first frame and index 1 the last, both as doubles.
OfxRangeD Clip::getFrameRange() const {
    return {props_.propGetDouble(kOfxImageEffectPropFrameRange, 0),
            props_.propGetDouble(kOfxImageEffectPropFrameRange, 1)};
}
double Clip::getPixelAspectRatio() const {
    return props_.propGetDouble(kOfxImagePropPixelAspectRatio);
}
// Goes through the suite and not the property set, because the region can change with time.
OfxRectD Clip::getRegionOfDefinition(double time) const {
    OfxRectD rod{0, 0, 0, 0};
    throwSuiteStatusException(effect_suite()->clipGetRegionOfDefinition(handle_, time, &rod));
    return rod;
}
bool Clip::isForThumbnail() const {
    return props_.propGetInt(kOfxImageClipPropThumbnail, 0) != 0;
}

// The caller owns the returned Image, and deleting it releases the host's image. Null means that
// there is no image at this time, and callers must expect it.
Image* Clip::fetchImage(double time) {
    OfxPropertySetHandle image = nullptr;
    // The null region leaves the choice of the area to the host.
    OfxStatus status = effect_suite()->clipGetImage(handle_, time, nullptr, &image);
    // This test comes before the status check, so a call that produces no image gives null
    // whatever its status. An exception is left for a failure other than kOfxStatFailed that still
    // filled in a handle.
    if (status == kOfxStatFailed || !image) return nullptr;
    throwSuiteStatusException(status);
    return new Image(image);
}

// Follows the same null, exception and ownership rules as the overload without a region. Pixel
// access on the result is checked against the bounds the host reports, not against region.
Image* Clip::fetchImage(double time, const OfxRectD& region) {
    OfxPropertySetHandle image = nullptr;
    OfxStatus status = effect_suite()->clipGetImage(handle_, time, &region, &image);
    if (status == kOfxStatFailed || !image) return nullptr;
    throwSuiteStatusException(status);
    return new Image(image);
}

// ---------------------------------------------------------------------------------------------
// ImageEffect

ImageEffect::ImageEffect(OfxImageEffectHandle handle) : handle_(handle) {
    // The property set is needed first: the context is read from it and the instance pointer is
    // stored in it.
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(effect_suite()->getPropertySet(handle, &props));
    props_.propSetHandle(props);
    throwSuiteStatusException(effect_suite()->getParamSet(handle, &param_set_));
    context_ = mapContextStringToEnum(props_.propGetString(kOfxImageEffectPropContext, 0, false));
    // This is how later actions find the object: retrieveImageEffectPointer() reads the pointer
    // back. It is stored last, so a failed lookup above leaves no pointer behind, and if a derived
    // constructor throws, the destructor below clears it. The pointer goes in as an ImageEffect*,
    // the type it is cast back to.
    props_.propSetPointer(kOfxPropInstanceData, this);
}

// The write must not throw, since an exception leaving a destructor would end the program.
ImageEffect::~ImageEffect() {
    // The host may still hold the handle for a moment; it must not find a dead object there.
    props_.propSetPointer(kOfxPropInstanceData, nullptr, 0, false);
}

// Each name is looked up with the host once, and the effect keeps the Clip. The pointer is
// therefore valid as long as the effect and must not be deleted. A lookup that fails throws and
// caches nothing.
Clip* ImageEffect::fetchClip(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
    OfxImageClipHandle clip = nullptr;
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(effect_suite()->clipGetHandle(handle_, name.c_str(), &clip, &props));
    auto result = std::make_unique<Clip>(name, clip, props);
    Clip* raw = result.get();
    clips_.emplace(name, std::move(result));
    return raw;
}

// Answers false for an unknown name where the fetch methods throw, and adds nothing to the cache.
// The property set is not needed, hence the null last argument.
bool ImageEffect::paramExists(const std::string& name) const {
    OfxParamHandle param = nullptr;
    return param_suite()->paramGetHandle(param_set_, name.c_str(), &param, nullptr) == kOfxStatOK && param;
}

// Reads the type the host has for the name, without creating a wrapper object. An unknown name
// throws.
ParamTypeEnum ImageEffect::getParamType(const std::string& name) const {
    OfxParamHandle handle = nullptr;
    OfxPropertySetHandle props = nullptr;
    throwSuiteStatusException(param_suite()->paramGetHandle(param_set_, name.c_str(), &handle, &props));
    return mapParamTypeStringToEnum(PropertySet(props).propGetString(kOfxParamPropType));
}

// The instance-side twin of ImageEffectDescriptor::define(): the parameter must already exist in
// the host, which is asked for its handle on the first use of the name. The wrapper is cached, so
// later calls return the same object.
template <class T>
T* ImageEffect::fetch(const std::string& name, ParamTypeEnum type) {
    return find_or_make<T>(params_, name, type, [&] {
        OfxParamHandle handle = nullptr;
        OfxPropertySetHandle props = nullptr;
        throwSuiteStatusException(param_suite()->paramGetHandle(param_set_, name.c_str(), &handle, &props));
        // find_or_make() can compare types only for cached entries, so the first fetch compares
        // with the type the host reports. A mismatch throws before a wrapper is made, and the
        // wrong kind never enters the cache.
        if (mapParamTypeStringToEnum(PropertySet(props).propGetString(kOfxParamPropType)) != type)
            throw Exception::TypeRequest(name);
        return std::make_unique<T>(name, handle);
    });
}

// As with the definers, each typed fetcher pairs a class with its type tag. The returned pointers
// belong to the effect.
IntParam* ImageEffect::fetchIntParam(const std::string& name) {
    return fetch<IntParam>(name, eIntParam);
}
DoubleParam* ImageEffect::fetchDoubleParam(const std::string& name) {
    return fetch<DoubleParam>(name, eDoubleParam);
}
Double2DParam* ImageEffect::fetchDouble2DParam(const std::string& name) {
    return fetch<Double2DParam>(name, eDouble2DParam);
}
RGBAParam* ImageEffect::fetchRGBAParam(const std::string& name) {
    return fetch<RGBAParam>(name, eRGBAParam);
}
BooleanParam* ImageEffect::fetchBooleanParam(const std::string& name) {
    return fetch<BooleanParam>(name, eBooleanParam);
}
ChoiceParam* ImageEffect::fetchChoiceParam(const std::string& name) {
    return fetch<ChoiceParam>(name, eChoiceParam);
}
StrChoiceParam* ImageEffect::fetchStrChoiceParam(const std::string& name) {
    return fetch<StrChoiceParam>(name, eStrChoiceParam);
}
StringParam* ImageEffect::fetchStringParam(const std::string& name) {
    return fetch<StringParam>(name, eStringParam);
}
PushButtonParam* ImageEffect::fetchPushButtonParam(const std::string& name) {
    return fetch<PushButtonParam>(name, ePushButtonParam);
}
GroupParam* ImageEffect::fetchGroupParam(const std::string& name) {
    return fetch<GroupParam>(name, eGroupParam);
}
PageParam* ImageEffect::fetchPageParam(const std::string& name) {
    return fetch<PageParam>(name, ePageParam);
}

namespace {
// Every status other than OK, yes and no counts as failed, the default reply included.
Message::MessageReplyEnum reply_of(OfxStatus status) {
    switch (status) {
        case kOfxStatOK:
            return Message::eMessageReplyOK;
        case kOfxStatReplyYes:
            return Message::eMessageReplyYes;
        case kOfxStatReplyNo:
            return Message::eMessageReplyNo;
        default:
            return Message::eMessageReplyFailed;
    }
}
}  // namespace

// A host without the message suite is treated like one that could not show the message: the caller
// gets eMessageReplyFailed and no exception.
Message::MessageReplyEnum ImageEffect::sendMessage(Message::MessageTypeEnum type, const std::string& id,
                                                   const std::string& message) {
    if (!Private::gMessageSuite) return Message::eMessageReplyFailed;
    // The text is passed as an argument of "%s" because the suite takes a printf format. Passed as
    // the format itself, "50% done" would have its "% d" read as a conversion with no value to
    // match.
    return reply_of(Private::gMessageSuite->message(handle_, mapMessageTypeEnumToString(type), id.c_str(),
                                                    "%s", message.c_str()));
}

// Needs version 2 of the message suite; a host with version 1 alone gives eMessageReplyFailed here
// even though sendMessage() works.
Message::MessageReplyEnum ImageEffect::setPersistentMessage(Message::MessageTypeEnum type,
                                                            const std::string& id,
                                                            const std::string& message) {
    if (!Private::gMessageSuiteV2) return Message::eMessageReplyFailed;
    return reply_of(Private::gMessageSuiteV2->setPersistentMessage(handle_, mapMessageTypeEnumToString(type),
                                                                   id.c_str(), "%s", message.c_str()));
}

// Without the version 2 suite setPersistentMessage() cannot have shown anything, so there is
// nothing to clear. The host's status is ignored.
void ImageEffect::clearPersistentMessage() {
    if (Private::gMessageSuiteV2) Private::gMessageSuiteV2->clearPersistentMessage(handle_);
}

// Every call has to be matched by endEditBlock(), also on paths where the code in between throws.
// Both calls throw if the host refuses.
void ImageEffect::beginEditBlock(const std::string& name) {
    throwSuiteStatusException(param_suite()->paramEditBegin(param_set_, name.c_str()));
}
void ImageEffect::endEditBlock() {
    throwSuiteStatusException(param_suite()->paramEditEnd(param_set_));
}

// The project size, offset and extent become {0, 0} when the host does not supply two values, so a
// caller that divides by them has to test first. The single-value getters that follow throw
// instead.
OfxPointD ImageEffect::getProjectSize() const {
    return get_point(props_, kOfxImageEffectPropProjectSize, {0, 0});
}
OfxPointD ImageEffect::getProjectOffset() const {
    return get_point(props_, kOfxImageEffectPropProjectOffset, {0, 0});
}
OfxPointD ImageEffect::getProjectExtent() const {
    return get_point(props_, kOfxImageEffectPropProjectExtent, {0, 0});
}
double ImageEffect::getProjectPixelAspectRatio() const {
    return props_.propGetDouble(kOfxImageEffectPropProjectPixelAspectRatio);
}
double ImageEffect::getEffectDuration() const {
    return props_.propGetDouble(kOfxImageEffectInstancePropEffectDuration);
}
double ImageEffect::getFrameRate() const {
    return props_.propGetDouble(kOfxImageEffectPropFrameRate);
}
// Asks the host afresh on each call, so a long render can poll it between parts of its work and
// return early.
bool ImageEffect::abort() const {
    return effect_suite()->abort(handle_) != 0;
}

// The defaults let an effect override only what it needs. False means the effect is no identity,
// which dispatch() passes on as kOfxStatReplyDefault.
bool ImageEffect::isIdentity(const IsIdentityArguments&, Clip*&, double&) {
    return false;
}
// For the hooks with an empty body dispatch() still answers kOfxStatOK, so the host cannot tell
// whether an effect overrides them.
void ImageEffect::changedParam(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::changedClip(const InstanceChangedArgs&, const std::string&) {}
void ImageEffect::beginSequenceRender(const BeginSequenceRenderArguments&) {}
void ImageEffect::endSequenceRender(const EndSequenceRenderArguments&) {}
// False leaves the region to the host's default; the rectangle is then ignored.
bool ImageEffect::getRegionOfDefinition(const RegionOfDefinitionArguments&, OfxRectD&) {
    return false;
}
void ImageEffect::purgeCaches() {}
void ImageEffect::syncPrivateData() {}
void ImageEffect::beginChanged(InstanceChangeReason) {}
void ImageEffect::endChanged(InstanceChangeReason) {}

// ---------------------------------------------------------------------------------------------
// The dispatcher

namespace Private {

namespace {

// Ties a descriptor to the factory it was made for, so that unloading one plug-in can find its own
// entries. The factory is only pointed to, not owned.
struct DescriptorEntry {
    PluginFactory* factory;
    std::unique_ptr<ImageEffectDescriptor> descriptor;
};

// Guards gDescriptors. It is released before the plug-in's describe code runs.
std::mutex gDescriptorsMutex;
std::map<OfxImageEffectHandle, DescriptorEntry> gDescriptors;
// Counts load actions, since the plug-ins of one binary share the host suites. With two plug-ins
// the count goes 0, 1, 2 and the first load fetches the suites; on the way back they are dropped
// only when it reaches 0 again.
int gLoadCount = 0;

// A handle seen before gets its earlier descriptor back, with the clips and parameters already
// defined on it. The reference outlives the lock because the descriptor sits on the heap until
// forget_descriptors() removes it.
ImageEffectDescriptor& descriptor_for(PluginFactory& factory, OfxImageEffectHandle handle) {
    std::lock_guard lock(gDescriptorsMutex);
    auto it = gDescriptors.find(handle);
    if (it == gDescriptors.end()) {
        // The descriptor is built before emplace() runs, so if its constructor throws, the map
        // gains no entry.
        it = gDescriptors
                 .emplace(handle, DescriptorEntry{&factory, std::make_unique<ImageEffectDescriptor>(handle)})
                 .first;
    }
    return *it->second.descriptor;
}

// Removes the entries of this factory only; other plug-ins of the same binary keep theirs.
// References from descriptor_for() for this factory are invalid afterwards.
void forget_descriptors(PluginFactory& factory) {
    std::lock_guard lock(gDescriptorsMutex);
    std::erase_if(gDescriptors, [&](const auto& entry) { return entry.second.factory == &factory; });
}

// Never returns a null reference: a handle without an instance throws, and mainEntry() reports
// kOfxStatErrBadHandle. The const_cast is needed because the C entry point passes every handle as
// const void*.
ImageEffect& instance_of(const void* handle) {
    ImageEffect* effect =
        retrieveImageEffectPointer(static_cast<OfxImageEffectHandle>(const_cast<void*>(handle)));
    if (!effect) throw Exception::Suite(kOfxStatErrBadHandle);
    return *effect;
}

// A missing flag counts as off. A queue or stream is read only when its own flag is on and is null
// otherwise, so a pointer from the host is never paired with a disabled API.
void read_gpu_flags(const PropertySet& in, bool& opengl, bool& cuda, bool& opencl, bool& metal,
                    void*& opencl_queue, void*& cuda_stream, void*& metal_queue) {
    opengl = in.propGetInt(kOfxImageEffectPropOpenGLEnabled, 0, false) != 0;
    cuda = in.propGetInt(kOfxImageEffectPropCudaEnabled, 0, false) != 0;
    opencl = in.propGetInt(kOfxImageEffectPropOpenCLEnabled, 0, false) != 0;
    metal = in.propGetInt(kOfxImageEffectPropMetalEnabled, 0, false) != 0;
    opencl_queue = opencl ? in.propGetPointer(kOfxImageEffectPropOpenCLCommandQueue, 0, false) : nullptr;
    cuda_stream = cuda ? in.propGetPointer(kOfxImageEffectPropCudaStream, 0, false) : nullptr;
    metal_queue = metal ? in.propGetPointer(kOfxImageEffectPropMetalCommandQueue, 0, false) : nullptr;
}

// No read here throws, so an argument the host leaves out becomes zero or off, except for the
// render scale, which becomes {1, 1}.
RenderArguments render_arguments(const PropertySet& in) {
    RenderArguments args;
    args.time = in.propGetDouble(kOfxPropTime, 0, false);
    args.renderScale = get_point(in, kOfxImageEffectPropRenderScale, {1, 1});
    args.renderWindow = get_rect(in, kOfxImageEffectPropRenderWindow);
    args.fieldToRender = mapFieldStringToEnum(in.propGetString(kOfxImageEffectPropFieldToRender, 0, false));
    args.sequentialRenderStatus = in.propGetInt(kOfxImageEffectPropSequentialRenderStatus, 0, false) != 0;
    args.interactiveRenderStatus = in.propGetInt(kOfxImageEffectPropInteractiveRenderStatus, 0, false) != 0;
    args.renderQualityDraft = in.propGetInt(kOfxImageEffectPropRenderQualityDraft, 0, false) != 0;
    // This flag is text, not an int, and only the exact word "true" turns it on.
    args.thumbnailRender = in.propGetString(kOfxImageEffectPropThumbnailRender, 0, false) == "true";
    read_gpu_flags(in, args.isEnabledOpenGLRender, args.isEnabledCudaRender, args.isEnabledOpenCLRender,
                   args.isEnabledMetalRender, args.pOpenCLCmdQ, args.pCudaStream, args.pMetalCmdQ);
    return args;
}

// Serves both the begin and the end action. Missing arguments are treated as in
// render_arguments().
BeginSequenceRenderArguments sequence_arguments(const PropertySet& in) {
    BeginSequenceRenderArguments args;
    args.frameRange = {in.propGetDouble(kOfxImageEffectPropFrameRange, 0, false),
                       in.propGetDouble(kOfxImageEffectPropFrameRange, 1, false)};
    args.frameStep = in.propGetDouble(kOfxImageEffectPropFrameStep, 0, false);
    args.isInteractive = in.propGetInt(kOfxPropIsInteractive, 0, false) != 0;
    args.renderScale = get_point(in, kOfxImageEffectPropRenderScale, {1, 1});
    args.sequentialRenderStatus = in.propGetInt(kOfxImageEffectPropSequentialRenderStatus, 0, false) != 0;
    args.interactiveRenderStatus = in.propGetInt(kOfxImageEffectPropInteractiveRenderStatus, 0, false) != 0;
    read_gpu_flags(in, args.isEnabledOpenGLRender, args.isEnabledCudaRender, args.isEnabledOpenCLRender,
                   args.isEnabledMetalRender, args.pOpenCLCmdQ, args.pCudaStream, args.pMetalCmdQ);
    return args;
}

// Compares the action name branch by branch, and each branch returns its own status. The handle
// stands for a descriptor in the describe actions and for an instance in the later ones; load and
// unload do not use it.
OfxStatus dispatch(PluginFactory& factory, const std::string& action, const void* handle, PropertySet in,
                   PropertySet out) {
    auto effect_handle = static_cast<OfxImageEffectHandle>(const_cast<void*>(handle));

    if (action == kOfxActionLoad) {
        // The suites are fetched before factory.load(), so the plug-in's load code can already use
        // them.
        if (gLoadCount++ == 0) loadHost();
        factory.load();
        return kOfxStatOK;
    }
    if (action == kOfxActionUnload) {
        // The reverse of loading: the plug-in cleans up first, then its descriptors go while the
        // suites are still there, and the host data goes last. The test for a positive count keeps
        // a surplus unload from driving it below zero.
        factory.unload();
        forget_descriptors(factory);
        if (gLoadCount > 0 && --gLoadCount == 0) unloadHost();
        return kOfxStatOK;
    }
    if (action == kOfxActionDescribe) {
        factory.describe(descriptor_for(factory, effect_handle));
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionDescribeInContext) {
        // The context is required here, so a missing property throws, whereas the create action
        // below reads it without throwing.
        ContextEnum context = mapContextStringToEnum(in.propGetString(kOfxImageEffectPropContext));
        factory.describeInContext(descriptor_for(factory, effect_handle), context);
        return kOfxStatOK;
    }
    if (action == kOfxActionCreateInstance) {
        PropertySet props;
        OfxPropertySetHandle h = nullptr;
        // The context comes from the instance's own property set, not from the in-arguments.
        throwSuiteStatusException(effect_suite()->getPropertySet(effect_handle, &h));
        props.propSetHandle(h);
        ContextEnum context =
            mapContextStringToEnum(props.propGetString(kOfxImageEffectPropContext, 0, false));
        // The pointer is only tested, not stored, because the ImageEffect constructor has already
        // recorded the object in the handle's property set. From here on the object lives until
        // the destroy action.
        ImageEffect* effect = factory.createInstance(effect_handle, context);
        if (!effect) return kOfxStatFailed;
        return kOfxStatOK;
    }
    if (action == kOfxActionDestroyInstance) {
        // A handle without an instance throws before the delete. The destructor clears the stored
        // pointer, so a second destroy action on the handle gets kOfxStatErrBadHandle.
        delete &instance_of(handle);
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionRender) {
        instance_of(handle).render(render_arguments(in));
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionBeginSequenceRender) {
        instance_of(handle).beginSequenceRender(sequence_arguments(in));
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionEndSequenceRender) {
        instance_of(handle).endSequenceRender(sequence_arguments(in));
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionIsIdentity) {
        IsIdentityArguments args;
        args.time = in.propGetDouble(kOfxPropTime, 0, false);
        args.renderScale = get_point(in, kOfxImageEffectPropRenderScale, {1, 1});
        args.renderWindow = get_rect(in, kOfxImageEffectPropRenderWindow);
        args.fieldToRender =
            mapFieldStringToEnum(in.propGetString(kOfxImageEffectPropFieldToRender, 0, false));
        Clip* clip = nullptr;
        // Preset to the requested time, so an effect that sets only the clip passes that clip
        // through at the same time: asked at 12, the host is told 12.
        double time = args.time;
        // Saying yes without naming a clip counts as no, since the host would have nothing to pass
        // through. The out-arguments are then left alone.
        if (!instance_of(handle).isIdentity(args, clip, time) || !clip) return kOfxStatReplyDefault;
        out.propSetString(kOfxPropName, clip->getName());
        out.propSetDouble(kOfxPropTime, time);
        return kOfxStatOK;
    }
    if (action == kOfxActionInstanceChanged) {
        InstanceChangedArgs args;
        args.reason = mapInstanceChangedReasonStringToEnum(in.propGetString(kOfxPropChangeReason, 0, false));
        args.time = in.propGetDouble(kOfxPropTime, 0, false);
        args.renderScale = get_point(in, kOfxImageEffectPropRenderScale, {1, 1});
        // Type and name are required and throw when missing, because without them there is no
        // telling what changed.
        std::string type = in.propGetString(kOfxPropType);
        std::string name = in.propGetString(kOfxPropName);
        // Any type other than a parameter or a clip is accepted and ignored.
        if (type == kOfxTypeParameter) {
            instance_of(handle).changedParam(args, name);
        } else if (type == kOfxTypeClip) {
            instance_of(handle).changedClip(args, name);
        }
        return kOfxStatOK;
    }
    // Both actions carry only a reason, so they share the code that reads it and part afterwards.
    if (action == kOfxActionBeginInstanceChanged || action == kOfxActionEndInstanceChanged) {
        InstanceChangeReason reason =
            mapInstanceChangedReasonStringToEnum(in.propGetString(kOfxPropChangeReason, 0, false));
        if (action == kOfxActionBeginInstanceChanged) {
            instance_of(handle).beginChanged(reason);
        } else {
            instance_of(handle).endChanged(reason);
        }
        return kOfxStatOK;
    }
    if (action == kOfxImageEffectActionGetRegionOfDefinition) {
        RegionOfDefinitionArguments args;
        args.time = in.propGetDouble(kOfxPropTime, 0, false);
        args.renderScale = get_point(in, kOfxImageEffectPropRenderScale, {1, 1});
        OfxRectD rod{0, 0, 0, 0};
        // On false nothing is written to the out-arguments and the host uses its default region.
        if (!instance_of(handle).getRegionOfDefinition(args, rod)) return kOfxStatReplyDefault;
        // Keeps the order x1, y1, x2, y2 the property expects: a region of 1920 by 1080 at the
        // origin is written as 0, 0, 1920, 1080.
        const double values[] = {rod.x1, rod.y1, rod.x2, rod.y2};
        for (int i = 0; i < 4; ++i) out.propSetDouble(kOfxImageEffectPropRegionOfDefinition, values[i], i);
        return kOfxStatOK;
    }
    if (action == kOfxActionPurgeCaches) {
        instance_of(handle).purgeCaches();
        return kOfxStatOK;
    }
    if (action == kOfxActionSyncPrivateData) {
        instance_of(handle).syncPrivateData();
        return kOfxStatOK;
    }
    // An action with no branch above is left to the host's default behaviour and is not an error.
    return kOfxStatReplyDefault;
}

}  // namespace

// Answers null and does not throw when the handle is null, the suites are not loaded or a lookup
// fails. Null also comes back after the effect's destructor has cleared the stored pointer.
ImageEffect* retrieveImageEffectPointer(OfxImageEffectHandle handle) {
    if (!handle || !gEffectSuite || !gPropSuite) return nullptr;
    OfxPropertySetHandle props = nullptr;
    if (gEffectSuite->getPropertySet(handle, &props) != kOfxStatOK) return nullptr;
    void* data = nullptr;
    if (gPropSuite->propGetPointer(props, kOfxPropInstanceData, 0, &data) != kOfxStatOK) return nullptr;
    // The cast is right only because the ImageEffect constructor stored exactly an ImageEffect*.
    // Storing a pointer to a derived class there could shift the address.
    return static_cast<ImageEffect*>(data);
}

// The boundary to the C host: no exception may cross it, so everything is caught here and answered
// as a status.
OfxStatus mainEntry(PluginFactory& factory, const char* action, const void* handle,
                    OfxPropertySetHandle inArgs, OfxPropertySetHandle outArgs) {
    // Tested first because building a std::string from a null pointer is undefined.
    if (!action) return kOfxStatErrBadHandle;
    try {
        // The conversion of action to a std::string also happens inside the try block, so a failed
        // allocation there is caught too.
        return dispatch(factory, action, handle, PropertySet(inArgs), PropertySet(outArgs));
    } catch (const Exception::Suite& e) {
        Log::error(true, "action %s: suite status %s", action, e.what());
        // A Suite exception that carries kOfxStatOK still means that the action was cut short, so
        // it must not be reported as success.
        return e.status() == kOfxStatOK ? kOfxStatFailed : e.status();
    } catch (const Exception::HostInadequate& e) {
        Log::error(true, "action %s: host lacks %s", action, e.what());
        return kOfxStatErrMissingHostFeature;
    } catch (const Exception::PropertyUnknownToHost& e) {
        Log::error(true, "action %s: unknown property %s", action, e.what());
        return kOfxStatErrUnknown;
    } catch (const Exception::PropertyValueIllegalToHost& e) {
        Log::error(true, "action %s: illegal property value %s", action, e.what());
        return kOfxStatErrValue;
    } catch (const std::bad_alloc&) {
        Log::error(true, "action %s: out of memory", action);
        return kOfxStatErrMemory;
    } catch (const std::exception& e) {
        // Has to stay below the specific handlers, since it matches their types as well.
        // Exceptions without a handler of their own, such as TypeRequest, end here as
        // kOfxStatFailed.
        Log::error(true, "action %s: %s", action, e.what());
        return kOfxStatFailed;
    } catch (...) {
        // Catches what plug-in code may throw that does not derive from std::exception.
        Log::error(true, "action %s: unknown exception", action);
        return kOfxStatErrUnknown;
    }
}

}  // namespace Private

}  // namespace OFX
