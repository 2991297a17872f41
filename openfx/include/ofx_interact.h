/*
 * Defines the C interface through which a plug-in's on-screen interacts and the host talk to each
 * other: action names, property names and a table of host functions. The host sends the action
 * strings to the interact's entry point, and the interact calls back through the table with its
 * handle. Strings and table layout are a binary contract, so a changed spelling still compiles but
 * no longer matches the other side.
 */
#pragma once

#include "openfx/include/ofx_core.h"

#ifdef __cplusplus
extern "C" {
#endif

// The struct is only declared, so the handle can be stored and passed on but not looked into.
typedef struct OfxInteract* OfxInteractHandle;

#define kOfxInteractSuite "OfxInteractSuite"

#define kOfxInteractActionDraw "OfxInteractActionDraw"
#define kOfxInteractActionPenMotion "OfxInteractActionPenMotion"
#define kOfxInteractActionPenDown "OfxInteractActionPenDown"
#define kOfxInteractActionPenUp "OfxInteractActionPenUp"
#define kOfxInteractActionKeyDown "OfxInteractActionKeyDown"
#define kOfxInteractActionKeyUp "OfxInteractActionKeyUp"
#define kOfxInteractActionKeyRepeat "OfxInteractActionKeyRepeat"
#define kOfxInteractActionGainFocus "OfxInteractActionGainFocus"
#define kOfxInteractActionLoseFocus "OfxInteractActionLoseFocus"
// Interacts receive the generic describe, create and destroy actions under these aliases.
#define kOfxActionDescribeInteract kOfxActionDescribe
#define kOfxActionCreateInstanceInteract kOfxActionCreateInstance
#define kOfxActionDestroyInstanceInteract kOfxActionDestroyInstance

#define kOfxInteractPropSlaveToParam "OfxInteractPropSlaveToParam"
#define kOfxInteractPropPixelScale "OfxInteractPropPixelScale"
#define kOfxInteractPropBackgroundColour "OfxInteractPropBackgroundColour"
#define kOfxInteractPropSuggestedColour "OfxInteractPropSuggestedColour"
#define kOfxInteractPropPenPosition "OfxInteractPropPenPosition"
#define kOfxInteractPropPenViewportPosition "OfxInteractPropPenViewportPosition"
#define kOfxInteractPropPenPressure "OfxInteractPropPenPressure"
#define kOfxInteractPropBitDepth "OfxInteractPropBitDepth"
#define kOfxInteractPropHasAlpha "OfxInteractPropHasAlpha"
#define kOfxInteractPropDrawContext "OfxInteractPropDrawContext"
// The text of this name and the next keeps the leading k, unlike the other strings here; it must
// stay as spelt to match.
#define kOfxPropKeySym "kOfxPropKeySym"
#define kOfxPropKeyString "kOfxPropKeyString"

typedef struct OfxInteractSuiteV1 {
    OfxStatus (*interactSwapBuffers)(OfxInteractHandle interactInstance);
    OfxStatus (*interactRedraw)(OfxInteractHandle interactInstance);
    OfxStatus (*interactGetPropertySet)(OfxInteractHandle interactInstance, OfxPropertySetHandle* property);
} OfxInteractSuiteV1;

#ifdef __cplusplus
}  // extern "C"

// Three pointers of 8 bytes make 24, so an added or dropped member stops a 64-bit C++ build.
static_assert(sizeof(OfxInteractSuiteV1) == 24);
#endif
