/*
 * Gives a small OFX image effect its link to the host: the host handle is stored first, the suites
 * are fetched from it on the first action, and the helpers then call through them. They all share
 * one static struct, so a helper may run only after plain_fetch has succeeded. During a render, a
 * clip handle leads to an image, the image to pixel addresses, and the image is released at the
 * end. The closing macro produces the two functions by which a host finds the plug-in.
 */
#ifndef TAMSOLEN_TESTS_HOST_PLUGINS_PLAIN_H
#define TAMSOLEN_TESTS_HOST_PLUGINS_PLAIN_H

/* What the plain test plug-ins share: the suites they fetch from the host and a few helpers over
 * the OFX C API. Each plug-in is one C file that answers the actions it handles and leaves every
 * other one to the host with kOfxStatReplyDefault, as a C plug-in written from the standard would. */

#include <stddef.h>
#include <string.h>

#include "openfx/include/ofx.h"

/* All pointers start null, as the struct is static. The suites belong to the host and are not
   freed here. */
typedef struct PlainSuites {
    OfxHost* host;
    const OfxPropertySuiteV1* props;
    const OfxImageEffectSuiteV1* effects;
    const OfxParameterSuiteV1* params;
    /* May stay null where the host lacks this suite: plain_fetch doesn't count it, so code that
       uses it must check it first. */
    const OfxParametricParameterSuiteV1* parametric;
} PlainSuites;

/* Static in a header, so each C file that includes it has its own copy, while two plug-ins in one
   file share it. */
static PlainSuites plain;

/* Serves as the setHost entry of the OfxPlugin struct, which the host calls before it sends any
   action. */
static inline void plain_set_host(OfxHost* host) {
    plain.host = host;
}

/* The suites, fetched at the first action that needs them (a plug-in may leave Load to the host). */
static inline int plain_fetch(void) {
    /* Later actions return here, so the suites are looked up once and entry points can call this
       at the start of every action. */
    if (plain.props) return 1;
    /* Without a host there is nothing to fetch from; entry points turn this 0 into
       kOfxStatErrMissingHostFeature. */
    if (!plain.host) return 0;
    plain.props = (const OfxPropertySuiteV1*)plain.host->fetchSuite(plain.host->host, kOfxPropertySuite, 1);
    plain.effects =
        (const OfxImageEffectSuiteV1*)plain.host->fetchSuite(plain.host->host, kOfxImageEffectSuite, 1);
    plain.params =
        (const OfxParameterSuiteV1*)plain.host->fetchSuite(plain.host->host, kOfxParameterSuite, 1);
    plain.parametric = (const OfxParametricParameterSuiteV1*)plain.host->fetchSuite(
        plain.host->host, kOfxParametricParameterSuite, 1);
    return plain.props && plain.effects && plain.params;
}

/* Actions and property names are compared by content, as the host's string need not be the same
   pointer as the macro's literal. */
static inline int plain_is(const char* action, const char* name) {
    return strcmp(action, name) == 0;
}

static inline OfxPropertySetHandle plain_effect_props(OfxImageEffectHandle effect) {
    OfxPropertySetHandle props = NULL;
    plain.effects->getPropertySet(effect, &props);
    return props;
}

static inline OfxParamSetHandle plain_param_set(OfxImageEffectHandle effect) {
    OfxParamSetHandle set = NULL;
    plain.effects->getParamSet(effect, &set);
    return set;
}

/* Describe: a label, the contexts and the depths; no tiles, one render at a time. */
static inline void plain_describe(OfxImageEffectHandle effect, const char* label, const char* const* contexts,
                                  int context_count, const char* const* depths, int depth_count) {
    OfxPropertySetHandle p = plain_effect_props(effect);
    plain.props->propSetString(p, kOfxPropLabel, 0, label);
    /* These properties hold several values, so each context and depth is written at its own index,
       counting from 0. */
    for (int i = 0; i < context_count; ++i)
        plain.props->propSetString(p, kOfxImageEffectPropSupportedContexts, i, contexts[i]);
    for (int i = 0; i < depth_count; ++i)
        plain.props->propSetString(p, kOfxImageEffectPropSupportedPixelDepths, i, depths[i]);
    plain.props->propSetInt(p, kOfxImageEffectPropSupportsTiles, 0, 0);
    plain.props->propSetString(p, kOfxImageEffectPluginRenderThreadSafety, 0,
                               kOfxImageEffectRenderInstanceSafe);
}

/* Returns the clip's property set so that the caller can add to it, as the mask clip does with its
   optional flag. */
static inline OfxPropertySetHandle plain_define_clip(OfxImageEffectHandle effect, const char* name,
                                                     const char* const* components, int count) {
    OfxPropertySetHandle p = NULL;
    plain.effects->clipDefine(effect, name, &p);
    for (int i = 0; i < count; ++i)
        plain.props->propSetString(p, kOfxImageEffectPropSupportedComponents, i, components[i]);
    /* Tiles are turned off on the clip as well as on the effect, so images are asked for whole. */
    plain.props->propSetInt(p, kOfxImageEffectPropSupportsTiles, 0, 0);
    return p;
}

static inline OfxImageClipHandle plain_clip(OfxImageEffectHandle effect, const char* name) {
    OfxImageClipHandle clip = NULL;
    plain.effects->clipGetHandle(effect, name, &clip, NULL);
    return clip;
}

static inline int plain_connected(OfxImageClipHandle clip) {
    OfxPropertySetHandle p = NULL;
    int connected = 0;
    /* A null clip or a failed lookup counts as not connected. */
    if (!clip || plain.effects->clipGetPropertySet(clip, &p) != kOfxStatOK) return 0;
    plain.props->propGetInt(p, kOfxImageClipPropConnected, 0, &connected);
    return connected;
}

static inline OfxParamHandle plain_param(OfxImageEffectHandle effect, const char* name) {
    OfxParamHandle param = NULL;
    plain.params->paramGetHandle(plain_param_set(effect), name, &param, NULL);
    return param;
}

static inline double plain_time(OfxPropertySetHandle args) {
    double time = 0;
    plain.props->propGetDouble(args, kOfxPropTime, 0, &time);
    return time;
}

static inline OfxRectI plain_render_window(OfxPropertySetHandle args) {
    /* Starts empty: if the host gives no window, the pixel loops do nothing. */
    OfxRectI w = {0, 0, 0, 0};
    /* Writes four ints from x1 onwards, relying on OfxRectI being x1, y1, x2, y2 in that order.
       The window is half open: x2 and y2 lie just outside it. */
    plain.props->propGetIntN(args, kOfxImageEffectPropRenderWindow, 4, &w.x1);
    return w;
}

/* Leaves the caller's values as they were when the property can't be read, so callers set them
   beforehand. */
static inline void plain_project_size(OfxImageEffectHandle effect, double* width, double* height) {
    OfxPropertySetHandle p = plain_effect_props(effect);
    plain.props->propGetDouble(p, kOfxImageEffectPropProjectSize, 0, width);
    plain.props->propGetDouble(p, kOfxImageEffectPropProjectSize, 1, height);
}

/* An image from clipGetImage: its pixels, bounds, row length and what each pixel holds. */
typedef struct PlainImage {
    OfxPropertySetHandle handle;
    char* data;
    OfxRectI bounds;
    int row_bytes;
    int element_bytes; /* 1, 2 or 4 */
    int channels;      /* 1, 3 or 4 */
} PlainImage;

static inline int plain_get_image(OfxImageClipHandle clip, double time, PlainImage* image) {
    /* Cleared before anything can fail, so that after a 0 the struct can still go to plain_release
       and plain_pixel. */
    memset(image, 0, sizeof *image);
    /* The null region asks for no particular part of the image. A handle obtained here is the
       caller's to give back with plain_release. */
    if (!clip || plain.effects->clipGetImage(clip, time, NULL, &image->handle) != kOfxStatOK) return 0;
    char* depth = NULL;
    char* components = NULL;
    void* data = NULL;
    plain.props->propGetPointer(image->handle, kOfxImagePropData, 0, &data);
    plain.props->propGetIntN(image->handle, kOfxImagePropBounds, 4, &image->bounds.x1);
    plain.props->propGetInt(image->handle, kOfxImagePropRowBytes, 0, &image->row_bytes);
    plain.props->propGetString(image->handle, kOfxImageEffectPropPixelDepth, 0, &depth);
    plain.props->propGetString(image->handle, kOfxImageEffectPropComponents, 0, &components);
    image->data = (char*)data;
    /* Anything other than byte or short is counted as four bytes, and anything other than alpha or
       RGB as four channels. */
    image->element_bytes = strcmp(depth, kOfxBitDepthByte) == 0    ? 1
                           : strcmp(depth, kOfxBitDepthShort) == 0 ? 2
                                                                   : 4;
    image->channels = strcmp(components, kOfxImageComponentAlpha) == 0 ? 1
                      : strcmp(components, kOfxImageComponentRGB) == 0 ? 3
                                                                       : 4;
    /* An image without pixels counts as a failure, though its handle stays in the struct. */
    return image->data != NULL;
}

static inline void plain_release(PlainImage* image) {
    if (image->handle) plain.effects->clipReleaseImage(image->handle);
    /* Clearing the handle makes a second release do nothing. The data pointer is not cleared, so
       no pixel may be read after this. */
    image->handle = NULL;
}

/* Returns null outside the bounds, so callers can loop over the render window without first
   clipping it to each image. Coordinates are absolute: with float RGBA and bounds.x1 = 10, pixel x
   = 12 lies 2 * 4 * 4 = 32 bytes into its row. */
static inline void* plain_pixel(const PlainImage* image, int x, int y) {
    if (!image->data || x < image->bounds.x1 || x >= image->bounds.x2 || y < image->bounds.y1 ||
        y >= image->bounds.y2)
        return NULL;
    /* Rows are stepped by row_bytes, not by width, since they may be padded, and the signed
       arithmetic also lets row_bytes be negative. */
    return image->data + (ptrdiff_t)(y - image->bounds.y1) * image->row_bytes +
           (ptrdiff_t)(x - image->bounds.x1) * image->element_bytes * image->channels;
}

/* The one plug-in of a binary: OfxGetNumberOfPlugins and OfxGetPlugin. */
#define PLAIN_EXPORT __attribute__((visibility("default")))

/* To be used once per binary, as it defines the two exported functions. The plug-in gets version
   1.0, and the host receives a pointer to a static struct, which lives as long as the binary is
   loaded. An index other than 0 gives null. */
#define PLAIN_PLUGIN(variable, identifier, entry)                                                            \
    static OfxPlugin variable = {                                                                            \
        kOfxImageEffectPluginApi, kOfxImageEffectPluginApiVersion, identifier, 1, 0, plain_set_host, entry}; \
    PLAIN_EXPORT int OfxGetNumberOfPlugins(void) {                                                           \
        return 1;                                                                                            \
    }                                                                                                        \
    PLAIN_EXPORT OfxPlugin* OfxGetPlugin(int nth) {                                                          \
        return nth == 0 ? &variable : NULL;                                                                  \
    }

#endif
