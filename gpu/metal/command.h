/*
 * Runs compute kernels on a Metal command queue. A Command supplies the queue and the wait mode, a
 * Function ties it to one cached pipeline, and a CommandEncoder lives for a single execute_block
 * call to bind arguments. Functions share their Command, so a change of its wait mode affects all
 * of them. These classes carry the names of classes in the enclosing namespace and hide them once
 * declared, which is why some types are written with tamsolen:: in front.
 */
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/command.h"
#include "gpu/metal/context.h"
#include "mtl/compute.h"
#include "mtl/library.h"

namespace tamsolen::metal {

// Does not own the queue behind the handle: the queue must outlive the Command and the Functions
// that share it.
class Command {
  public:
    Command(const void* command_queue, bool wait_until_completed)
        : context_(command_queue), wait_(wait_until_completed) {}

    const Context& get_context() const { return context_; }
    bool get_wait() const { return wait_.load(); }
    void set_wait(bool wait) { wait_.store(wait); }
    std::shared_ptr<TextureHolder> make_texture(size_t width, size_t height, size_t depth) const;

  private:
    Context context_;
    // Atomic, so one thread may switch the mode while another runs a kernel; execute_block reads
    // it after the commit.
    std::atomic<bool> wait_;
};

// Metal's thread-group split, from the pipeline's limits.
CommandEncoder::ComputeSize split_grid(size_t max_total_threads, size_t execution_width, size_t width,
                                       size_t height, size_t depth);

class Function {
  public:
    // Copies share one pipeline through the Ref, while the argument list is duplicated.
    struct PipelineState {
        mtl::Ref<mtl::ComputePipelineState> pipeline;
        std::vector<tamsolen::Function::ArgInfo> arguments;
    };

    // Finds or builds the pipeline of (queue, kernel name); throws std::runtime_error.
    Function(std::shared_ptr<Command> command, const std::string& kernel_name,
             const std::string& library_path);

    const std::string& get_name() const { return kernel_name_; }
    const std::string& get_library_path() const { return library_path_; }
    const std::vector<tamsolen::Function::ArgInfo>& get_arg_list() const { return state_.arguments; }
    size_t get_block_max_size() const { return state_.pipeline->maxTotalThreadsPerThreadgroup(); }
    // At this point CommandEncoder still means the base class, since the Metal one is declared
    // further down.
    CommandEncoder::ComputeSize ask_compute_size(size_t width, size_t height, size_t depth) const;

    // One command buffer with one dispatch: `bind` sets the arguments and returns the split.
    void execute_block(const std::function<CommandEncoder::ComputeSize(CommandEncoder&)>& bind);

    static PipelineState make_pipeline(mtl::Device* device, const std::string& kernel_name,
                                       const std::string& library_path);

    // Process-wide: per command queue, per kernel name. The library path is not part of the key.
    static std::unordered_map<const void*, std::unordered_map<std::string, PipelineState>> pipelineCache_;
    // Guards pipelineCache_. Both are public, so outside code that touches the cache has to take
    // this lock first.
    static std::mutex mutex_;

  private:
    // Reads command_, kernel_name_ and library_path_, so it may run only after they are
    // initialised.
    void set_current_pipeline();

    std::shared_ptr<Command> command_;
    std::string kernel_name_;
    std::string library_path_;
    PipelineState state_;
};

// Short-lived and non-owning: the context, the pipeline state and the native encoder must all
// outlive it.
class CommandEncoder final : public tamsolen::CommandEncoder {
  public:
    CommandEncoder(const Context& context, const Function::PipelineState& state,
                   mtl::ComputeCommandEncoder* encoder)
        : context_(context), state_(state), encoder_(encoder) {}

    using tamsolen::CommandEncoder::ask_compute_size;
    using tamsolen::CommandEncoder::set;

    size_t get_block_max_size() const override { return state_.pipeline->maxTotalThreadsPerThreadgroup(); }
    ComputeSize ask_compute_size(size_t width, size_t height, size_t depth) const override;
    void set(const std::shared_ptr<TextureHolder>& texture, int index) override;
    void set(const std::shared_ptr<MemoryHolder>& buffer, int index) override;
    void set(const void* bytes, size_t length, int index) override;
    // The record goes whole, as the kernels read it.
    void set(const _TSLN_StreamSpace_& space, int index) override;

  private:
    const Context& context_;
    const Function::PipelineState& state_;
    // May be null, in which case the setters throw std::runtime_error.
    mtl::ComputeCommandEncoder* encoder_;
};

}  // namespace tamsolen::metal
