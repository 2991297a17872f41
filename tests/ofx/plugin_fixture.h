#pragma once

// Tests of the plug-in bundles run with the user's data folder in a temporary folder of their own,
// so that they never touch the real home.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace tamsolen::ofx::testing {

inline constexpr const char* plugin_bundle = TAMSOLEN_PLUGIN_BUNDLE;
inline constexpr const char* probe_bundle = TAMSOLEN_TEST_PROBE_BUNDLE;
// The plug-in registered as it ships, in a binary of its own on a software GPU the tests configure.
// A process holds one host per plug-in binary (the support layer keeps the host it was loaded by),
// so tests that compare two hosts run the shipped plug-in in one and this one in the other.
inline constexpr const char* render_probe_bundle = TAMSOLEN_TEST_RENDER_PROBE_BUNDLE;
// The render probe on a kernel library whose print rejects its arguments: every dispatch of the
// print fails while it runs.
inline constexpr const char* failing_probe_bundle = TAMSOLEN_TEST_FAILING_PROBE_BUNDLE;
// The render probe on a kernel library whose print saturation rejects its arguments: a render with
// the print on fails after the print has run.
inline constexpr const char* late_failing_probe_bundle = TAMSOLEN_TEST_LATE_FAILING_PROBE_BUNDLE;
inline constexpr const char* plugin_id = "com.tamsolen.breath.v6";
// The same plug-in with every page: first mask 0x17FFFF, second mask 0. The environment variables
// below (hexadecimal) replace the masks; they are read when the bundle is opened, so set them
// before (see use_full_masks).
inline constexpr const char* full_bundle = TAMSOLEN_FULL_BUNDLE;
inline constexpr const char* full_id = "com.tamsolen.test.full";
inline constexpr const char* full_group_variable = "TAMSOLEN_FULL_GROUP";
inline constexpr const char* full_group2_variable = "TAMSOLEN_FULL_GROUP2";

class DataHome : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = std::filesystem::temp_directory_path() / ("tamsolen-ofx-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(home_);
        ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(storage(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(home_, ec);
    }

    // The plug-in's own folder in the data folder.
    std::filesystem::path storage() const { return home_ / plugin_id; }

    std::filesystem::path home_;
};

// Registers the full bundle with these masks when it is opened next in this process. Each test
// runs in a process of its own, so the masks last for the test.
inline void use_full_masks(std::uint32_t group, std::uint32_t group2) {
    auto hex = [](std::uint32_t bits) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", bits);
        return std::string(text);
    };
    ::setenv(full_group_variable, hex(group).c_str(), 1);
    ::setenv(full_group2_variable, hex(group2).c_str(), 1);
}

// Loads the bundle's only plug-in and describes it in `context`; each step must succeed.
inline host::Plugin* describe(host::Host& host, const std::string& bundle,
                              const std::string& context = kOfxImageEffectContextFilter) {
    auto opened = host.open_bundle(bundle);
    EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
    if (!opened || host.plugin_count() != 1) return nullptr;
    host::Plugin& plugin = host.plugin(0);
    EXPECT_EQ(plugin.load(), kOfxStatOK);
    EXPECT_EQ(plugin.describe(), kOfxStatOK);
    EXPECT_EQ(plugin.describe_in_context(context), kOfxStatOK);
    return &plugin;
}

inline const host::PropertySet* find_param(const host::Plugin& plugin, const std::string& name) {
    for (const auto& p : plugin.params())
        if (p.name == name) return p.props;
    return nullptr;
}

// A parameter as the host keeps its description: type and every property but pointers, as text.
struct Described {
    std::string name;
    std::string type;
    std::map<std::string, std::vector<std::string>> values;
    bool operator==(const Described&) const = default;
};

inline Described described(const host::ParamDescription& p) {
    Described d{p.name, p.type, {}};
    for (const auto& [key, value] : p.props->values()) {
        std::vector<std::string>& texts = d.values[key];
        for (int v : value.ints) texts.push_back(std::to_string(v));
        for (double v : value.doubles) texts.push_back(std::to_string(v));
        for (const std::string& v : value.strings) texts.push_back(v);
    }
    return d;
}

// Every parameter of the plug-in's last description, in order.
inline std::vector<Described> described(const host::Plugin& plugin) {
    std::vector<Described> out;
    for (const auto& p : plugin.params()) out.push_back(described(p));
    return out;
}

struct CommandResult {
    int status = -1;
    std::string out;  // stdout
};

// Runs a command of single-quoted arguments (none of the tests' holds a quote); stderr is dropped.
inline CommandResult run(const std::vector<std::string>& args) {
    std::string command;
    for (const auto& a : args) command += "'" + a + "' ";
    command += "2>/dev/null";
    CommandResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Every page test through the host runs in our host as it is and as an OFX 1.4-level host (no
// string choices, no vendor clip properties).
struct HostLevel {
    const char* name;
    bool level_1_4;
};
inline const HostLevel kHostLevels[] = {{"OurHost", false}, {"Ofx14Host", true}};
inline host::HostOptions options_for(const HostLevel& level) {
    return level.level_1_4 ? host::ofx_1_4_host() : host::HostOptions{};
}
inline std::string host_level_name(const ::testing::TestParamInfo<HostLevel>& info) {
    return info.param.name;
}

}  // namespace tamsolen::ofx::testing
