// The film print page through the host: its parameters in the shipped bundle, the gang rules of the
// colour head, and the print and colour head reaching the picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures/profile_databases.h"
#include "plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

using host::Host;
using host::Image;

// The page's parameters in the shipped configuration, in their order, with their defaults.
struct Expected {
    const char* name;
    double value;  // NaN for a group
};

TEST(FilmPrintPageDescribe, ShippedBundleListsThePagesInOrderWithTheirDefaults) {
    const CommandResult r = run({TAMSOLEN_RENDER_COMMAND, "--bundle", plugin_bundle, "--describe"});
    ASSERT_EQ(r.status, 0);
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    std::vector<std::string> names;
    for (const auto& p : doc["params"]) names.push_back(p["name"].get<std::string>());
    const double group = NAN;
    const Expected page[] = {
        {"printCorrectionGroup", group},    {"printCorrectionExposure", 0},
        {"printCorrectionContrast", 0},     {"printCorrectionColorDensity", 0},
        {"printCorrectionSaturation", 100}, {"printCorrectionFilmEmulation", 0},
        {"printCorrectionEnabled", 1},      {"colorHeadGroup", group},
        {"slideColorHeadYellow", 0},        {"slideColorHeadMagenta", 0},
        {"slideColorHeadCyan", 0},          {"colorHeadGang", 0},
        {"colorHeadShadowsHue", 0},         {"colorHeadMidtonesHue", 0},
        {"colorHeadHighlightsHue", 0},      {"colorHeadPreserveExposure", 100},
        {"colorHeadImpact", 100},           {"colorHeadEnabled", 1},
    };
    // The print page comes first, right after the page itself; without print media there is no
    // profile selector, download button, white target or hash.
    ASSERT_GE(names.size(), std::size(page) + 1);
    for (size_t i = 0; i < std::size(page); ++i) {
        const auto& p = doc["params"][i + 1];
        EXPECT_EQ(p["name"], page[i].name);
        if (std::isnan(page[i].value)) {
            EXPECT_EQ(p["secret"], true) << page[i].name;  // both groups are hidden with film breath alone
        } else {
            EXPECT_EQ(p["default"].get<double>(), page[i].value) << page[i].name;
        }
    }
    for (const char* absent :
         {"printProfileList", "printDownloadButton", "printIndexISO", "printProfileHash"})
        EXPECT_EQ(std::count(names.begin(), names.end(), absent), 0) << absent;
    // Film breath, then gate weave, then the common options.
    const auto at = [&](const char* name) {
        return std::find(names.begin(), names.end(), name) - names.begin();
    };
    EXPECT_LT(at("colorHeadEnabled"), at("filmBreathEnabled"));
    EXPECT_LT(at("filmBreathEnabled"), at("gateWeaveEnabled"));
    EXPECT_LT(at("gateWeaveEnabled"), at("precisionComputation"));
    for (const auto& p : doc["params"]) {
        if (p["name"] == "filmBreathEnabled" || p["name"] == "gateWeaveEnabled") {
            EXPECT_EQ(p["default"], 1);
        }
        if (p["name"] == "precisionComputation") {
            EXPECT_EQ(p["default"], "normal");
        }
    }
}

class FilmPrintPage : public DataHome {
  protected:
    void SetUp() override {
        DataHome::SetUp();
        plugin_ = describe(host_, plugin_bundle);
        ASSERT_NE(plugin_, nullptr);
        instance_ = plugin_->create_instance();
        ASSERT_TRUE(instance_);
    }
    void TearDown() override {
        instance_.reset();
        DataHome::TearDown();
    }
    double value(const char* name) { return instance_->value(name).at(0); }
    // The parameter changes since `mark` that the plug-in made itself.
    std::vector<host::ParamChangeRecord> plugin_changes_since(size_t mark) {
        std::vector<host::ParamChangeRecord> out;
        const auto& all = host_.records().param_changes;
        for (size_t i = mark; i < all.size(); ++i)
            if (all[i].reason == kOfxChangePluginEdited) out.push_back(all[i]);
        return out;
    }

    Host host_;
    host::Plugin* plugin_ = nullptr;
    std::unique_ptr<host::Instance> instance_;
};

constexpr const char* kFilters[] = {"slideColorHeadYellow", "slideColorHeadMagenta", "slideColorHeadCyan"};

TEST_F(FilmPrintPage, TurningTheGangOnResetsTheFilters) {
    instance_->set_value("slideColorHeadYellow", {7});
    instance_->set_value("slideColorHeadCyan", {-9});
    instance_->set_value("colorHeadGang", {1});
    for (const char* f : kFilters) EXPECT_EQ(value(f), 0) << f;
}

TEST_F(FilmPrintPage, GangedFilterCopiesToTheOthersWithoutCascading) {
    instance_->set_value("colorHeadGang", {1});
    struct Move {
        const char* moved;
        double to;
    };
    for (const Move& m : {Move{"slideColorHeadMagenta", 12}, Move{"slideColorHeadYellow", -5},
                          Move{"slideColorHeadCyan", 30}}) {
        SCOPED_TRACE(m.moved);
        const size_t mark = host_.records().param_changes.size();
        instance_->set_value(m.moved, {m.to});
        for (const char* f : kFilters) EXPECT_EQ(value(f), m.to) << f;
        // Exactly the two other filters, once each: the copies do not copy again.
        const auto changes = plugin_changes_since(mark);
        ASSERT_EQ(changes.size(), 2u);
        for (const auto& c : changes) EXPECT_NE(c.name, m.moved);
    }
}

TEST_F(FilmPrintPage, WithoutTheGangTheFiltersAreIndependent) {
    const size_t mark = host_.records().param_changes.size();
    instance_->set_value("slideColorHeadMagenta", {12});
    EXPECT_EQ(value("slideColorHeadMagenta"), 12);
    EXPECT_EQ(value("slideColorHeadYellow"), 0);
    EXPECT_EQ(value("slideColorHeadCyan"), 0);
    EXPECT_TRUE(plugin_changes_since(mark).empty());
}

// Grey cards and pictures rendered through the host.
class FilmPrintRender : public FilmPrintPage {
  protected:
    void SetUp() override {
        FilmPrintPage::SetUp();
        instance_->set_text("precisionComputation", "normal");
        instance_->set_value("gateWeaveEnabled", {0});
    }
    std::vector<float> render(const Image& source, double time = 0) {
        instance_->set_clip_image("Source", &source);
        EXPECT_EQ(instance_->render(time), kOfxStatOK);
        const Image& out = instance_->output();
        const float* data = static_cast<const float*>(out.data());
        return {data, data + out.byte_size() / sizeof(float)};
    }
    static Image card(float level, int width = 32, int height = 24) {
        Image image({0, 0, width, height});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                float* p = image.pixel(x, y);
                p[0] = p[1] = p[2] = level;
                p[3] = 1.0f;
            }
        return image;
    }
    static double mean_of(const std::vector<float>& v) {
        double sum = 0;
        for (size_t i = 0; i < v.size(); i += 4) sum += v[i] + v[i + 1] + v[i + 2];
        return sum / double(v.size() / 4 * 3);
    }
};

TEST_F(FilmPrintRender, FilmBreathMovesAGreyCardWithinItsAmplitude) {
    constexpr float grey = 0.18f;
    const Image source = card(grey);
    std::vector<double> means;
    for (int t = 0; t < 48; ++t) means.push_back(mean_of(render(source, t)));
    EXPECT_TRUE(host_.records().messages.empty());
    // The exposure breath is 10 of 100 on 0..0.2 stops; contrast keeps mid-grey, the colour head a
    // grey's luminance.
    const double bound = grey * (std::exp2(0.02) - 1.0) + 0.002;
    for (double m : means) EXPECT_LE(std::abs(m - grey), bound);
    int changes = 0;
    for (size_t i = 1; i < means.size(); ++i) changes += means[i] != means[i - 1];
    EXPECT_GT(changes, 24);
}

TEST_F(FilmPrintRender, WithoutFilmBreathTheCardIsConstantAndUnchanged) {
    instance_->set_value("filmBreathEnabled", {0});
    const Image source = card(0.18f);
    for (int t = 0; t < 48; ++t) {
        const std::vector<float> out = render(source, t);
        for (float v : out) ASSERT_NEAR(v, v == 1.0f ? 1.0f : 0.18f, 1.0f / 65535.0f) << t;
    }
}

TEST_F(FilmPrintRender, PrintCorrectionsReachThePicture) {
    instance_->set_value("filmBreathEnabled", {0});
    const Image source = card(0.18f);
    const double neutral = mean_of(render(source));
    instance_->set_value("printCorrectionExposure", {1});
    const double one_stop_up = 0.18 * std::exp2(1.0 / 2.2);  // of the light under the 2.2 encoding
    EXPECT_NEAR(mean_of(render(source)), one_stop_up, one_stop_up * 0.01);
    instance_->set_value("printCorrectionExposure", {0});
    instance_->set_value("printCorrectionSaturation", {0});
    instance_->set_value("slideColorHeadYellow", {50});
    const std::vector<float> yellow = render(source);
    // A grey stays grey through zero saturation only before the head: the head runs before the
    // saturation, so the card ends grey again.
    EXPECT_NEAR(yellow[0], yellow[2], 1e-4);
    instance_->set_value("printCorrectionSaturation", {100});
    const std::vector<float> tinted = render(source);
    EXPECT_GT(tinted[0], tinted[2]);
    EXPECT_NEAR(neutral, 0.18, 1e-6);
}

// The print selector in our host and in our host as an OFX 1.4-level host, where it is a choice by
// index: it lists the print list (fetched prints before the last built-in one), takes a print by
// the text the host shows, tells the white target whether the print has one, and keeps its print
// when the list is filled again with a print more.

std::vector<std::string> strings_of(const host::PropertySet& p, const char* property) {
    std::vector<std::string> out;
    for (int i = 0; i < p.dimension(property); ++i) out.push_back(p.get_string(property, i));
    return out;
}

class PrintSelector : public DataHome, public ::testing::WithParamInterface<HostLevel> {
  protected:
    void add_print(const char* id, const char* caption) {
        const std::filesystem::path folder = home_ / full_id;
        const std::string database = (folder / "print_profiles_1_3.db").string();
        if (!std::filesystem::exists(database)) {
            std::filesystem::create_directories(folder);
            fixtures::create_film_database(database);
        }
        fixtures::insert_film_profile(database, fixtures::film_profile(id, caption, 1, true));
    }
    void open() {
        host_ = std::make_unique<Host>(options_for(GetParam()));
        host::Plugin* plugin = describe(*host_, full_bundle);
        ASSERT_NE(plugin, nullptr);
        instance_ = plugin->create_instance();
        ASSERT_TRUE(instance_);
    }
    void TearDown() override {
        instance_.reset();
        host_.reset();
        DataHome::TearDown();
    }
    std::vector<std::string> options() {
        return strings_of(instance_->param_props(kSelector), kOfxParamPropChoiceOption);
    }
    // The text the host shows for the chosen print, whichever kind of choice holds it; empty for none.
    std::string shown() {
        const std::vector<std::string> texts = options();
        if (!GetParam().level_1_4) {
            const std::vector<std::string> ids =
                strings_of(instance_->param_props(kSelector), kOfxParamPropChoiceEnum);
            const auto at = std::find(ids.begin(), ids.end(), instance_->text(kSelector));
            return at == ids.end() ? std::string() : texts.at(size_t(at - ids.begin()));
        }
        const int index = int(instance_->value(kSelector).at(0));
        return index >= 0 && size_t(index) < texts.size() ? texts[size_t(index)] : std::string();
    }
    bool white_target_enabled() {
        return instance_->param_props("printIndexISO").get_int(kOfxParamPropEnabled, 0, 1) != 0;
    }

    static constexpr const char* kSelector = "printProfileList";
    std::unique_ptr<Host> host_;
    std::unique_ptr<host::Instance> instance_;
};

TEST_P(PrintSelector, ListsThePrintsAndKeepsTheChoiceThroughARefill) {
    add_print("fetched:print", "Fetched Print Stock");
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(instance_->param_type(kSelector),
              GetParam().level_1_4 ? kOfxParamTypeChoice : kOfxParamTypeStrChoice);
    EXPECT_EQ(options(), (std::vector<std::string>{"Line", "Cineon Film Log", "Fetched Print Stock",
                                                   "Kodak Endura Glossy Paper"}));
    // A string choice starts on no print at all, which the state takes as the first; a choice by
    // index starts on the first.
    EXPECT_EQ(shown(), GetParam().level_1_4 ? "Line" : "");

    // A fetched print has a white target to set; the built-in ones have none.
    instance_->set_from_text(kSelector, "Fetched Print Stock");
    EXPECT_EQ(shown(), "Fetched Print Stock");
    EXPECT_TRUE(white_target_enabled());
    instance_->set_from_text(kSelector, "Kodak Endura Glossy Paper");
    EXPECT_EQ(shown(), "Kodak Endura Glossy Paper");
    EXPECT_FALSE(white_target_enabled());

    // The list filled again after the profile fetcher ran: the chosen print moves down one place
    // and stays chosen.
    add_print("another:print", "Another Print Stock");
    ::testing::internal::CaptureStdout();
    instance_->press("printDownloadButton");
    (void)::testing::internal::GetCapturedStdout();
    const std::vector<std::string> refilled = options();
    EXPECT_EQ(refilled.size(), 5u);
    EXPECT_EQ(std::count(refilled.begin(), refilled.end(), "Another Print Stock"), 1);
    EXPECT_EQ(refilled.back(), "Kodak Endura Glossy Paper");
    EXPECT_EQ(shown(), "Kodak Endura Glossy Paper");
    EXPECT_TRUE(host_->records().messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, PrintSelector, ::testing::ValuesIn(kHostLevels), host_level_name);

}  // namespace
}  // namespace tamsolen::ofx::testing
