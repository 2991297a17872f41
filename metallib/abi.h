#pragma once

/* The plain-data boundary between the software Metal and a kernel library it has opened with dlopen.
   The library exports one C function, named by TSLN_KL_TABLE_SYMBOL, that returns its table: each
   compute function with its entry point, its reflected arguments and its thread-group limits.
   A dispatch calls the entry once per thread group, on any thread, with the bound arguments. */

#include <stddef.h>
#include <stdint.h>

#define TSLN_KL_ABI_VERSION 2u
#define TSLN_KL_TABLE_SYMBOL "tsln_kernel_library_table"

#ifdef __cplusplus
extern "C" {
#endif

/* Argument kinds, under Metal's argument-type numbers. Bytes are bound as buffers. */
enum { TSLN_KL_ARGUMENT_BUFFER = 0, TSLN_KL_ARGUMENT_TEXTURE = 2 };

/* A bound texture: tightly packed texels in their pixel format (Metal's pixel-format number) and
   texture type (Metal's texture-type number). Null data: nothing bound at that index. */
typedef struct TSLN_KL_Texture {
    void* data;
    uint32_t format;
    uint32_t type;
    uint32_t width, height, depth;
    uint32_t reserved;
    uint64_t bytes_per_row;
    uint64_t bytes_per_image;
} TSLN_KL_Texture;

/* A bound buffer from its offset on, or a copy of bound bytes. Null data: nothing bound. */
typedef struct TSLN_KL_Buffer {
    void* data;
    uint64_t length;
} TSLN_KL_Buffer;

/* Textures and buffers live in two index spaces, as in Metal. */
typedef struct TSLN_KL_Arguments {
    const TSLN_KL_Texture* textures;
    uint32_t texture_count;
    const TSLN_KL_Buffer* buffers;
    uint32_t buffer_count;
} TSLN_KL_Arguments;

typedef struct TSLN_KL_Size3 {
    uint32_t x, y, z;
} TSLN_KL_Size3;

/* A group's flags. Texel by texel: a function with a row form runs its per-texel form instead (the
   form its row form must agree with). */
enum { TSLN_KL_GROUP_TEXEL_BY_TEXEL = 1u };

/* One thread group: its first thread's position, its size, the whole grid (groups × threads), and
   how it runs (TSLN_KL_GROUP_ flags). */
typedef struct TSLN_KL_Group {
    TSLN_KL_Size3 origin;
    TSLN_KL_Size3 size;
    TSLN_KL_Size3 grid;
    uint32_t flags;
} TSLN_KL_Group;

/* Runs one thread group. 0 on success; otherwise a message (cut to message_size) says what was wrong. */
typedef int (*TSLN_KL_Entry)(const TSLN_KL_Arguments* arguments, const TSLN_KL_Group* group, char* message,
                             size_t message_size);

typedef struct TSLN_KL_Argument {
    const char* name;
    uint32_t index;
    uint32_t type; /* TSLN_KL_ARGUMENT_BUFFER or TSLN_KL_ARGUMENT_TEXTURE */
} TSLN_KL_Argument;

/* A function's flags. Row form: besides its per-texel form, the function has one that runs a row
   segment at a time (used unless a group says texel by texel, or the library was built without row
   forms). */
enum { TSLN_KL_FUNCTION_ROW_FORM = 1u };

typedef struct TSLN_KL_Function {
    const char* name;
    TSLN_KL_Entry entry;
    const TSLN_KL_Argument* arguments;
    uint32_t argument_count;
    uint32_t max_total_threads_per_threadgroup;
    uint32_t thread_execution_width;
    uint32_t flags; /* TSLN_KL_FUNCTION_ flags */
} TSLN_KL_Function;

typedef struct TSLN_KL_Table {
    uint32_t abi_version;
    uint32_t function_count;
    const TSLN_KL_Function* functions;
} TSLN_KL_Table;

typedef const TSLN_KL_Table* (*TSLN_KL_TableFunction)(void);

#ifdef __cplusplus
}
#endif
