#pragma once

// A frame split into one float buffer per channel (R, G, B, A), each at a resolution of its own,
// and the passes that split a texture into such buffers and join them back.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "gpu/colour/stream_space.h"
#include "gpu/command.h"
#include "gpu/memory.h"
#include "gpu/texture.h"
#include "metallib/arguments/channels.h"

namespace tamsolen {

class ChannelsHolder;
class PassKernel;

struct ChannelsDesc {
    static constexpr size_t kChannels = 4;
    // Channels are refused beyond this many samples a side (four times the largest texture side).
    static constexpr size_t kMaximumSide = 65536;

    // A channel's size relative to the frame's.
    struct Scale {
        float horizontal = 1.0f;
        float vertical = 1.0f;
        friend bool operator==(const Scale&, const Scale&) = default;
    };

    // The per-channel value transform applied on splitting and undone on joining; what kind and
    // parameters mean belongs to the compute functions.
    struct Transform {
        int32_t kind = 0;
        std::array<float, kChannels> first{};
        std::array<float, kChannels> second{};
        std::array<uint32_t, kChannels> third{};
        TSLN_TransformDirection direction = TSLN_NoTransform;
        bool third_in_use = true;  // else the functions receive a false flag in its place

        // The direction that undoes this one: encoding and decoding swap, anything else is none.
        Transform reversed() const;
    };

    size_t width = 0;
    size_t height = 0;
    std::array<Scale, kChannels> scale{};

    // A cache key, computed in single precision as the compute side's hosts always have.
    uint64_t get_hash() const;
    // The size of channel k: floor(frame size × scale); 0 for a scale that is not a positive number
    // or that makes a side longer than kMaximumSide.
    size_t channel_width(size_t k) const;
    size_t channel_height(size_t k) const;

    std::shared_ptr<ChannelsHolder> make(const void* command_queue,
                                         const std::array<bool, kChannels>& active) const;
};

// Four single-channel float buffers of a frame; an inactive or empty channel has none.
class ChannelsHolder : public std::enable_shared_from_this<ChannelsHolder> {
  public:
    virtual size_t get_width(int channel) const = 0;
    virtual size_t get_height(int channel) const = 0;
    virtual ChannelsDesc::Scale get_scale(int channel) const = 0;
    virtual ChannelsDesc get_desc() const = 0;
    virtual std::shared_ptr<MemoryHolder> at(int channel) = 0;
    virtual std::shared_ptr<MemoryHolder> at(int channel) const = 0;
    virtual size_t size() const = 0;
    virtual ~ChannelsHolder() = default;

    // GPU-private buffers of one float a pixel. A channel index outside 0..3 throws std::out_of_range.
    static std::shared_ptr<ChannelsHolder> Make(const void* command_queue, const ChannelsDesc& desc,
                                                const std::array<bool, ChannelsDesc::kChannels>& active);
    static std::shared_ptr<ChannelsHolder> Make(const void* command_queue, size_t width, size_t height,
                                                const std::array<bool, ChannelsDesc::kChannels>& active);
};

// Splits its source into per-channel buffers at their scales ("image_to_one_channel"), applying the
// transform. The holder is kept across frames until the size or a scale changes.
class ChannelsInput : public Kernel {
  public:
    static constexpr const char* kKernelName = tsln::kl::args::ImageToOneChannel::name;

    ChannelsInput(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                  const ChannelsDesc::Transform& transform,
                  const std::array<ChannelsDesc::Scale, ChannelsDesc::kChannels>& scale,
                  const std::array<bool, ChannelsDesc::kChannels>& active, bool wait_until_completed,
                  const std::string& library_path);
    ~ChannelsInput() override;

    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    virtual void set_transform(const ChannelsDesc::Transform& transform);
    virtual const ChannelsDesc::Transform& get_transform() const;

    void set_scale(const std::array<ChannelsDesc::Scale, ChannelsDesc::kChannels>& scale);
    // The current holder; empty until the next process() after a change.
    std::shared_ptr<ChannelsHolder> get_channels() const;

  private:
    ChannelsDesc desc_;
    ChannelsDesc::Transform transform_;
    std::array<bool, ChannelsDesc::kChannels> active_;
    std::shared_ptr<ChannelsHolder> channels_;
};

// Joins per-channel buffers into its destination ("one_channel_to_image"), applying the transform.
// With a source set, the source is first copied into the destination, so that channels without a
// buffer keep the source's values.
class ChannelsOutput : public Kernel {
  public:
    static constexpr const char* kKernelName = tsln::kl::args::OneChannelToImage::name;

    ChannelsOutput(const void* command_queue, const std::shared_ptr<TextureHolder>& destination,
                   const std::shared_ptr<ChannelsHolder>& channels, const ChannelsDesc::Transform& transform,
                   bool wait_until_completed, const std::string& library_path);
    ~ChannelsOutput() override;

    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    virtual void set_transform(const ChannelsDesc::Transform& transform);
    virtual void set_channels(const std::shared_ptr<ChannelsHolder>& channels);
    virtual const ChannelsDesc::Transform& get_transform() const;

    std::shared_ptr<ChannelsHolder> get_channels() const;

  private:
    ChannelsDesc::Transform transform_;
    std::shared_ptr<ChannelsHolder> channels_;
    std::shared_ptr<PassKernel> copy_;
};

}  // namespace tamsolen
