// The shipped plug-in bundle as a host sees it.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx {
namespace {

using testing::DataHome;
using testing::describe;
using testing::find_param;

using Plugin = DataHome;

// Reads a multi-valued property in index order, so one comparison with a vector checks the number
// of values, their order and their text together. A dimension of 0 gives an empty vector.
std::vector<std::string> strings(const host::PropertySet& props, const char* name) {
    std::vector<std::string> out;
    for (int i = 0; i < props.dimension(name); ++i) out.push_back(props.get_string(name, i));
    return out;
}

// Only opens the bundle, with no load or describe, so the identifier, version and API checked here
// are those the binary gives before any action is called. The two assertions come first because
// plugin(0) needs a plug-in to exist.
TEST_F(Plugin, RegistersOnePluginWithItsIdentifierAndVersion) {
    host::Host host;
    ASSERT_TRUE(host.open_bundle(testing::plugin_bundle).has_value());
    ASSERT_EQ(host.plugin_count(), 1u);
    host::Plugin& plugin = host.plugin(0);
    EXPECT_EQ(plugin.identifier(), testing::plugin_id);
    // Follows from the line above while the fixture's identifier ends this way. It keeps the
    // suffix pinned if that constant is edited.
    EXPECT_TRUE(plugin.identifier().ends_with(".breath.v6"));
    EXPECT_EQ(plugin.version_major(), 6u);
    EXPECT_EQ(plugin.version_minor(), 2u);
    EXPECT_EQ(plugin.api(), kOfxImageEffectPluginApi);
}

// The describe helper returns null when the bundle doesn't open or holds other than one plug-in,
// hence the assertion. A failing load or describe action is recorded as a failure there, but still
// returns the plug-in.
TEST_F(Plugin, DescribesItselfAsTheFilmEmulationEffect) {
    host::Host host;
    host::Plugin* plugin = describe(host, testing::plugin_bundle);
    ASSERT_NE(plugin, nullptr);
    const host::PropertySet& d = plugin->descriptor();
    const std::string description =
        "Tamsolen Breath OFX Plugin is a tool for create realistic film breath and gate weave emulation.";

    EXPECT_EQ(d.get_string(kOfxPropLabel), "Tamsolen Breath 6.2.0");
    EXPECT_EQ(d.get_string(kOfxPropShortLabel), "Tamsolen Breath 6.2.0");
    EXPECT_EQ(d.get_string(kOfxPropLongLabel), description);
    EXPECT_EQ(d.get_string(kOfxPropPluginDescription), description);
    EXPECT_EQ(d.get_string(kOfxImageEffectPluginPropGrouping), "Film Emulation");
    // Asserted before the loop, so that the four indexes read below exist. The first three
    // numbers, 6, 2 and 0, agree with the "6.2.0" in the labels, and the first two with the
    // binary's major and minor version, so a version change touches all of these.
    ASSERT_EQ(d.dimension(kOfxPropVersion), 4);
    std::array<int, 4> version{};
    for (int i = 0; i < 4; ++i) version[static_cast<std::size_t>(i)] = d.get_int(kOfxPropVersion, i);
    EXPECT_EQ(version, (std::array<int, 4>{6, 2, 0, 614}));
    EXPECT_EQ(d.get_string(kOfxPropVersionLabel), testing::plugin_id);

    EXPECT_EQ(strings(d, kOfxImageEffectPropSupportedContexts),
              (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    EXPECT_EQ(strings(d, kOfxImageEffectPropSupportedPixelDepths),
              std::vector<std::string>{kOfxBitDepthFloat});
    EXPECT_EQ(d.get_string(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderInstanceSafe);
    // These two properties hold the text "true", unlike the integer flags in the table below.
    EXPECT_EQ(d.get_string(kOfxImageEffectPropMetalRenderSupported), "true");
    EXPECT_EQ(d.get_string(kOfxImageEffectPropNoSpatialAwareness), "true");

    struct Flag {
        const char* name;
        int value;
    };
    const Flag flags[] = {
        {kOfxImageEffectPluginPropHostFrameThreading, 1},
        {kOfxImageEffectPluginPropSingleInstance, 0},
        {kOfxImageEffectPropTemporalClipAccess, 0},
        {kOfxImageEffectPluginPropFieldRenderTwiceAlways, 0},
        {kOfxImageEffectPropSupportsMultipleClipPARs, 0},
        {kOfxImageEffectPropSupportsMultiResolution, 0},
        {kOfxImageEffectPropSupportsTiles, 0},
    };
    for (const auto& f : flags) {
        // Six of the seven expected values are 0, so presence is asserted first: a flag that was
        // never set must not pass as a 0. The first missing flag ends the test, and the message
        // names it.
        ASSERT_TRUE(d.has(f.name)) << f.name;
        EXPECT_EQ(d.get_int(f.name), f.value) << f.name;
    }
}

// Both contexts get the same clips and the shipped pages, then the common options.
class PluginInContext : public DataHome, public ::testing::WithParamInterface<const char*> {};

TEST_P(PluginInContext, DefinesTheClipsThePageAndThePrecisionChoice) {
    host::Host host;
    host::Plugin* plugin = describe(host, testing::plugin_bundle, GetParam());
    ASSERT_NE(plugin, nullptr);

    auto clips = plugin->clips();
    // Fixes the count before the loop, which expects Source at index 0 and Output at index 1. The
    // order in which the clips are defined is therefore part of the check.
    ASSERT_EQ(clips.size(), 2u);
    for (std::size_t i = 0; i < clips.size(); ++i) {
        const host::PropertySet& c = *clips[i].props;
        EXPECT_EQ(clips[i].name, i == 0 ? "Source" : "Output");
        EXPECT_EQ(strings(c, kOfxImageEffectPropSupportedComponents),
                  std::vector<std::string>{kOfxImageComponentRGBA});
        EXPECT_EQ(c.get_int(kOfxImageEffectPropSupportsTiles), 0) << clips[i].name;
        EXPECT_EQ(c.get_int(kOfxImageEffectPropTemporalClipAccess), 0) << clips[i].name;
        EXPECT_EQ(c.get_int(kOfxImageClipPropIsMask), 0) << clips[i].name;
    }

    // The film print, film breath and gate weave pages come with their own classes; what the
    // factory itself defines comes last.
    auto params = plugin->params();
    // The first, second to last and last entries are checked by position. The size is unsigned, so
    // with a single parameter size() - 2 would wrap to a huge index.
    ASSERT_GE(params.size(), 3u);
    EXPECT_EQ(params.front().name, "main_page");
    EXPECT_EQ(params.front().type, kOfxParamTypePage);
    EXPECT_EQ(params[params.size() - 2].name, "propertiesGroup");
    EXPECT_EQ(params.back().name, "precisionComputation");

    const host::PropertySet* group = find_param(*plugin, "propertiesGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->get_string(kOfxParamPropHint), "Options");
    EXPECT_EQ(group->get_string(kOfxPropLabel), "Options");
    EXPECT_EQ(group->get_string(kOfxPropShortLabel), "Options");
    EXPECT_EQ(group->get_string(kOfxPropLongLabel), "Tamsolen Common Options");

    const host::PropertySet* precision = find_param(*plugin, "precisionComputation");
    ASSERT_NE(precision, nullptr);
    // Values and labels pair by index: "half" is shown as "Normal - fast" and "normal" as "High -
    // slow". The value "normal" is thus the one the user sees as High, and reordering one list
    // without the other would swap the meaning of the choice.
    EXPECT_EQ(strings(*precision, kOfxParamPropChoiceEnum), (std::vector<std::string>{"half", "normal"}));
    EXPECT_EQ(strings(*precision, kOfxParamPropChoiceOption),
              (std::vector<std::string>{"Normal - fast", "High - slow"}));
    // Without the input page the precision starts at full floats.
    EXPECT_EQ(precision->get_string(kOfxParamPropDefault), "normal");
    EXPECT_EQ(precision->get_string(kOfxPropLabel), "Quality");
    EXPECT_EQ(precision->get_string(kOfxPropShortLabel), "Quality");
    EXPECT_EQ(precision->get_string(kOfxPropLongLabel), "Quality");
    EXPECT_EQ(precision->get_string(kOfxParamPropHint), "Choose Precision Computation");
    EXPECT_EQ(precision->get_string(kOfxParamPropParent), "propertiesGroup");
    EXPECT_EQ(precision->get_int(kOfxParamPropAnimates), 0);
    EXPECT_EQ(precision->get_int(kOfxParamPropEvaluateOnChange), 1);
    // Its options are fixed: the host saves the choice with the project.
    EXPECT_EQ(precision->get_int(kOfxParamPropPersistant), 1);

    const host::PropertySet* page = find_param(*plugin, "main_page");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(strings(*page, kOfxParamPropPageChild).back(), "precisionComputation");
}

INSTANTIATE_TEST_SUITE_P(Contexts, PluginInContext,
                         ::testing::Values(kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral));

TEST_F(Plugin, LoadsAndUnloadsCleanly) {
    host::Host host;
    host::Plugin* plugin = describe(host, testing::plugin_bundle);
    ASSERT_NE(plugin, nullptr);
    // The helper has already loaded and described the plug-in, so this unload completes the first
    // cycle before the second begins.
    EXPECT_EQ(plugin->unload(), kOfxStatOK);
    // Loading a second time, as hosts do after a rescan.
    EXPECT_EQ(plugin->load(), kOfxStatOK);
    EXPECT_EQ(plugin->describe(), kOfxStatOK);
    EXPECT_EQ(plugin->unload(), kOfxStatOK);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(host.records().problems.empty()) << host.records().problems.front();
    EXPECT_TRUE(host.records().messages.empty()) << host.records().messages.front().text;
}

// Run as root the folder stays readable, and only the corrupt databases are tried.
TEST_F(Plugin, RegistersWithAnUnreadableProfileFolderAndCorruptDatabases) {
    std::filesystem::create_directories(storage());
    for (const char* name : {"camera_profile_1_3.db", "film_profiles_1_3.db", "print_profiles_1_3.db"})
        std::ofstream(storage() / name) << "this is not a database";
    // Must come after the files are written, since it replaces every permission of the folder.
    // Each temporary stream closes at the end of its statement, so the contents are already
    // written out. TearDown gives the owner's permissions back, without which the folder could not
    // be emptied and removed.
    std::filesystem::permissions(storage(), std::filesystem::perms::none);

    host::Host host;
    host::Plugin* plugin = describe(host, testing::plugin_bundle);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->identifier(), testing::plugin_id);
    EXPECT_NE(find_param(*plugin, "precisionComputation"), nullptr);
    EXPECT_EQ(plugin->unload(), kOfxStatOK);
}

TEST_F(Plugin, ExportsOnlyTheTwoEntryPoints) {
    const std::string binary = std::string(testing::plugin_bundle) + "/Contents/Linux-x86-64/Tamsolen.ofx";
    ASSERT_TRUE(std::filesystem::exists(binary));
    testing::CommandResult r = testing::run({"nm", "-D", "--defined-only", "--format=just-symbols", binary});
    // The command runs through a shell, which exits with 127 when it can't find the program. Any
    // other nonzero status, or the -1 for a command that did not exit normally, fails the
    // assertion below.
    if (r.status == 127) GTEST_SKIP() << "nm is not installed";
    ASSERT_EQ(r.status, 0);
    std::set<std::string> symbols;
    std::size_t start = 0;
    // Cuts the output at each newline: for "A\nB\n" it takes "A" from 0, moves start to 2, takes
    // "B", moves to 4 and stops. Text after the last newline would be left out. The set makes the
    // order of the symbols irrelevant.
    for (std::size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1)
        symbols.insert(r.out.substr(start, end - start));
    EXPECT_EQ(symbols, (std::set<std::string>{"OfxGetNumberOfPlugins", "OfxGetPlugin"}));
}

TEST_F(Plugin, BundleHoldsTheKernelLibraryAndTheLutFolder) {
    const std::filesystem::path resources =
        std::filesystem::path(testing::plugin_bundle) / "Contents/Resources";
    // Both checks are also false for a missing path. Only the kind of entry is tested, so an empty
    // mlut folder passes.
    EXPECT_TRUE(std::filesystem::is_regular_file(resources / "default.metallib"));
    EXPECT_TRUE(std::filesystem::is_directory(resources / "mlut"));
}

}  // namespace
}  // namespace tamsolen::ofx
