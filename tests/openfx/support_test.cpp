/*
 * Checks how host status codes become C++ exceptions and how typed property access behaves on a
 * real host property set. The status test calls the translating function directly and needs no
 * suite. The property tests wrap the fixture's `host_set` in an OFX::PropertySet, whose calls go
 * through the global OFX::Private::gPropSuite; the fixture sets that pointer before each test and
 * clears it afterwards. One more test covers the initial values of the render arguments.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "host/property_set.h"
#include "openfx/support/ofxs.h"

namespace {

TEST(SuiteStatus, FailuresThrowAndRepliesDoNot) {
    for (OfxStatus ok : {kOfxStatOK, kOfxStatReplyYes, kOfxStatReplyNo, kOfxStatReplyDefault})
        EXPECT_NO_THROW(OFX::throwSuiteStatusException(ok));
    // Memory failure does not use the Suite type, so a handler that catches just
    // OFX::Exception::Suite misses it.
    EXPECT_THROW(OFX::throwSuiteStatusException(kOfxStatErrMemory), std::bad_alloc);
    // A code without a name, such as 4242, gets a catch-all text, while status() still returns the
    // number itself.
    const std::pair<OfxStatus, const char*> named[] = {
        {kOfxStatErrUnsupported, "kOfxStatErrUnsupported"},
        {kOfxStatFailed, "kOfxStatFailed"},
        {kOfxStatErrValue, "kOfxStatErrValue"},
        {kOfxStatErrImageFormat, "kOfxStatErrImageFormat"},
        {4242, "kOfxStatUnknown"},
    };
    for (const auto& [status, text] : named) {
        try {
            OFX::throwSuiteStatusException(status);
            ADD_FAILURE() << text;
        } catch (const OFX::Exception::Suite& e) {
            EXPECT_EQ(e.status(), status);
            EXPECT_STREQ(e.what(), text);
        }
    }
}

class SupportProperties : public ::testing::Test {
  protected:
    void SetUp() override { OFX::Private::gPropSuite = tamsolen::host::property_suite(); }
    void TearDown() override { OFX::Private::gPropSuite = nullptr; }
    tamsolen::host::PropertySet host_set;
};

TEST_F(SupportProperties, UnknownPropertiesAreReportedByName) {
    OFX::PropertySet props(host_set.handle());
    try {
        props.propGetInt(kOfxImageClipPropThumbnail);
        ADD_FAILURE();
    } catch (const OFX::Exception::PropertyUnknownToHost& e) {
        EXPECT_STREQ(e.what(), kOfxImageClipPropThumbnail);
    }
    // With false as the last argument the missing property gives 0 instead of throwing.
    EXPECT_EQ(props.propGetInt(kOfxImageClipPropThumbnail, 0, false), 0);
    EXPECT_FALSE(props.propExists(kOfxImageClipPropThumbnail));
}

TEST_F(SupportProperties, MultiValuedPropertiesGrowAndMismatchedTypesAreRefused) {
    OFX::PropertySet props(host_set.handle());
    props.propSetString(kOfxParamPropChoiceOption, "a", 0);
    // Setting at the current dimension appends: it is 1 after the first string, so "b" lands at
    // index 1. Index 5 in a list of two would leave a gap and is refused.
    props.propSetString(kOfxParamPropChoiceOption, "b", props.propGetDimension(kOfxParamPropChoiceOption));
    EXPECT_EQ(props.propGetDimension(kOfxParamPropChoiceOption), 2);
    EXPECT_EQ(props.propGetString(kOfxParamPropChoiceOption, 1), "b");
    EXPECT_THROW(props.propSetString(kOfxParamPropChoiceOption, "z", 5), OFX::Exception::Suite);
    EXPECT_THROW(props.propGetInt(kOfxParamPropChoiceOption), OFX::Exception::PropertyValueIllegalToHost);
    props.propReset(kOfxParamPropChoiceOption);
    EXPECT_EQ(props.propGetDimension(kOfxParamPropChoiceOption), 0);
}

TEST(SupportArguments, RenderArgumentsStartWithNoGpu) {
    OFX::RenderArguments args{};
    EXPECT_FALSE(args.isEnabledMetalRender || args.isEnabledCudaRender || args.isEnabledOpenCLRender);
    EXPECT_EQ(args.pMetalCmdQ, nullptr);
    EXPECT_EQ(args.time, 0.0);
}

}  // namespace
