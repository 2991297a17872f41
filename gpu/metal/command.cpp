/*
 * Builds Metal compute pipelines, keeps them in a process-wide cache and runs them. Constructing a
 * Function looks up its pipeline by queue and kernel name, or compiles it under the cache lock.
 * execute_block then opens a command buffer, lets the caller's `bind` set arguments through a
 * CommandEncoder and choose the thread-group split, dispatches, commits and, if the Command says
 * so, waits. Failures surface as exceptions, and without the wait a GPU failure may only show up
 * in a later call on the same queue.
 */
#include "gpu/metal/command.h"

#include <stdexcept>

#include "foundation/error.h"
#include "foundation/log.h"
#include "gpu/colour/stream_space.h"
#include "gpu/installation.h"
#include "gpu/metal/failures.h"
#include "mtl/command.h"
#include "mtl/device.h"

namespace tamsolen::metal {

namespace {
constexpr const char* kPrefix = "Lumivex::";
constexpr const char* kAlternativeLibrary = "default_x86_64.metallib";

// Rounds up: 1080 over 32 gives 34. `b` must not be 0, and 0 for `a` gives 0.
size_t ceil_div(size_t a, size_t b) {
    return (a + b - 1) / b;
}
}  // namespace

// The outer key is the bare queue address, and nothing here removes entries, so a pipeline stays
// cached after the last Function that used it is gone.
std::unordered_map<const void*, std::unordered_map<std::string, Function::PipelineState>>
    Function::pipelineCache_;
std::mutex Function::mutex_;

std::shared_ptr<TextureHolder> Command::make_texture(size_t width, size_t height, size_t depth) const {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.depth = depth;
    d.channels = 4;
    d.mem_flags = MemoryDesc::read_write;
    // Depth is tested first, so 256 x 1 x 4 is a 3D texture, while 256 x 1 x 1 is 1D and 256 x 2 x
    // 1 is 2D.
    if (depth >= 2) {
        d.type = TextureDesc::i3d;
        // The qualification is needed: inside this namespace plain Command means metal::Command,
        // not the class that holds the pixel formats.
        d.pixel_format = tamsolen::Command::pixel_format_3d;
    } else if (height == 1) {
        d.type = TextureDesc::i1d;
        d.pixel_format = tamsolen::Command::pixel_format_1d;
    } else {
        d.type = TextureDesc::i2d;
        d.pixel_format = tamsolen::Command::pixel_format_2d;
    }
    return TextureHolder::Make(context_.get_command_queue(), d);
}

// Splits a grid into whole thread groups, where `m` is the pipeline's thread limit per group and
// `e` its execution width. With m = 512 and e = 32 a group is 16 x 32, so 1920 x 1080 needs 120 x
// 34 groups; with m = 256 it is 32 x 8, giving 60 x 135. `m` must be at least `e`, or a group side
// becomes 0 and ceil_div divides by it.
CommandEncoder::ComputeSize split_grid(size_t m, size_t e, size_t width, size_t height, size_t depth) {
    CommandEncoder::ComputeSize s;
    if (m <= 256) {
        s.threads_x = e, s.threads_y = m / e;
    } else {
        s.threads_x = m / e, s.threads_y = e;
    }
    s.threads_z = 1;
    s.groups_x = ceil_div(width, s.threads_x);
    // Rounding up makes the last groups reach past the edge: 34 groups of 32 rows cover 1088 rows
    // of a 1080-row texture, so kernels can be handed positions outside it.
    s.groups_y = ceil_div(height, s.threads_y);
    s.groups_z = depth;
    s.total_groups = s.groups_x * s.groups_y;
    return s;
}

Function::Function(std::shared_ptr<Command> command, const std::string& kernel_name,
                   const std::string& library_path)
    : command_(std::move(command)), kernel_name_(kernel_name), library_path_(library_path) {
    set_current_pipeline();
    if (!state_.pipeline)
        throw std::runtime_error(
            error_string("Kernel %s could not execute with nil pipeline", kernel_name_.c_str()));
}

void Function::set_current_pipeline() {
    // Held while the pipeline is compiled as well, so two threads asking for the same new kernel
    // build it once; the price is that lookups of other kernels wait too.
    std::lock_guard lock(mutex_);
    const void* queue = command_->get_context().get_command_queue();
    auto& kernels = pipelineCache_[queue];
    if (auto hit = kernels.find(kernel_name_); hit != kernels.end()) {
        state_ = hit->second;
        return;
    }
    // Throws before anything is stored under the kernel name, so a failed build is tried again by
    // the next Function.
    PipelineState made = make_pipeline(command_->get_context().get_device(), kernel_name_, library_path_);
    if (!made.pipeline)
        throw std::runtime_error(error_string("Make new pipeline for kernel %s error", kernel_name_.c_str()));
    state_ = made;
    // The copy into state_ has to come first, because this move empties `made`.
    kernels.emplace(kernel_name_, std::move(made));
}

Function::PipelineState Function::make_pipeline(mtl::Device* device, const std::string& kernel_name,
                                                const std::string& library_path) {
    // An explicit path wins over the device library path. Only when both are empty are the default
    // library and then the alternative file tried.
    const std::string path = library_path.empty() ? device::get_lib_path() : library_path;
    mtl::Ref<mtl::Library> library;
    if (!path.empty()) {
        mtl::Ref<mtl::Error> error;
        library = mtl::adopt(device->newLibraryWithFile(path, &error));
        if (!library)
            throw std::runtime_error(error_string("New library %s cannot be created for kernel %s: %s",
                                                  path.c_str(), kernel_name.c_str(),
                                                  error ? error->localizedDescription().c_str() : "unknown"));
    } else {
        library = mtl::adopt(device->newDefaultLibrary());
        if (!library) library = mtl::adopt(device->newLibraryWithFile(kAlternativeLibrary, nullptr));
        if (!library)
            throw std::runtime_error(
                error_string("Not New default library nor default_x86_64 cannot be created for kernel %s ",
                             kernel_name.c_str()));
    }

    auto function = mtl::adopt(library->newFunctionWithName(kernel_name));
    // The plain name is tried first, so a kernel found under it hides one of the same name behind
    // the prefix.
    if (!function) function = mtl::adopt(library->newFunctionWithName(kPrefix + kernel_name));
    if (!function)
        throw std::runtime_error(error_string("New kernel %s cannot be created from library %s",
                                              kernel_name.c_str(), path.c_str()));

    mtl::Ref<mtl::ComputePipelineReflection> reflection;
    mtl::Ref<mtl::Error> error;
    auto pipeline = mtl::adopt(device->newComputePipelineStateWithFunction(
        function.get(), mtl::PipelineOptionArgumentInfo, &reflection, &error));
    if (!pipeline)
        throw std::runtime_error(error_string("New pipeline cannot be created for %s from library %s: %s",
                                              kernel_name.c_str(), path.c_str(),
                                              error ? error->localizedDescription().c_str() : "unknown"));

    PipelineState state;
    state.pipeline = pipeline;
    // Without reflection the pipeline is still usable, but its argument list stays empty.
    if (reflection) {
        for (const mtl::Argument& a : reflection->arguments())
            state.arguments.push_back(
                {a.name, static_cast<int>(a.index), std::to_string(static_cast<uint32_t>(a.type))});
    }
    return state;
}

CommandEncoder::ComputeSize Function::ask_compute_size(size_t width, size_t height, size_t depth) const {
    return split_grid(state_.pipeline->maxTotalThreadsPerThreadgroup(),
                      state_.pipeline->threadExecutionWidth(), width, height, depth);
}

// `bind` takes the base encoder type, spelled out because CommandEncoder alone would mean the
// Metal class here. It is called once, before this method returns, and must not keep the encoder,
// which refers to locals of this call.
void Function::execute_block(
    const std::function<CommandEncoder::ComputeSize(tamsolen::CommandEncoder&)>& bind) {
    const Context& context = command_->get_context();
    auto buffer = context.get_queue()->commandBuffer();
    auto compute = buffer->computeCommandEncoder();
    compute->setComputePipelineState(state_.pipeline.get());

    CommandEncoder encoder(context, state_, compute.get());
    // Must run between setting the pipeline and the dispatch, since Metal dispatches with the
    // arguments bound at that moment.
    const CommandEncoder::ComputeSize size = bind(encoder);

    compute->dispatchThreadgroups({size.groups_x, size.groups_y, size.groups_z},
                                  {size.threads_x, size.threads_y, size.threads_z});
    // Metal requires encoding to end before the buffer is committed.
    compute->endEncoding();
    metal::commit(*buffer, "Kernel " + kernel_name_);
    // Without the wait the call can return while the kernel is still running, so its output must
    // not be read yet.
    if (command_->get_wait()) buffer->waitUntilCompleted();
    // This buffer's failure once it has run, or one of an earlier buffer on the queue.
    throw_if_failed(context.get_command_queue());
}

CommandEncoder::ComputeSize CommandEncoder::ask_compute_size(size_t width, size_t height,
                                                             size_t depth) const {
    return split_grid(state_.pipeline->maxTotalThreadsPerThreadgroup(),
                      state_.pipeline->threadExecutionWidth(), width, height, depth);
}

void CommandEncoder::set(const std::shared_ptr<TextureHolder>& texture, int index) {
    if (!encoder_) throw std::runtime_error("Unable to pass texture to null kernel");
    // A null texture clears the slot instead of failing. The index goes to size_t unchecked, so it
    // must not be negative.
    encoder_->setTexture(texture ? texture_of(texture->get_memory()) : nullptr, static_cast<size_t>(index));
}

void CommandEncoder::set(const std::shared_ptr<MemoryHolder>& buffer, int index) {
    if (!encoder_) throw std::runtime_error("Unable to pass buffer to null kernel");
    // The 0 is the byte offset: a buffer is bound from its start.
    encoder_->setBuffer(buffer ? buffer_of(buffer->get_memory()) : nullptr, 0, static_cast<size_t>(index));
}

// Metal copies the bytes during this call, so the caller's memory need not outlive it. This route
// is meant for small data, up to 4 KB; larger data belongs in a buffer.
void CommandEncoder::set(const void* bytes, size_t length, int index) {
    if (!encoder_) throw std::runtime_error("Unable to pass bytes to null kernel");
    encoder_->setBytes(bytes, length, static_cast<size_t>(index));
}

void CommandEncoder::set(const _TSLN_StreamSpace_& space, int index) {
    const _TSLN_StreamSpace_ copy = space;
    set(&copy, sizeof copy, index);
}

}  // namespace tamsolen::metal
