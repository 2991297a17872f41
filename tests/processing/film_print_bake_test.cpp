// The print LUT is baked once for each change of state: not again at the render that follows the
// change, nor for a state that changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "gpu/dispatch_log.h"
#include "gpu/gpu_fixture.h"
#include "processing/passes/film_print.h"
#include "tests/processing/picture.h"

namespace tamsolen {
namespace {

struct FilmPrintBake : test::QueueFixture {};

TEST_F(FilmPrintBake, BakesTheLutOncePerChangeOfState) {
    TextureDesc d;
    d.width = test::kWidth;
    d.height = test::kHeight;
    const auto frame = d.make(q(), test::test_picture().data());
    State state;
    state.print.exposure = 0.5f;
    FilmPrintKernel print(q(), state, frame, frame, true, test::kLibrary);
    test::DispatchLog log(q());
    const auto bakes = [&] {
        const auto names = log.functions();
        return std::count(names.begin(), names.end(), std::string(tsln::kl::args::FilmPrintLut::name));
    };

    // The first render bakes what construction left pending.
    print.process();
    const auto one_bake = bakes();
    ASSERT_GT(one_bake, 0);
    EXPECT_FALSE(print.is_lut_pending());
    print.process();
    EXPECT_EQ(bakes(), one_bake);

    struct Step {
        const char* name;
        float exposure;
        long bakes_after;  // in bakes
    };
    const Step steps[] = {
        {"a change bakes at once", 1.0f, 2},
        {"the same state again bakes nothing", 1.0f, 2},
        {"another change bakes once more", -0.5f, 3},
    };
    for (const Step& s : steps) {
        state.print.exposure = s.exposure;
        print.update_state(state);
        EXPECT_FALSE(print.is_lut_pending()) << s.name;
        print.process();  // the render after the change bakes nothing of its own
        EXPECT_EQ(bakes(), s.bakes_after * one_bake) << s.name;
    }
}

}  // namespace
}  // namespace tamsolen
