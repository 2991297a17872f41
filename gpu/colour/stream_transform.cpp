/*
 * Feeds a compute kernel that converts a picture into or out of a stream colour space. setup()
 * turns the stored space, direction and impact into kernel arguments and asks a shared
 * stream_space_cache for the LUT. The cache finds a LUT by a key made from the command queue, the
 * direction and parts of the space. On a miss it has ocio::prepare supply the table values, then
 * loads them for that queue.
 */
#include "gpu/colour/stream_transform.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "gpu/colour/colour_spaces.h"

namespace tamsolen {

namespace {

// A float truncated towards zero, as a wrapping unsigned key part; NaN and huge values are 0.
uint64_t truncated(float v) {
    // Converting a float outside the int64_t range is undefined, so the limit sits just below 2 to
    // the power 63 (about 9.22e18).
    if (!std::isfinite(v) || std::abs(v) >= 9.2e18f) return 0;
    return static_cast<uint64_t>(static_cast<int64_t>(v));
}

uint8_t first_byte(uint32_t word) {
    uint8_t byte;
    std::memcpy(&byte, &word, 1);
    return byte;
}

// The LUT reference a direction uses.
const lut::params& reference_of(const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction) {
    // An enabled table is used only in its own direction. Otherwise, and for TSLN_NoTransform, the
    // one-entry identity is returned, so callers always have a valid reference.
    if (direction == TSLN_FromStream && space.transform_lut.inverse.enabled)
        return space.transform_lut.inverse;
    if (direction == TSLN_ToStream && space.transform_lut.forward.enabled) return space.transform_lut.forward;
    return stream_space_transform_lut_identity();
}

}  // namespace

// Adds weighted parts with unsigned wrap-around. Matrices and table pointers are not among the
// parts, so a space whose tables change needs another id or a call to invalidate().
size_t stream_space_cache::get_hash(const void* command_queue, const _TSLN_StreamSpace_& space,
                                    TSLN_TransformDirection direction) {
    const auto& f = space.transform_func;
    uint64_t key = reinterpret_cast<uintptr_t>(command_queue);
    key += static_cast<uint64_t>(static_cast<int64_t>(direction)) * 100u;
    key += std::hash<std::string_view>{}(space.id.view());
    key += uint64_t(space.expandable) * 1000000u;
    key += uint64_t(first_byte(f.curve.enabled)) * 100000000u;
    key += uint64_t(first_byte(f.gamma.enabled)) * 1000000000u;
    // The factor of 100 keeps two decimals of the first curve and gamma values. Type 30 with curve
    // 0 and gamma 10/9 gives (30 + 0 + 111) * 10000 = 1410000.
    key += (static_cast<uint64_t>(static_cast<int64_t>(space.type)) + truncated(100.0f * f.curve.values[0]) +
            truncated(100.0f * f.gamma.values[0])) *
           10000u;
    return key;
}

std::shared_ptr<CLutCubeInput> stream_space_cache::get_lut(const void* command_queue,
                                                           const _TSLN_StreamSpace_& space,
                                                           TSLN_TransformDirection direction) {
    const lut::params& reference = reference_of(space, direction);
    // Held through lookup, table preparation and loading, so threads asking for the same key load
    // it once and the later ones find it.
    std::lock_guard lock(mutex_);
    const size_t key = get_hash(command_queue, space, direction);
    if (auto found = luts_.find(key); found != luts_.end()) return found->second;
    // Tables hold four floats an entry; a reference that claims otherwise cannot be read safely.
    if (reference.channels != 4) return nullptr;
    auto lut = std::make_shared<CLutCubeInput>(command_queue);
    const float* data = ocio::prepare(reference);
    // A true result means the load failed. Nothing is stored then, so the next request tries
    // again.
    if (lut->load_from_data(const_cast<float*>(data), reference.size)) return nullptr;
    luts_.emplace(key, lut);
    return lut;
}

// LUTs already handed out stay alive through their shared pointers; later requests load new ones.
void stream_space_cache::invalidate() {
    std::lock_guard lock(mutex_);
    luts_.clear();
}

StreamTransform::StreamTransform(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination,
                                 const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction,
                                 float impact, bool wait, const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait, library_path),
      space_(space),
      direction_(direction),
      impact_(impact) {}

// Takes effect at the next setup(), which reads space_ afresh. Passing the stored space itself is
// a no-op.
void StreamTransform::set_space(const _TSLN_StreamSpace_& space) {
    if (&space != &space_) space_ = space;
}

void StreamTransform::setup(CommandEncoder& encoder) {
    // Looked up on every setup, so a changed space or an invalidated cache is picked up here.
    const auto lut =
        SimpleSingleton<stream_space_cache>::Instance().get_lut(get_command_queue(), space_, direction_);
    const auto& table = space_.transform_lut;
    const bool lut_in_use = lut && !table.is_identity && direction_ == TSLN_ToStream ? table.forward.enabled
                                                                                     : table.inverse.enabled;
    const auto& f = space_.transform_func;
    using Args = tsln::kl::args::StreamTransformExt;
    // Without a LUT the argument is still set, to an empty holder.
    encoder.set(Args::lut, lut ? lut->get_texture() : std::shared_ptr<TextureHolder>());
    encoder.set(Args::gamma, f.gamma);
    encoder.set(Args::curve, f.curve);
    // Both matrices are passed whatever the direction; the direction argument goes with them.
    encoder.set(Args::forward_matrix, f.forward_matrix.elements);
    encoder.set(Args::inverse_matrix, f.inverse_matrix.elements);
    encoder.set(Args::direction, static_cast<int32_t>(direction_));
    encoder.set(Args::lut_in_use, lut_in_use);
    // The record stores the opposite sense: a default space has is_identity true and sends false.
    encoder.set(Args::function_in_use, !f.is_identity);
    encoder.set(Args::impact, impact_);
}

}  // namespace tamsolen
