#pragma once

// Properties some hosts define outside the standard.

// int x 1 on a clip instance: 1 while the host renders a thumbnail. Hosts that lack it answer
// kOfxStatErrUnknown.
#define kOfxImageClipPropThumbnail "kOfxImageClipPropThumbnail"

// string x N on a choice parameter: the label shown for each option.
#define kOfxParamPropChoiceLabelOption "OfxParamPropChoiceLabelOption"
