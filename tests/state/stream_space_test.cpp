/*
 * Pins down the default contents, byte layout and copy behaviour of the stream space record, and
 * the length rule of its text type. The layout test matters most to code outside C++, since it
 * ties matrix elements to fixed byte offsets. The other tests work through the members and compare
 * whole values, so they also depend on the record's equality operator.
 */
#include "gpu/colour/stream_space.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tamsolen {
namespace {

// Exact float comparison is fine here because 0 and 1 are represented without rounding.
void expect_identity(const _TSLN_StreamSpace_::Matrix& matrix) {
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t column = 0; column < 4; ++column)
            EXPECT_EQ(matrix(row, column), row == column ? 1.0f : 0.0f);
}

TEST(StreamSpace, DefaultIsRec709WithIdentityTransforms) {
    const _TSLN_StreamSpace_ space;
    EXPECT_EQ(space.type, TSLN_TransformSpace);
    EXPECT_FALSE(space.expandable);
    EXPECT_TRUE(space.transform_func.is_identity);
    expect_identity(space.transform_func.forward_matrix);
    expect_identity(space.transform_func.inverse_matrix);
    EXPECT_EQ(space.transform_func.gamma, _TSLN_StreamSpace_::Gamma{});
    EXPECT_EQ(space.transform_func.curve, _TSLN_StreamSpace_::Curve{});
    EXPECT_TRUE(space.transform_lut.is_identity);
    // Compares contents, not addresses, so a default space may hold its own copy of the identity
    // parameters.
    EXPECT_EQ(space.transform_lut.forward, stream_space_transform_lut_identity());
    EXPECT_EQ(space.transform_lut.inverse, stream_space_transform_lut_identity());
    EXPECT_EQ(space.id, "rec_709_g22");
    EXPECT_EQ(space.name, "Rec.709");
}

TEST(StreamSpace, IdentityLutReferenceIsOneZeroEntryNotEnabled) {
    const lut::params& identity = stream_space_transform_lut_identity();
    EXPECT_FALSE(identity.enabled);
    EXPECT_EQ(identity.size, 1u);
    EXPECT_EQ(identity.channels, 4u);
    // Must stop the test on null, because the loop below dereferences the pointer. One entry of
    // four channels gives the four floats it reads.
    ASSERT_NE(identity.data, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(identity.data[i], 0.0f);
}

// The kernels read the record as bytes: the matrices must be column-major at their offsets.
TEST(StreamSpace, MatricesAreColumnMajorAtTheirOffsets) {
    // An element's position is column * 4 + row, so (1, 0) is element 1 and (0, 3) is element 12.
    // Row-major storage would swap them to 4 and 3, and both reads would miss the written values.
    _TSLN_StreamSpace_ space;
    space.transform_func.forward_matrix(1, 0) = 5.0f;  // row 1, column 0: element 1
    space.transform_func.inverse_matrix(0, 3) = 7.0f;  // row 0, column 3: element 12
    const auto* bytes = reinterpret_cast<const unsigned char*>(&space);
    float read = 0;
    // Reads byte 84, which is 80 + 1 * 4; the second read is at byte 256, which is 208 + 12 * 4.
    // Copying the bytes out avoids reading a float through an unrelated pointer type.
    std::memcpy(&read, bytes + 80 + 1 * sizeof(float), sizeof(float));
    EXPECT_EQ(read, 5.0f);
    std::memcpy(&read, bytes + 208 + 12 * sizeof(float), sizeof(float));
    EXPECT_EQ(read, 7.0f);
}

TEST(StreamSpace, ACopyIsIndependentOfItsSource) {
    _TSLN_StreamSpace_ source;
    source.transform_func.forward_matrix(2, 2) = 3.0f;
    ASSERT_TRUE(source.id.assign("camera"));
    _TSLN_StreamSpace_ copy = source;
    EXPECT_EQ(copy, source);
    // Changes the source after copying, in a matrix and in a text, so storage shared between the
    // two would show up in the copy.
    source.transform_func.forward_matrix(2, 2) = 4.0f;
    ASSERT_TRUE(source.id.assign("other"));
    EXPECT_EQ(copy.transform_func.forward_matrix(2, 2), 3.0f);
    EXPECT_EQ(copy.id, "camera");
}

TEST(StreamSpaceText, TextThatDoesNotFitIsRefusedNotCut) {
    StreamSpaceText text;
    // A text of exactly capacity characters must still fit, so capacity counts usable characters
    // only.
    const std::string longest(StreamSpaceText::capacity, 'x');
    ASSERT_TRUE(text.assign(longest));
    EXPECT_EQ(text.view(), longest);

    // One character too many is refused as a whole, and the earlier text stays in place.
    EXPECT_FALSE(text.assign(longest + "y"));
    EXPECT_EQ(text.view(), longest);

    ASSERT_TRUE(text.assign("ab"));
    EXPECT_EQ(text.view(), "ab");  // a shorter text leaves nothing of the longer one behind
    // Empty text is a valid value, not a refusal, and it replaces what was there.
    ASSERT_TRUE(text.assign(""));
    EXPECT_EQ(text.view(), "");
}

}  // namespace
}  // namespace tamsolen
