// The export, blur and colour-chart pages on the bundle with every page, through the host: their
// parameters in order with their defaults, the blur's gang, the blur and the chart in the picture,
// and the export and download buttons starting the stand-in helpers of the bundle.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/colour_chart_reference.h"
#include "fixtures/profile_databases.h"
#include "foundation/test_dir.h"
#include "state/color_chart_tables.h"
#include "state/state_json.h"
#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

namespace fs = std::filesystem;
using host::Host;
using host::Image;

// The full bundle's pages with the blur page added: it takes the film chain's place.
constexpr std::uint32_t kWithBlur = 0x17FFFF | 0x80000;

// Every test runs in our host and in our host as an OFX 1.4-level host.
// Full precision, whichever kind of choice the host gave the precision.
void full_precision(host::Instance& instance, const HostLevel& level) {
    // At the 1.4 level the precision is set by its index in the list; at the other level the
    // option's text names it, so each host needs its own setter.
    if (level.level_1_4)
        instance.set_value("precisionComputation", {1});
    else
        instance.set_text("precisionComputation", "normal");
}

// A parameter as the page defines it; NaN for no default (groups, buttons).
struct Expected {
    // An entry is matched by name, by the OFX type string and, unless it is NaN, by its default.
    // Choices and booleans also keep their default here as a double, which holds such small
    // integers exactly.
    const char* name;
    const char* type;
    double value;
};
// NaN compares unequal even to itself, so an entry without a default must be recognised with
// std::isnan and not with ==.
const double kNone = NAN;

struct PageDescription {
    // The page name is used for the failure trace alone; the page is located through the first
    // entry of `params`, so that entry must have a name that is unique in the plug-in.
    const char* page;
    std::vector<Expected> params;
};

// The order inside a page is part of what is tested: a parameter inserted, removed or moved in the
// middle of a page needs the same change here. The order of the pages among themselves is not
// checked.
const PageDescription kPages[] = {
    {"export",
     {{"exportGroup", kOfxParamTypeGroup, kNone},
      {"exportDisableInputTransform", kOfxParamTypeBoolean, 0},
      {"sizeSelector", kOfxParamTypeChoice, 0},
      {"exportButton", kOfxParamTypePushButton, kNone}}},
    {"blur",
     {{"blurGroup", kOfxParamTypeGroup, kNone},
      {"blurRRadius", kOfxParamTypeDouble, 4},
      {"blurGRadius", kOfxParamTypeDouble, 4},
      {"blurBRadius", kOfxParamTypeDouble, 4},
      {"blurGang", kOfxParamTypeBoolean, 1},
      {"blurEnabled", kOfxParamTypeBoolean, 0},
      {"blurLegacy", kOfxParamTypeBoolean, 0}}},
    {"colour chart",
     {{"cc_Group", kOfxParamTypeGroup, kNone},
      {"cc_Selector", kOfxParamTypeChoice, 0},
      {"cc_Enabled", kOfxParamTypeBoolean, 0}}},
};

// Without the option property the result is an empty list, so a comparison fails with a readable
// difference instead of a null access. It takes the description's properties as well as those of a
// live instance.
std::vector<std::string> options_of(const host::PropertySet& p) {
    const host::Property* options = p.find(kOfxParamPropChoiceOption);
    return options ? options->strings : std::vector<std::string>{};
}

class PagesDescribed : public DataHome, public ::testing::WithParamInterface<HostLevel> {};

TEST_P(PagesDescribed, ListTheirParametersInOrderWithTheirDefaults) {
    use_full_masks(kWithBlur, 0);
    Host host(options_for(GetParam()));
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    const std::vector<host::ParamDescription> params = plugin->params();
    for (const PageDescription& page : kPages) {
        SCOPED_TRACE(page.page);
        // The group's name finds where the page starts, and the entries after it must follow
        // without a gap: with blurGroup at index k, blurRRadius has to be at k + 1 and blurLegacy
        // at k + 6.
        const auto first = std::find_if(params.begin(), params.end(),
                                        [&](const auto& p) { return p.name == page.params.front().name; });
        ASSERT_NE(first, params.end());
        // The page must fit in what is left of the list, otherwise first[i] below would read past
        // the end.
        ASSERT_GE(params.end() - first, std::ptrdiff_t(page.params.size()));
        for (std::size_t i = 0; i < page.params.size(); ++i) {
            const Expected& e = page.params[i];
            const host::ParamDescription& p = first[std::ptrdiff_t(i)];
            EXPECT_EQ(p.name, e.name);
            EXPECT_EQ(p.type, e.type) << e.name;
            // Groups and buttons end here, after name and type; asking them for a default would
            // fail the ASSERT that follows.
            if (std::isnan(e.value)) continue;
            const host::Property* fallback = p.props->find(kOfxParamPropDefault);
            ASSERT_NE(fallback, nullptr) << e.name;
            // A double parameter holds its default among the doubles, a boolean or choice among
            // the ints. The ints are read only when there are no doubles, and at(0) throws if both
            // are empty.
            EXPECT_EQ(fallback->doubles.empty() ? double(fallback->ints.at(0)) : fallback->doubles.at(0),
                      e.value)
                << e.name;
        }
    }
    const host::PropertySet& size = *find_param(*plugin, "sizeSelector");
    EXPECT_EQ(options_of(size), (std::vector<std::string>{"Small (17x17x17)", "Normal (33x33x33)"}));
    EXPECT_EQ(size.get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(size.get_int(kOfxParamPropEvaluateOnChange), 0);
    EXPECT_EQ(find_param(*plugin, "exportDisableInputTransform")->get_int(kOfxParamPropEvaluateOnChange), 0);
    EXPECT_EQ(options_of(*find_param(*plugin, "cc_Selector")),
              (std::vector<std::string>{"SG140, R0 (Varno Lab)", "SG96, R0 (Varno Lab)", "CC24 Passport"}));
    // The chosen chart shows in the picture, so a change has to make the host render again, unlike
    // the two export settings above.
    EXPECT_EQ(find_param(*plugin, "cc_Selector")->get_int(kOfxParamPropEvaluateOnChange), 1);
    // Fixed options: saved with the project.
    EXPECT_EQ(size.get_int(kOfxParamPropPersistant), 1);
    EXPECT_EQ(find_param(*plugin, "cc_Selector")->get_int(kOfxParamPropPersistant), 1);
    const host::PropertySet& radius = *find_param(*plugin, "blurRRadius");
    EXPECT_EQ(radius.get_double(kOfxParamPropMin), 0);
    EXPECT_EQ(radius.get_double(kOfxParamPropMax), 120);
    EXPECT_EQ(radius.get_double(kOfxParamPropIncrement), 1);
    EXPECT_EQ(find_param(*plugin, "exportGroup")->get_int(kOfxParamPropGroupOpen), 0);
    EXPECT_EQ(find_param(*plugin, "blurGroup")->get_int(kOfxParamPropGroupOpen), 1);
    EXPECT_EQ(find_param(*plugin, "cc_Group")->get_int(kOfxParamPropGroupOpen), 1);
}

INSTANTIATE_TEST_SUITE_P(Hosts, PagesDescribed, ::testing::ValuesIn(kHostLevels), host_level_name);

// The masks are read when the bundle is loaded: one mask a test.
struct SecondMask {
    // `group2` goes in as the second mask, and `blur_on` is the default that blurEnabled must then
    // have, 0 or 1.
    std::uint32_t group2;
    int blur_on;
};
class BlurSwitchDefault : public DataHome, public ::testing::WithParamInterface<SecondMask> {};

TEST_P(BlurSwitchDefault, IsOnOnlyForASecondMaskOfTheBlurBitAlone) {
    // The first mask keeps the blur page present in all cases, so only the second one varies and
    // find_param always has a blurEnabled to return.
    use_full_masks(kWithBlur, GetParam().group2);
    Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(find_param(*plugin, "blurEnabled")->get_int(kOfxParamPropDefault), GetParam().blur_on);
}

// 0x80001 contains the blur bit and one more, and still expects 0: the rule is equality with
// 0x80000, not a test of that bit.
INSTANTIATE_TEST_SUITE_P(Masks, BlurSwitchDefault,
                         ::testing::Values(SecondMask{0x80000, 1}, SecondMask{0x80001, 0}, SecondMask{0, 0}));

// An instance of the full bundle, at full precision.
class FullInstance : public DataHome, public ::testing::WithParamInterface<HostLevel> {
  protected:
    // The order matters: the masks must be set before describe loads the bundle, and the instance
    // needs the described plug-in. A failed ASSERT returns from this function only, but the
    // fixtures below call it from SetUp, where a fatal failure keeps the test body from running.
    void open(std::uint32_t group) {
        use_full_masks(group, 0);
        host_ = std::make_unique<Host>(options_for(GetParam()));
        plugin_ = describe(*host_, full_bundle);
        ASSERT_NE(plugin_, nullptr);
        instance_ = plugin_->create_instance();
        ASSERT_TRUE(instance_);
        full_precision(*instance_, GetParam());
    }
    // The instance goes first, while the host and the data home it was made in still exist. This
    // also runs when open stopped early, and resetting an empty pointer does nothing.
    void TearDown() override {
        instance_.reset();
        DataHome::TearDown();
    }
    double value(const char* name) { return instance_->value(name).at(0); }
    // `mark` is the number of change records at the start of the step being measured. Changes made
    // through set_value by the test are not counted, only those recorded with the plug-in as their
    // reason.
    std::size_t plugin_changes_since(std::size_t mark) {
        std::size_t n = 0;
        const auto& all = host_->records().param_changes;
        for (std::size_t i = mark; i < all.size(); ++i) n += all[i].reason == kOfxChangePluginEdited;
        return n;
    }
    // The clip is given the address of `source`, so the picture must live through the render; a
    // temporary passed as the argument does. The result refers to the instance's own output and is
    // not a copy.
    const Image& render(const Image& source) {
        instance_->set_clip_image("Source", &source);
        EXPECT_EQ(instance_->render(0), kOfxStatOK);
        return instance_->output();
    }

    // Members are destroyed in reverse order, so the host, declared first, outlives the instance.
    // `plugin_` is a plain pointer that owns nothing.
    std::unique_ptr<Host> host_;
    host::Plugin* plugin_ = nullptr;
    std::unique_ptr<host::Instance> instance_;
};

class BlurPage : public FullInstance {
  protected:
    void SetUp() override {
        FullInstance::SetUp();
        open(kWithBlur);
    }
};

// All three are read after a move, the moved one included, so a gang that wrote back a different
// value to it would be noticed.
constexpr const char* kRadii[] = {"blurRRadius", "blurGRadius", "blurBRadius"};

TEST_P(BlurPage, WithTheGangADraggedRadiusMovesTheOthersOnce) {
    // Each target differs from what the three radii hold at that moment, 4, then 10, then 3, so
    // the two others really have to change each time.
    for (const auto& [moved, to] :
         {std::pair<const char*, double>{"blurGRadius", 10}, {"blurBRadius", 3}, {"blurRRadius", 25}}) {
        SCOPED_TRACE(moved);
        // Taken anew in each round: with a single mark before the loop the second round would
        // count 4 changes, not 2.
        const std::size_t mark = host_->records().param_changes.size();
        instance_->set_value(moved, {to});
        for (const char* r : kRadii) EXPECT_EQ(value(r), to) << r;
        // The two others, once each: the plug-in's own changes do not align again.
        EXPECT_EQ(plugin_changes_since(mark), 2u);
    }
}

TEST_P(BlurPage, WithoutTheGangTheRadiiMoveAlone) {
    // Switched off before the mark is taken, so that whatever this change itself sets off stays
    // out of the count.
    instance_->set_value("blurGang", {0});
    const std::size_t mark = host_->records().param_changes.size();
    instance_->set_value("blurRRadius", {3});
    instance_->set_value("blurGRadius", {7});
    EXPECT_EQ(value("blurRRadius"), 3);
    EXPECT_EQ(value("blurGRadius"), 7);
    // 4 is the default, untouched by the two moves above.
    EXPECT_EQ(value("blurBRadius"), 4);
    EXPECT_EQ(plugin_changes_since(mark), 0u);
    // Turning the gang on leaves them as they are until one of them moves.
    instance_->set_value("blurGang", {1});
    EXPECT_EQ(value("blurRRadius"), 3);
    EXPECT_EQ(value("blurGRadius"), 7);
    // The radii stand at 3, 7 and 4 here; moving the blue one to 9 pulls the red and green ones
    // along.
    instance_->set_value("blurBRadius", {9});
    for (const char* r : kRadii) EXPECT_EQ(value(r), 9) << r;
}

// A black frame with one white column: a blur spreads it sideways.
Image white_column(int width = 41, int height = 9) {
    // With the default size the column is at x = 20 with 20 black pixels on either side, and the
    // middle row is 4, the row the tests read. Alpha is 1 everywhere.
    Image image({0, 0, width, height});
    image.fill(0, 0, 0, 1);
    for (int y = 0; y < height; ++y) {
        float* p = image.pixel(width / 2, y);
        p[0] = p[1] = p[2] = 1;
    }
    return image;
}

// How far from the column each channel reaches: the last offset whose level is above 1/1000.
std::array<int, 3> reach(const Image& image) {
    // 0 means that nothing above the threshold lies beside the column. Only the right side is
    // looked at, and d stops below `centre`, so centre + d stays inside: for 41 pixels it runs
    // from 20 + 1 to 20 + 19.
    std::array<int, 3> out{0, 0, 0};
    const int centre = image.width() / 2, y = image.height() / 2;
    for (int c = 0; c < 3; ++c)
        for (int d = 1; d < centre; ++d)
            if (image.pixel(centre + d, y)[c] > 1e-3f) out[c] = d;
    return out;
}

TEST_P(BlurPage, OffTheFrameIsTheSource) {
    const Image source = white_column();
    const Image& out = render(source);
    EXPECT_TRUE(host_->records().messages.empty());
    for (int x = 0; x < source.width(); ++x)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(out.pixel(x, 4)[c], source.pixel(x, 4)[c]) << x;
}

TEST_P(BlurPage, TheFastBlurTakesTheRedRadiusForEveryChannel) {
    instance_->set_value("blurEnabled", {1});
    // The gang must be off before the radii are set; otherwise the green 0 below would pull the
    // red radius to 0 too.
    instance_->set_value("blurGang", {0});
    instance_->set_value("blurRRadius", {6});
    // Green is 0 and blue stays at its default 4, so equal reaches in all channels can only come
    // from the red 6. With radii of their own, green would reach 0.
    instance_->set_value("blurGRadius", {0});
    const Image& out = render(white_column());
    EXPECT_TRUE(host_->records().messages.empty());
    const std::array<int, 3> r = reach(out);
    EXPECT_GE(r[0], 3);
    EXPECT_EQ(r[1], r[0]);
    EXPECT_EQ(r[2], r[0]);
    // The column's light is spread, not lost.
    double sum = 0;
    // The column has the same level in all rows, so a vertical blur leaves a row's total alone and
    // a sideways one only redistributes it: the single 1 of the source must still add up to about
    // 1.
    for (int x = 0; x < out.width(); ++x) sum += out.pixel(x, 4)[1];
    EXPECT_NEAR(sum, 1.0, 0.01);
    EXPECT_LT(out.pixel(20, 4)[1], 0.5f);
}

TEST_P(BlurPage, TheLegacyBlurGivesEachChannelItsOwnRadius) {
    instance_->set_value("blurEnabled", {1});
    instance_->set_value("blurLegacy", {1});
    instance_->set_value("blurGang", {0});
    // Three different radii, 0, 3 and 9, make the reaches strictly ordered, and red at 0 shows
    // that a channel can stay sharp beside blurred ones.
    instance_->set_value("blurRRadius", {0});
    instance_->set_value("blurGRadius", {3});
    instance_->set_value("blurBRadius", {9});
    const Image source = white_column();
    const Image& out = render(source);
    EXPECT_TRUE(host_->records().messages.empty());
    const std::array<int, 3> r = reach(out);
    EXPECT_EQ(r[0], 0);
    EXPECT_GT(r[1], 0);
    EXPECT_GT(r[2], r[1]);
    for (int x = 0; x < source.width(); ++x) EXPECT_EQ(out.pixel(x, 4)[3], 1.0f) << x;
}

INSTANTIATE_TEST_SUITE_P(Hosts, BlurPage, ::testing::ValuesIn(kHostLevels), host_level_name);

// A chart's reference colours by its index in the chart list, with its grid.
struct Chart {
    // `option` is the index that cc_Selector takes. The colours are borrowed from the chart tables
    // as Lab values, addressed as [row][column].
    int option;
    const std::vector<std::vector<arma::fvec3>>* colours;
    std::size_t rows, cols;
};
// In the order of the selector's options; rows times columns gives the patch count in the option's
// name: 10 x 14 = 140, 8 x 12 = 96, 4 x 6 = 24.
const Chart kCharts[] = {
    {0, &SGColorChecker140R0::color_map, 10, 14},
    {1, &SGColorChecker96R0::color_map, 8, 12},
    {2, &CCPassport24R0::color_map, 4, 6},
};

class ChartPage : public FullInstance {
  protected:
    void SetUp() override {
        FullInstance::SetUp();
        // The blur page has to be there as well, since the first test turns on blur and chart
        // together.
        open(kWithBlur);
    }
};

TEST_P(ChartPage, DrawsTheChosenChartWhateverTheBlur) {
    instance_->set_value("blurEnabled", {1});
    instance_->set_value("cc_Enabled", {1});
    // The white column is a picture that the chart must replace completely: any trace of it would
    // put patches near the middle outside the tolerance.
    const Image source = white_column(336, 160);
    for (const Chart& chart : kCharts) {
        SCOPED_TRACE(chart.option);
        instance_->set_value("cc_Selector", {double(chart.option)});
        const Image& out = render(source);
        EXPECT_TRUE(host_->records().messages.empty());
        for (std::size_t r = 0; r < chart.rows; ++r)
            for (std::size_t c = 0; c < chart.cols; ++c) {
                const arma::fvec3& lab = (*chart.colours)[r][c];
                const auto expected = fixtures::chart_patch_rgb(lab[0], lab[1], lab[2]);
                const fixtures::Texel t =
                    fixtures::chart_patch_centre(336, 160, chart.rows, chart.cols, r, c);
                // Sampled at the centre of the patch, away from its borders; the conversion to int
                // drops the fraction and leaves the pixel that contains the position.
                const float* texel = out.pixel(int(t.x), int(t.y));
                for (int i = 0; i < 3; ++i) ASSERT_NEAR(texel[i], expected[i], 2e-4) << r << ", " << c;
                ASSERT_EQ(texel[3], 1.0f);
            }
    }
}

TEST_P(ChartPage, OffTheBlurOrTheFilmDecides) {
    const Image source = white_column();
    // With this mask both switches start at 0, so the row comes through unchanged.
    const Image& out = render(source);
    for (int x = 0; x < source.width(); ++x) ASSERT_EQ(out.pixel(x, 4)[0], source.pixel(x, 4)[0]) << x;
}

INSTANTIATE_TEST_SUITE_P(Hosts, ChartPage, ::testing::ValuesIn(kHostLevels), host_level_name);

// The stand-in helpers print what they received on standard output, which the test catches.
std::vector<std::string> received_arguments(const std::string& out) {
    std::vector<std::string> arguments;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // The number expected is always one more than the arguments found so far. "argument 1: -c"
        // gives "-c", other lines are skipped, and if number 2 were absent, number 3 would not be
        // taken either.
        const std::string mark = "argument " + std::to_string(arguments.size() + 1) + ": ";
        if (line.rfind(mark, 0) == 0) arguments.push_back(line.substr(mark.size()));
    }
    return arguments;
}

// The preset files of the full bundle's identifier in the preset folder.
std::vector<fs::path> presets() {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator("/tmp")) {
        const std::string name = entry.path().filename().string();
        // The underscore belongs to the match, so an identifier that merely begins with the same
        // text is not mistaken for this one.
        if (name.rfind(std::string(full_id) + "_", 0) == 0 && entry.path().extension() == ".tspreset")
            found.push_back(entry.path());
    }
    return found;
}

class ExportButton : public FullInstance {
  protected:
    void SetUp() override {
        FullInstance::SetUp();
        // Without the blur bit the film chain keeps its place, and with it the breath, weave and
        // print parameters that the test below sets.
        open(0x17FFFF);
    }
};

// No render runs between the changes and the press, as in a host: the export page's own settings
// do not make the host render, and the preset still holds them.
TEST_P(ExportButton, TheLutGeneratorRestoresTheInstancesStateFromAPresetThatIsGoneAfterwards) {
    // These two move away from their default of 0, so a preset written from defaults would not
    // pass.
    instance_->set_value("sizeSelector", {1});
    instance_->set_value("exportDisableInputTransform", {1});
    instance_->set_value("filmBreathPeriod", {17});
    instance_->set_value("gateWeaveImpact", {33});
    instance_->set_value("printCorrectionExposure", {0.5});
    ::testing::internal::CaptureStdout();
    instance_->press("exportButton");
    // The capture redirects the file descriptor, so the output of a child process is caught too.
    // All of it must have arrived by the time the press returns.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(host_->records().messages.empty());

    const std::vector<std::string> arguments = received_arguments(out);
    ASSERT_EQ(arguments.size(), 10u) << out;
    const std::vector<std::string> options = {arguments[0], arguments[1], arguments[2], arguments[3],
                                              arguments[4], arguments[6], arguments[8]};
    EXPECT_EQ(options,
              (std::vector<std::string>{"-c", full_id, "--title", "Tamsolen LUT Generator", "--gpu-lib-path",
                                        "--installation-path", "--profile-state-file"}));
    // Paths are compared in canonical form because the same file may be spelled in different ways.
    // canonical throws for a path that does not exist, so this also shows that the library is in
    // place.
    EXPECT_EQ(fs::canonical(arguments[5]),
              fs::canonical(fs::path(full_bundle) / "Contents/Resources/default.metallib"));
    EXPECT_EQ(fs::canonical(arguments[7]), fs::canonical(full_bundle));
    // Taken as it was written: the file is gone by now, so canonical could not resolve it.
    const fs::path preset = arguments[9];
    EXPECT_EQ(preset.parent_path(), "/tmp");
    EXPECT_FALSE(fs::exists(preset));

    const std::size_t at = out.find("state:\n");
    ASSERT_NE(at, std::string::npos) << out;
    // 7 is the length of the marker with its line break; the state document is all that follows.
    std::istringstream document(out.substr(at + 7));
    State restored;
    ASSERT_FALSE(state_json::read(document, restored));
    EXPECT_EQ(restored.export_options.options.resolution, 1);
    // The sense is inverted on the way: the disabling switch at 1 becomes an enabled flag of
    // false.
    EXPECT_FALSE(restored.export_options.enabled.camera_profile);
    EXPECT_EQ(restored.film_breath.period, 17);
    EXPECT_EQ(restored.gate_weave.impact.value, 33);
    EXPECT_EQ(restored.print.exposure, 0.5f);
}

TEST_P(ExportButton, TheSizeStartsSmallInTheState) {
    ::testing::internal::CaptureStdout();
    instance_->press("exportButton");
    const std::string out = ::testing::internal::GetCapturedStdout();
    // If the marker is absent, find gives npos and adding 7 wraps around to 6; the min then keeps
    // the start within the text, so substr does not throw and the failure shows up in the read,
    // with the output printed.
    std::istringstream document(out.substr(std::min(out.size(), out.find("state:\n") + 7)));
    State restored;
    ASSERT_FALSE(state_json::read(document, restored)) << out;
    EXPECT_EQ(restored.export_options.options.resolution, 0);
    EXPECT_TRUE(restored.export_options.enabled.camera_profile);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ExportButton, ::testing::ValuesIn(kHostLevels), host_level_name);

// The full bundle's plug-in and kernels in a folder of their own, without the helpers.
class MissingLutGenerator : public DataHome, public ::testing::WithParamInterface<HostLevel> {};

TEST_P(MissingLutGenerator, TheButtonSendsOneErrorAndLeavesNoPreset) {
    use_full_masks(0x17FFFF, 0);
    // Declared before the host and the instance, so the copied bundle is deleted only after both
    // are gone.
    tamsolen::testing::TempDir dir;
    const fs::path copy = dir.path() / "TamsolenFull.ofx.bundle";
    // Only the plug-in binary and the resources are copied; the helper that the button looks for
    // is therefore not in this bundle.
    for (const char* part : {"Contents/Linux-x86-64", "Contents/Resources"}) {
        fs::create_directories(copy / part);
        fs::copy(fs::path(full_bundle) / part, copy / part, fs::copy_options::recursive);
    }
    Host host(options_for(GetParam()));
    host::Plugin* plugin = describe(host, copy.string());
    ASSERT_NE(plugin, nullptr);
    auto instance = plugin->create_instance();
    ASSERT_TRUE(instance);
    // Presets already in the folder belong to others and must not be held against this press.
    const std::vector<fs::path> before = presets();
    instance->press("exportButton");
    ASSERT_EQ(host.records().messages.size(), 1u);
    const host::MessageRecord& m = host.records().messages[0];
    EXPECT_EQ(m.type, kOfxMessageError);
    EXPECT_EQ(m.id, m.text);
    // Other tests' generators may be running on presets of the same identifier; theirs go when they
    // exit. None is left for good.
    std::vector<fs::path> left;
    // Polls for at most 200 x 100 ms = 20 seconds and stops at the first round without a new
    // preset. The list is built afresh each round, so a file that has since vanished no longer
    // counts.
    for (int wait = 0; wait < 200; ++wait) {
        left.clear();
        for (const fs::path& p : presets())
            if (std::find(before.begin(), before.end(), p) == before.end()) left.push_back(p);
        if (left.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(left.empty()) << left.front();
}

INSTANTIATE_TEST_SUITE_P(Hosts, MissingLutGenerator, ::testing::ValuesIn(kHostLevels), host_level_name);

class DownloadButton : public DataHome, public ::testing::WithParamInterface<HostLevel> {};

// In our host: the film print page fills its profile selector where it is a choice of strings.
TEST_F(DataHome, ThePrintDownloadButtonRunsTheProfileFetcherAndThePrintSelectorReadsTheStoreAgain) {
    Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    auto instance = plugin->create_instance();
    ASSERT_TRUE(instance);
    const std::string caption = "Fetched Print Stock";
    const std::string database = (home_ / full_id / "print_profiles_1_3.db").string();
    fs::create_directories(home_ / full_id);
    // Read before the database is written, so the caption found later can only come from reading
    // the store again.
    const std::vector<std::string> before = options_of(instance->param_props("printProfileList"));
    EXPECT_EQ(std::count(before.begin(), before.end(), caption), 0);
    // What a real fetcher would have stored while it ran.
    fixtures::create_film_database(database);
    fixtures::insert_film_profile(database, fixtures::film_profile("fetched:print", caption, 1, true));

    ::testing::internal::CaptureStdout();
    instance->press("printDownloadButton");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(host.records().messages.empty());
    // The bundle offers print media: no "--disable-print-media".
    EXPECT_EQ(received_arguments(out),
              (std::vector<std::string>{"--container", full_id, "--title", "Tamsolen Breath"}));
    const std::vector<std::string> after = options_of(instance->param_props("printProfileList"));
    // Exactly one: the caption is listed, and not twice after the refill.
    EXPECT_EQ(std::count(after.begin(), after.end(), caption), 1) << out;
}

// Without the print media bit the fetcher is told so: the shipped plug-in's command line.
TEST_P(DownloadButton, WithoutPrintMediaTheCameraOneGivesTheProfileFetcherFiveArguments) {
    // Clearing 0x40 turns 0x17FFFF into 0x17FFBF; the other pages stay as they are.
    use_full_masks(0x17FFFF & ~0x40u, 0);
    Host host(options_for(GetParam()));
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    auto instance = plugin->create_instance();
    ASSERT_TRUE(instance);
    ASSERT_TRUE(instance->has_param("cameraDownloadButton"));
    // Shows that the mask took effect, so that the extra argument below is tied to the absence of
    // the print page.
    ASSERT_FALSE(instance->has_param("printDownloadButton"));
    ::testing::internal::CaptureStdout();
    instance->press("cameraDownloadButton");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(host.records().messages.empty());
    EXPECT_EQ(received_arguments(out),
              (std::vector<std::string>{"--container", full_id, "--title", "Tamsolen Breath",
                                        "--disable-print-media"}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, DownloadButton, ::testing::ValuesIn(kHostLevels), host_level_name);

}  // namespace
}  // namespace tamsolen::ofx::testing
