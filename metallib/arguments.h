#pragma once

// The argument table a compute function reads its bindings from, by index, checking kind and length.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "metallib/abi.h"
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

    bool has_texture(uint32_t index) const { return index < a_.texture_count && a_.textures[index].data; }
    bool has_buffer(uint32_t index) const { return index < a_.buffer_count && a_.buffers[index].data; }

    Texture texture(uint32_t index) const {
        if (!has_texture(index)) throw KernelError("no texture bound at index " + std::to_string(index));
        return Texture(a_.textures[index]);
    }
    // An optional texture: an empty view (0 × 0 × 0) when nothing is bound.
    Texture texture_or_empty(uint32_t index) const {
        return has_texture(index) ? Texture(a_.textures[index]) : Texture();
    }

    // At least `min_count` elements of T.
    template <class T>
    BufferView<T> buffer(uint32_t index, size_t min_count = 0) const {
        const TSLN_KL_Buffer& b = bound_buffer(index);
        const size_t count = b.length / sizeof(T);
        if (count < min_count)
            throw KernelError("buffer at index " + std::to_string(index) + " holds " +
                              std::to_string(b.length) + " bytes, needs " +
                              std::to_string(min_count * sizeof(T)));
        return {static_cast<T*>(b.data), count};
    }

    // A value bound as bytes (or the start of a buffer).
    template <class T>
    T value(uint32_t index) const {
        static_assert(std::is_trivially_copyable_v<T>);
        const TSLN_KL_Buffer& b = bound_buffer(index);
        if (b.length < sizeof(T))
            throw KernelError("argument at index " + std::to_string(index) + " holds " +
                              std::to_string(b.length) + " bytes, needs " + std::to_string(sizeof(T)));
        T v;
        std::memcpy(&v, b.data, sizeof(T));
        return v;
    }

  private:
    const TSLN_KL_Buffer& bound_buffer(uint32_t index) const {
        if (!has_buffer(index))
            throw KernelError("no buffer or bytes bound at index " + std::to_string(index));
        return a_.buffers[index];
    }

    const TSLN_KL_Arguments& a_;
};

}  // namespace tsln::kl
