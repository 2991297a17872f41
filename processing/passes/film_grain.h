#pragma once

// Analogue film grain: the picture softened to the film's resolution, then a grain generated on a
// texture of the film canvas's size (whatever the frame's) and laid over the picture.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "metallib/arguments/film_grain.h"
#include "processing/passes/grain.h"
#include "state/state.h"

namespace tamsolen {

// Makes the grain on its destination, the grain texture, with a new random draw at every dispatch.
class FilmGrainGenerator : public Kernel {
  public:
    using Options = GrainOptions;
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::FilmGrainGenerator>();
    static constexpr const char* kKernelName8bit =
        image_pass_function<tsln::kl::args::FilmGrainGenerator8bit>();

    // The compute function is chosen here, by `is_8bit`, once.
    FilmGrainGenerator(const void* command_queue, const Options& options,
                       const std::shared_ptr<TextureHolder>& source,
                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                       const std::string& library_path);
    ~FilmGrainGenerator() override;

    void update_options(const Options& options);
    const Options& get_options() const { return options_; }
    void setup(CommandEncoder& encoder) override;

    // The process-wide random numbers of every generator dispatch.
    static GrainRandom& random();

  private:
    Options options_;
};

namespace impl {

// Lays the grain texture over the softened picture, in place on the destination.
class FilmGrainKernelImpl : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::FilmGrainResampler>();
    static constexpr const char* kKernelName8bit =
        image_pass_function<tsln::kl::args::FilmGrainResampler8bit>();

    FilmGrainKernelImpl(const void* command_queue, const State& state, bool is_8bit,
                        const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination,
                        const std::shared_ptr<TextureHolder>& grain, bool wait_until_completed,
                        const std::string& library_path);
    ~FilmGrainKernelImpl() override;

    // The destination at 0 as well: the function reads and writes the softened picture.
    void setup(CommandEncoder& encoder) override;

  private:
    State state;
    std::shared_ptr<TextureHolder> grain_texture;
};

}  // namespace impl

class FilmGrainKernel : public GrainPass {
  public:
    FilmGrainKernel(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);
    ~FilmGrainKernel() override;

    // Softens, generates and lays the grain; without a source or a destination nothing happens.
    void process() override;
    using Kernel::process;
    // Nothing of its own is bound: the pass never dispatches its own function.
    void setup(CommandEncoder& encoder) override;

    // The grain texture: the destination's description at the canvas's size (capped by the device's
    // largest 2D texture), half floats, private to the GPU. Without a source or a destination it is
    // 0 × 0 and no texture is made.
    TextureDesc make_grain_desc() const;
    std::shared_ptr<TextureHolder> make_grain_texture() const;
};

}  // namespace tamsolen
