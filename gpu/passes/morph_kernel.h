#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "gpu/command.h"

namespace tamsolen {

// A separable morphological operation: per iteration a row pass into a half-float intermediate,
// then a column pass into the destination; later iterations start from the destination.
class MorphKernel : public Kernel {
  public:
    MorphKernel(const void* command_queue, const std::string& kernel_name,
                const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, size_t size, size_t iterations,
                bool wait_until_completed, const std::string& library_path);
    ~MorphKernel() override;

    // Throws std::runtime_error without a destination, which the passes need for their grid.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    // Texels on each side of the centre that the structuring element reaches.
    void set_size(size_t size) { this->size = size; }
    void set_iterations(size_t iterations) { this->iterations = iterations; }

  protected:
    uint64_t size;
    uint64_t iterations;
};

class DilateKernel : public MorphKernel {
  public:
    DilateKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination, size_t size, size_t iterations,
                 bool wait_until_completed, const std::string& library_path);
    DilateKernel(const void* command_queue, size_t size, size_t iterations, bool wait_until_completed,
                 const std::string& library_path);
    ~DilateKernel() override;
};

class ErodeKernel : public MorphKernel {
  public:
    ErodeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, size_t size, size_t iterations,
                bool wait_until_completed, const std::string& library_path);
    ErodeKernel(const void* command_queue, size_t size, size_t iterations, bool wait_until_completed,
                const std::string& library_path);
    ~ErodeKernel() override;
};

}  // namespace tamsolen
