/*
 * Connects the C++ support layer to the host's C interface: it keeps the fetched suite tables,
 * turns failing status codes into exceptions, wraps property access and translates between enums
 * and interface strings. setHost has to come first, then loadHost, which fetches the suites and
 * fills a single shared host description; unloadHost drops the tables again. PropertySet calls
 * reach the host through props(), so they throw while no property suite is loaded. The shared
 * globals have no locking, so loading and unloading must not overlap with other use.
 */
#include "openfx/support/ofxs_core.h"

#include <cstring>
#include <new>

namespace OFX {

namespace Private {
// Set by setHost and left in place by unloadHost, so loadHost can run again without a new setHost.
OfxHost* gHost = nullptr;
// The property, effect and parameter suites are required by loadHost. The other pointers may still
// be null after a successful load, so code using them has to test them first.
const OfxPropertySuiteV1* gPropSuite = nullptr;
const OfxImageEffectSuiteV1* gEffectSuite = nullptr;
const OfxParameterSuiteV1* gParamSuite = nullptr;
const OfxMemorySuiteV1* gMemorySuite = nullptr;
const OfxMultiThreadSuiteV1* gThreadSuite = nullptr;
const OfxMessageSuiteV1* gMessageSuite = nullptr;
// Null when the host offers only version 1 of the message suite; gMessageSuite can be usable even
// then.
const OfxMessageSuiteV2* gMessageSuiteV2 = nullptr;
const OfxInteractSuiteV1* gInteractSuite = nullptr;
}  // namespace Private

namespace {

// Holds default values until loadHost fills it, and keeps its contents after unloadHost.
ImageEffectHostDescription gHostDescription;

// Gives a clear exception instead of a null dereference when a property is used before loadHost or
// after unloadHost.
const OfxPropertySuiteV1* props() {
    if (!Private::gPropSuite) throwHostMissingSuiteException(kOfxPropertySuite);
    return Private::gPropSuite;
}

// Turns a property-suite failure into the exception that names the property.
void check_property(OfxStatus status, const char* property) {
    switch (status) {
        case kOfxStatOK:
            return;
        case kOfxStatErrUnknown:
            throw Exception::PropertyUnknownToHost(property);
        case kOfxStatErrValue:
            throw Exception::PropertyValueIllegalToHost(property);
        default:
            // This returns normally for the reply codes, so check_property can come back without
            // throwing although the status is not kOfxStatOK.
            throwSuiteStatusException(status);
    }
}

// Returns null both when there is no usable host and when the host has no such suite in that
// version; the caller decides whether that is an error. The host's own property set goes along as
// the first argument.
const void* fetch(const char* name, int version) {
    if (!Private::gHost || !Private::gHost->fetchSuite) return nullptr;
    return Private::gHost->fetchSuite(Private::gHost->host, name, version);
}

struct NamedValue {
    const char* name;
    int value;
};

// A new status code needs a row here, or statusString reports it as unknown.
constexpr NamedValue kStatusNames[] = {
    {"kOfxStatOK", kOfxStatOK},
    {"kOfxStatFailed", kOfxStatFailed},
    {"kOfxStatErrFatal", kOfxStatErrFatal},
    {"kOfxStatErrUnknown", kOfxStatErrUnknown},
    {"kOfxStatErrMissingHostFeature", kOfxStatErrMissingHostFeature},
    {"kOfxStatErrUnsupported", kOfxStatErrUnsupported},
    {"kOfxStatErrExists", kOfxStatErrExists},
    {"kOfxStatErrFormat", kOfxStatErrFormat},
    {"kOfxStatErrMemory", kOfxStatErrMemory},
    {"kOfxStatErrBadHandle", kOfxStatErrBadHandle},
    {"kOfxStatErrBadIndex", kOfxStatErrBadIndex},
    {"kOfxStatErrValue", kOfxStatErrValue},
    {"kOfxStatReplyYes", kOfxStatReplyYes},
    {"kOfxStatReplyNo", kOfxStatReplyNo},
    {"kOfxStatReplyDefault", kOfxStatReplyDefault},
    {"kOfxStatUnlicensed", kOfxStatUnlicensed},
    {"kOfxStatErrImageFormat", kOfxStatErrImageFormat},
    {"kOfxStatGPUOutOfMemory", kOfxStatGPUOutOfMemory},
    {"kOfxStatGPURenderFailed", kOfxStatGPURenderFailed},
};

}  // namespace

// Searches the table from the top and returns a string literal, so the result is not null and must
// not be freed.
const char* statusString(OfxStatus status) {
    for (const auto& entry : kStatusNames) {
        if (entry.value == status) return entry.name;
    }
    return "kOfxStatUnknown";
}

void throwSuiteStatusException(OfxStatus status) {
    switch (status) {
        // Reply codes are answers to an action, not errors, so they pass like kOfxStatOK.
        case kOfxStatOK:
        case kOfxStatReplyYes:
        case kOfxStatReplyNo:
        case kOfxStatReplyDefault:
            return;
        case kOfxStatErrMemory:
            // Running out of memory in the host becomes the same exception as a failed new, so one
            // handler covers both.
            throw std::bad_alloc();
        default:
            throw Exception::Suite(status);
    }
}

// Does not return. The name is a suite name or, when loadHost finds no host at all, "OfxHost".
void throwHostMissingSuiteException(const std::string& name) {
    throw Exception::HostInadequate(name);
}

// PropertySet

void PropertySet::propSetPointer(const char* property, void* value, int index, bool throwOnFailure) {
    // The suite takes the index before the value, while the wrapper takes it last so that it can
    // have a default. Even with throwOnFailure off, props() still throws when the suite is absent.
    OfxStatus status = props()->propSetPointer(handle_, property, index, value);
    if (throwOnFailure) check_property(status, property);
}

void PropertySet::propSetString(const char* property, const std::string& value, int index,
                                bool throwOnFailure) {
    // The pointer is valid only while value lives, so the host has to copy the text during the
    // call. Text after an embedded zero character is lost.
    OfxStatus status = props()->propSetString(handle_, property, index, value.c_str());
    if (throwOnFailure) check_property(status, property);
}

void PropertySet::propSetDouble(const char* property, double value, int index, bool throwOnFailure) {
    OfxStatus status = props()->propSetDouble(handle_, property, index, value);
    if (throwOnFailure) check_property(status, property);
}

void PropertySet::propSetInt(const char* property, int value, int index, bool throwOnFailure) {
    OfxStatus status = props()->propSetInt(handle_, property, index, value);
    if (throwOnFailure) check_property(status, property);
}

// With throwOnFailure off, a failure and a stored null pointer look the same; propExists tells a
// missing property apart.
void* PropertySet::propGetPointer(const char* property, int index, bool throwOnFailure) const {
    void* value = nullptr;
    OfxStatus status = props()->propGetPointer(handle_, property, index, &value);
    if (status != kOfxStatOK) {
        if (throwOnFailure) check_property(status, property);
        // Needed even with throwing on, because check_property lets reply codes through.
        return nullptr;
    }
    return value;
}

std::string PropertySet::propGetString(const char* property, int index, bool throwOnFailure) const {
    // Starts as null so that a host reporting success without setting it gives an empty string
    // below.
    char* value = nullptr;
    OfxStatus status = props()->propGetString(handle_, property, index, &value);
    if (status != kOfxStatOK) {
        if (throwOnFailure) check_property(status, property);
        return {};
    }
    // The host owns the text only until the next call: copy it now.
    return value ? std::string(value) : std::string();
}

double PropertySet::propGetDouble(const char* property, int index, bool throwOnFailure) const {
    double value = 0;
    OfxStatus status = props()->propGetDouble(handle_, property, index, &value);
    if (status != kOfxStatOK) {
        if (throwOnFailure) check_property(status, property);
        // Returns a fixed 0 rather than the local, which the host may have changed before failing.
        return 0;
    }
    return value;
}

// A failed quiet read gives 0; loadHost relies on this to turn absent flags into false.
int PropertySet::propGetInt(const char* property, int index, bool throwOnFailure) const {
    int value = 0;
    OfxStatus status = props()->propGetInt(handle_, property, index, &value);
    if (status != kOfxStatOK) {
        if (throwOnFailure) check_property(status, property);
        return 0;
    }
    return value;
}

// A failed quiet query gives 0, so loops over a missing property run no rounds.
int PropertySet::propGetDimension(const char* property, bool throwOnFailure) const {
    int count = 0;
    OfxStatus status = props()->propGetDimension(handle_, property, &count);
    if (status != kOfxStatOK) {
        if (throwOnFailure) check_property(status, property);
        return 0;
    }
    return count;
}

void PropertySet::propReset(const char* property, bool throwOnFailure) {
    OfxStatus status = props()->propReset(handle_, property);
    if (throwOnFailure) check_property(status, property);
}

// Asks for the dimension because that query needs no knowledge of the value type. A property that
// exists with no values still counts as present.
bool PropertySet::propExists(const char* property) const {
    int count = 0;
    return props()->propGetDimension(handle_, property, &count) == kOfxStatOK;
}

// Host description

bool ImageEffectHostDescription::supportsContext(ContextEnum context) const {
    // Each context is one bit, numbered by its enum value. The filter context has index 2, so a
    // host listing only that one has the mask 4, and (4 >> 2) & 1 is 1.
    return (supportedContexts >> context) & 1u;
}

// Uses the same scheme as the contexts: float has index 4 in kDepthNames, so it is bit 16 of the
// mask.
bool ImageEffectHostDescription::supportsPixelDepth(BitDepthEnum depth) const {
    return (supportedDepths >> depth) & 1u;
}

// The pointer is not null and stays valid for the life of the program, but a later loadHost
// rewrites what it points to.
const ImageEffectHostDescription* getImageEffectHostDescription() {
    return &gHostDescription;
}

namespace Private {

// Only stores the pointer, without calling the host, so the OfxHost struct must outlive its use by
// loadHost.
void setHost(OfxHost* host) {
    gHost = host;
}

// Fetches the suites, checks the required ones and then reads the host's properties, which needs
// the property suite. It may be called again, since each run fetches everything anew. When it
// throws for a missing suite, the description still has its earlier contents.
void loadHost() {
    // Without this test fetch would return null for each suite and the error would wrongly name
    // the property suite.
    if (!gHost) throwHostMissingSuiteException("OfxHost");
    gPropSuite = static_cast<const OfxPropertySuiteV1*>(fetch(kOfxPropertySuite, 1));
    gEffectSuite = static_cast<const OfxImageEffectSuiteV1*>(fetch(kOfxImageEffectSuite, 1));
    gParamSuite = static_cast<const OfxParameterSuiteV1*>(fetch(kOfxParameterSuite, 1));
    gMemorySuite = static_cast<const OfxMemorySuiteV1*>(fetch(kOfxMemorySuite, 1));
    gThreadSuite = static_cast<const OfxMultiThreadSuiteV1*>(fetch(kOfxMultiThreadSuite, 1));
    // Version 2 is tried first because it can also serve as version 1: its first member is the
    // same function. Version 1 is fetched only when version 2 is absent.
    gMessageSuiteV2 = static_cast<const OfxMessageSuiteV2*>(fetch(kOfxMessageSuite, 2));
    gMessageSuite = gMessageSuiteV2 ? reinterpret_cast<const OfxMessageSuiteV1*>(gMessageSuiteV2)
                                    : static_cast<const OfxMessageSuiteV1*>(fetch(kOfxMessageSuite, 1));
    gInteractSuite = static_cast<const OfxInteractSuiteV1*>(fetch(kOfxInteractSuite, 1));
    if (!gPropSuite) throwHostMissingSuiteException(kOfxPropertySuite);
    if (!gEffectSuite) throwHostMissingSuiteException(kOfxImageEffectSuite);
    if (!gParamSuite) throwHostMissingSuiteException(kOfxParameterSuite);

    // Every host property is optional: a host that lacks one keeps the default.
    PropertySet host(gHost->host);
    ImageEffectHostDescription& d = gHostDescription;
    // Clears what an earlier load left behind. The two masks below are built with |=, so old bits
    // would otherwise survive.
    d = ImageEffectHostDescription();
    d.hostName = host.propGetString(kOfxPropName, 0, false);
    d.hostLabel = host.propGetString(kOfxPropLabel, 0, false);
    // The count decides how many parts are read: a host giving two numbers sets major and minor
    // and leaves versionMicro at its default.
    int version_count = host.propGetDimension(kOfxPropVersion, false);
    if (version_count > 0) d.versionMajor = host.propGetInt(kOfxPropVersion, 0, false);
    if (version_count > 1) d.versionMinor = host.propGetInt(kOfxPropVersion, 1, false);
    if (version_count > 2) d.versionMicro = host.propGetInt(kOfxPropVersion, 2, false);
    d.versionLabel = host.propGetString(kOfxPropVersionLabel, 0, false);
    int api_count = host.propGetDimension(kOfxPropAPIVersion, false);
    if (api_count > 0) d.APIVersionMajor = host.propGetInt(kOfxPropAPIVersion, 0, false);
    if (api_count > 1) d.APIVersionMinor = host.propGetInt(kOfxPropAPIVersion, 1, false);
    // The flags are int properties where non-zero means true. An absent one reads as 0 and ends up
    // false.
    d.hostIsBackground = host.propGetInt(kOfxImageEffectHostPropIsBackground, 0, false) != 0;
    d.supportsOverlays = host.propGetInt(kOfxImageEffectPropSupportsOverlays, 0, false) != 0;
    d.supportsMultiResolution = host.propGetInt(kOfxImageEffectPropSupportsMultiResolution, 0, false) != 0;
    d.supportsTiles = host.propGetInt(kOfxImageEffectPropSupportsTiles, 0, false) != 0;
    d.temporalClipAccess = host.propGetInt(kOfxImageEffectPropTemporalClipAccess, 0, false) != 0;
    d.supportsMultipleClipDepths =
        host.propGetInt(kOfxImageEffectPropSupportsMultipleClipDepths, 0, false) != 0;
    d.supportsMultipleClipPARs = host.propGetInt(kOfxImageEffectPropSupportsMultipleClipPARs, 0, false) != 0;
    d.supportsSetableFrameRate = host.propGetInt(kOfxImageEffectPropSetableFrameRate, 0, false) != 0;
    d.supportsSetableFielding = host.propGetInt(kOfxImageEffectPropSetableFielding, 0, false) != 0;
    d.supportsStringAnimation = host.propGetInt(kOfxParamHostPropSupportsStringAnimation, 0, false) != 0;
    d.supportsCustomAnimation = host.propGetInt(kOfxParamHostPropSupportsCustomAnimation, 0, false) != 0;
    d.supportsChoiceAnimation = host.propGetInt(kOfxParamHostPropSupportsChoiceAnimation, 0, false) != 0;
    d.supportsBooleanAnimation = host.propGetInt(kOfxParamHostPropSupportsBooleanAnimation, 0, false) != 0;
    d.supportsCustomInteract = host.propGetInt(kOfxParamHostPropSupportsCustomInteract, 0, false) != 0;
    d.supportsStrChoice = host.propGetInt(kOfxParamHostPropSupportsStrChoice, 0, false) != 0;
    d.supportsStrChoiceAnimation =
        host.propGetInt(kOfxParamHostPropSupportsStrChoiceAnimation, 0, false) != 0;
    // The test is needed because a quiet read of an absent property gives 0, which would overwrite
    // the default.
    if (host.propExists(kOfxParamHostPropMaxParameters))
        d.maxParameters = host.propGetInt(kOfxParamHostPropMaxParameters, 0, false);
    d.maxPages = host.propGetInt(kOfxParamHostPropMaxPages, 0, false);
    if (host.propGetDimension(kOfxParamHostPropPageRowColumnCount, false) >= 2) {
        d.pageColumnCount = host.propGetInt(kOfxParamHostPropPageRowColumnCount, 0, false);
        d.pageRowCount = host.propGetInt(kOfxParamHostPropPageRowColumnCount, 1, false);
    }
    // The GPU support properties hold text, not an int flag, and are kept as text. The test stops
    // an absent one from replacing the default with an empty string.
    if (host.propExists(kOfxImageEffectPropMetalRenderSupported))
        d.supportsMetalRender = host.propGetString(kOfxImageEffectPropMetalRenderSupported, 0, false);
    if (host.propExists(kOfxImageEffectPropCudaRenderSupported))
        d.supportsCudaRender = host.propGetString(kOfxImageEffectPropCudaRenderSupported, 0, false);
    if (host.propExists(kOfxImageEffectPropOpenCLRenderSupported))
        d.supportsOpenCLRender = host.propGetString(kOfxImageEffectPropOpenCLRenderSupported, 0, false);
    for (int i = 0, n = host.propGetDimension(kOfxImageEffectPropSupportedContexts, false); i < n; ++i) {
        // An unknown context name becomes eContextNone and sets only that bit, so it cannot pass
        // for a known context.
        ContextEnum c =
            mapContextStringToEnum(host.propGetString(kOfxImageEffectPropSupportedContexts, i, false));
        d.supportedContexts |= 1u << c;
    }
    for (int i = 0, n = host.propGetDimension(kOfxImageEffectPropSupportedPixelDepths, false); i < n; ++i) {
        BitDepthEnum b =
            mapBitDepthStringToEnum(host.propGetString(kOfxImageEffectPropSupportedPixelDepths, i, false));
        d.supportedDepths |= 1u << b;
    }
}

// Drops only the pointers, as the tables belong to the host. PropertySet calls throw from here
// until loadHost runs again.
void unloadHost() {
    gPropSuite = nullptr;
    gEffectSuite = nullptr;
    gParamSuite = nullptr;
    gMemorySuite = nullptr;
    gThreadSuite = nullptr;
    gMessageSuite = nullptr;
    gMessageSuiteV2 = nullptr;
    gInteractSuite = nullptr;
}

}  // namespace Private

// Mappings

namespace {
// Indexed directly by ContextEnum, so the order must follow the enum. The first entry merely fills
// index 0, which puts the generator at 1 and the retimer at 6.
constexpr const char* kContextNames[] = {
    "",
    kOfxImageEffectContextGenerator,
    kOfxImageEffectContextFilter,
    kOfxImageEffectContextTransition,
    kOfxImageEffectContextPaint,
    kOfxImageEffectContextGeneral,
    kOfxImageEffectContextRetimer,
};
// Indexed by BitDepthEnum, so entries must stay in enum order: none is 0, byte 1 and float 4.
constexpr const char* kDepthNames[] = {kOfxBitDepthNone, kOfxBitDepthByte, kOfxBitDepthShort,
                                       kOfxBitDepthHalf, kOfxBitDepthFloat};
// Indexed by PixelComponentEnum; RGBA comes before RGB, so RGBA is 1 and RGB is 2.
constexpr const char* kComponentNames[] = {kOfxImageComponentNone, kOfxImageComponentRGBA,
                                           kOfxImageComponentRGB, kOfxImageComponentAlpha};
}  // namespace

const char* mapContextEnumToString(ContextEnum context) {
    // Keeps the index inside the table, since an enum variable can hold a value that is no
    // enumerator.
    if (context <= eContextNone || context > eContextRetimer) return "";
    return kContextNames[context];
}

ContextEnum mapContextStringToEnum(const std::string& text) {
    // Starts after eContextNone, so the placeholder is not compared and unmatched text falls
    // through to eContextNone.
    for (int i = eContextGenerator; i <= eContextRetimer; ++i) {
        if (text == kContextNames[i]) return static_cast<ContextEnum>(i);
    }
    return eContextNone;
}

const char* mapBitDepthEnumToString(BitDepthEnum depth) {
    if (depth < eBitDepthNone || depth > eBitDepthFloat) return kOfxBitDepthNone;
    return kDepthNames[depth];
}

// The search includes kOfxBitDepthNone, so a declared "none" stays distinct from unrecognised
// text, which gives eBitDepthCustom.
BitDepthEnum mapBitDepthStringToEnum(const std::string& text) {
    for (int i = eBitDepthNone; i <= eBitDepthFloat; ++i) {
        if (text == kDepthNames[i]) return static_cast<BitDepthEnum>(i);
    }
    return eBitDepthCustom;
}

const char* mapPixelComponentEnumToString(PixelComponentEnum components) {
    // A value outside the table is reported as no components rather than read past the array.
    if (components < ePixelComponentNone || components > ePixelComponentAlpha) return kOfxImageComponentNone;
    return kComponentNames[components];
}

// Compares whole strings, so the RGB name cannot match the RGBA entry that comes before it.
PixelComponentEnum mapPixelComponentStringToEnum(const std::string& text) {
    for (int i = ePixelComponentNone; i <= ePixelComponentAlpha; ++i) {
        if (text == kComponentNames[i]) return static_cast<PixelComponentEnum>(i);
    }
    return ePixelComponentCustom;
}

const char* mapMessageTypeEnumToString(Message::MessageTypeEnum type) {
    // There is no default case, which lets compilers warn when a new enumerator is not handled.
    switch (type) {
        case Message::eMessageFatal:
            return kOfxMessageFatal;
        case Message::eMessageError:
            return kOfxMessageError;
        case Message::eMessageMessage:
            return kOfxMessageMessage;
        case Message::eMessageLog:
            return kOfxMessageLog;
        case Message::eMessageQuestion:
            return kOfxMessageQuestion;
        case Message::eMessageWarning:
            return kOfxMessageWarning;
    }
    // Reached only by a value that is none of the enumerators above; it is sent as a plain
    // message.
    return kOfxMessageMessage;
}

FieldEnum mapFieldStringToEnum(const std::string& text) {
    if (text == kOfxImageFieldBoth) return eFieldBoth;
    if (text == kOfxImageFieldLower) return eFieldLower;
    if (text == kOfxImageFieldUpper) return eFieldUpper;
    if (text == kOfxImageFieldSingle) return eFieldSingle;
    if (text == kOfxImageFieldDoubled) return eFieldDoubled;
    // Unrecognised text is treated the same as an explicit "none".
    return eFieldNone;
}

InstanceChangeReason mapInstanceChangedReasonStringToEnum(const std::string& text) {
    if (text == kOfxChangePluginEdited) return eChangePluginEdit;
    if (text == kOfxChangeTime) return eChangeTime;
    // A user edit has no test of its own: it is the result for any text other than the two above.
    return eChangeUserEdit;
}

}  // namespace OFX
