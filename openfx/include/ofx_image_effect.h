/*
 * Declares what an image effect and its host exchange beyond the generic core: the handles, the
 * pixel layouts, the strings for actions, contexts and properties, and the suite of host
 * functions. The host sends an action by name with property sets as arguments; the effect reads
 * those by the names below and uses the suite to reach its clips and images. An image arrives as a
 * property set too, carrying its data pointer, bounds and row stride, and must be released after
 * use. Several string values differ from what their macro names suggest, so code should use the
 * macros and not retype the strings.
 */
#pragma once

#include "openfx/include/ofx_core.h"
#include "openfx/include/ofx_param.h"
#include "openfx/include/ofx_property.h"

#ifdef __cplusplus
extern "C" {
#endif

// Three separate incomplete types, so the compiler rejects a clip handle passed where an effect
// handle is expected, which plain void pointers would let through.
typedef struct OfxImageEffectStruct* OfxImageEffectHandle;
typedef struct OfxImageClipStruct* OfxImageClipHandle;
typedef struct OfxImageMemoryStruct* OfxImageMemoryHandle;

#define kOfxImageEffectPluginApi "OfxImageEffectPluginAPI"
// Goes into OfxPlugin::apiVersion, next to the API string in pluginApi. It is the version of the
// API, not of the plug-in.
#define kOfxImageEffectPluginApiVersion 1
#define kOfxImageEffectSuite "OfxImageEffectSuite"

// Effect-specific codes start at 1000, clear of the generic ones, which end at 15.
#define kOfxStatErrImageFormat ((int)1000)

// Pixel structs.
typedef struct OfxRGBAColourB {
    // Members lie in memory in the order r, g, b, a without padding, so a row can be indexed as an
    // array of these: pixel 3 starts at byte 12.
    unsigned char r, g, b, a;
} OfxRGBAColourB;
typedef struct OfxRGBAColourS {
    unsigned short r, g, b, a;
} OfxRGBAColourS;
typedef struct OfxRGBAColourF {
    float r, g, b, a;
} OfxRGBAColourF;
typedef struct OfxRGBAColourD {
    double r, g, b, a;
} OfxRGBAColourD;
typedef struct OfxRGBColourB {
    // No fourth byte pads this to a word: pixel 3 starts at byte 9, and a row of 5 pixels fills 15
    // bytes before any row padding.
    unsigned char r, g, b;
} OfxRGBColourB;
typedef struct OfxRGBColourS {
    unsigned short r, g, b;
} OfxRGBColourS;
typedef struct OfxRGBColourF {
    float r, g, b;
} OfxRGBColourF;
typedef struct OfxRGBColourD {
    double r, g, b;
} OfxRGBColourD;

// Fixed clip and parameter names.
#define kOfxImageEffectOutputClipName "Output"
// The same string as names::source_clip in the registration header. The filter context expects its
// input clip under this name, so the two have to stay equal.
#define kOfxImageEffectSimpleSourceClipName "Source"
#define kOfxImageEffectTransitionSourceFromClipName "SourceFrom"
#define kOfxImageEffectTransitionSourceToClipName "SourceTo"
#define kOfxImageEffectTransitionParamName "Transition"
#define kOfxImageEffectRetimerParamName "SourceTime"

// Image-effect actions.
#define kOfxImageEffectActionDescribeInContext "OfxImageEffectActionDescribeInContext"
#define kOfxImageEffectActionGetRegionOfDefinition "OfxImageEffectActionGetRegionOfDefinition"
#define kOfxImageEffectActionGetRegionsOfInterest "OfxImageEffectActionGetRegionsOfInterest"
#define kOfxImageEffectActionGetTimeDomain "OfxImageEffectActionGetTimeDomain"
#define kOfxImageEffectActionGetFramesNeeded "OfxImageEffectActionGetFramesNeeded"
#define kOfxImageEffectActionGetClipPreferences "OfxImageEffectActionGetClipPreferences"
#define kOfxImageEffectActionIsIdentity "OfxImageEffectActionIsIdentity"
#define kOfxImageEffectActionRender "OfxImageEffectActionRender"
#define kOfxImageEffectActionBeginSequenceRender "OfxImageEffectActionBeginSequenceRender"
#define kOfxImageEffectActionEndSequenceRender "OfxImageEffectActionEndSequenceRender"

// Prefixes of the per-clip out-argument names (prefix + clip name).
#define kOfxImageClipPropRoIPrefix "OfxImageClipPropRoI_"
// The underscore belongs to the prefix, so the clip name is appended as it is: "Source" gives
// "OfxImageClipPropFrameRange_Source".
#define kOfxImageClipPropFrameRangePrefix "OfxImageClipPropFrameRange_"
#define kOfxImageClipPropComponentsPrefix "OfxImageClipPropComponents_"
#define kOfxImageClipPropDepthPrefix "OfxImageClipPropDepth_"
#define kOfxImageClipPropPARPrefix "OfxImageClipPropPAR_"
#define kOfxImageClipPropPreferredColourspacesPrefix "OfxImageClipPropPreferredColourspaces_"

// Contexts.
#define kOfxImageEffectContextGenerator "OfxImageEffectContextGenerator"
#define kOfxImageEffectContextFilter "OfxImageEffectContextFilter"
#define kOfxImageEffectContextTransition "OfxImageEffectContextTransition"
#define kOfxImageEffectContextPaint "OfxImageEffectContextPaint"
#define kOfxImageEffectContextGeneral "OfxImageEffectContextGeneral"
#define kOfxImageEffectContextRetimer "OfxImageEffectContextRetimer"

// Components.
#define kOfxImageComponentNone "OfxImageComponentNone"
// Component names tell which pixel struct applies only together with a bit depth: RGBA with
// kOfxBitDepthFloat is OfxRGBAColourF, 16 bytes a pixel.
#define kOfxImageComponentRGBA "OfxImageComponentRGBA"
#define kOfxImageComponentRGB "OfxImageComponentRGB"
#define kOfxImageComponentAlpha "OfxImageComponentAlpha"

// Fields.
#define kOfxImageFieldNone "OfxFieldNone"
// The field values lack the "Image" of their macro names.
#define kOfxImageFieldLower "OfxFieldLower"
#define kOfxImageFieldUpper "OfxFieldUpper"
#define kOfxImageFieldBoth "OfxFieldBoth"
#define kOfxImageFieldSingle "OfxFieldSingle"
#define kOfxImageFieldDoubled "OfxFieldDoubled"

// Render thread safety.
#define kOfxImageEffectRenderUnsafe "OfxImageEffectRenderUnsafe"
// Lets the host render different instances at the same time, but not one instance twice at once.
// An effect that changes per-instance data while rendering without a lock can claim no more than
// this.
#define kOfxImageEffectRenderInstanceSafe "OfxImageEffectRenderInstanceSafe"
#define kOfxImageEffectRenderFullySafe "OfxImageEffectRenderFullySafe"

// Premultiplication.
#define kOfxImageOpaque "OfxImageOpaque"
// The value inserts "Alpha" and writes "Premultiplied" with a small m, unlike the macro name.
#define kOfxImagePreMultiplied "OfxImageAlphaPremultiplied"
#define kOfxImageUnPreMultiplied "OfxImageAlphaUnPremultiplied"

// Native origin of the host.
#define kOfxHostNativeOriginBottomLeft "kOfxImageEffectHostPropNativeOriginBottomLeft"
// The origin values keep a leading "k", which most strings here do not have.
#define kOfxHostNativeOriginTopLeft "kOfxImageEffectHostPropNativeOriginTopLeft"
#define kOfxHostNativeOriginCenter "kOfxImageEffectHostPropNativeOriginCenter"

// Host-descriptor properties.
#define kOfxImageEffectHostPropIsBackground "OfxImageEffectHostPropIsBackground"
#define kOfxImageEffectPropSupportsOverlays "OfxImageEffectPropSupportsOverlays"
#define kOfxImageEffectPropSupportsMultiResolution "OfxImageEffectPropSupportsMultiResolution"
#define kOfxImageEffectPropSupportsTiles "OfxImageEffectPropSupportsTiles"
#define kOfxImageEffectPropTemporalClipAccess "OfxImageEffectPropTemporalClipAccess"
#define kOfxImageEffectPropSupportedComponents "OfxImageEffectPropSupportedComponents"
#define kOfxImageEffectPropSupportedContexts "OfxImageEffectPropSupportedContexts"
#define kOfxImageEffectPropSupportedPixelDepths "OfxImageEffectPropSupportedPixelDepths"
// The value has no "Supports", while its pixel-aspect-ratio twin on the next line keeps it. Making
// the two alike would stop hosts from finding this one.
#define kOfxImageEffectPropSupportsMultipleClipDepths "OfxImageEffectPropMultipleClipDepths"
#define kOfxImageEffectPropSupportsMultipleClipPARs "OfxImageEffectPropSupportsMultipleClipPARs"
#define kOfxImageEffectPropSetableFrameRate "OfxImageEffectPropSetableFrameRate"
#define kOfxImageEffectPropSetableFielding "OfxImageEffectPropSetableFielding"
#define kOfxImageEffectInstancePropSequentialRender "OfxImageEffectInstancePropSequentialRender"
#define kOfxImageEffectHostPropNativeOrigin "OfxImageEffectHostPropNativeOrigin"
#define kOfxImageEffectPropRenderQualityDraft "OfxImageEffectPropRenderQualityDraft"

// Effect descriptor and instance properties.
#define kOfxImageEffectPluginPropGrouping "OfxImageEffectPluginPropGrouping"
#define kOfxImageEffectPluginPropSingleInstance "OfxImageEffectPluginPropSingleInstance"
#define kOfxImageEffectPluginRenderThreadSafety "OfxImageEffectPluginRenderThreadSafety"
// Concerns splitting one frame among several threads, each with its own render window, whereas the
// safety value above concerns simultaneous render calls in general. Splitting matters only to a
// fully safe effect.
#define kOfxImageEffectPluginPropHostFrameThreading "OfxImageEffectPluginPropHostFrameThreading"
#define kOfxImageEffectPluginPropOverlayInteractV1 "OfxImageEffectPluginPropOverlayInteractV1"
#define kOfxImageEffectPluginPropOverlayInteractV2 "OfxImageEffectPluginPropOverlayInteractV2"
#define kOfxImageEffectPluginPropFieldRenderTwiceAlways "OfxImageEffectPluginPropFieldRenderTwiceAlways"
#define kOfxImageEffectPropClipPreferencesSlaveParam "OfxImageEffectPropClipPreferencesSlaveParam"
#define kOfxImageEffectPropPluginHandle "OfxImageEffectPropPluginHandle"
#define kOfxImageEffectPropContext "OfxImageEffectPropContext"
#define kOfxImageEffectPropProjectSize "OfxImageEffectPropProjectSize"
#define kOfxImageEffectPropProjectOffset "OfxImageEffectPropProjectOffset"
#define kOfxImageEffectPropProjectExtent "OfxImageEffectPropProjectExtent"
// The value drops "Project". It is a different property from kOfxImagePropPixelAspectRatio, which
// describes a clip or an image.
#define kOfxImageEffectPropProjectPixelAspectRatio "OfxImageEffectPropPixelAspectRatio"
#define kOfxImageEffectInstancePropEffectDuration "OfxImageEffectInstancePropEffectDuration"
#define kOfxImageEffectPropFrameRate "OfxImageEffectPropFrameRate"
#define kOfxPropParamSetNeedsSyncing "OfxPropParamSetNeedsSyncing"
#define kOfxPluginPropParamPageOrder "OfxPluginPropParamPageOrder"

// Clip properties.
#define kOfxImageClipPropOptional "OfxImageClipPropOptional"
#define kOfxImageClipPropIsMask "OfxImageClipPropIsMask"
#define kOfxImageClipPropFieldExtraction "OfxImageClipPropFieldExtraction"
#define kOfxImageClipPropConnected "OfxImageClipPropConnected"
#define kOfxImageEffectPropPixelDepth "OfxImageEffectPropPixelDepth"
#define kOfxImageEffectPropComponents "OfxImageEffectPropComponents"
// The unmapped names describe the clip as it was before the host converted it for the effect.
// Fetched pixels follow the mapped depth and components above, so buffer sizes must not be worked
// out from these.
#define kOfxImageClipPropUnmappedPixelDepth "OfxImageClipPropUnmappedPixelDepth"
#define kOfxImageClipPropUnmappedComponents "OfxImageClipPropUnmappedComponents"
#define kOfxImageEffectPropPreMultiplication "OfxImageEffectPropPreMultiplication"
#define kOfxImagePropPixelAspectRatio "OfxImagePropPixelAspectRatio"
#define kOfxImageEffectPropUnmappedFrameRate "OfxImageEffectPropUnmappedFrameRate"
#define kOfxImageEffectPropFrameRange "OfxImageEffectPropFrameRange"
#define kOfxImageEffectPropUnmappedFrameRange "OfxImageEffectPropUnmappedFrameRange"
#define kOfxImageClipPropFieldOrder "OfxImageClipPropFieldOrder"
#define kOfxImageClipPropContinuousSamples "OfxImageClipPropContinuousSamples"

// Image properties.
#define kOfxImagePropData "OfxImagePropData"
// Covers the pixels actually held in memory, which can be less than the region of definition. The
// data pointer refers to the pixel at x1, y1 of these bounds, not to coordinate 0, 0.
#define kOfxImagePropBounds "OfxImagePropBounds"
#define kOfxImagePropRegionOfDefinition "OfxImagePropRegionOfDefinition"
// The step from one row to the next, which may exceed the width times the pixel size and may be
// negative. Pixel (x, y) is at data + (y - y1) * rowBytes + (x - x1) * pixel size; with x1 = y1 =
// 0, a stride of 1664 and 16-byte pixels, (2, 1) is at byte 1664 + 32 = 1696.
#define kOfxImagePropRowBytes "OfxImagePropRowBytes"
#define kOfxImagePropField "OfxImagePropField"
#define kOfxImagePropUniqueIdentifier "OfxImagePropUniqueIdentifier"
// Two factors, x and y, from full-size coordinates to the pixels of this render: at 0.5 with
// square pixels, x = 200 falls on pixel 100. Sizes given in full-size pixels need the same
// scaling, or a proxy render will not match the final one.
#define kOfxImageEffectPropRenderScale "OfxImageEffectPropRenderScale"

// Action-argument properties.
#define kOfxImageEffectPropRenderWindow "OfxImageEffectPropRenderWindow"
#define kOfxImageEffectPropFieldToRender "OfxImageEffectPropFieldToRender"
#define kOfxImageEffectPropSequentialRenderStatus "OfxImageEffectPropSequentialRenderStatus"
#define kOfxImageEffectPropInteractiveRenderStatus "OfxImageEffectPropInteractiveRenderStatus"
#define kOfxImageEffectPropFrameStep "OfxImageEffectPropFrameStep"
#define kOfxImageEffectPropRegionOfDefinition "OfxImageEffectPropRegionOfDefinition"
#define kOfxImageEffectPropRegionOfInterest "OfxImageEffectPropRegionOfInterest"
#define kOfxImageEffectFrameVarying "OfxImageEffectFrameVarying"
// The standard's flag, found in the render arguments; kOfxImageClipPropThumbnail is the vendor
// counterpart and sits on the clip.
#define kOfxImageEffectPropThumbnailRender "OfxImageEffectPropThumbnailRender"
#define kOfxImageEffectPropNoSpatialAwareness "OfxImageEffectPropNoSpatialAwareness"
#define kOfxImageEffectPropBehaviourWhenUnlicensed "OfxImageEffectPropBehaviourWhenUnlicensed"
#define kOfxImageEffectPluginPropObsolete "OfxImageEffectPluginPropObsolete"
// An action, although it stands among properties: it arrives as the entry point's `action` string
// and is not looked up in a property set.
#define kOfxImageEffectActionGetOutputColourspace "OfxImageEffectActionGetOutputColourspace"

// Behaviour when unlicensed.
#define kOfxUnlicensedContinue "OfxUnlicensedContinue"
#define kOfxUnlicensedFail "OfxUnlicensedFail"

// The host fills this table and the effect calls through it by position, so a slot inserted,
// removed or moved would send every later call to the wrong function. The struct is obtained with
// fetchSuite under kOfxImageEffectSuite, version 1.
typedef struct OfxImageEffectSuiteV1 {
    OfxStatus (*getPropertySet)(OfxImageEffectHandle imageEffect, OfxPropertySetHandle* propHandle);
    OfxStatus (*getParamSet)(OfxImageEffectHandle imageEffect, OfxParamSetHandle* paramSet);
    // Belongs to the describing phase and sets a clip up on a descriptor; clipGetHandle below
    // looks up, by the same name, the clip of a live instance.
    OfxStatus (*clipDefine)(OfxImageEffectHandle imageEffect, const char* name,
                            OfxPropertySetHandle* propertySet);
    OfxStatus (*clipGetHandle)(OfxImageEffectHandle imageEffect, const char* name, OfxImageClipHandle* clip,
                               OfxPropertySetHandle* propertySet);
    OfxStatus (*clipGetPropertySet)(OfxImageClipHandle clip, OfxPropertySetHandle* propHandle);
    // Each successful fetch has to be paired with one clipReleaseImage. The handle returned is a
    // property set, from which the pixels and their layout are read; a null region leaves the
    // choice of area to the host.
    OfxStatus (*clipGetImage)(OfxImageClipHandle clip, OfxTime time, const OfxRectD* region,
                              OfxPropertySetHandle* imageHandle);
    // Ends the use of the handle and of the data pointer read from it, so any copy out of or into
    // the image has to be complete before this call.
    OfxStatus (*clipReleaseImage)(OfxPropertySetHandle imageHandle);
    OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle clip, OfxTime time, OfxRectD* bounds);
    // Returns a truth value, not an OfxStatus: non-zero means the render should stop, and 0 means
    // carry on. It is a query, so a long render has to keep asking.
    int (*abort)(OfxImageEffectHandle imageEffect);
    // Gives a handle, not an address. The memory can be touched only between imageMemoryLock,
    // which supplies the pointer, and the matching unlock; after the unlock that pointer must not
    // be kept.
    OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle instanceHandle, size_t nBytes,
                                  OfxImageMemoryHandle* memoryHandle);
    OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle memoryHandle);
    OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle memoryHandle, void** returnedPtr);
    OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle memoryHandle);
} OfxImageEffectSuiteV1;

#ifdef __cplusplus
}  // extern "C"

// 13 function pointers of 8 bytes make 104; the next two checks pin slot 5 at 40 and slot 8 at 64,
// which would catch a swap that moves either of them.
static_assert(sizeof(OfxImageEffectSuiteV1) == 104);
static_assert(offsetof(OfxImageEffectSuiteV1, clipGetImage) == 40);
static_assert(offsetof(OfxImageEffectSuiteV1, abort) == 64);
static_assert(sizeof(OfxRGBAColourB) == 4 && sizeof(OfxRGBAColourS) == 8);
static_assert(sizeof(OfxRGBAColourF) == 16 && sizeof(OfxRGBAColourD) == 32);
// 3 and 6 show that the three-channel structs carry no padding; a rounded-up size would shift each
// pixel after the first.
static_assert(sizeof(OfxRGBColourB) == 3 && sizeof(OfxRGBColourS) == 6);
static_assert(sizeof(OfxRGBColourF) == 12 && sizeof(OfxRGBColourD) == 24);
#endif
