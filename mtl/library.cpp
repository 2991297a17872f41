#include "mtl/library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "mtl/device.h"

namespace tamsolen::mtl {

namespace {
constexpr long kLibraryErrorCode = 1;
constexpr long kPipelineErrorCode = 2;

constexpr const char* kEmptyFile = "the file is empty";
constexpr const char* kNotSharedObject = "the file is not a shared object";
constexpr const char* kNoElfHeader = "the file ends inside its ELF header";
constexpr const char* kBadProgramHeaders = "its program headers are not of this machine's size";
constexpr const char* kNoProgramHeaders = "the file ends before the end of its program headers";
constexpr const char* kSegmentPastEnd = "a segment runs past the end of the file";

void report(Ref<Error>* error, long code, const std::string& text) {
    if (error) *error = adopt(new Error(code, text));
}

// Reads exactly `size` bytes at `offset`; false on a short read.
bool read_at(int fd, void* into, size_t size, off_t offset) {
    auto* bytes = static_cast<unsigned char*>(into);
    while (size > 0) {
        const ssize_t n = ::pread(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

// True when [offset, offset + size) lies within a file of `file_size` bytes.
bool within(uint64_t offset, uint64_t size, uint64_t file_size) {
    return offset <= file_size && size <= file_size - offset;
}

// dlopen maps a library's segments as its headers declare them, and a page of a segment that lies
// past the end of a file cut short (an interrupted install or copy) faults with SIGBUS on its first
// touch, inside the loader, which takes the whole host down. So the headers are checked against the
// file's size first. Returns why the file cannot be a library, or nothing when it may be loaded; a
// file that cannot be opened or is no regular file is left to dlopen, which says why itself.
std::optional<std::string> damaged_library(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const uint64_t file_size = static_cast<uint64_t>(info.st_size);
    if (file_size == 0) return kEmptyFile;

    Elf64_Ehdr header{};
    const size_t head = static_cast<size_t>(std::min<uint64_t>(file_size, sizeof header));
    if (!read_at(fd, &header, head, 0)) return kNoElfHeader;
    if (head < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return kNotSharedObject;
    if (head < EI_NIDENT) return kNoElfHeader;
    // Another class or byte order is refused by dlopen before it maps anything.
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) return std::nullopt;
    if (head < sizeof header) return kNoElfHeader;

    if (header.e_phnum == 0) return std::nullopt;
    if (header.e_phentsize != sizeof(Elf64_Phdr)) return kBadProgramHeaders;
    const uint64_t table_size = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (!within(header.e_phoff, table_size, file_size)) return kNoProgramHeaders;
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!read_at(fd, segments.data(), static_cast<size_t>(table_size), static_cast<off_t>(header.e_phoff)))
        return kNoProgramHeaders;
    for (const Elf64_Phdr& segment : segments) {
        if (!within(segment.p_offset, segment.p_filesz, file_size)) return kSegmentPastEnd;
    }
    return std::nullopt;
}
}  // namespace

Library::~Library() {
    if (handle_) dlclose(handle_);
}

std::vector<std::string> Library::functionNames() const {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < table_->function_count; ++i) names.emplace_back(table_->functions[i].name);
    return names;
}

Function* Library::newFunctionWithName(const std::string& name) {
    for (uint32_t i = 0; i < table_->function_count; ++i) {
        const TSLN_KL_Function& f = table_->functions[i];
        if (f.name && f.entry && name == f.name) return new Function(this, f);
    }
    return nullptr;
}

std::vector<Argument> reflect_arguments(const TSLN_KL_Function& entry) {
    std::vector<Argument> arguments;
    for (uint32_t i = 0; i < entry.argument_count; ++i) {
        const TSLN_KL_Argument& a = entry.arguments[i];
        arguments.push_back({a.name ? a.name : "", a.index, static_cast<ArgumentType>(a.type), true});
    }
    return arguments;
}

Library* Device::newLibraryWithFile(const std::string& path, Ref<Error>* error) {
    if (const std::optional<std::string> why = damaged_library(path)) {
        report(error, kLibraryErrorCode, "Library file could not be loaded: " + path + ": " + *why);
        return nullptr;
    }
    // Local symbols: each library keeps its own functions even when two define the same names.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        report(error, kLibraryErrorCode,
               "Library file could not be loaded: " + std::string(why ? why : path));
        return nullptr;
    }
    auto table_function = reinterpret_cast<TSLN_KL_TableFunction>(dlsym(handle, TSLN_KL_TABLE_SYMBOL));
    const TSLN_KL_Table* table = table_function ? table_function() : nullptr;
    if (!table) {
        dlclose(handle);
        report(error, kLibraryErrorCode, "Library file has no compute function table: " + path);
        return nullptr;
    }
    if (table->abi_version != TSLN_KL_ABI_VERSION || (table->function_count && !table->functions)) {
        dlclose(handle);
        report(error, kLibraryErrorCode,
               "Library file has a compute function table of another version: " + path);
        return nullptr;
    }
    return new Library(this, path, handle, table);
}

Library* Device::newDefaultLibrary() {
    return nullptr;
}

ComputePipelineState* Device::newComputePipelineStateWithFunction(Function* function, PipelineOption options,
                                                                  Ref<ComputePipelineReflection>* reflection,
                                                                  Ref<Error>* error) {
    if (!function) {
        report(error, kPipelineErrorCode, "No function");
        return nullptr;
    }
    const TSLN_KL_Function& entry = function->entry();
    if (entry.max_total_threads_per_threadgroup == 0 || entry.thread_execution_width == 0 ||
        entry.thread_execution_width > entry.max_total_threads_per_threadgroup) {
        report(error, kPipelineErrorCode,
               "Function " + function->name() + " has no usable thread-group limits");
        return nullptr;
    }
    std::vector<Argument> arguments = reflect_arguments(entry);
    if (reflection) {
        *reflection = (options & PipelineOptionArgumentInfo) ? adopt(new ComputePipelineReflection(arguments))
                                                             : Ref<ComputePipelineReflection>();
    }
    return new ComputePipelineState(function, std::move(arguments));
}

}  // namespace tamsolen::mtl
