/* Two plug-ins that take one depth each and say so at render: the byte one inverts RGBA bytes, the
 * short one inverts RGB shorts. Either fails the render when it is handed anything else. The short
 * one takes RGBA too, but asks for RGB through its clip preferences. */

#include <stdint.h>

#include "plain.h"

/* Both plug-ins run through one entry, which byte_entry and short_entry call with a flag, 1 for
   bytes and 0 for shorts. The flag picks the label, depth, clip components and the element size
   and channel count that invert demands of its images. The short plug-in also answers the clip
   preferences action, and its render depends on the host honouring that answer.
   OfxGetNumberOfPlugins and OfxGetPlugin expose the two static descriptors. */
static const char* const kContexts[] = {kOfxImageEffectContextFilter};
static const char* const kBytes[] = {kOfxBitDepthByte};
static const char* const kShorts[] = {kOfxBitDepthShort};
static const char* const kRGBA[] = {kOfxImageComponentRGBA};
static const char* const kRGBAndRGBA[] = {kOfxImageComponentRGB, kOfxImageComponentRGBA};

/* Expects element_bytes and channels to be either 1 and 4 or 2 and 3; the pixel loop treats any
   size other than 1 as 16-bit. */
static OfxStatus invert(OfxImageEffectHandle effect, OfxPropertySetHandle args, int element_bytes,
                        int channels) {
    const double time = plain_time(args);
    const OfxRectI w = plain_render_window(args);
    PlainImage src;
    PlainImage dst;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectSimpleSourceClipName), time, &src))
        return kOfxStatFailed;
    if (!plain_get_image(plain_clip(effect, kOfxImageEffectOutputClipName), time, &dst)) {
        plain_release(&src);
        return kOfxStatFailed;
    }
    OfxStatus status = kOfxStatOK;
    /* Both images must match exactly, since the casts below would otherwise misread the pixels. A
       mismatch sets the status rather than returning, so both images still reach the releases at
       the end. */
    if (src.element_bytes != element_bytes || dst.element_bytes != element_bytes ||
        src.channels != channels || dst.channels != channels) {
        status = kOfxStatErrImageFormat;
    } else {
        for (int y = w.y1; y < w.y2; ++y) {
            for (int x = w.x1; x < w.x2; ++x) {
                const void* in = plain_pixel(&src, x, y);
                void* out = plain_pixel(&dst, x, y);
                if (!in || !out) continue;
                for (int c = 0; c < channels; ++c) {
                    /* For bytes, the first three channels are inverted and the fourth, alpha, is
                       copied: 200, 0, 55, 128 becomes 55, 255, 200, 128. Shorts arrive with three
                       channels and no alpha, so each is inverted: 1000 becomes 64535. */
                    if (element_bytes == 1) {
                        ((uint8_t*)out)[c] =
                            (uint8_t)(c < 3 ? 255 - ((const uint8_t*)in)[c] : ((const uint8_t*)in)[c]);
                    } else {
                        ((uint16_t*)out)[c] = (uint16_t)(65535 - ((const uint16_t*)in)[c]);
                    }
                }
            }
        }
    }
    plain_release(&src);
    plain_release(&dst);
    return status;
}

/* The extra bytes argument is a yes or no flag, not a size; the real element size is worked out
   from it when render is dispatched. */
static OfxStatus entry(const char* action, const void* handle, OfxPropertySetHandle in,
                       OfxPropertySetHandle out, int bytes) {
    OfxImageEffectHandle effect = (OfxImageEffectHandle)handle;
    if (!plain_fetch()) return kOfxStatErrMissingHostFeature;
    if (plain_is(action, kOfxActionDescribe)) {
        plain_describe(effect, bytes ? "Plain Byte Invert" : "Plain Short Invert", kContexts, 1,
                       bytes ? kBytes : kShorts, 1);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionDescribeInContext)) {
        /* The short plug-in lists two component types and the byte one a single type, so the count
           has to switch together with the array. */
        plain_define_clip(effect, kOfxImageEffectSimpleSourceClipName, bytes ? kRGBA : kRGBAndRGBA,
                          bytes ? 1 : 2);
        plain_define_clip(effect, kOfxImageEffectOutputClipName, bytes ? kRGBA : kRGBAndRGBA, bytes ? 1 : 2);
        return kOfxStatOK;
    }
    /* The byte plug-in skips this and falls through to the default reply, as RGBA is all its clips
       accept. */
    if (!bytes && plain_is(action, kOfxImageEffectActionGetClipPreferences)) {
        /* The property name is a fixed prefix followed by the clip's name, one property for each
           clip. Source and output are both set to RGB because invert wants three channels on
           either side. */
        plain.props->propSetString(out, "OfxImageClipPropComponents_Source", 0, kOfxImageComponentRGB);
        plain.props->propSetString(out, "OfxImageClipPropComponents_Output", 0, kOfxImageComponentRGB);
        return kOfxStatOK;
    }
    if (plain_is(action, kOfxImageEffectActionRender))
        return invert(effect, in, bytes ? 1 : 2, bytes ? 4 : 3);
    return kOfxStatReplyDefault;
}

static OfxStatus byte_entry(const char* action, const void* handle, OfxPropertySetHandle in,
                            OfxPropertySetHandle out) {
    return entry(action, handle, in, out, 1);
}

static OfxStatus short_entry(const char* action, const void* handle, OfxPropertySetHandle in,
                             OfxPropertySetHandle out) {
    return entry(action, handle, in, out, 0);
}

/* Static storage keeps the pointer returned by OfxGetPlugin valid for as long as the library is
   loaded. Both descriptors share plain_set_host, and so the same host. */
static OfxPlugin byte_plugin = {kOfxImageEffectPluginApi,
                                kOfxImageEffectPluginApiVersion,
                                "org.tamsolen.test.bytes",
                                1,
                                0,
                                plain_set_host,
                                byte_entry};
static OfxPlugin short_plugin = {kOfxImageEffectPluginApi,
                                 kOfxImageEffectPluginApiVersion,
                                 "org.tamsolen.test.shorts",
                                 1,
                                 0,
                                 plain_set_host,
                                 short_entry};

/* Must agree with the indices that OfxGetPlugin answers, 0 and 1. */
PLAIN_EXPORT int OfxGetNumberOfPlugins(void) {
    return 2;
}

/* Any index other than 0 or 1, negative ones included, yields NULL. */
PLAIN_EXPORT OfxPlugin* OfxGetPlugin(int nth) {
    return nth == 0 ? &byte_plugin : nth == 1 ? &short_plugin : NULL;
}
