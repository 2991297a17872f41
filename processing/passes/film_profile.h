#pragma once

// The film profile passes: a film stock's or a print medium's LUTs applied to every pixel, with the
// push/pull exposure, the compression into the LUTs' domain, paper compensation and the profile's
// impact. The LUTs come from the process-wide film profile cache; without them (no profile chosen,
// one the stores do not know, or a file that could not be loaded) the frame is copied unchanged.
// The normalisation pass runs just before the film profile and brings the picture into what the
// film LUTs know.

#include <memory>
#include <string>

#include "gpu/command.h"
#include "metallib/arguments/clut_normalize.h"
#include "metallib/arguments/film_profile.h"
#include "processing/passes/film_profile_cache.h"
#include "state/state.h"

namespace tamsolen {

// The pass on one film profile record of the state.
class FilmBaseProfileKernel : public Kernel {
  public:
    using Args = tsln::kl::args::FilmProfile;
    static constexpr const char* kKernelName = image_pass_function<Args>();

    // Looks the record's profile up at once, even for a pass that will not run, so that its LUTs
    // are in the cache when it is switched on. `what` names the profile in warnings ("Film", "Print").
    FilmBaseProfileKernel(const void* command_queue, const State::FilmProfile& record,
                          const _TSLN_StreamSpace_& space, TSLN_TransformDirection direction,
                          const std::shared_ptr<TextureHolder>& source,
                          const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                          const std::string& library_path, const char* what = "Film");
    ~FilmBaseProfileKernel() override;

    // Takes the record and finds its profile.
    void update_state(const State::FilmProfile& new_record, const _TSLN_StreamSpace_& new_space,
                      TSLN_TransformDirection new_direction);
    void process() override;
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override;
    void setup(CommandEncoder& encoder) override;

    const State::FilmProfile& get_record() const { return record; }
    const std::shared_ptr<FilmProfile>& get_profile() const { return profile; }
    // Why the profile in use could not be loaded, once per failing file; empty otherwise. Taking it
    // empties it.
    std::string take_warning();

  private:
    void find_profile(bool report);

    State::FilmProfile record;
    _TSLN_StreamSpace_ space;
    TSLN_TransformDirection direction = TSLN_NoTransform;
    std::shared_ptr<FilmProfile> profile;
    const char* what;
    std::string warning;
};

// The film stock: the state's film record.
class FilmProfileKernel : public FilmBaseProfileKernel {
  public:
    FilmProfileKernel(const void* command_queue, const State& state,
                      const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                      const std::string& library_path);
    ~FilmProfileKernel() override;

    void update_state(const State& state);
};

// The print medium: the print options' print media record, always without compression.
class FilmPrintProfileKernel : public FilmBaseProfileKernel {
  public:
    FilmPrintProfileKernel(const void* command_queue, const State& state,
                           const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                           const std::string& library_path);
    ~FilmPrintProfileKernel() override;

    void update_state(const State& state);
};

// Brings the picture into what the film LUTs know, just before the film profile.
class FilmNormalizeKernel : public Kernel {
  public:
    using Args = tsln::kl::args::ClutNormalize;
    static constexpr const char* kKernelName = image_pass_function<Args>();

    FilmNormalizeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                        const std::shared_ptr<TextureHolder>& destination, bool normalize_flag,
                        bool wait_until_completed, const std::string& library_path);
    ~FilmNormalizeKernel() override;

    void setup(CommandEncoder& encoder) override;

  private:
    bool normalize_flag;
};

}  // namespace tamsolen
