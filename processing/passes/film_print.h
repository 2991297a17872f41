#pragma once

// The film print: the print settings baked into a 3D LUT whenever the state changes, and every
// pixel looked up in it, mixed in by how far the settings are from neutral.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "gpu/lut/clut.h"
#include "metallib/arguments/film_print.h"
#include "state/state.h"

namespace tamsolen {

namespace impl {

// Bakes the print of its state into `print_lut`, reading the lattice of input colours from
// `identity_lut`; one dispatch over the LUT.
class FilmPrintKernelProfile : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::FilmPrintLut>();
    static constexpr uint32_t kLutSize = 65;

    FilmPrintKernelProfile(const void* command_queue, const State& state, bool wait_until_completed,
                           const std::string& library_path);
    ~FilmPrintKernelProfile() override;

    void update_state(const State& new_state) { state = new_state; }
    void process() override;
    // The LUTs are always the textures: the arguments are ignored.
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<CLut>& get_identity_lut() const { return identity_lut; }
    const std::shared_ptr<CLut>& get_print_lut() const { return print_lut; }

  private:
    State state;
    std::shared_ptr<CLut> identity_lut;
    std::shared_ptr<CLut> print_lut;
};

}  // namespace impl

class FilmPrintKernel : public Kernel {
  public:
    static constexpr const char* kKernelName = image_pass_function<tsln::kl::args::FilmPrint>();

    FilmPrintKernel(const void* command_queue, const State& state,
                    const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                    const std::string& library_path);
    ~FilmPrintKernel() override;

    // Takes the state and bakes its print at once, unless the state is the one already baked.
    void update_state(const State& new_state);
    // Bakes first when nothing has been baked since construction.
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void setup(CommandEncoder& encoder) override;

    const std::shared_ptr<impl::FilmPrintKernelProfile>& get_profile() const { return profile; }
    bool is_lut_pending() const { return lut_pending; }

  private:
    bool lut_pending = true;
    State state;
    std::shared_ptr<impl::FilmPrintKernelProfile> profile;
};

// How much of the print reaches the picture: all of it with the analogue range limiter, else
// growing quickly from 0 with the corrections' distance from neutral.
float film_print_strength(const State::Print& print);

}  // namespace tamsolen
