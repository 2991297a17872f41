#pragma once

// How a compute function's arguments are declared: once, in a plain header under
// metallib/arguments/ that the function and its host-side pass both include. The function reads
// its arguments by these names, the pass binds them by the same names, and what reflection reports
// comes from the same table, so an index is written in one place only.
//
// A table is a struct:
//   static constexpr const char* name = "kernel_…";            the function's name in the library;
//                                                              a table that several functions share
//                                                              leaves it out, and each registration
//                                                              names its function
//   static constexpr TextureArgument source{0, "source"};      one line per argument: index, name,
//   static constexpr ValueArgument<float> gain{2, "gain"};     kind
//   static constexpr auto reflection = reflect(source, gain);  every argument, in index order
// The kinds:
//   TextureArgument      a texture
//   BufferArgument<T>    a buffer of T (const T: the function only reads it)
//   ValueArgument<T>     one T, bound as bytes (or the start of a buffer)
//   BytesArgument        bytes whose length is part of what they say
// reflect() refuses, while compiling, a table whose indices do not rise or whose names repeat.
//
// Plain: the standard library and the table contract only, so the host side can include it.

#include <array>
#include <cstdint>

#include "metallib/abi.h"

namespace tsln::kl {

struct TextureArgument {
    uint32_t index;
    const char* name;
    static constexpr uint32_t type = TSLN_KL_ARGUMENT_TEXTURE;
};

template <class T>
struct BufferArgument {
    using element_type = T;
    uint32_t index;
    const char* name;
    static constexpr uint32_t type = TSLN_KL_ARGUMENT_BUFFER;
};

template <class T>
struct ValueArgument {
    using value_type = T;
    uint32_t index;
    const char* name;
    static constexpr uint32_t type = TSLN_KL_ARGUMENT_BUFFER;
};

struct BytesArgument {
    uint32_t index;
    const char* name;
    static constexpr uint32_t type = TSLN_KL_ARGUMENT_BUFFER;
};

namespace detail {
constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
}  // namespace detail

// The reflection table of a function: its arguments as the library reports them.
template <class... A>
consteval std::array<TSLN_KL_Argument, sizeof...(A)> reflect(const A&... arguments) {
    std::array<TSLN_KL_Argument, sizeof...(A)> table{
        TSLN_KL_Argument{arguments.name, arguments.index, A::type}...};
    for (size_t i = 1; i < table.size(); ++i) {
        if (table[i].index <= table[i - 1].index) throw "argument indices must rise through the table";
        for (size_t j = 0; j < i; ++j)
            if (detail::same_text(table[i].name, table[j].name)) throw "two arguments share a name";
    }
    return table;
}

}  // namespace tsln::kl
