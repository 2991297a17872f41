// The support layer's dispatcher: whatever a plug-in throws in an action becomes a status, and
// the host carries on.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/host.h"

namespace {

using tamsolen::host::Host;
using tamsolen::host::Instance;

struct FaultCase {
    const char* name;
    const char* fault;   // TAMSOLEN_TEST_GAIN_FAULT
    const char* action;  // the action that must fail
    OfxStatus status;
};

class Dispatcher : public ::testing::TestWithParam<FaultCase> {
  protected:
    // The fault travels through the process environment, so it has to be cleared here or later
    // tests in the same process would load a plug-in that still fails.
    void TearDown() override { unsetenv("TAMSOLEN_TEST_GAIN_FAULT"); }
};

TEST_P(Dispatcher, AnExceptionInAnActionBecomesAStatus) {
    const FaultCase& c = GetParam();
    // Set before the bundle is opened, so the fault is in place for kOfxActionLoad, the earliest
    // action in the table.
    setenv("TAMSOLEN_TEST_GAIN_FAULT", c.fault, 1);
    Host host;
    ASSERT_TRUE(host.open_bundle(TAMSOLEN_TEST_GAIN_BUNDLE));
    auto& plugin = host.plugin(0);
    // The returned statuses are not checked here: in some rows one of these calls is the one that
    // fails, and the verdict is read from the host's records further down.
    plugin.load();
    plugin.describe();
    plugin.describe_in_context();
    // A failed kOfxActionCreateInstance yields no instance, so the render steps are skipped and
    // the test still reaches the status check.
    if (auto instance = plugin.create_instance()) {
        tamsolen::host::Image source({0, 0, 8, 8});
        instance->set_clip_image("Source", &source);
        // The changed_param row depends on this edit, the one step here that alters a parameter.
        instance->set_value("gain", {2.0});
        instance->begin_sequence(0, 0);
        instance->render(0);
        instance->end_sequence(0, 0);
    }
    auto status = host.records().last_status(c.action);
    ASSERT_TRUE(status.has_value()) << c.action;
    EXPECT_EQ(*status, c.status) << tamsolen::host::status_name(*status);
    // The host is still in business.
    EXPECT_EQ(plugin.unload(), kOfxStatOK);
}

// gtest builds each test's name from the lambda's result, so the `name` fields must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Faults, Dispatcher,
    ::testing::Values(FaultCase{"load", "load", kOfxActionLoad, kOfxStatFailed},
                      FaultCase{"describe_memory", "describe:memory", kOfxActionDescribe, kOfxStatErrMemory},
                      FaultCase{"describe_in_context_suite", "describeInContext:suite",
                                kOfxImageEffectActionDescribeInContext, kOfxStatErrUnsupported},
                      FaultCase{"create_instance_int", "createInstance:int", kOfxActionCreateInstance,
                                kOfxStatErrUnknown},
                      FaultCase{"changed_param", "changedParam", kOfxActionInstanceChanged, kOfxStatFailed},
                      FaultCase{"begin_sequence_memory", "beginSequenceRender:memory",
                                kOfxImageEffectActionBeginSequenceRender, kOfxStatErrMemory},
                      FaultCase{"render", "render", kOfxImageEffectActionRender, kOfxStatFailed},
                      FaultCase{"render_int", "render:int", kOfxImageEffectActionRender, kOfxStatErrUnknown}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DispatcherUnknown, UnknownActionsGetTheDefaultReply) {
    Host host;
    ASSERT_TRUE(host.open_bundle(TAMSOLEN_TEST_GAIN_BUNDLE));
    // Straight through the plug-in's entry point, as another host would.
    const OfxHost* ofx_host = host.ofx_host();
    ASSERT_NE(ofx_host, nullptr);
    auto& plugin = host.plugin(0);
    ASSERT_EQ(plugin.load(), kOfxStatOK);
    OfxPluginEntryPoint* entry = plugin.ofx_plugin()->mainEntry;
    // The handle is null in both calls: an unknown action name gets the default reply all the
    // same, while a missing name is an error.
    EXPECT_EQ(entry("OfxActionNobodyKnows", nullptr, nullptr, nullptr), kOfxStatReplyDefault);
    EXPECT_EQ(entry(nullptr, nullptr, nullptr, nullptr), kOfxStatErrBadHandle);
    // An instance action without an instance is refused, not followed.
    EXPECT_EQ(entry(kOfxImageEffectActionRender, nullptr, nullptr, nullptr), kOfxStatErrBadHandle);
}

TEST(PluginBinary, ExportsOnlyTheTwoEntryPoints) {
    std::string binary =
        std::string(TAMSOLEN_TEST_GAIN_BUNDLE) + "/Contents/Linux-x86-64/TamsolenTestGain.ofx";
    // RTLD_NOW makes an unresolved symbol fail here, RTLD_LOCAL keeps the plug-in's symbols out of
    // later global lookups, and RTLD_NODELETE leaves the library mapped after dlclose.
    void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, kOfxGetNumberOfPluginsSymbol), nullptr);
    EXPECT_NE(dlsym(library, kOfxGetPluginSymbol), nullptr);
    // The support layer linked into the plug-in stays private to it.
    EXPECT_EQ(dlsym(library, "_ZN3OFX25throwSuiteStatusExceptionEi"), nullptr);
    // dlsym takes mangled names, which encode the parameter types, so these strings have to follow
    // any change to the functions' signatures.
    EXPECT_EQ(dlsym(library, "_ZN3OFX6Plugin12getPluginIDsERSt6vectorIPNS_13PluginFactoryESaIS3_EE"),
              nullptr);
    dlclose(library);
}

}  // namespace
