/*
 * Defines the binary contract by which a host finds a plug-in and drives it. The host looks up the
 * two exported functions, asks for one OfxPlugin per index, passes its OfxHost through setHost,
 * and from then on sends action strings to mainEntry. The plug-in goes the other way through
 * fetchSuite, which yields tables of host functions. Actions, properties and many of their values
 * are matched by string content, so a changed spelling still compiles but is no longer recognised
 * by the other side.
 */
#pragma once

// The core of the OFX C API as this project uses it: status codes, handles, geometry, the host and
// plug-in structs, the generic actions and properties. Layout-compatible with hosts and plug-ins built
// against the public OFX headers; the static assertions at the end pin that layout.

#include <limits.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int OfxStatus;
typedef double OfxTime;

// The struct is declared but has no definition here, so a handle can be stored and passed on but
// not dereferenced; its contents are reached through host functions.
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;

typedef struct OfxRangeI {
    int min, max;
} OfxRangeI;
typedef struct OfxRangeD {
    double min, max;
} OfxRangeD;
typedef struct OfxPointI {
    int x, y;
} OfxPointI;
typedef struct OfxPointD {
    double x, y;
} OfxPointD;
// Half-open: x1 <= x < x2, y1 <= y < y2; y grows upwards.
typedef struct OfxRectI {
    // Two corners, not an origin and a size: {10, 0, 30, 5} is 30 - 10 = 20 wide and 5 high, and
    // x1 == x2 is empty.
    int x1, y1, x2, y2;
} OfxRectI;
typedef struct OfxRectD {
    double x1, y1, x2, y2;
} OfxRectD;

// Test for these two before doing arithmetic on a range: max - min on an unbounded one overflows a
// signed int.
#define kOfxFlagInfiniteMin INT_MIN
#define kOfxFlagInfiniteMax INT_MAX

typedef struct OfxHost {
    OfxPropertySetHandle host;
    // The result is untyped. The caller casts it to the struct that belongs to that name and
    // version; a mismatched struct would call through the wrong slots. A host returns null for a
    // suite it lacks.
    const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

// A function type rather than a pointer to one, which is why OfxPlugin holds an
// OfxPluginEntryPoint*. `handle` is untyped because what it refers to depends on the action.
typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

// The host reads these fields by offset, so their order and widths cannot change. Four bytes of
// padding follow apiVersion and bring pluginIdentifier to offset 16.
typedef struct OfxPlugin {
    const char* pluginApi;
    int apiVersion;
    const char* pluginIdentifier;
    unsigned int pluginVersionMajor;
    unsigned int pluginVersionMinor;
    // Called ahead of the first action, so that the plug-in can already fetch suites when the load
    // action arrives.
    void (*setHost)(OfxHost* host);
    OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

// The two symbols every plug-in binary exports.
typedef int (*OfxGetNumberOfPluginsFunction)(void);
// `nth` counts from 0, so with two plug-ins the valid values are 0 and 1.
typedef OfxPlugin* (*OfxGetPluginFunction)(int nth);
#define kOfxGetNumberOfPluginsSymbol "OfxGetNumberOfPlugins"
#define kOfxGetPluginSymbol "OfxGetPlugin"

// Status codes.
#define kOfxStatOK 0
#define kOfxStatFailed ((int)1)
#define kOfxStatErrFatal ((int)2)
#define kOfxStatErrUnknown ((int)3)
#define kOfxStatErrMissingHostFeature ((int)4)
#define kOfxStatErrUnsupported ((int)5)
#define kOfxStatErrExists ((int)6)
#define kOfxStatErrFormat ((int)7)
#define kOfxStatErrMemory ((int)8)
#define kOfxStatErrBadHandle ((int)9)
#define kOfxStatErrBadIndex ((int)10)
#define kOfxStatErrValue ((int)11)
// The three replies are non-zero without being errors: a plain `status != kOfxStatOK` test also
// catches kOfxStatReplyDefault, 14, which an entry point returns for an action it leaves to the
// host.
#define kOfxStatReplyYes ((int)12)
#define kOfxStatReplyNo ((int)13)
#define kOfxStatReplyDefault ((int)14)
#define kOfxStatUnlicensed ((int)15)

// Generic actions.
#define kOfxActionLoad "OfxActionLoad"
#define kOfxActionDescribe "OfxActionDescribe"
#define kOfxActionUnload "OfxActionUnload"
#define kOfxActionPurgeCaches "OfxActionPurgeCaches"
#define kOfxActionSyncPrivateData "OfxActionSyncPrivateData"
#define kOfxActionCreateInstance "OfxActionCreateInstance"
#define kOfxActionDestroyInstance "OfxActionDestroyInstance"
#define kOfxActionInstanceChanged "OfxActionInstanceChanged"
#define kOfxActionBeginInstanceChanged "OfxActionBeginInstanceChanged"
#define kOfxActionEndInstanceChanged "OfxActionEndInstanceChanged"
#define kOfxActionBeginInstanceEdit "OfxActionBeginInstanceEdit"
#define kOfxActionEndInstanceEdit "OfxActionEndInstanceEdit"
#define kOfxActionDialog "OfxActionDialog"

// General properties.
#define kOfxPropAPIVersion "OfxPropAPIVersion"
#define kOfxPropTime "OfxPropTime"
#define kOfxPropIsInteractive "OfxPropIsInteractive"
#define kOfxPluginPropFilePath "OfxPluginPropFilePath"
#define kOfxPropInstanceData "OfxPropInstanceData"
#define kOfxPropType "OfxPropType"
#define kOfxPropName "OfxPropName"
#define kOfxPropVersion "OfxPropVersion"
#define kOfxPropVersionLabel "OfxPropVersionLabel"
#define kOfxPropPluginDescription "OfxPropPluginDescription"
#define kOfxPropLabel "OfxPropLabel"
#define kOfxPropShortLabel "OfxPropShortLabel"
#define kOfxPropLongLabel "OfxPropLongLabel"
#define kOfxPropIcon "OfxPropIcon"
#define kOfxPropChangeReason "OfxPropChangeReason"
#define kOfxPropEffectInstance "OfxPropEffectInstance"
#define kOfxPropHostOSHandle "OfxPropHostOSHandle"

// Object types (values of kOfxPropType).
#define kOfxTypeImageEffectHost "OfxTypeImageEffectHost"
#define kOfxTypeImageEffect "OfxTypeImageEffect"
#define kOfxTypeImageEffectInstance "OfxTypeImageEffectInstance"
#define kOfxTypeClip "OfxTypeClip"
#define kOfxTypeImage "OfxTypeImage"
#define kOfxTypeParameter "OfxTypeParameter"
#define kOfxTypeParameterInstance "OfxTypeParameterInstance"

// Change reasons.
#define kOfxChangeUserEdited "OfxChangeUserEdited"
#define kOfxChangePluginEdited "OfxChangePluginEdited"
#define kOfxChangeTime "OfxChangeTime"

// Bit depths.
#define kOfxBitDepthNone "OfxBitDepthNone"
#define kOfxBitDepthByte "OfxBitDepthByte"
#define kOfxBitDepthShort "OfxBitDepthShort"
#define kOfxBitDepthHalf "OfxBitDepthHalf"
#define kOfxBitDepthFloat "OfxBitDepthFloat"

#ifdef __cplusplus
}  // extern "C"

// These run in C++ builds only. The struct sizes below assume 8-byte pointers, so a 32-bit build
// stops here.
static_assert(sizeof(OfxStatus) == 4);
static_assert(sizeof(OfxRangeI) == 8 && sizeof(OfxRangeD) == 16);
static_assert(sizeof(OfxPointI) == 8 && sizeof(OfxPointD) == 16);
static_assert(sizeof(OfxRectI) == 16 && sizeof(OfxRectD) == 32);
static_assert(sizeof(OfxHost) == 16 && offsetof(OfxHost, fetchSuite) == 8);
// 8 + 4 + 4 of padding + 8 + 4 + 4 + 8 + 8 = 48.
static_assert(sizeof(OfxPlugin) == 48);
static_assert(offsetof(OfxPlugin, apiVersion) == 8 && offsetof(OfxPlugin, pluginIdentifier) == 16);
static_assert(offsetof(OfxPlugin, pluginVersionMajor) == 24 && offsetof(OfxPlugin, pluginVersionMinor) == 28);
static_assert(offsetof(OfxPlugin, setHost) == 32 && offsetof(OfxPlugin, mainEntry) == 40);
#endif
