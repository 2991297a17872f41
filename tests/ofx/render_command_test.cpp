// The shipped bundle through the tamsolen-render command.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/ofx/plugin_fixture.h"

namespace tamsolen::ofx {
namespace {

using PluginCommand = testing::DataHome;

// One line per plug-in, with identifier, label, version and contexts separated by tabs. The whole
// output is compared, so a second plug-in would fail the test as well.
TEST_F(PluginCommand, ListsExactlyOnePlugin) {
    testing::CommandResult r =
        testing::run({TAMSOLEN_RENDER_COMMAND, "--bundle", testing::plugin_bundle, "--list"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "com.tamsolen.breath.v6\tTamsolen Breath 6.2.0\t6.2\tfilter,general\n");
}

TEST_F(PluginCommand, DescribesTheClipsAndTheCommonOptions) {
    testing::CommandResult r =
        testing::run({TAMSOLEN_RENDER_COMMAND, "--bundle", testing::plugin_bundle, "--describe"});
    ASSERT_EQ(r.status, 0);
    auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["identifier"], testing::plugin_id);
    EXPECT_EQ(json["label"], "Tamsolen Breath 6.2.0");
    EXPECT_EQ(json["version"], "6.2");

    // Asserted because the clips are then indexed; their order, Source before Output, is part of
    // what is checked.
    ASSERT_EQ(json["clips"].size(), 2u);
    EXPECT_EQ(json["clips"][0]["name"], "Source");
    EXPECT_EQ(json["clips"][1]["name"], "Output");
    for (const auto& clip : json["clips"]) {
        EXPECT_EQ(clip["components"], nlohmann::json::array({kOfxImageComponentRGBA}));
        EXPECT_EQ(clip["mask"], false);
    }

    // A parameter that is not found leaves its variable a JSON null, whose fields compare unequal
    // to the expected values, so the test fails without throwing.
    nlohmann::json page, group, precision;
    for (const auto& p : json["params"]) {
        if (p["name"] == "main_page") page = p;
        if (p["name"] == "propertiesGroup") group = p;
        if (p["name"] == "precisionComputation") precision = p;
    }
    EXPECT_EQ(page["type"], kOfxParamTypePage);
    EXPECT_EQ(group["type"], kOfxParamTypeGroup);
    EXPECT_EQ(group["label"], "Options");
    EXPECT_EQ(precision["type"], kOfxParamTypeStrChoice);
    EXPECT_EQ(precision["parent"], "propertiesGroup");
    // A string choice has the option's name as its default, not its position.
    EXPECT_EQ(precision["default"], "normal");
    EXPECT_EQ(precision["options"], nlohmann::json::parse(R"([{"name": "half", "label": "Normal - fast"},
                                                              {"name": "normal", "label": "High - slow"}])"));
}

// The same parameter under an older host level: same parent and same two options, but without
// separate names, so name and label are equal.
TEST_F(PluginCommand, AsAnOfx14HostOffersThePrecisionAsAPlainChoice) {
    testing::CommandResult r = testing::run(
        {TAMSOLEN_RENDER_COMMAND, "--bundle", testing::plugin_bundle, "--describe", "--host-level", "1.4"});
    ASSERT_EQ(r.status, 0);
    const auto json = nlohmann::json::parse(r.out);
    nlohmann::json precision;
    for (const auto& p : json["params"])
        if (p["name"] == "precisionComputation") precision = p;
    EXPECT_EQ(precision["type"], kOfxParamTypeChoice);
    EXPECT_EQ(precision["parent"], "propertiesGroup");
    // The default is now an index: 1 is the second option, "High - slow", the same setting as
    // "normal" above.
    EXPECT_EQ(precision["default"], 1);
    EXPECT_EQ(precision["options"],
              nlohmann::json::parse(R"([{"name": "Normal - fast", "label": "Normal - fast"},
                                        {"name": "High - slow", "label": "High - slow"}])"));

    // Level 1.3 is expected to be refused with a nonzero status, not described in some reduced
    // form.
    EXPECT_NE(testing::run({TAMSOLEN_RENDER_COMMAND, "--bundle", testing::plugin_bundle, "--describe",
                            "--host-level", "1.3"})
                  .status,
              0);
}

}  // namespace
}  // namespace tamsolen::ofx
