/*
 * Declares the host's threading suite, which runs one function on several threads, answers
 * questions about the current thread and supplies mutexes.
 */
#pragma once

#include "openfx/include/ofx_core.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kOfxMultiThreadSuite "OfxMultiThreadSuite"

typedef struct OfxMutex* OfxMutexHandle;

// A function type, not a pointer type; as a parameter of multiThread it adjusts to a pointer.
typedef void(OfxThreadFunctionV1)(unsigned int threadIndex, unsigned int threadMax, void* customArg);

typedef struct OfxMultiThreadSuiteV1 {
    OfxStatus (*multiThread)(OfxThreadFunctionV1 func, unsigned int nThreads, void* customArg);
    OfxStatus (*multiThreadNumCPUs)(unsigned int* nCPUs);
    OfxStatus (*multiThreadIndex)(unsigned int* threadIndex);
    int (*multiThreadIsSpawnedThread)(void);
    OfxStatus (*mutexCreate)(OfxMutexHandle* mutex, int lockCount);
    OfxStatus (*mutexDestroy)(const OfxMutexHandle mutex);
    OfxStatus (*mutexLock)(const OfxMutexHandle mutex);
    OfxStatus (*mutexUnLock)(const OfxMutexHandle mutex);
    OfxStatus (*mutexTryLock)(const OfxMutexHandle mutex);
} OfxMultiThreadSuiteV1;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(OfxMultiThreadSuiteV1) == 72);
// Four 8-byte pointers precede the mutex functions, so 4 * 8 = 32.
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexCreate) == 32);
#endif
