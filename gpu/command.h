#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "gpu/math.h"
#include "gpu/memory.h"
#include "gpu/texture.h"
#include "metallib/argument_table.h"

namespace tamsolen {

struct _TSLN_StreamSpace_;

namespace metal {
class Command;
class Function;
}  // namespace metal

namespace detail {

template <class T>
concept KernelVector = requires {
    T::lanes;
};
template <class V>
concept FixedVector = requires {
    V::n_elem;
    typename V::elem_type;
};

// Whether a host value V may be bound to a compute function's value of type T: a number of the
// same kind and size, a vector of as many elements of the same type, or a record of the same size.
// A bool never stands in for a number, nor an enumeration for anything: the pass says what it means.
template <class V, class T>
consteval bool binds_as() {
    if constexpr (std::is_same_v<V, T>)
        return true;
    else if constexpr (std::is_arithmetic_v<V> || std::is_arithmetic_v<T>)
        return std::is_arithmetic_v<V> && std::is_arithmetic_v<T> && sizeof(V) == sizeof(T) &&
               std::is_same_v<V, bool> == std::is_same_v<T, bool> &&
               std::is_floating_point_v<V> == std::is_floating_point_v<T> &&
               std::is_signed_v<V> == std::is_signed_v<T>;
    else if constexpr (KernelVector<T>)
        return FixedVector<V> && V::n_elem == T::lanes &&
               std::is_same_v<typename V::elem_type, std::remove_cv_t<decltype(T{}.x)>>;
    else
        return !std::is_enum_v<V> && std::is_trivially_copyable_v<V> && sizeof(V) == sizeof(T);
}

}  // namespace detail

// Binds a dispatch's arguments: by the names of the compute function's argument table
// (metallib/arguments/), or by index underneath. Every value form reduces to bytes.
class CommandEncoder {
  public:
    struct Size {
        size_t width = 0, height = 0, depth = 0;
    };
    struct ComputeSize {
        size_t groups_x = 0, groups_y = 0, groups_z = 0;
        size_t threads_x = 0, threads_y = 0, threads_z = 0;
        size_t total_groups = 0;
    };

    virtual size_t get_block_max_size() const = 0;
    // The neutral split: the first two fields hold the grid rounded up to whole groups.
    virtual ComputeSize ask_compute_size(size_t width, size_t height, size_t depth) const;
    virtual ComputeSize ask_compute_size(Size size);
    virtual ComputeSize ask_compute_size(const std::shared_ptr<TextureHolder>& texture);

    virtual void set(const std::shared_ptr<TextureHolder>& texture, int index) = 0;
    virtual void set(const std::shared_ptr<MemoryHolder>& buffer, int index) = 0;
    virtual void set(const void* bytes, size_t length, int index) = 0;
    virtual void set(bool value, int index);
    virtual void set(char value, int index);
    virtual void set(signed char value, int index);
    virtual void set(short value, int index);
    virtual void set(int value, int index);
    virtual void set(unsigned char value, int index);
    virtual void set(unsigned short value, int index);
    virtual void set(unsigned int value, int index);
    virtual void set(float value, int index);
    virtual void set(const math::float2& value, int index);
    virtual void set(const math::float3& value, int index);
    virtual void set(const math::float4& value, int index);
    virtual void set(const math::float2x2& value, int index);
    virtual void set(const math::float3x3& value, int index);
    virtual void set(const math::float4x4& value, int index);
    virtual void set(const math::uint2& value, int index);
    virtual void set(const math::uint3& value, int index);
    virtual void set(const math::uint4& value, int index);
    virtual void set(const math::int2& value, int index);
    virtual void set(const math::int3& value, int index);
    virtual void set(const math::int4& value, int index);
    virtual void set(const math::bool2& value, int index);
    virtual void set(const math::bool3& value, int index);
    virtual void set(const math::bool4& value, int index);
    // The neutral form packs the record into 236 bytes; the Metal encoder sends it whole.
    virtual void set(const _TSLN_StreamSpace_& space, int index);

    // By name: the argument's index and kind come from the function's table.
    void set(tsln::kl::TextureArgument argument, const std::shared_ptr<TextureHolder>& texture) {
        set(texture, int(argument.index));
    }
    template <class T>
    void set(tsln::kl::BufferArgument<T> argument, const std::shared_ptr<MemoryHolder>& buffer) {
        set(buffer, int(argument.index));
    }
    template <class T, class V>
    void set(tsln::kl::ValueArgument<T> argument, const V& value) {
        static_assert(detail::binds_as<V, T>(), "the value is not of the kind the compute function reads");
        if constexpr (std::is_arithmetic_v<V> || detail::FixedVector<V>)
            set(value, int(argument.index));
        else
            set(&value, sizeof value, int(argument.index));
    }
    void set(tsln::kl::BytesArgument argument, const void* bytes, size_t length) {
        set(bytes, length, int(argument.index));
    }

    virtual ~CommandEncoder() = default;
};

// Work bound to one command queue.
class Command : public std::enable_shared_from_this<Command> {
  public:
    // The wait flag of every command on the render road: nothing waits for the GPU.
    static bool WAIT_UNTIL_COMPLETED;
    static TextureDesc::PixelFormat pixel_format_1d;
    static TextureDesc::PixelFormat pixel_format_2d;
    static TextureDesc::PixelFormat pixel_format_3d;

    Command(const void* command_queue, bool wait_until_completed);

    const void* get_command_queue() const;
    void* get_command_queue();
    // An empty 4-channel texture: 3D from depth 2, else 1D for one row, else 2D.
    std::shared_ptr<TextureHolder> make_texture(size_t width, size_t height, size_t depth) const;

    virtual void enable_wait_completed(bool enable);
    virtual bool get_wait_completed() const;
    // Does nothing: the flag changes only through enable_wait_completed.
    virtual void set_wait_completed(bool);
    virtual TextureInfo get_texture_info(TextureDesc::Type type) const;
    virtual ~Command();

  protected:
    std::shared_ptr<metal::Command> command_;
};

// A Command that runs one named compute function of a kernel library.
class Function : public Command {
  public:
    struct ArgInfo {
        std::string name;
        int index = 0;
        std::string type;  // the back end's argument-type number in decimal
    };

    // Builds (or finds) the pipeline at once; throws std::runtime_error when it cannot.
    // An empty library path means the installed library.
    Function(const void* command_queue, const std::string& kernel_name, bool wait_until_completed,
             const std::string& library_path);
    ~Function() override;

    virtual size_t get_block_max_size() const;
    virtual CommandEncoder::ComputeSize ask_compute_size(size_t width, size_t height, size_t depth) const;
    virtual CommandEncoder::ComputeSize ask_compute_size(CommandEncoder::Size size);
    virtual CommandEncoder::ComputeSize ask_compute_size(const std::shared_ptr<TextureHolder>& texture);

    // One dispatch: `bind` sets the arguments and returns the grid.
    void execute(const std::function<CommandEncoder::Size(CommandEncoder&)>& bind);
    // One dispatch with the caller's split.
    void execute(CommandEncoder::ComputeSize size, const std::function<void(CommandEncoder&)>& bind);

    const std::string& get_name() const;
    const std::string& get_library_path() const;
    const std::vector<ArgInfo>& get_arg_list() const;

  protected:
    std::shared_ptr<metal::Function> function_;
};

// The name of an image pass's function, whose table must open with the two textures that Kernel
// binds: the source at 0 and the destination at 1.
template <class Args>
consteval const char* image_pass_function() {
    constexpr auto& r = Args::reflection;
    static_assert(r.size() >= 2 && r[0].index == 0 && r[0].type == TSLN_KL_ARGUMENT_TEXTURE &&
                      r[1].index == 1 && r[1].type == TSLN_KL_ARGUMENT_TEXTURE,
                  "an image pass's function takes its source at 0 and its destination at 1");
    return Args::name;
}

// A Function with a source and a destination texture: the base of every image pass.
class Kernel : public Function {
  public:
    Kernel(const void* command_queue, const std::string& kernel_name,
           const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
           bool wait_until_completed, const std::string& library_path);

    // One dispatch: source at 0, destination at 1 (at 0 without a source), then setup().
    virtual void process();
    virtual void process(const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination);
    virtual void setup(CommandEncoder& encoder);
    virtual std::shared_ptr<TextureHolder> get_source() const;
    virtual std::shared_ptr<TextureHolder> get_destination() const;
    virtual void set_source(const std::shared_ptr<TextureHolder>& source);
    virtual void set_destination(const std::shared_ptr<TextureHolder>& destination);
    // The grid without textures; the base throws.
    virtual CommandEncoder::Size get_encoder_size() const;

    // Binds further arguments when set; what it returns is ignored.
    std::function<void(CommandEncoder&)> encoder;

  private:
    struct Textures {
        std::shared_ptr<TextureHolder> source;
        std::shared_ptr<TextureHolder> destination;
    };
    std::shared_ptr<Textures> textures_;
};

}  // namespace tamsolen
