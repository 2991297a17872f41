/*
 * Declares the host's memory suite as a C table of two function pointers, one allocating through
 * an out pointer, one freeing.
 */
#pragma once

#include "openfx/include/ofx_core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxMemorySuite "OfxMemorySuite"

typedef struct OfxMemorySuiteV1 {
    OfxStatus (*memoryAlloc)(void* handle, size_t nBytes, void** allocatedData);
    OfxStatus (*memoryFree)(void* allocatedData);
} OfxMemorySuiteV1;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(OfxMemorySuiteV1) == 16);
#endif
