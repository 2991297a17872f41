/*
 * Splits a texture into one float buffer per channel, each at its own resolution, and joins such
 * buffers back into a texture. ChannelsDesc turns a frame size and scales into channel sizes, and
 * a ChannelsHolder allocates its buffers from them. ChannelsInput fills a holder with one compute
 * dispatch per buffer; ChannelsOutput reads a holder in the same way and lays the source under
 * channels that have no buffer. A null buffer is the shared sign for a skipped channel, and both
 * passes test for it before dispatching. The join applies the transform it is given, so a round
 * trip needs the reversed one there.
 */
#include "gpu/passes/channels.h"

#include <cmath>
#include <stdexcept>

#include "gpu/passes/pass_kernel.h"

namespace tamsolen {

namespace {

constexpr size_t kChannels = ChannelsDesc::kChannels;

// floor(size × scale); a scale that is not a positive finite number, or one that would make the
// channel longer than any side a kernel addresses, leaves the channel empty.
size_t scaled(size_t size, float scale) {
    // The negated comparison also catches NaN, for which every ordered comparison is false.
    if (!(scale > 0.0f) || !std::isfinite(scale)) return 0;
    // The product is taken in double, so the range test below sees it before any conversion to an
    // integer. 1001 × 0.5 gives 500; 3 × 0.25 gives 0, an empty channel; 1920 × 100 gives 192000,
    // which is over the limit and also becomes 0.
    const double length = std::floor(double(size) * double(scale));
    return length <= double(ChannelsDesc::kMaximumSide) ? static_cast<size_t>(length) : 0;
}

// The accessors below index std::array with operator[], which has no bounds check, so each channel
// number has to pass through here first.
size_t checked(int channel) {
    if (channel < 0 || size_t(channel) >= kChannels)
        throw std::out_of_range("channel index " + std::to_string(channel) + " out of range");
    return size_t(channel);
}

}  // namespace

// Only the direction changes; kind and parameters are kept, because the inverse needs the same
// values as the forward transform.
ChannelsDesc::Transform ChannelsDesc::Transform::reversed() const {
    Transform t = *this;
    t.direction = direction == TSLN_ToStream     ? TSLN_FromStream
                  : direction == TSLN_FromStream ? TSLN_ToStream
                                                 : TSLN_NoTransform;
    return t;
}

// Channel k is weighted by 2^k, so the same scale on another channel changes the sum: with all
// scales at 1 each channel gives 10100 and folded is 15 × 10100 = 151500. Single precision rounds
// small terms away beside a large width, so equal keys do not prove equal descriptions. Changing
// the type or the order of the additions changes the keys.
uint64_t ChannelsDesc::get_hash() const {
    float folded = 0.0f;
    for (size_t k = 0; k < kChannels; ++k)
        folded += float(1u << k) * (scale[k].horizontal * 10000.0f + scale[k].vertical * 100.0f);
    const float hash = float(width) * 1000000000.0f + float(height) * 10000000.0f + folded;
    // Converting a negative, infinite or NaN float to an unsigned integer is undefined, so those
    // sums give the key 0.
    return hash > 0.0f && std::isfinite(hash) ? static_cast<uint64_t>(hash) : 0;
}

// An index of 4 or more throws std::out_of_range from at().
size_t ChannelsDesc::channel_width(size_t k) const {
    return scaled(width, scale.at(k).horizontal);
}

size_t ChannelsDesc::channel_height(size_t k) const {
    return scaled(height, scale.at(k).vertical);
}

std::shared_ptr<ChannelsHolder> ChannelsDesc::make(const void* command_queue,
                                                   const std::array<bool, kChannels>& active) const {
    return ChannelsHolder::Make(command_queue, *this, active);
}

namespace impl {

// Inside this namespace the plain name means this class, so the base has to be written with its
// namespace.
class ChannelsHolder final : public tamsolen::ChannelsHolder, public Command {
  public:
    ChannelsHolder(const void* command_queue, const ChannelsDesc& desc,
                   const std::array<bool, kChannels>& active)
        : Command(command_queue, Command::WAIT_UNTIL_COMPLETED),
          desc_(desc),
          active_(active),
          hash_(desc.get_hash()) {
        for (size_t k = 0; k < kChannels; ++k) {
            channel_desc_[k] = desc;
            // Sizes are recorded for inactive channels too, so a non-zero width does not mean that
            // a buffer exists; callers have to test at() for null.
            channel_desc_[k].width = desc.channel_width(k);
            channel_desc_[k].height = desc.channel_height(k);
            const size_t pixels = channel_desc_[k].width * channel_desc_[k].height;
            // Each side is at most 65536, so pixels is at most 2^32 and the byte count fits a
            // 64-bit size_t.
            if (active[k] && pixels != 0)
                buffers_[k] = MemoryHolder::Make(command_queue, nullptr, pixels * sizeof(float),
                                                 MemoryDesc::device_only);
        }
    }

    size_t get_width(int channel) const override { return channel_desc_[checked(channel)].width; }
    size_t get_height(int channel) const override { return channel_desc_[checked(channel)].height; }
    ChannelsDesc::Scale get_scale(int channel) const override { return desc_.scale[checked(channel)]; }
    ChannelsDesc get_desc() const override { return desc_; }
    std::shared_ptr<MemoryHolder> at(int channel) override { return buffers_[checked(channel)]; }
    // Constness covers the holder, not the samples: a const holder still hands out a writable
    // buffer.
    std::shared_ptr<MemoryHolder> at(int channel) const override { return buffers_[checked(channel)]; }
    size_t size() const override { return kChannels; }

  private:
    ChannelsDesc desc_;
    std::array<ChannelsDesc, kChannels> channel_desc_;
    std::array<std::shared_ptr<MemoryHolder>, kChannels> buffers_;
    std::array<bool, kChannels> active_;
    uint64_t hash_;
};

}  // namespace impl

std::shared_ptr<ChannelsHolder> ChannelsHolder::Make(const void* command_queue, const ChannelsDesc& desc,
                                                     const std::array<bool, kChannels>& active) {
    return std::make_shared<impl::ChannelsHolder>(command_queue, desc, active);
}

// The scales keep their default of 1, so every active channel gets the full frame size.
std::shared_ptr<ChannelsHolder> ChannelsHolder::Make(const void* command_queue, size_t width, size_t height,
                                                     const std::array<bool, kChannels>& active) {
    ChannelsDesc desc;
    desc.width = width;
    desc.height = height;
    return Make(command_queue, desc, active);
}

namespace {

// The transform's arguments of the table `Args`: the channel's two floats, its integer (or a false
// flag when the third vector is not in use), the direction and the kind.
template <class Args>
void bind_transform(CommandEncoder& encoder, const ChannelsDesc::Transform& t, size_t k) {
    encoder.set(Args::a, t.first[k]);
    encoder.set(Args::b, t.second[k]);
    constexpr bool no_switch = false;
    // The two branches bind different sizes to the same slot: four bytes of channel data, or a
    // single false bool.
    if (t.third_in_use)
        encoder.set(Args::switch_on, &t.third[k], sizeof t.third[k]);
    else
        encoder.set(Args::switch_on, &no_switch, sizeof no_switch);
    encoder.set(Args::direction, int32_t(t.direction));
    encoder.set(Args::kind, t.kind);
}

}  // namespace

// The base gets no destination, because the output goes to the holder. Buffers are not allocated
// here but in the first process(), once a source is present.
ChannelsInput::ChannelsInput(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const ChannelsDesc::Transform& transform,
                             const std::array<ChannelsDesc::Scale, kChannels>& scale,
                             const std::array<bool, kChannels>& active, bool wait_until_completed,
                             const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, nullptr, wait_until_completed, library_path),
      transform_(transform),
      active_(active) {
    desc_.width = source ? source->get_width() : 0;
    desc_.height = source ? source->get_height() : 0;
    desc_.scale = scale;
}

ChannelsInput::~ChannelsInput() = default;

void ChannelsInput::process() {
    const auto source = get_source();
    if (!source) return;
    // The holder is reused while it exists, so each run overwrites the samples of the last one.
    // Whoever keeps the result of get_channels() across runs sees the new values.
    if (!channels_) channels_ = ChannelsHolder::Make(get_command_queue(), desc_, active_);
    for (size_t k = 0; k < channels_->size(); ++k) {
        const auto buffer = channels_->at(int(k));
        if (!buffer) continue;
        // The casts cannot overflow, since scaled() limits each side to 65536.
        const int width = int(channels_->get_width(int(k))), height = int(channels_->get_height(int(k)));
        execute([&](CommandEncoder& encoder) {
            using Args = tsln::kl::args::ImageToOneChannel;
            encoder.set(Args::source, source);
            encoder.set(Args::channel, buffer);
            encoder.set(Args::width, width);
            encoder.set(Args::height, height);
            encoder.set(Args::index, int(k));
            bind_transform<Args>(encoder, transform_, k);
            // The grid is the channel's size, not the source's: a 1920×1080 frame at scale 0.5
            // runs 960×540 threads, one per output sample.
            return CommandEncoder::Size{size_t(width), size_t(height), 1};
        });
    }
}

// Overriding process() alone would hide this overload from callers that hold a ChannelsInput, so
// it is declared again and forwarded.
void ChannelsInput::process(const std::shared_ptr<TextureHolder>& source,
                            const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

void ChannelsInput::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
    if (!source) {
        channels_.reset();
        return;
    }
    // Compared before desc_ is overwritten. A new texture of the same size keeps the buffers;
    // another size drops them, and the next process() allocates anew.
    const bool same = source->get_width() == desc_.width && source->get_height() == desc_.height;
    desc_.width = source->get_width();
    desc_.height = source->get_height();
    if (!same) channels_.reset();
}

void ChannelsInput::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
}

// The transform changes values and not sizes, so the holder stays valid and the next process()
// applies the new one.
void ChannelsInput::set_transform(const ChannelsDesc::Transform& transform) {
    transform_ = transform;
}

const ChannelsDesc::Transform& ChannelsInput::get_transform() const {
    return transform_;
}

void ChannelsInput::set_scale(const std::array<ChannelsDesc::Scale, kChannels>& scale) {
    // The comparison has to come before the assignment, otherwise it would never see a change.
    if (scale != desc_.scale) channels_.reset();
    desc_.scale = scale;
}

std::shared_ptr<ChannelsHolder> ChannelsInput::get_channels() const {
    return channels_;
}

ChannelsOutput::ChannelsOutput(const void* command_queue, const std::shared_ptr<TextureHolder>& destination,
                               const std::shared_ptr<ChannelsHolder>& channels,
                               const ChannelsDesc::Transform& transform, bool wait_until_completed,
                               const std::string& library_path)
    : Kernel(command_queue, kKernelName, nullptr, destination, wait_until_completed, library_path),
      transform_(transform),
      channels_(channels) {}

ChannelsOutput::~ChannelsOutput() = default;

void ChannelsOutput::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!destination) return;
    // When every channel has a buffer the join overwrites every component, and the copy is not needed.
    bool every_channel = channels_ != nullptr;
    // The test on channels_ keeps a missing holder from being dereferenced; every_channel is then
    // already false, and a source, if set, is copied as it is.
    for (size_t k = 0; channels_ && k < channels_->size(); ++k)
        every_channel = every_channel && channels_->at(int(k));
    if (source && !every_channel) {
        if (!copy_)
            copy_ = std::make_shared<PassKernel>(get_command_queue(), source, destination,
                                                 get_wait_completed(), get_library_path());
        // The copy writes the whole destination, so it has to run before the joins or it would
        // erase them. The kept pass receives the current textures on each call, so replaced ones
        // are picked up.
        copy_->process(source, destination);
    }
    if (!channels_) return;
    // Without a source the destination is bound in both roles.
    const auto first = source ? source : destination;
    for (size_t k = 0; k < channels_->size(); ++k) {
        const auto buffer = channels_->at(int(k));
        if (!buffer) continue;
        const int width = int(channels_->get_width(int(k))), height = int(channels_->get_height(int(k)));
        execute([&](CommandEncoder& encoder) {
            using Args = tsln::kl::args::OneChannelToImage;
            encoder.set(Args::source, first);
            encoder.set(Args::destination, destination);
            encoder.set(Args::channel, buffer);
            encoder.set(Args::width, width);
            encoder.set(Args::height, height);
            encoder.set(Args::index, int(k));
            bind_transform<Args>(encoder, transform_, k);
            // The grid covers the destination, whatever the channel's size; width and height tell
            // the function how large the buffer is, so a reduced channel can be spread over the
            // full frame.
            return CommandEncoder::Size{destination->get_width(), destination->get_height(),
                                        destination->get_depth()};
        });
    }
}

void ChannelsOutput::process(const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination) {
    Kernel::process(source, destination);
}

void ChannelsOutput::set_source(const std::shared_ptr<TextureHolder>& source) {
    Kernel::set_source(source);
}

void ChannelsOutput::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
}

void ChannelsOutput::set_transform(const ChannelsDesc::Transform& transform) {
    transform_ = transform;
}

// Buffer sizes are read from the holder at each process(), so a holder of other dimensions can be
// set at any time; null leaves just the copy of the source.
void ChannelsOutput::set_channels(const std::shared_ptr<ChannelsHolder>& channels) {
    channels_ = channels;
}

const ChannelsDesc::Transform& ChannelsOutput::get_transform() const {
    return transform_;
}

std::shared_ptr<ChannelsHolder> ChannelsOutput::get_channels() const {
    return channels_;
}

}  // namespace tamsolen
