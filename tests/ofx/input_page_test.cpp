// The input page through our host, on the bundle with every page: its parameters, the camera
// selectors driven by a fixture camera store, and the camera profile reaching the picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "lut_images.h"
#include "profile_databases.h"
#include "profiles/profile_info_protocol.h"
#include "state/defaults.h"
#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

// NaN equals nothing, itself included, so rows are tested for it with isnan. As the answer for a
// missing property it makes a comparison with a real default fail.
constexpr double kNoDefault = std::numeric_limits<double>::quiet_NaN();
// One step of a 16-bit channel: the profile's image holds 16-bit levels.
constexpr float kSixteenBitStep = 1.0f / 65535.0f;

// Either kind of default is compared only when it is given: a null text and a NaN value each mean
// that nothing is checked.
struct Row {
    const char* name;
    const char* type;
    double value;  // the default; kNoDefault for none, or a text default below
    const char* text = nullptr;
    bool secret = false;
};

// The page's parameters, in their order, as the full bundle (second mask 0) defines them.
const Row kPage[] = {
    {"inputGroup", kOfxParamTypeGroup, kNoDefault},
    {"inputSource", kOfxParamTypeStrChoice, kNoDefault, "rec_709_g22"},
    {"inputVendor", kOfxParamTypeChoice, 0},
    {"inputModel", kOfxParamTypeChoice, 0},
    {"inputFormat", kOfxParamTypeChoice, 0},
    {"cameraDownloadButton", kOfxParamTypePushButton, kNoDefault, nullptr, true},
    {"cameraExposureComp", kOfxParamTypeDouble, 0},
    {"inputTemperature", kOfxParamTypeDouble, 0},
    {"inputTint", kOfxParamTypeDouble, 0},
    {"cameraCAReductionAmount", kOfxParamTypeDouble, 50},
    {"cameraCAReductionDetails", kOfxParamTypeDouble, 50},
    {"inputEnabled", kOfxParamTypeBoolean, 0},
    {"inputVendorId", kOfxParamTypeString, kNoDefault, "", true},
    {"inputModelId", kOfxParamTypeString, kNoDefault, "", true},
    {"inputFormatId", kOfxParamTypeString, kNoDefault, "", true},
};

// A number property as a double, whatever its kind.
double number_of(const host::PropertySet& p, const char* property) {
    // Doubles are looked at before ints. A property that is missing or holds no number gives NaN.
    const host::Property* found = p.find(property);
    if (!found) return kNoDefault;
    if (!found->doubles.empty()) return found->doubles[0];
    if (!found->ints.empty()) return found->ints[0];
    return kNoDefault;
}

// A missing property and one without strings look the same to the caller: both give an empty list.
std::vector<std::string> strings_of(const host::PropertySet& p, const char* property) {
    const host::Property* found = p.find(property);
    return found ? found->strings : std::vector<std::string>{};
}

TEST_F(DataHome, InputPageListsItsParametersInOrderWithTheirDefaults) {
    host::Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    const auto params = plugin->params();
    size_t first = 0;
    while (first < params.size() && params[first].name != "inputGroup") ++first;
    // Also catches a missing group, since the search then stops at params.size(). The strict
    // comparison asks for at least one more parameter after the page.
    ASSERT_LT(first + std::size(kPage), params.size());
    // The input page opens the main page.
    for (size_t i = 0; i < first; ++i) EXPECT_EQ(params[i].type, kOfxParamTypePage) << params[i].name;

    for (size_t i = 0; i < std::size(kPage); ++i) {
        const Row& row = kPage[i];
        const host::ParamDescription& p = params[first + i];
        SCOPED_TRACE(row.name);
        // Fatal, because one parameter too many or too few would shift the rows that follow and
        // bury the cause under further failures.
        ASSERT_EQ(p.name, row.name);
        EXPECT_EQ(p.type, row.type);
        EXPECT_EQ(p.props->get_int(kOfxParamPropSecret), row.secret ? 1 : 0);
        if (row.text) {
            EXPECT_EQ(p.props->get_string(kOfxParamPropDefault), row.text);
        }
        if (!std::isnan(row.value)) {
            EXPECT_EQ(number_of(*p.props, kOfxParamPropDefault), row.value);
        }
        // The first row is the group itself; the others must name it as their parent.
        if (i > 0) {
            EXPECT_EQ(p.props->get_string(kOfxParamPropParent), "inputGroup");
        }
    }
    // Dereferences without a check. That holds because each name used below is in kPage, and the
    // loop above has already stopped the test if one is missing.
    auto props = [&](const char* name) -> const host::PropertySet& { return *find_param(*plugin, name); };

    // The sources are the stream-space table's: ids stored, names shown.
    EXPECT_EQ(strings_of(props("inputSource"), kOfxParamPropChoiceEnum),
              (std::vector<std::string>{"rec_709_g22", "rec_2020_g22", "apple_gamma", "camera"}));
    // Ids and names pair up by position: "rec_709_g22" is shown as "Rec.709", "camera" as "Choose
    // Camera".
    EXPECT_EQ(strings_of(props("inputSource"), kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Rec.709", "Rec.2020", "Apple Gamma 2.0", "Choose Camera"}));
    // Its options are fixed, so the host saves the choice with the project; the camera selectors
    // follow the camera store and are not saved.
    EXPECT_EQ(props("inputSource").get_int(kOfxParamPropPersistant), 1);
    EXPECT_EQ(props("inputGroup").get_string(kOfxPropLongLabel), "Processing Input Timeline");
    for (const char* selector : {"inputVendor", "inputModel", "inputFormat"}) {
        SCOPED_TRACE(selector);
        EXPECT_EQ(props(selector).get_int(kOfxParamPropEnabled, 0, 1), 1);
        EXPECT_EQ(props(selector).get_int(kOfxParamPropAnimates), 0);
        EXPECT_EQ(props(selector).get_int(kOfxParamPropPersistant), 0);
        // The description carries no options at all; the "Select..." entry appears only in an
        // instance.
        EXPECT_TRUE(strings_of(props(selector), kOfxParamPropChoiceOption).empty());
    }
    EXPECT_EQ(props("inputVendor").get_string(kOfxParamPropHint), "Choose Camera Vendor");
    EXPECT_EQ(props("cameraExposureComp").get_double(kOfxParamPropMin), -3);
    EXPECT_EQ(props("cameraExposureComp").get_double(kOfxParamPropMax), 3);
    EXPECT_EQ(props("cameraExposureComp").get_double(kOfxParamPropIncrement), 0.25);
    EXPECT_EQ(props("inputTint").get_double(kOfxParamPropMin), -100);
    EXPECT_EQ(props("inputTint").get_double(kOfxParamPropMax), 100);
    // The hidden ids are what carries a camera choice from one session to the next, as the
    // selectors themselves are not saved.
    for (const char* id : {"inputVendorId", "inputModelId", "inputFormatId"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(props(id).get_int(kOfxParamPropPersistant), 1);
        EXPECT_EQ(props(id).get_int(kOfxParamPropAnimates), 0);
    }
}

// One pair of masks with the parameters it must define and those it must leave out. defringe_on is
// the default expected of inputEnabled, and counts only where that parameter exists.
struct Masks {
    const char* name;
    std::uint32_t group, group2;
    std::vector<const char*> present, absent;
    bool defringe_on = false;
};

// Bit 0x1 brings the page with its selectors, 0x2 the exposure, temperature and tint, 0x4 the
// defringe controls. 0x5 is therefore page and defringe without the camera sliders. Bit 0x4 in the
// second mask adds no control; it turns the default of inputEnabled from 0 to 1.
const Masks kMasks[] = {
    {"PageAlone",
     0x1,
     0,
     {"inputSource", "inputVendor", "cameraDownloadButton", "inputFormatId"},
     {"cameraExposureComp", "inputTemperature", "inputTint", "cameraCAReductionAmount", "inputEnabled"}},
    {"WithTheCamera",
     0x3,
     0,
     {"cameraExposureComp", "inputTemperature", "inputTint"},
     {"cameraCAReductionAmount", "cameraCAReductionDetails", "inputEnabled"}},
    {"WithTheDefringeOnByTheSecondMask",
     0x5,
     0x4,
     {"cameraCAReductionAmount", "cameraCAReductionDetails", "inputEnabled"},
     {"cameraExposureComp"},
     true},
};

// The masks are read when the bundle is loaded, once per process: one case per test.
class InputMasks : public DataHome, public ::testing::WithParamInterface<Masks> {};

TEST_P(InputMasks, ChooseTheInputControls) {
    const Masks& c = GetParam();
    // Must come before describe, which loads the bundle.
    use_full_masks(c.group, c.group2);
    host::Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    for (const char* name : c.present) EXPECT_NE(find_param(*plugin, name), nullptr) << name;
    for (const char* name : c.absent) EXPECT_EQ(find_param(*plugin, name), nullptr) << name;
    // Skipped for masks that define no defringe switch; the absent list has already covered those.
    if (const host::PropertySet* on = find_param(*plugin, "inputEnabled")) {
        EXPECT_EQ(on->get_int(kOfxParamPropDefault), c.defringe_on ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Input, InputMasks, ::testing::ValuesIn(kMasks),
                         [](const ::testing::TestParamInfo<Masks>& info) {
                             // The name becomes part of the test's name, so it may hold only
                             // letters, digits and underscores and must be unique in the table.
                             return std::string(info.param.name);
                         });

TEST_F(DataHome, AHostWithoutStringChoicesHoldsTheSourceByIndex) {
    host::Host host(host::ofx_1_4_host());
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    const host::PropertySet& source = *find_param(*plugin, "inputSource");
    // find_param gives only the properties, so the type has to be looked up in the parameter list.
    for (const auto& p : plugin->params()) {
        if (p.name == "inputSource") {
            EXPECT_EQ(p.type, kOfxParamTypeChoice);
        }
    }
    EXPECT_EQ(strings_of(source, kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Rec.709", "Rec.2020", "Apple Gamma 2.0", "Choose Camera"}));
    // Without string choices the default is a position, not an id: 0 is "Rec.709", the same source
    // that "rec_709_g22" names elsewhere.
    EXPECT_EQ(source.get_int(kOfxParamPropDefault), 0);
    EXPECT_EQ(source.get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(source.get_string(kOfxParamPropHint), "Choose Source Stream");
    EXPECT_TRUE(host.records().messages.empty());
}

TEST_F(DataHome, HostsWithoutCameraProfilesOfferNoCameraSource) {
    // The host's name and major version are what the plugin sees here; with them the "camera"
    // source disappears.
    host::HostOptions options;
    options.name = "DaVinciResolve";
    options.version_major = 15;
    host::Host host(options);
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(strings_of(*find_param(*plugin, "inputSource"), kOfxParamPropChoiceEnum),
              (std::vector<std::string>{"rec_709_g22", "rec_2020_g22", "apple_gamma"}));
    EXPECT_EQ(find_param(*plugin, "inputVendor")->get_string(kOfxParamPropHint),
              "This version does not support camera vendors...");
    // The selectors are still defined, only disabled, so the set of parameters keeps these names
    // on such a host as well.
    for (const char* selector : {"inputVendor", "inputModel", "inputFormat"})
        EXPECT_EQ(find_param(*plugin, selector)->get_int(kOfxParamPropEnabled), 0) << selector;
}

// Our default host, and our host as an OFX 1.4-level host, which has no string choices.

// A camera store as the profile fetcher leaves it, with the LUT files of its profiles, and the full
// bundle in a host of each level.
class CameraStore : public DataHome, public ::testing::WithParamInterface<HostLevel> {
  protected:
    std::filesystem::path folder() const { return home_ / full_id; }
    std::string database() const { return (folder() / "camera_profile_1_3.db").string(); }

    // Sony goes in before ARRI, yet the tests expect ARRI first in the selector, so the expected
    // order is not simply that of insertion. The two ALEXA profiles have opposite colour maps,
    // which lets a picture tell which of them was applied.
    void fill_store() {
        std::filesystem::create_directories(folder());
        fixtures::create_camera_database(database());
        add_vendor("sony", "Sony");
        add_vendor("arri", "ARRI");
        add_model("alexa", "arri", "ALEXA");
        add_model("amira", "arri", "AMIRA");
        add_model("venice", "sony", "VENICE");
        add_profile("arri-alexa-logc", "arri", "alexa", "logc", "LogC", fixtures::identity_colour);
        add_profile("arri-alexa-negative", "arri", "alexa", "negative", "Negative",
                    fixtures::inverted_colour);
        add_profile("arri-amira-logc", "arri", "amira", "logc", "AMIRA LogC", fixtures::identity_colour);
        add_profile("sony-venice-slog3", "sony", "venice", "slog3", "S-Log3", fixtures::identity_colour);
    }
    void add_vendor(const char* id, const char* caption) {
        camera::Vendor v;
        v.id = id;
        v.name = caption;
        v.caption = caption;
        fixtures::insert_vendor(database(), v, true);
    }
    void add_model(const char* id, const char* vendor, const char* caption) {
        camera::Model m;
        m.id = id;
        m.name = caption;
        m.caption = caption;
        m.vendor_id = vendor;
        fixtures::insert_model(database(), m, true);
    }
    // The LUT is written to the very path stored in the database row, so the row and its file
    // agree until a test removes or replaces one of them.
    void add_profile(const char* id, const char* vendor, const char* model, const char* format,
                     const char* caption, const fixtures::ColourMap& map) {
        const camera::ProfileInfo p = fixtures::camera_profile(id, vendor, model, format, caption, true);
        fixtures::insert_camera_profile(database(), p);
        write_lut(p.local_path, map);
    }
    // local_path begins with a slash. It is cut off because joining a folder with an absolute path
    // would drop the folder; the path must not be empty, or substr throws.
    void write_lut(const std::string& local_path, const fixtures::ColourMap& map) const {
        fixtures::write_camera_lut((folder() / local_path.substr(1)).string(),
                                   fixtures::square_lut_png(4, map), Defaults::key);
    }
    // Builds the path from the id's hash instead of asking the database. It has to match the
    // local_path that camera_profile gives, or the test that deletes a LUT would delete nothing.
    std::string lut_of(const char* id) const {
        return (folder() / "LUTs/camera" /
                (std::to_string(network::ProfileInfoProtocol::get_hash(id)) + ".clut"))
            .string();
    }

    // The tests put the store on disk before calling this, so the new instance finds it there.
    void open() {
        host_ = std::make_unique<host::Host>(options_for(GetParam()));
        plugin_ = describe(*host_, full_bundle);
        ASSERT_NE(plugin_, nullptr);
        instance_ = plugin_->create_instance();
        ASSERT_TRUE(instance_);
    }
    void TearDown() override {
        // The instance goes first, while the data home it was working with is still set up.
        instance_.reset();
        DataHome::TearDown();
    }

    // Reads the instance's properties, not the description's, since the options change with each
    // choice.
    std::vector<std::string> options(const char* name) {
        return strings_of(instance_->param_props(name), kOfxParamPropChoiceOption);
    }
    bool enabled(const char* name) {
        return instance_->param_props(name).get_int(kOfxParamPropEnabled, 0, 1) != 0;
    }
    bool secret(const char* name) { return instance_->param_props(name).get_int(kOfxParamPropSecret) != 0; }
    // Position 0 is the "Select..." or "Deselect" entry, so the first real item is 1.
    int chosen(const char* name) { return int(instance_->value(name).at(0)); }

    // A source by the name the host shows, whichever kind of choice holds it.
    void choose_source(const char* name) { instance_->set_from_text("inputSource", name); }

    // Declared before the instance and so destroyed after it.
    std::unique_ptr<host::Host> host_;
    host::Plugin* plugin_ = nullptr;
    std::unique_ptr<host::Instance> instance_;
};

TEST_P(CameraStore, ChoosingVendorModelAndFormatFillsTheNextSelector) {
    fill_store();
    open();
    // Not a camera source: nothing to choose.
    for (const char* selector : {"inputVendor", "inputModel", "inputFormat"}) {
        EXPECT_EQ(options(selector), std::vector<std::string>{"Select..."}) << selector;
        EXPECT_FALSE(enabled(selector)) << selector;
    }
    EXPECT_TRUE(secret("cameraDownloadButton"));

    choose_source("Choose Camera");
    // Choosing the camera source fills only the first selector; the model stays disabled until
    // there is a vendor.
    EXPECT_EQ(options("inputVendor"), (std::vector<std::string>{"Select...", "ARRI", "Sony"}));
    EXPECT_TRUE(enabled("inputVendor"));
    EXPECT_FALSE(enabled("inputModel"));
    EXPECT_FALSE(enabled("inputFormat"));
    EXPECT_TRUE(secret("cameraDownloadButton"));

    // Entry 1 is ARRI, because entry 0 is "Select...".
    instance_->set_value("inputVendor", {1});
    EXPECT_EQ(instance_->text("inputVendorId"), "arri");
    // With a vendor chosen, entry 0 reads "Deselect". The list is rebuilt, but the number of
    // entries is the same, so the chosen position still means ARRI.
    EXPECT_EQ(options("inputVendor"), (std::vector<std::string>{"Deselect", "ARRI", "Sony"}));
    EXPECT_EQ(chosen("inputVendor"), 1);
    // Only ARRI's models are offered; Sony's VENICE is left out.
    EXPECT_EQ(options("inputModel"), (std::vector<std::string>{"Select...", "ALEXA", "AMIRA"}));
    EXPECT_TRUE(enabled("inputModel"));
    EXPECT_FALSE(enabled("inputFormat"));

    instance_->set_value("inputModel", {1});
    EXPECT_EQ(instance_->text("inputModelId"), "alexa");
    EXPECT_EQ(options("inputFormat"), (std::vector<std::string>{"Select...", "LogC", "Negative"}));
    EXPECT_TRUE(enabled("inputFormat"));

    instance_->set_value("inputFormat", {2});
    // The stored id is that of the whole profile, not of the format "negative", so it alone is
    // enough to find the LUT.
    EXPECT_EQ(instance_->text("inputFormatId"), "arri-alexa-negative");
    EXPECT_EQ(chosen("inputFormat"), 2);

    // Another model forgets the format; "Select..." as the vendor forgets everything.
    instance_->set_value("inputModel", {2});
    EXPECT_EQ(instance_->text("inputModelId"), "amira");
    // The old format belonged to the ALEXA. Kept, it would pair one model with another model's
    // profile.
    EXPECT_EQ(instance_->text("inputFormatId"), "");
    EXPECT_EQ(options("inputFormat"), (std::vector<std::string>{"Select...", "AMIRA LogC"}));
    instance_->set_value("inputVendor", {0});
    // Choosing entry 0 clears the id, and the model's id with it.
    EXPECT_EQ(instance_->text("inputVendorId"), "");
    EXPECT_EQ(instance_->text("inputModelId"), "");
    EXPECT_FALSE(enabled("inputModel"));
    EXPECT_FALSE(enabled("inputFormat"));

    // Back to a colour space: the selectors empty again.
    choose_source("Rec.2020");
    EXPECT_EQ(options("inputVendor"), std::vector<std::string>{"Select..."});
    EXPECT_FALSE(enabled("inputVendor"));
}

TEST_P(CameraStore, AnEmptyStoreOffersTheDownload) {
    std::filesystem::create_directories(folder());
    // The database exists but has no rows, which is what makes the download button appear; with a
    // filled store it stays hidden.
    fixtures::create_camera_database(database());
    open();
    choose_source("Choose Camera");
    EXPECT_EQ(options("inputVendor"), std::vector<std::string>{"Select..."});
    EXPECT_FALSE(secret("cameraDownloadButton"));
    EXPECT_FALSE(enabled("inputModel"));
}

TEST_P(CameraStore, EveryRefreshSelectsFromTheHiddenIds) {
    fill_store();
    open();
    // The ids as a project saved them: the selectors follow once the source is the camera.
    instance_->set_text("inputVendorId", "sony");
    // Written straight to the hidden parameters, without touching a selector, as when a project is
    // loaded.
    instance_->set_text("inputModelId", "venice");
    instance_->set_text("inputFormatId", "sony-venice-slog3");
    choose_source("Choose Camera");
    // Sony is at 2 in "Select...", "ARRI", "Sony": the position is worked out from the id and the
    // current list.
    EXPECT_EQ(chosen("inputVendor"), 2);
    EXPECT_EQ(options("inputModel"), (std::vector<std::string>{"Deselect", "VENICE"}));
    EXPECT_EQ(chosen("inputModel"), 1);
    EXPECT_EQ(options("inputFormat"), (std::vector<std::string>{"Deselect", "S-Log3"}));
    EXPECT_EQ(chosen("inputFormat"), 1);
    EXPECT_TRUE(enabled("inputModel"));
    EXPECT_TRUE(enabled("inputFormat"));

    // A vendor the store no longer lists: nothing chosen, and the id is kept.
    instance_->set_text("inputVendorId", "red");
    // Going to another source and back makes the selectors refresh with the id that the store does
    // not know.
    choose_source("Rec.709");
    choose_source("Choose Camera");
    EXPECT_EQ(chosen("inputVendor"), 0);
    EXPECT_EQ(options("inputVendor").front(), "Select...");
    // An id that is merely not listed is left alone, unlike the user's choice of entry 0, which
    // clears it.
    EXPECT_EQ(instance_->text("inputVendorId"), "red");
    EXPECT_EQ(options("inputModel"), std::vector<std::string>{"Select..."});
}

// Pictures through the host.
class CameraRender : public CameraStore {
  protected:
    void SetUp() override {
        CameraStore::SetUp();
        // The store must be complete before open() creates the instance.
        fill_store();
        open();
        // The comparisons below allow no more than about one 16-bit step, so they need the precise
        // mode.
        instance_->set_from_text("precisionComputation", "High - slow");
        // The grain starts on wherever its page is; it would cover the profile's exact values.
        if (instance_->has_param("grainEnabled")) instance_->set_value("grainEnabled", {0});
    }
    std::vector<float> render(int frame = 0) {
        instance_->set_clip_image("Source", &source_);
        EXPECT_EQ(instance_->render(frame), kOfxStatOK);
        const host::Image& out = instance_->output();
        const float* data = static_cast<const float*>(out.data());
        // Copies the pixels out, so a result can still be compared after the next render. The
        // comparisons take four floats per pixel with no gap between rows: 24 x 16 x 4 = 1536.
        return {data, data + out.byte_size() / sizeof(float)};
    }
    // The order is fixed: a selector has its options only after the one before it is set, and a
    // new model forgets the format.
    void choose(int vendor, int model, int format) {
        choose_source("Choose Camera");
        instance_->set_value("inputVendor", {double(vendor)});
        instance_->set_value("inputModel", {double(model)});
        instance_->set_value("inputFormat", {double(format)});
    }
    // Ramps inside the table's domain.
    static host::Image ramps() {
        host::Image image({0, 0, 24, 16});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                // Red runs from 0 to 1 across, green from 0 to 1 upwards. Blue follows x + y,
                // which is at most 23 + 15 = 38, so it ends at 0.5.
                float* p = image.pixel(x, y);
                p[0] = float(x) / 23.0f;
                p[1] = float(y) / 15.0f;
                p[2] = 0.5f * float(x + y) / 38.0f;
                p[3] = 1.0f;
            }
        return image;
    }
    // The largest difference in any channel, alpha included. The expected list must be at least as
    // long as the output, whose length sets the loop.
    static float worst(const std::vector<float>& out, const std::vector<float>& expected) {
        float w = 0;
        for (size_t i = 0; i < out.size(); ++i) w = std::max(w, std::abs(out[i] - expected[i]));
        return w;
    }
    // Inverting turns 0.25 into 0.75 in the colour channels. Every fourth float is alpha and stays
    // as it is.
    std::vector<float> source_floats(bool inverted) const {
        const float* data = static_cast<const float*>(source_.data());
        std::vector<float> v(data, data + source_.byte_size() / sizeof(float));
        if (inverted)
            for (size_t i = 0; i < v.size(); ++i)
                if (i % 4 != 3) v[i] = 1.0f - v[i];
        return v;
    }
    size_t warnings() {
        size_t n = 0;
        // Adds 1 for each warning; other kinds of message do not count.
        for (const auto& m : host_->records().messages) n += m.type == kOfxMessageWarning;
        return n;
    }

    host::Image source_ = ramps();
};

TEST_P(CameraRender, TheChosenProfileReachesThePicture) {
    // Before a camera is chosen the picture comes through exactly, so the differences measured
    // later come from the profile.
    EXPECT_EQ(worst(render(), source_floats(false)), 0.0f);
    choose(1, 1, 2);  // ARRI, ALEXA, Negative
    EXPECT_LE(worst(render(), source_floats(true)), kSixteenBitStep);
    // Only the format changes here; vendor and model stay chosen.
    instance_->set_value("inputFormat", {1});  // LogC: the identity
    EXPECT_LE(worst(render(), source_floats(false)), kSixteenBitStep);
    EXPECT_TRUE(host_->records().messages.empty());
}

// The slider's unit is a quarter stop, whatever the source.
TEST_P(CameraRender, TheExposureCompensationMovesInQuarterStops) {
    // Two units are half a stop, a factor of 2^(2/4) = 1.414. The brightest source value, 1.0, is
    // expected at 1.414, so the output must not be cut off at 1.
    instance_->set_value("cameraExposureComp", {2});
    std::vector<float> expected = source_floats(false);
    for (size_t i = 0; i < expected.size(); ++i)
        if (i % 4 != 3) expected[i] *= std::sqrt(2.0f);
    EXPECT_LE(worst(render(), expected), 1e-5f);
}

TEST_P(CameraRender, AMissingProfileFileWarnsOnceAndAFileLaterInPlaceIsPickedUp) {
    // Only the file goes. The database still lists the profile, so it can be chosen as usual.
    std::filesystem::remove(lut_of("arri-alexa-negative"));
    choose(1, 1, 2);
    // Three frames meet the same missing file: each passes the picture through unchanged, yet only
    // one warning may come of it.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(worst(render(frame), source_floats(false)), 0.0f) << frame;
    ASSERT_EQ(warnings(), 1u);
    const host::MessageRecord& warning = host_->records().messages.front();
    EXPECT_EQ(warning.id, warning.text);
    // The profile's id stands in quotes in the warning, so the user can tell which one is missing.
    EXPECT_NE(warning.text.find("\"arri-alexa-negative\""), std::string::npos) << warning.text;

    // The same id gives the same local_path, so the LUT returns to the place it was removed from.
    write_lut(fixtures::camera_profile("arri-alexa-negative", "arri", "alexa", "negative", "Negative", true)
                  .local_path,
              fixtures::inverted_colour);
    // Nothing is chosen again in between; the next render has to find the file by itself.
    EXPECT_LE(worst(render(3), source_floats(true)), kSixteenBitStep);
    EXPECT_EQ(warnings(), 1u);
}

TEST_P(CameraRender, AProfileTheStoreNoLongerKnowsAppliesNothing) {
    choose(1, 1, 2);
    EXPECT_LE(worst(render(), source_floats(true)), kSixteenBitStep);
    // The project names a profile that the store does not hold (any more).
    instance_->set_text("inputFormatId", "arri-alexa-unknown");
    // The earlier profile must not linger: with an unknown id the picture is the plain source
    // again.
    EXPECT_EQ(worst(render(1), source_floats(false)), 0.0f);
}

// The defringe controls reaching the picture: a bright bar over a dark frame whose red channel is
// shifted two columns to the left, so that a red fringe runs before the bar and a cyan one at its end.
class Defringe : public DataHome, public ::testing::WithParamInterface<HostLevel> {
  protected:
    // The green and blue bar covers columns 36 to 65 of 96, which leaves dark frame on both sides
    // for comparison.
    static constexpr int kWidth = 96, kHeight = 24, kLeft = 36, kRight = 66;

    void SetUp() override {
        DataHome::SetUp();
        host_ = std::make_unique<host::Host>(options_for(GetParam()));
        host::Plugin* plugin = describe(*host_, full_bundle);
        ASSERT_NE(plugin, nullptr);
        instance_ = plugin->create_instance();
        ASSERT_TRUE(instance_);
        instance_->set_from_text("precisionComputation", "High - slow");
        // The grain starts on wherever its page is; it would cover the fringes measured here.
        instance_->set_value("grainEnabled", {0});
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                float* p = source_.pixel(x, y);
                // Red is bright in columns 34 to 63, green and blue in 36 to 65. Columns 34 and 35
                // are thus red alone, 64 and 65 cyan.
                p[0] = x + 2 >= kLeft && x + 2 < kRight ? 0.8f : 0.05f;
                p[1] = p[2] = x >= kLeft && x < kRight ? 0.8f : 0.05f;
                p[3] = 1.0f;
            }
    }
    void TearDown() override {
        // Released before the base class takes the data home down.
        instance_.reset();
        DataHome::TearDown();
    }
    std::vector<float> render(int frame = 0) {
        instance_->set_clip_image("Source", &source_);
        EXPECT_EQ(instance_->render(frame), kOfxStatOK);
        // Checked on each render, so no step of the test may raise a message unnoticed.
        EXPECT_TRUE(host_->records().messages.empty());
        const host::Image& out = instance_->output();
        const float* data = static_cast<const float*>(out.data());
        return {data, data + out.byte_size() / sizeof(float)};
    }
    // Max − min of the texel at column x of the middle row.
    static float chroma(const std::vector<float>& v, int x) {
        // Row 12 of 24, at four floats per pixel. Rows are alike in the source, so one stands for
        // all.
        const float* p = &v[(size_t(kHeight / 2) * kWidth + size_t(x)) * 4];
        return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
    }
    // Sums the four fringe columns 34, 35, 64 and 65. In the source each has 0.8 - 0.05 = 0.75,
    // together 3.0, so the limits of 0.9 and 0.5 used below are 2.7 and 1.5.
    float fringe(const std::vector<float>& v) const {
        return chroma(v, kLeft - 1) + chroma(v, kLeft - 2) + chroma(v, kRight - 1) + chroma(v, kRight - 2);
    }
    std::vector<float> source_floats() const {
        const float* data = static_cast<const float*>(source_.data());
        return {data, data + source_.byte_size() / sizeof(float)};
    }

    std::unique_ptr<host::Host> host_;
    std::unique_ptr<host::Instance> instance_;
    host::Image source_{{0, 0, kWidth, kHeight}};
};

TEST_P(Defringe, TheSwitchTurnsTheReductionOnAndTheSlidersSetItsStrength) {
    const auto plain = render();
    // Exact equality: with the switch off the sliders' defaults of 50 must change nothing.
    EXPECT_EQ(plain, source_floats()) << "every switch is off";

    instance_->set_value("inputEnabled", {1});
    const auto halfway = render(1);
    EXPECT_LT(fringe(halfway), 0.9f * fringe(plain)) << "at the default amount";
    // Far from the bar the frame only passes the colour-space transforms.
    EXPECT_NEAR(halfway[(size_t(kHeight / 2) * kWidth + 4) * 4], 0.05f, 1e-5f);

    instance_->set_value("cameraCAReductionAmount", {100});
    const auto full = render(2);
    EXPECT_LT(fringe(full), 0.5f * fringe(plain));
    // The full amount has to beat the default one, which shows that the slider grades the effect
    // and does not merely switch it.
    EXPECT_LT(fringe(full), fringe(halfway));

    instance_->set_value("cameraCAReductionDetails", {0});
    const auto narrow = render(3);
    EXPECT_NE(narrow, full) << "the radius slider reaches the picture";

    // The switch is still on here, so the picture is still processed and is compared with a small
    // tolerance instead of exactly.
    instance_->set_value("cameraCAReductionAmount", {0});
    const auto none = render(4);
    for (int x : {kLeft - 2, kLeft - 1, kRight - 2, kRight - 1})
        EXPECT_NEAR(chroma(none, x), chroma(plain, x), 1e-4f) << "no amount, no reduction: column " << x;

    // The reverse case: full amount but switch off. The picture must match the first render
    // exactly, so nothing of the earlier settings may stay behind.
    instance_->set_value("cameraCAReductionAmount", {100});
    instance_->set_value("inputEnabled", {0});
    EXPECT_EQ(render(5), plain);
}

// Each suite needs its own line, CameraRender too: it inherits the fixture from CameraStore but
// not its tests or their host levels.
INSTANTIATE_TEST_SUITE_P(Hosts, CameraStore, ::testing::ValuesIn(kHostLevels), host_level_name);
INSTANTIATE_TEST_SUITE_P(Hosts, CameraRender, ::testing::ValuesIn(kHostLevels), host_level_name);
INSTANTIATE_TEST_SUITE_P(Hosts, Defringe, ::testing::ValuesIn(kHostLevels), host_level_name);

}  // namespace
}  // namespace tamsolen::ofx::testing
