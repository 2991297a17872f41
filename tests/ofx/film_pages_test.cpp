// The film profile, film compression and film expand pages through our host, on the bundle with
// every page: their parameters, the film profile selector driven by a fixture film store, and the
// three pages reaching the picture; in our host and in our host as an OFX 1.4-level host.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lut_images.h"
#include "ofx/group.h"
#include "profile_databases.h"
#include "profiles/profile_info_protocol.h"
#include "state/defaults.h"
#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx::testing {
namespace {

// NaN serves as the mark because no real default can be mistaken for it. It compares unequal even
// to itself, so the tables are tested with std::isnan and never with ==.
constexpr double kNoDefault = std::numeric_limits<double>::quiet_NaN();
// One step of a 16-bit channel: the profiles' images hold 16-bit levels.
constexpr float kSixteenBitStep = 1.0f / 65535.0f;

// One expected parameter. A kNoDefault field means the check is skipped, not that the property
// must be absent. The maximum is compared only where min is set, so a row with a range has to give
// both.
struct Row {
    const char* name;
    const char* type;  // the string-choice rows are choices by index in a 1.4-level host
    double value;      // the default; kNoDefault for none
    const char* parent;
    bool secret = false;
    double min = kNoDefault, max = kNoDefault, increment = kNoDefault;
};

// The pages' parameters, in their order, as the full bundle (second mask 0) defines them.
const Row kFilmProfile[] = {
    {"profilesGroup", kOfxParamTypeGroup, kNoDefault, ""},
    {"instanceId", kOfxParamTypeInteger, 0, "profilesGroup", true},
    {"updatedAt", kOfxParamTypeDouble, 0, "", true, 0, std::numeric_limits<double>::max()},
    {"profileList", kOfxParamTypeStrChoice, kNoDefault, "profilesGroup"},
    {"filmDownloadButton", kOfxParamTypePushButton, kNoDefault, "profilesGroup", true},
    {"profileHash", kOfxParamTypeInteger, 0, "profilesGroup", true},
    {"indexISO", kOfxParamTypeDouble, 0, "profilesGroup", false, -2, 2, 0.01},
    {"profileEnabled", kOfxParamTypeBoolean, 1, "profilesGroup"},
};
// The compression test further down builds on two of these defaults without setting them: white
// point 100 and tone range 45 put the knee at 1.0 × (1 − 0.9 × 0.45) = 0.595.
const Row kFilmCompression[] = {
    {"filmCompressionGroup", kOfxParamTypeGroup, kNoDefault, ""},
    {"compressionLevel", kOfxParamTypeDouble, 80, "filmCompressionGroup", false, 0, 100, 0.1},
    {"compressionWhitePoint", kOfxParamTypeDouble, 100, "filmCompressionGroup", false, 50, 120, 0.1},
    {"compressionToneRange", kOfxParamTypeDouble, 45, "filmCompressionGroup", false, 0, 100, 0.1},
    {"compressionPreserveSaturation", kOfxParamTypeDouble, 50, "filmCompressionGroup", false, 0, 100, 0.1},
    {"filmCompressionGroupEnabled", kOfxParamTypeBoolean, 0, "filmCompressionGroup"},
};
// The group is called blurGroup here because the blur page is not beside it under the default
// masks; FilmPagesMasks covers the other name.
const Row kFilmExpand[] = {
    {"blurGroup", kOfxParamTypeGroup, kNoDefault, ""},
    {"blackPoint", kOfxParamTypeDouble, 0, "blurGroup", false, -20, 30, 1},
    {"whitePoint", kOfxParamTypeDouble, 100, "blurGroup", false, 30, 120, 1},
    {"colorMode", kOfxParamTypeChoice, 0, "blurGroup"},
    {"expandEnabled", kOfxParamTypeBoolean, 1, "blurGroup"},
};

// Reads a property as a double whether the host holds it as doubles or as ints, so that one table
// column serves booleans, integers and doubles. A property that is absent or has no number gives
// NaN, which equals no expected value and so fails the comparison.
double number_of(const host::PropertySet& p, const char* property) {
    const host::Property* found = p.find(property);
    if (!found) return kNoDefault;
    if (!found->doubles.empty()) return found->doubles[0];
    if (!found->ints.empty()) return found->ints[0];
    return kNoDefault;
}

// Returns a copy. An absent property and one without strings both give an empty list.
std::vector<std::string> strings_of(const host::PropertySet& p, const char* property) {
    const host::Property* found = p.find(property);
    return found ? found->strings : std::vector<std::string>{};
}

class FilmPagesDescribe : public DataHome, public ::testing::WithParamInterface<HostLevel> {};

// Each page is found by its first row and then compared row by row at consecutive positions, so an
// extra, missing or moved parameter inside a page fails here. Where a page stands among the others
// is not checked.
TEST_P(FilmPagesDescribe, ListTheirParametersInOrderWithTheirDefaults) {
    host::Host host(options_for(GetParam()));
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    const auto params = plugin->params();
    // The ASSERTs in this lambda leave the lambda only: a page that fails does not keep the next
    // ones from being checked.
    auto check = [&](std::span<const Row> page) {
        size_t first = 0;
        while (first < params.size() && params[first].name != page[0].name) ++first;
        // When the page's first name is not found, first equals params.size() and the sum exceeds
        // it, so this also catches a page that is absent. It must stop here, since the loop below
        // indexes params[first + i] unchecked.
        ASSERT_LE(first + page.size(), params.size()) << page[0].name;
        for (size_t i = 0; i < page.size(); ++i) {
            const Row& row = page[i];
            const host::ParamDescription& p = params[first + i];
            SCOPED_TRACE(row.name);
            ASSERT_EQ(p.name, row.name);
            // A 1.4-level host is given a choice by index in place of a string choice, so only
            // rows of the string-choice type change their expected type.
            const bool by_index = GetParam().level_1_4 && std::string(row.type) == kOfxParamTypeStrChoice;
            EXPECT_EQ(p.type, by_index ? kOfxParamTypeChoice : row.type);
            EXPECT_EQ(p.props->get_int(kOfxParamPropSecret), row.secret ? 1 : 0);
            EXPECT_EQ(p.props->get_string(kOfxParamPropParent), row.parent);
            if (!std::isnan(row.value)) {
                EXPECT_EQ(number_of(*p.props, kOfxParamPropDefault), row.value);
            }
            if (!std::isnan(row.min)) {
                EXPECT_EQ(number_of(*p.props, kOfxParamPropMin), row.min);
                EXPECT_EQ(number_of(*p.props, kOfxParamPropMax), row.max);
            }
            if (!std::isnan(row.increment)) {
                // Steps such as 0.1 and 0.01 have no exact binary form, so the increment is
                // allowed a few units in the last place; defaults and limits must match exactly.
                EXPECT_DOUBLE_EQ(number_of(*p.props, kOfxParamPropIncrement), row.increment);
            }
        }
    };
    check(kFilmProfile);
    check(kFilmCompression);
    check(kFilmExpand);

    // Dereferences what find_param returns at once, so use it only with names that stand in the
    // tables above.
    auto props = [&](const char* name) -> const host::PropertySet& { return *find_param(*plugin, name); };
    EXPECT_EQ(props("profileList").get_string(kOfxParamPropHint), "Choose Film Profile");
    EXPECT_EQ(props("profileList").get_int(kOfxParamPropPersistant), 0);
    EXPECT_EQ(props("profileList").get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(props("profileHash").get_int(kOfxParamPropPersistant), 0);
    EXPECT_EQ(props("instanceId").get_int(kOfxParamPropEvaluateOnChange), 0);
    EXPECT_EQ(props("updatedAt").get_string(kOfxParamPropDoubleType), kOfxParamDoubleTypeAbsoluteTime);
    EXPECT_EQ(props("indexISO").get_string(kOfxParamPropHint), "Apply Film Pull/Push Correction");
    EXPECT_EQ(props("indexISO").get_string(kOfxPropLabel), "Push/Pull (Ev)");
    EXPECT_EQ(props("profileEnabled").get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(props("filmCompressionGroup").get_string(kOfxPropLongLabel), "Processing Film Compression");
    EXPECT_EQ(props("filmCompressionGroupEnabled").get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(strings_of(props("colorMode"), kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Normal", "Luma"}));
    EXPECT_EQ(props("colorMode").get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(props("colorMode").get_string(kOfxParamPropHint), "Choose Expanding Color Mode");
    EXPECT_EQ(props("blurGroup").get_int(kOfxParamPropGroupOpen), 1);
    EXPECT_EQ(props("blackPoint").get_string(kOfxParamPropHint), "Apply black point correction");
    // Describing the bundle must not post a message of any type to the host.
    EXPECT_TRUE(host.records().messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Hosts, FilmPagesDescribe, ::testing::ValuesIn(kHostLevels), host_level_name);

// One pair of masks and what the bundle must make of it: the name of the expand page's group and
// the starting state of the two switches.
struct Masks {
    const char* name;
    std::uint32_t group, group2;
    const char* expand_group;
    bool profile_on, expand_on;
};

const Masks kMasks[] = {
    {"ExpandAlone", 0x10, 0, "blurGroup", true, true},
    // The blur page's group is "blurGroup" too: the expand page takes another name beside it.
    {"ExpandBesideBlur", 0x10 | 0x80000, 0, "expandGroup", true, true},
    {"SwitchesOnByTheSecondMask", 0x8 | 0x10 | 0x40000, 0x8 | 0x10, "blurGroup", true, true},
};

// The masks are read when the bundle is loaded, once per process: one case per test.
class FilmPagesMasks : public DataHome, public ::testing::WithParamInterface<Masks> {};

// The masks have to be set before describe() loads the bundle, as later changes in the same
// process would not be read.
TEST_P(FilmPagesMasks, NameTheExpandGroupAndStartTheSwitches) {
    const Masks& c = GetParam();
    use_full_masks(c.group, c.group2);
    host::Host host;
    host::Plugin* plugin = describe(host, full_bundle);
    ASSERT_NE(plugin, nullptr);
    const host::PropertySet* group = find_param(*plugin, c.expand_group);
    ASSERT_NE(group, nullptr);
    for (const char* name : {"blackPoint", "whitePoint", "colorMode", "expandEnabled"})
        EXPECT_EQ(find_param(*plugin, name)->get_string(kOfxParamPropParent), c.expand_group) << name;
    EXPECT_EQ(find_param(*plugin, "expandEnabled")->get_int(kOfxParamPropDefault), c.expand_on ? 1 : 0);
    // Masks that leave the film profile page out give no such parameter, and profile_on then goes
    // unchecked.
    if (const host::PropertySet* on = find_param(*plugin, "profileEnabled")) {
        EXPECT_EQ(on->get_int(kOfxParamPropDefault), c.profile_on ? 1 : 0);
    }
    // The whole mask is compared, not single bits, so this runs only for a case made of exactly
    // these two pages.
    if (plugin::Group(c.group) == (plugin::Group::film_expand | plugin::Group::blur)) {
        // The blur page keeps its own.
        EXPECT_EQ(find_param(*plugin, "blurGroup")->get_string(kOfxPropLabel), "Blur");
    }
    // An instance finds the page's parameters under either name.
    auto instance = plugin->create_instance();
    ASSERT_TRUE(instance);
    EXPECT_TRUE(host.records().messages.empty());
}

INSTANTIATE_TEST_SUITE_P(FilmPages, FilmPagesMasks, ::testing::ValuesIn(kMasks),
                         [](const ::testing::TestParamInfo<Masks>& info) {
                             // The case name becomes part of the test's name, so GoogleTest needs
                             // it to be unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// A film store as the profile fetcher leaves it, with the LUT files of its profiles, and the full
// bundle in a host of each level.
class FilmProfileStore : public DataHome, public ::testing::WithParamInterface<HostLevel> {
  protected:
    std::filesystem::path folder() const { return home_ / full_id; }
    std::string database() const { return (folder() / "film_profiles_1_3.db").string(); }

    // Creates the folder and a database without profiles, the state the empty-store tests start
    // from.
    void make_store() {
        std::filesystem::create_directories(folder());
        fixtures::create_film_database(database());
    }
    // The LUTs are chosen so that the picture tells which profile is applied: the middle one
    // inverts, the other two leave the source as it is. The last argument is the place in the
    // list, which is also the index a 1.4-level host holds.
    void fill_store() {
        make_store();
        add_profile("fuji-eterna-500", "Fuji Eterna 500", fixtures::identity_colour, 0);
        add_profile("kodak-vision3-250d", "Kodak Vision3 250D", fixtures::inverted_colour, 1);
        add_profile("kodak-vision3-500t", "Kodak Vision3 500T", fixtures::identity_colour, 2);
    }
    // A profile needs both halves: the database row puts it in the selector, and the LUT file lets
    // it render. The tests take away only the second half to get a profile that can be chosen but
    // not loaded.
    void add_profile(const char* id, const char* caption, const fixtures::ColourMap& map, int order) {
        const auto p = fixtures::film_profile(id, caption, 1, true);
        fixtures::FilmRow row;
        row.ordered_index = order;
        fixtures::insert_film_profile(database(), p, row);
        write_lut(id, map);
    }
    // The file is named by the hash of the profile's id, in decimal, not by the id or caption, so
    // a changed id needs its LUT written anew.
    std::string lut_of(const char* id) const {
        return (folder() / "LUTs/film" /
                (std::to_string(network::ProfileInfoProtocol::get_hash(id)) + ".mlut"))
            .string();
    }
    void write_lut(const char* id, const fixtures::ColourMap& map) const {
        fixtures::write_film_lut(lut_of(id), {fixtures::square_lut_png(4, map)}, Defaults::key);
    }

    // The tests prepare the store before calling this, because the selector already shows its
    // contents once the instance exists. A failed ASSERT returns from open() alone, not from the
    // test that called it.
    void open() {
        host_ = std::make_unique<host::Host>(options_for(GetParam()));
        plugin_ = describe(*host_, full_bundle);
        ASSERT_NE(plugin_, nullptr);
        instance_ = plugin_->create_instance();
        ASSERT_TRUE(instance_);
        // Set by the shown text, so the same line works for both kinds of choice. The slow
        // precision suits the tight bounds the pictures are held to.
        instance_->set_from_text("precisionComputation", "High - slow");
        // The grain starts on wherever its page is; it would cover the profiles' exact values.
        instance_->set_value("grainEnabled", {0});
    }
    // The instance goes first, before the base class tears down the home that holds the store.
    // After a failed open() there is none, and the reset does nothing.
    void TearDown() override {
        instance_.reset();
        DataHome::TearDown();
    }

    // Read from the instance and not from the described plug-in, since the entries depend on the
    // store and change when the list is filled again.
    std::vector<std::string> options() {
        return strings_of(instance_->param_props("profileList"), kOfxParamPropChoiceOption);
    }
    bool enabled(const char* name) {
        return instance_->param_props(name).get_int(kOfxParamPropEnabled, 0, 1) != 0;
    }
    bool secret(const char* name) { return instance_->param_props(name).get_int(kOfxParamPropSecret) != 0; }
    // A film profile by the caption the host shows, whichever kind of choice holds it.
    void choose(const char* caption) { instance_->set_from_text("profileList", caption); }

    // Renders source_ as it is now and copies the output, so a result stays valid after the next
    // render and two of them can be compared. The values are four floats per pixel, with alpha
    // last.
    std::vector<float> render(int frame = 0) {
        instance_->set_clip_image("Source", &source_);
        EXPECT_EQ(instance_->render(frame), kOfxStatOK);
        const host::Image& out = instance_->output();
        const float* data = static_cast<const float*>(out.data());
        return {data, data + out.byte_size() / sizeof(float)};
    }
    // Ramps below the film compression's knee, so that a film profile's LUT shows as it is.
    static host::Image ramps() {
        host::Image image({0, 0, 24, 16});
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                float* p = image.pixel(x, y);
                // Red runs from 0 to 0.75 across and green from 0 to 0.75 along y, while blue
                // reaches 0.375 in the far corner, where x + y = 23 + 15 = 38. The channels
                // differ, so a mix-up or a luma-based result shows.
                p[0] = 0.75f * float(x) / 23.0f;
                p[1] = 0.75f * float(y) / 15.0f;
                p[2] = 0.375f * float(x + y) / 38.0f;
                p[3] = 1.0f;
            }
        return image;
    }
    std::vector<float> source_floats() const {
        const float* data = static_cast<const float*>(source_.data());
        return {data, data + source_.byte_size() / sizeof(float)};
    }
    // The expected picture: f applied to red, green and blue, with each fourth value, alpha, left
    // alone. It takes a plain function pointer, so a lambda passed here cannot capture.
    std::vector<float> mapped(float (*f)(float)) const {
        std::vector<float> v = source_floats();
        for (size_t i = 0; i < v.size(); ++i)
            if (i % 4 != 3) v[i] = f(v[i]);
        return v;
    }
    // The largest absolute difference over all values, alpha included: {0.5, 1} against {0.25, 1}
    // gives 0.25. Different sizes give infinity, which fails every upper bound.
    static float worst(const std::vector<float>& out, const std::vector<float>& expected) {
        if (out.size() != expected.size()) return std::numeric_limits<float>::infinity();
        float w = 0;
        for (size_t i = 0; i < out.size(); ++i) w = std::max(w, std::abs(out[i] - expected[i]));
        return w;
    }
    // Counts from the opening of the host onwards, as nothing in this fixture clears the records;
    // other message types are left out.
    size_t warnings() {
        size_t n = 0;
        for (const auto& m : host_->records().messages) n += m.type == kOfxMessageWarning;
        return n;
    }

    // Declared before the instance, so that it is destroyed after it.
    std::unique_ptr<host::Host> host_;
    host::Plugin* plugin_ = nullptr;
    std::unique_ptr<host::Instance> instance_;
    // render() hands the instance this member's address, so it has to live as long as renders use
    // it. A test may assign another picture before it renders.
    host::Image source_ = ramps();
};

// What the inverting LUT is expected to do to each colour channel: 0.75 becomes 0.25.
float inverted(float v) {
    return 1.0f - v;
}

// With no profiles the selector holds one placeholder entry and is disabled, while the download
// button shows. The render must match the source bit for bit in value, with no LUT tolerance.
TEST_P(FilmProfileStore, AnEmptyStoreOffersTheUpdateAndTheDownload) {
    make_store();
    open();
    EXPECT_EQ(options(), std::vector<std::string>{"Update Profiles"});
    EXPECT_FALSE(enabled("profileList"));
    EXPECT_FALSE(secret("filmDownloadButton"));
    EXPECT_EQ(instance_->param_props("profileList").get_string(kOfxParamPropHint),
              "Check updates to download profiles");
    // Refreshing again with the store still empty leaves the one option.
    instance_->press("filmDownloadButton");
    EXPECT_EQ(options(), std::vector<std::string>{"Update Profiles"});
    // Nothing to apply: the picture is the source.
    EXPECT_EQ(worst(render(), source_floats()), 0.0f);
}

TEST_P(FilmProfileStore, TheSelectorListsTheStoreWithItsDefault) {
    fill_store();
    open();
    EXPECT_EQ(options(),
              (std::vector<std::string>{"Fuji Eterna 500", "Kodak Vision3 250D", "Kodak Vision3 500T"}));
    EXPECT_TRUE(enabled("profileList"));
    EXPECT_TRUE(secret("filmDownloadButton"));
    const host::PropertySet& list = instance_->param_props("profileList");
    if (GetParam().level_1_4) {
        // Index 1 is the second entry, so the default is a particular profile and not simply the
        // first of the list.
        EXPECT_EQ(list.get_int(kOfxParamPropDefault), 1);
    } else {
        // A string choice holds the profile's id. The enum list runs parallel to the captions, so
        // entry i of both must be the same profile.
        EXPECT_EQ(list.get_string(kOfxParamPropDefault), "kodak-vision3-250d");
        EXPECT_EQ(strings_of(list, kOfxParamPropChoiceEnum),
                  (std::vector<std::string>{"fuji-eterna-500", "kodak-vision3-250d", "kodak-vision3-500t"}));
    }
}

TEST_P(FilmProfileStore, TheChosenProfileStaysChosenAcrossARefill) {
    fill_store();
    open();
    choose("Kodak Vision3 500T");
    // After the profile fetcher the selector is filled again.
    instance_->press("filmDownloadButton");
    EXPECT_EQ(options(),
              (std::vector<std::string>{"Fuji Eterna 500", "Kodak Vision3 250D", "Kodak Vision3 500T"}));
    // The chosen profile is the third: index 2 by position, or its id where the host keeps
    // strings.
    if (GetParam().level_1_4) {
        EXPECT_EQ(instance_->value("profileList").at(0), 2);
    } else {
        EXPECT_EQ(instance_->text("profileList"), "kodak-vision3-500t");
    }
    // Proves that the render uses the kept choice as well: a fall back to the default profile
    // would invert the picture and miss this bound by far.
    EXPECT_LE(worst(render(), source_floats()), 2.0f * kSixteenBitStep);
}

TEST_P(FilmProfileStore, AFilmProfileFromTheStoreChangesThePicture) {
    fill_store();
    open();
    choose("Kodak Vision3 250D");  // the inverting LUT
    // The LUT image holds 16-bit levels, so two steps, about 0.00003, are allowed for rounding.
    EXPECT_LE(worst(render(), mapped(inverted)), 2.0f * kSixteenBitStep);
    choose("Kodak Vision3 500T");  // the identity
    EXPECT_LE(worst(render(1), source_floats()), 2.0f * kSixteenBitStep);
    choose("Kodak Vision3 250D");
    instance_->set_value("profileEnabled", {0});
    // The inverting profile is still chosen here, so an exact source shows that the switch
    // bypasses it entirely.
    EXPECT_EQ(worst(render(2), source_floats()), 0.0f);
    // A push brightens.
    instance_->set_value("profileEnabled", {1});
    choose("Fuji Eterna 500");
    const std::vector<float> even = render(3);
    instance_->set_value("indexISO", {0.5});
    const std::vector<float> pushed = render(4);
    double sum_even = 0, sum_pushed = 0;
    for (size_t i = 0; i < even.size(); ++i)
        if (i % 4 != 3) sum_even += even[i], sum_pushed += pushed[i];
    // Half a stop of push must raise the sum of the colours by more than a fifth. Alpha is left
    // out of both sums, as its constant 1 would water down the ratio.
    EXPECT_GT(sum_pushed, sum_even * 1.2);
    EXPECT_TRUE(host_->records().messages.empty());
}

TEST_P(FilmProfileStore, AFilmProfileThatCannotBeLoadedWarnsOnceAndIsPickedUpOnceItIsThere) {
    fill_store();
    // The entry stays in the database, so the profile can still be chosen; only its file is
    // replaced by one without images.
    std::filesystem::remove(lut_of("kodak-vision3-250d"));
    // Without a LUT image the file is as good as missing.
    fixtures::write_film_lut(lut_of("kodak-vision3-250d"), {}, Defaults::key);
    open();
    choose("Kodak Vision3 250D");
    // Three frames fail in the same way: each returns the source and the render still reports
    // success, but the host is told only once.
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(worst(render(frame), source_floats()), 0.0f) << frame;
    // An ASSERT, because the next line reads the first message and needs one to be there.
    ASSERT_EQ(warnings(), 1u);
    const host::MessageRecord& warning = host_->records().messages.front();
    EXPECT_EQ(warning.id, warning.text);
    EXPECT_NE(warning.text.find("Film profile \"kodak-vision3-250d\""), std::string::npos) << warning.text;
    EXPECT_NE(warning.text.find("no LUT image"), std::string::npos) << warning.text;

    std::filesystem::remove(lut_of("kodak-vision3-250d"));
    // The file is replaced under the open instance, without choosing the profile again or
    // refilling the list. The next render has to notice it, and the recovery must add no further
    // warning.
    write_lut("kodak-vision3-250d", fixtures::inverted_colour);
    EXPECT_LE(worst(render(3), mapped(inverted)), 2.0f * kSixteenBitStep);
    EXPECT_EQ(warnings(), 1u);
}

TEST_P(FilmProfileStore, TheBlackAndWhitePointsReachThePicture) {
    make_store();
    open();
    instance_->set_value("blackPoint", {10});
    instance_->set_value("whitePoint", {90});
    // Black 10 and white 90 stretch 0.1..0.9 to 0..1: 0.75 becomes 0.8125, and 0 becomes −0.125.
    // The expected values go below zero, so a clamp at black would fail here.
    EXPECT_LE(worst(render(), mapped([](float v) { return (v - 0.1f) / 0.8f; })), 1e-5f);
    instance_->set_value("expandEnabled", {0});
    EXPECT_EQ(worst(render(1), source_floats()), 0.0f);
    // Luma keeps a grey grey and moves it as Normal does.
    instance_->set_value("expandEnabled", {1});
    instance_->set_from_text("colorMode", "Luma");
    const std::vector<float> luma = render(2);
    const std::vector<float> expanded = mapped([](float v) { return (v - 0.1f) / 0.8f; });
    // The ramps are coloured, so scaling by luma must give something other than the
    // channel-by-channel result; were the mode ignored, the difference would be near zero.
    EXPECT_GT(worst(luma, expanded), 1e-3f);
}

TEST_P(FilmProfileStore, TheFilmCompressionReachesThePicture) {
    make_store();
    // A single row of greys replaces the ramps, since those stay below the knee and would not show
    // the compression.
    source_ = host::Image({0, 0, 16, 1});
    for (int x = 0; x < 16; ++x) {
        float* p = source_.pixel(x, 0);
        p[0] = p[1] = p[2] = 0.1f * float(x);  // up to 1.5
        p[3] = 1.0f;
    }
    open();
    EXPECT_EQ(worst(render(), source_floats()), 0.0f);  // off by default
    instance_->set_value("filmCompressionGroupEnabled", {1});
    instance_->set_value("compressionLevel", {100});
    const std::vector<float> out = render(1);
    const std::vector<float> in = source_floats();
    // Below the knee (white point × (1 − 0.9 × 45 %)) the picture stays; above it the highlights
    // roll off below the white point and keep their order.
    for (int x = 0; x < 16; ++x) {
        const float v = in[size_t(x) * 4], o = out[size_t(x) * 4];
        // With the default white point and tone range the knee is at 0.595. The grey 0.5 is the
        // last one below it and must stay; 0.6 is the first above it and must come out darker.
        if (v <= 0.5f) {
            EXPECT_NEAR(o, v, 1e-5f) << x;
        } else {
            EXPECT_LT(o, v) << x;
            // Holds for the brightest grey too: 1.5 must end below the white point of 1.0.
            EXPECT_LT(o, 1.0f) << x;
        }
        // Strictly greater than the neighbour on the left, so highlights may be squeezed but not
        // flattened into one value. The first pixel has no neighbour.
        if (x > 0) {
            EXPECT_GT(o, out[size_t(x - 1) * 4]) << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hosts, FilmProfileStore, ::testing::ValuesIn(kHostLevels), host_level_name);

}  // namespace
}  // namespace tamsolen::ofx::testing
