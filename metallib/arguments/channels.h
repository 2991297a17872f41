#pragma once

// The arguments of "image_to_one_channel" and "one_channel_to_image" (metallib/channels.cpp).

#include "metallib/argument_table.h"

namespace tsln::kl::args {

// The per-channel value transform both functions take after the channel's size and index: two
// parameters, the switch (an unsigned integer, or a one-byte flag that leaves the transform on), the
// direction and the kind.
template <uint32_t First>
struct ChannelTransform {
    static constexpr ValueArgument<float> a{First, "a"};
    static constexpr ValueArgument<float> b{First + 1, "b"};
    static constexpr BytesArgument switch_on{First + 2, "switch"};
    static constexpr ValueArgument<int32_t> direction{First + 3, "direction"};
    static constexpr ValueArgument<int32_t> kind{First + 4, "kind"};
};

struct ImageToOneChannel : ChannelTransform<5> {
    static constexpr const char* name = "image_to_one_channel";
    static constexpr TextureArgument source{0, "source"};
    static constexpr BufferArgument<float> channel{1, "channel"};
    static constexpr ValueArgument<int32_t> width{2, "width"};
    static constexpr ValueArgument<int32_t> height{3, "height"};
    static constexpr ValueArgument<int32_t> index{4, "index"};
    static constexpr auto reflection =
        reflect(source, channel, width, height, index, a, b, switch_on, direction, kind);
};

struct OneChannelToImage : ChannelTransform<6> {
    static constexpr const char* name = "one_channel_to_image";
    // Bound and reported, though the join writes into the destination's other channels as they are.
    static constexpr TextureArgument source{0, "source"};
    static constexpr TextureArgument destination{1, "destination"};
    static constexpr BufferArgument<const float> channel{2, "channel"};
    static constexpr ValueArgument<int32_t> width{3, "width"};
    static constexpr ValueArgument<int32_t> height{4, "height"};
    static constexpr ValueArgument<int32_t> index{5, "index"};
    static constexpr auto reflection =
        reflect(source, destination, channel, width, height, index, a, b, switch_on, direction, kind);
};

}  // namespace tsln::kl::args
