/*
 * Defines the suite through which a plug-in has the host show, log or ask something, as message
 * type strings and two versions of a function table.
 */
#pragma once

#include "openfx/include/ofx_core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxMessageSuite "OfxMessageSuite"

#define kOfxMessageFatal "OfxMessageFatal"
#define kOfxMessageError "OfxMessageError"
#define kOfxMessageWarning "OfxMessageWarning"
#define kOfxMessageMessage "OfxMessageMessage"
#define kOfxMessageLog "OfxMessageLog"
#define kOfxMessageQuestion "OfxMessageQuestion"

// The format is printf-style; callers pass outside text only as the argument of "%s".
typedef struct OfxMessageSuiteV1 {
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format,
                         ...);
} OfxMessageSuiteV1;

// Version 2 begins with the version 1 layout.
typedef struct OfxMessageSuiteV2 {
    // Must stay first and keep the signature it has in version 1, because loadHost in
    // ofxs_core.cpp reinterprets a version 2 table as a version 1 table.
    OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format,
                         ...);
    OfxStatus (*setPersistentMessage)(void* handle, const char* messageType, const char* messageId,
                                      const char* format, ...);
    OfxStatus (*clearPersistentMessage)(void* handle);
} OfxMessageSuiteV2;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(OfxMessageSuiteV1) == 8 && sizeof(OfxMessageSuiteV2) == 24);
// Two 8-byte pointers come before it, giving 16; the size check alone would not notice swapped
// members.
static_assert(offsetof(OfxMessageSuiteV2, clearPersistentMessage) == 16);
#endif
