#pragma once

// Parametric parameters: one or more curves of control points over a parametric range, read and
// evaluated by the plug-in through their own suite.

#include "openfx/include/ofx_core.h"
#include "openfx/include/ofx_param.h"

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#define kOfxParametricParameterSuite "OfxParametricParameterSuite"
#define kOfxParamTypeParametric "OfxParamTypeParametric"

// int x 1: the number of curves (default 1).
#define kOfxParamPropParametricDimension "OfxParamPropParametricDimension"
// double x 3 * dimension: the colour each curve is drawn in.
#define kOfxParamPropParametricUIColour "OfxParamPropParametricUIColour"
// pointer x 1: an interact entry point that draws behind the curves.
#define kOfxParamPropParametricInteractBackground "OfxParamPropParametricInteractBackground"
// double x 2: the range of the parametric position (default 0, 1).
#define kOfxParamPropParametricRange "OfxParamPropParametricRange"

// curveIndex counts from 0; control points are kept sorted by key (their parametric position).
typedef struct OfxParametricParameterSuiteV1 {
    OfxStatus (*parametricParamGetValue)(OfxParamHandle param, int curveIndex, OfxTime time,
                                         double parametricPosition, double* returnValue);
    OfxStatus (*parametricParamGetNControlPoints)(OfxParamHandle param, int curveIndex, double time,
                                                  int* returnValue);
    OfxStatus (*parametricParamGetNthControlPoint)(OfxParamHandle param, int curveIndex, double time,
                                                   int nthCtl, double* key, double* value);
    OfxStatus (*parametricParamSetNthControlPoint)(OfxParamHandle param, int curveIndex, double time,
                                                   int nthCtl, double key, double value,
                                                   bool addAnimationKey);
    OfxStatus (*parametricParamAddControlPoint)(OfxParamHandle param, int curveIndex, double time, double key,
                                                double value, bool addAnimationKey);
    OfxStatus (*parametricParamDeleteControlPoint)(OfxParamHandle param, int curveIndex, int nthCtl);
    OfxStatus (*parametricParamDeleteAllControlPoints)(OfxParamHandle param, int curveIndex);
} OfxParametricParameterSuiteV1;

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(OfxParametricParameterSuiteV1) == 56);
#endif
