#pragma once

#include <memory>

#include "processing/random_time_curve.h"
#include "state/state.h"

namespace tamsolen {

// Animates an effect instance's state by one sample per call: film breath moves the print exposure,
// the print tonal contrast and the colour head; gate weave moves the picture. The curves live as
// long as the animator, so the motion runs on from render to render.
class StateProcessor {
  public:
    explicit StateProcessor(SeedSource seed_source = system_seed_source());
    ~StateProcessor();
    StateProcessor(const StateProcessor&) = delete;
    StateProcessor& operator=(const StateProcessor&) = delete;

    // On failure (the random source, memory) it throws and leaves both `state` and the curves as
    // they were before the call.
    void process(State& state);

  private:
    struct Curves {
        std::unique_ptr<RandomTimeCurve> exposure_curve;
        std::unique_ptr<RandomTimeCurve> contrast_curve;
        std::unique_ptr<RandomTimeCurve> yellow_curve;
        std::unique_ptr<RandomTimeCurve> magenta_curve;
        std::unique_ptr<RandomTimeCurve> cyan_curve;
        std::unique_ptr<RandomTimeCurve> translate_x_curve;
        std::unique_ptr<RandomTimeCurve> translate_y_curve;
        std::unique_ptr<RandomTimeCurve> rotate_curve;

        Curves clone() const;
    };

    // The fields one call writes.
    struct Animated {
        float print_exposure;
        float tonal_contrast;
        State::ColorHead color_head;
        float translate_x;
        float translate_y;
        float angle;
        float scale;
    };

    // Creates a missing curve or re-sets an existing one, symmetric around 0 with amplitude `a`.
    void update(std::unique_ptr<RandomTimeCurve>& curve, float a, int period, int length) const;
    Animated animate(Curves& curves, const State& state) const;

    Curves curves_;
    State defaults_;  // where film breath takes the values it resets to
    SeedSource seed_source_;
};

}  // namespace tamsolen
