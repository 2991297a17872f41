/*
 * Turns host values into the bytes a compute function reads, and runs such functions on a command
 * queue. The typed set overloads of CommandEncoder reduce to its raw byte form, and
 * ask_compute_size splits a grid into thread groups. Command and Function forward to the Metal
 * objects they create, and Function::execute runs a caller's binding block inside one dispatch.
 * Kernel::process builds on that: it binds the stored textures, calls setup for further arguments
 * and takes the grid from a texture, or from get_encoder_size when there is none.
 */
#include "gpu/command.h"

#include <cstring>
#include <stdexcept>

#include "gpu/colour/stream_space.h"
#include "gpu/metal/command.h"

namespace tamsolen {

namespace {
constexpr const char* kNoEncoderSize = "get_encoder_size must be defined for kernel: ";
// Must equal the end of the last field that the stream space overload of set packs: offset 224
// plus 12 bytes.
constexpr size_t kPackedStreamSpaceLength = 236;

// The step divides, so it must not be zero; ask_compute_size raises both group sides to at least 1
// before calling. 1080 with step 32 gives 1111 / 32 = 34, times 32 = 1088, while an exact multiple
// stays as it is.
size_t round_up(size_t value, size_t step) {
    return (value + step - 1) / step * step;
}

// Sends the elements back to back without padding, so a float3 goes out as 3 * 4 = 12 bytes.
template <class Vector>
void set_elements(CommandEncoder& encoder, const Vector& v, int index) {
    encoder.set(v.memptr(), v.n_elem * sizeof(*v.memptr()), index);
}
}  // namespace

// --- CommandEncoder ----------------------------------------------------------------------------

CommandEncoder::ComputeSize CommandEncoder::ask_compute_size(size_t width, size_t height,
                                                             size_t depth) const {
    // The pipeline's thread limit picks the group shape: 256 gives 16 x 16, 512 gives 32 x 16,
    // 1024 gives 64 x 16 and 2048 gives 64 x 32. The division rounds down, so from a limit of 16
    // upwards the group stays within it: 200 gives 16 x 12 = 192 threads.
    const size_t m = get_block_max_size();
    size_t threads_x, threads_y;
    if (m <= 256) {
        threads_x = 16, threads_y = m / 16;
    } else if (m <= 1024) {
        threads_x = m / 16, threads_y = 16;
    } else {
        threads_x = m / 32, threads_y = 32;
    }
    // A pipeline limit below 16 would give an empty group; keep at least one thread.
    threads_x = std::max<size_t>(threads_x, 1);
    threads_y = std::max<size_t>(threads_y, 1);
    ComputeSize s;
    // These count threads despite the field names. With a limit of 1024, a 1920 x 1080 grid
    // becomes 1920 x 1088, which is 30 x 68 groups of 64 x 16.
    s.groups_x = round_up(width, threads_x);
    s.groups_y = round_up(height, threads_y);
    // Depth needs no rounding because a group is one thread deep.
    s.groups_z = depth;
    s.threads_x = threads_x;
    s.threads_y = threads_y;
    s.threads_z = 1;
    s.total_groups = s.groups_x * s.groups_y;
    return s;
}

// Ends in the virtual three-number form, so an encoder that overrides that one changes the split
// for this overload and the texture one too.
CommandEncoder::ComputeSize CommandEncoder::ask_compute_size(Size size) {
    return ask_compute_size(size.width, size.height, size.depth);
}

CommandEncoder::ComputeSize CommandEncoder::ask_compute_size(const std::shared_ptr<TextureHolder>& texture) {
    const TextureDesc d = texture->get_desc();
    return ask_compute_size(d.width, d.height, d.depth);
}

// An address with a byte count selects the raw byte overload, which each concrete encoder has to
// implement. The literal sizes in these scalar overloads must match the parameter types.
void CommandEncoder::set(bool value, int index) {
    set(&value, 1, index);
}
void CommandEncoder::set(char value, int index) {
    set(&value, 1, index);
}
void CommandEncoder::set(signed char value, int index) {
    set(&value, 1, index);
}
void CommandEncoder::set(short value, int index) {
    set(&value, 2, index);
}
void CommandEncoder::set(int value, int index) {
    set(&value, 4, index);
}
void CommandEncoder::set(unsigned char value, int index) {
    set(&value, 1, index);
}
void CommandEncoder::set(unsigned short value, int index) {
    set(&value, 2, index);
}
void CommandEncoder::set(unsigned int value, int index) {
    set(&value, 4, index);
}
void CommandEncoder::set(float value, int index) {
    set(&value, 4, index);
}
void CommandEncoder::set(const math::float2& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::float3& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::float4& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::float2x2& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::float3x3& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::float4x4& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::uint2& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::uint3& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::uint4& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::int2& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::int3& value, int index) {
    set_elements(*this, value, index);
}
void CommandEncoder::set(const math::int4& value, int index) {
    set_elements(*this, value, index);
}
// The element count doubles as the byte count, because a bool takes one byte.
void CommandEncoder::set(const math::bool2& value, int index) {
    set(value.data(), value.size(), index);
}
void CommandEncoder::set(const math::bool3& value, int index) {
    set(value.data(), value.size(), index);
}
void CommandEncoder::set(const math::bool4& value, int index) {
    set(value.data(), value.size(), index);
}

void CommandEncoder::set(const _TSLN_StreamSpace_& space, int index) {
    // Fields go to fixed offsets without the host struct's padding, so the first matrix starts at
    // byte 6. The zero fill matters: bytes 206 to 207 and 209 to 211 are never written below and
    // would otherwise hold whatever was on the stack.
    uint8_t packed[kPackedStreamSpaceLength]{};
    const auto& f = space.transform_func;
    const auto& l = space.transform_lut;
    std::memcpy(packed + 0, &space.type, 4);
    std::memcpy(packed + 4, &space.expandable, 1);
    std::memcpy(packed + 5, &f.is_identity, 1);
    std::memcpy(packed + 6, f.forward_matrix.elements, 64);
    std::memcpy(packed + 70, f.inverse_matrix.elements, 64);
    // The curve parameters follow the matrices: the gamma block, then the curve block, 72 bytes.
    static_assert(offsetof(_TSLN_StreamSpace_::TransformFunction, curve) ==
                  offsetof(_TSLN_StreamSpace_::TransformFunction, gamma) + sizeof(f.gamma));
    std::memcpy(packed + 134, &f.gamma, 72);
    std::memcpy(packed + 208, &l.is_identity, 1);
    std::memcpy(packed + 212, &l.forward, 12);
    std::memcpy(packed + 224, &l.inverse, 12);
    set(packed, sizeof packed, index);
}

// --- Command -----------------------------------------------------------------------------------

bool Command::WAIT_UNTIL_COMPLETED = false;
TextureDesc::PixelFormat Command::pixel_format_1d = TextureDesc::rgba32float;
TextureDesc::PixelFormat Command::pixel_format_2d = TextureDesc::rgba32float;
// Half floats take 8 bytes a texel, against 16 for the 1D and 2D formats.
TextureDesc::PixelFormat Command::pixel_format_3d = TextureDesc::rgba16float;

Command::Command(const void* command_queue, bool wait_until_completed)
    : command_(std::make_shared<metal::Command>(command_queue, wait_until_completed)) {}

Command::~Command() = default;

const void* Command::get_command_queue() const {
    return command_->get_context().get_command_queue();
}
void* Command::get_command_queue() {
    return const_cast<void*>(command_->get_context().get_command_queue());
}

std::shared_ptr<TextureHolder> Command::make_texture(size_t width, size_t height, size_t depth) const {
    return command_->make_texture(width, height, depth);
}

// The flag lives in the Metal command, the same object that a Function hands to its
// metal::Function.
void Command::enable_wait_completed(bool enable) {
    command_->set_wait(enable);
}
bool Command::get_wait_completed() const {
    return command_->get_wait();
}
void Command::set_wait_completed(bool) {}
TextureInfo Command::get_texture_info(TextureDesc::Type type) const {
    return command_->get_context().get_texture_info(type);
}

// --- Function ----------------------------------------------------------------------------------

Function::Function(const void* command_queue, const std::string& kernel_name, bool wait_until_completed,
                   const std::string& library_path)
    : Command(command_queue, wait_until_completed),
      function_(std::make_shared<metal::Function>(command_, kernel_name, library_path)) {}

Function::~Function() = default;

size_t Function::get_block_max_size() const {
    return function_->get_block_max_size();
}

// The two overloads below come through this virtual one, so a subclass that overrides it covers
// them as well.
CommandEncoder::ComputeSize Function::ask_compute_size(size_t width, size_t height, size_t depth) const {
    return function_->ask_compute_size(width, height, depth);
}
CommandEncoder::ComputeSize Function::ask_compute_size(CommandEncoder::Size size) {
    return ask_compute_size(size.width, size.height, size.depth);
}
CommandEncoder::ComputeSize Function::ask_compute_size(const std::shared_ptr<TextureHolder>& texture) {
    const TextureDesc d = texture->get_desc();
    return ask_compute_size(d.width, d.height, d.depth);
}

// The inner call runs first, so the arguments are bound before the grid it returns is split by the
// encoder. The block holds bind by reference, so bind must stay alive until the block has run.
void Function::execute(const std::function<CommandEncoder::Size(CommandEncoder&)>& bind) {
    function_->execute_block(
        [&](CommandEncoder& encoder) { return encoder.ask_compute_size(bind(encoder)); });
}

// The split goes to the back end unchanged, so groups and threads must already suit the pipeline;
// ask_compute_size gives a matching set.
void Function::execute(CommandEncoder::ComputeSize size, const std::function<void(CommandEncoder&)>& bind) {
    function_->execute_block([&](CommandEncoder& encoder) {
        bind(encoder);
        return size;
    });
}

const std::string& Function::get_name() const {
    return function_->get_name();
}
const std::string& Function::get_library_path() const {
    return function_->get_library_path();
}
const std::vector<Function::ArgInfo>& Function::get_arg_list() const {
    return function_->get_arg_list();
}

// --- Kernel ------------------------------------------------------------------------------------

Kernel::Kernel(const void* command_queue, const std::string& kernel_name,
               const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path)
    : Function(command_queue, kernel_name, wait_until_completed, library_path),
      textures_(std::make_shared<Textures>(Textures{source, destination})) {}

// The grid follows the destination when there is one: a pass from 1920 x 1080 into 960 x 540 runs
// over 960 x 540. The local copies keep both textures alive even if setup replaces them.
void Kernel::process() {
    execute([this](CommandEncoder& e) {
        const auto source = textures_->source;
        const auto destination = textures_->destination;
        if (source) e.set(source, 0);
        if (destination) e.set(destination, source ? 1 : 0);
        // Runs before the grid is chosen, so get_encoder_size can rely on state that setup
        // prepares.
        setup(e);
        const auto& grid = destination ? destination : source;
        // With neither texture set, the subclass has to supply the grid; the base version throws
        // from inside the dispatch block.
        if (!grid) return get_encoder_size();
        return CommandEncoder::Size{grid->get_width(), grid->get_height(), grid->get_depth()};
    });
}

// The textures stay set afterwards, so a later process() without arguments uses the same pair, and
// the kernel keeps both alive until they are replaced.
void Kernel::process(const std::shared_ptr<TextureHolder>& source,
                     const std::shared_ptr<TextureHolder>& destination) {
    set_source(source);
    set_destination(destination);
    process();
}

// A subclass that overrides setup without calling this one bypasses the encoder callback.
void Kernel::setup(CommandEncoder& e) {
    if (encoder) encoder(e);
}

std::shared_ptr<TextureHolder> Kernel::get_source() const {
    return textures_->source;
}
std::shared_ptr<TextureHolder> Kernel::get_destination() const {
    return textures_->destination;
}
// The pair sits behind a shared pointer, so a copied Kernel shares it and setting a texture on one
// changes the other.
void Kernel::set_source(const std::shared_ptr<TextureHolder>& source) {
    textures_->source = source;
}
void Kernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    textures_->destination = destination;
}

// The kernel's name is added to the message, to show which pass ran without textures or a grid of
// its own.
CommandEncoder::Size Kernel::get_encoder_size() const {
    throw std::runtime_error(kNoEncoderSize + get_name());
}

}  // namespace tamsolen
