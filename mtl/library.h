/*
 * Carries a compute kernel from a loaded library file to a pipeline that can be dispatched. A
 * Library hands out Functions by name, and Device turns a Function into a ComputePipelineState
 * with its reflected arguments. References run the other way: the pipeline retains its function
 * and the function its library, so kernel code stays mapped while a pipeline can still call it.
 * The counted classes have private constructors, which leaves Device and Library, as friends, to
 * create them after their checks.
 */
#pragma once

#include <string>
#include <vector>

#include "metallib/abi.h"
#include "mtl/object.h"
#include "mtl/resource.h"

namespace tamsolen::mtl {

class Device;
class Function;

// A kernel library opened with dlopen; closed when its last function and pipeline are gone.
class Library final : public CountedObject<ObjectKind::library> {
  public:
    Device* device() const { return device_; }
    const std::string& path() const { return path_; }
    std::vector<std::string> functionNames() const;
    // Exact name; null when the library has no such function.
    Function* newFunctionWithName(const std::string& name);

  private:
    friend class Device;
    Library(Device* device, std::string path, void* handle, const TSLN_KL_Table* table)
        : device_(device), path_(std::move(path)), handle_(handle), table_(table) {}
    ~Library() override;

    Device* device_;
    std::string path_;
    void* handle_;
    // Returned by the library's own table function and checked by Device before construction; it
    // is used in place and not freed here.
    const TSLN_KL_Table* table_;
};

class Function final : public CountedObject<ObjectKind::function> {
  public:
    const std::string& name() const { return name_; }
    Device* device() const { return library_->device(); }
    const TSLN_KL_Function& entry() const { return entry_; }

  private:
    friend class Library;
    Function(Library* library, const TSLN_KL_Function& entry)
        : library_(retained(library)), name_(entry.name), entry_(entry) {}

    Ref<Library> library_;  // keeps the code mapped
    std::string name_;
    // A copy of the table entry, but the pointers in it still lead into the library, which
    // library_ keeps loaded.
    TSLN_KL_Function entry_;
};

// reflect_arguments casts the table's number straight to this type, so the values must match the
// numbering in the ABI.
enum class ArgumentType : uint32_t { Buffer = 0, ThreadgroupMemory = 1, Texture = 2, Sampler = 3 };

struct Argument {
    std::string name;
    uint32_t index = 0;
    ArgumentType type = ArgumentType::Buffer;
    bool active = true;
};

using PipelineOption = uint32_t;
constexpr PipelineOption PipelineOptionNone = 0;
constexpr PipelineOption PipelineOptionArgumentInfo = 1;

class ComputePipelineReflection final : public Object {
  public:
    const std::vector<Argument>& arguments() const { return arguments_; }

  private:
    friend class Device;
    explicit ComputePipelineReflection(std::vector<Argument> arguments) : arguments_(std::move(arguments)) {}
    std::vector<Argument> arguments_;
};

class ComputePipelineState final : public CountedObject<ObjectKind::pipeline> {
  public:
    Device* device() const { return function_->device(); }
    const std::string& name() const { return function_->name(); }
    size_t maxTotalThreadsPerThreadgroup() const {
        return function_->entry().max_total_threads_per_threadgroup;
    }
    // Between 1 and maxTotalThreadsPerThreadgroup(), because Device refuses to build a pipeline
    // otherwise.
    size_t threadExecutionWidth() const { return function_->entry().thread_execution_width; }
    // The reflected arguments, which a dispatch checks are bound.
    const std::vector<Argument>& arguments() const { return arguments_; }
    TSLN_KL_Entry entry() const { return function_->entry().entry; }

  private:
    friend class Device;
    ComputePipelineState(Function* function, std::vector<Argument> arguments)
        : function_(retained(function)), arguments_(std::move(arguments)) {}

    Ref<Function> function_;
    std::vector<Argument> arguments_;
};

// Reflection of a library function's table entry.
std::vector<Argument> reflect_arguments(const TSLN_KL_Function& entry);

}  // namespace tamsolen::mtl
