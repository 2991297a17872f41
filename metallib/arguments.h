#pragma once

// The bound arguments a compute function reads, by the names of its argument table
// (metallib/argument_table.h), checking kind and length.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "metallib/abi.h"
#include "metallib/argument_table.h"
#include "metallib/texture.h"

namespace tsln::kl {

// A missing or too short argument; the dispatch reports its text as the command buffer's error.
class KernelError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `count` elements of T from a bound buffer; unchecked indexing, checked length at binding.
template <class T>
struct BufferView {
    T* data = nullptr;
    size_t count = 0;
    T& operator[](size_t i) const { return data[i]; }
    size_t size() const { return count; }
};

class Arguments {
  public:
    explicit Arguments(const TSLN_KL_Arguments& a) : a_(a) {}

    bool has_texture(TextureArgument t) const { return has_texture(t.index); }

    Texture texture(TextureArgument t) const {
        if (!has_texture(t.index)) throw KernelError("no texture bound at index " + std::to_string(t.index));
        return Texture(a_.textures[t.index]);
    }
    // An optional texture: an empty view (0 × 0 × 0) when nothing is bound.
    Texture texture_or_empty(TextureArgument t) const {
        return has_texture(t.index) ? Texture(a_.textures[t.index]) : Texture();
    }

    // At least `min_count` elements.
    template <class T>
    BufferView<T> buffer(BufferArgument<T> b, size_t min_count = 0) const {
        return elements<T>(b.index, min_count);
    }

    // The value bound as bytes (or the start of a buffer).
    template <class T>
    T value(ValueArgument<T> v) const {
        static_assert(std::is_trivially_copyable_v<T>);
        const TSLN_KL_Buffer& b = bound_buffer(v.index);
        if (b.length < sizeof(T))
            throw KernelError("argument at index " + std::to_string(v.index) + " holds " +
                              std::to_string(b.length) + " bytes, needs " + std::to_string(sizeof(T)));
        T value;
        std::memcpy(&value, b.data, sizeof(T));
        return value;
    }

    // An optional value: `fallback` when nothing is bound.
    template <class T>
    T value_or(ValueArgument<T> v, T fallback) const {
        return has_buffer(v.index) ? value(v) : fallback;
    }

    // The bytes as they were bound: at least `min_length` of them.
    BufferView<const std::byte> bytes(BytesArgument b, size_t min_length = 0) const {
        return elements<const std::byte>(b.index, min_length);
    }

  private:
    bool has_texture(uint32_t index) const { return index < a_.texture_count && a_.textures[index].data; }
    bool has_buffer(uint32_t index) const { return index < a_.buffer_count && a_.buffers[index].data; }

    const TSLN_KL_Buffer& bound_buffer(uint32_t index) const {
        if (!has_buffer(index))
            throw KernelError("no buffer or bytes bound at index " + std::to_string(index));
        return a_.buffers[index];
    }

    template <class T>
    BufferView<T> elements(uint32_t index, size_t min_count) const {
        const TSLN_KL_Buffer& b = bound_buffer(index);
        const size_t count = b.length / sizeof(T);
        if (count < min_count)
            throw KernelError("buffer at index " + std::to_string(index) + " holds " +
                              std::to_string(b.length) + " bytes, needs " +
                              std::to_string(min_count * sizeof(T)));
        return {static_cast<T*>(b.data), count};
    }

    const TSLN_KL_Arguments& a_;
};

}  // namespace tsln::kl
