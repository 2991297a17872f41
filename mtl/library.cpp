#include "mtl/library.h"

#include <dlfcn.h>

#include <cstring>

#include "mtl/device.h"

namespace tamsolen::mtl {

namespace {
constexpr long kLibraryErrorCode = 1;
constexpr long kPipelineErrorCode = 2;

void report(Ref<Error>* error, long code, const std::string& text) {
    if (error) *error = adopt(new Error(code, text));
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
