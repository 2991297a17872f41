/*
 * Exercises a StreamInput through its add call and its lookups by index, id and name. The fixture
 * adds four spaces before each test, and the tests rely on that order: positions 0 to 2 keep the
 * default type and position 3 is the camera. Misses are checked on the filled list and on an empty
 * one, where a search gives not_found and a bad index gives a default space.
 */
#include "state/stream_input.h"

#include <gtest/gtest.h>

#include <string>

namespace tamsolen::processor {
namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. A refused text fails the test, but the space is still returned.
_TSLN_StreamSpace_ make_space(const std::string& id, const std::string& name, bool expandable = true) {
    _TSLN_StreamSpace_ space;
    EXPECT_TRUE(space.id.assign(id));
    EXPECT_TRUE(space.name.assign(name));
    space.expandable = expandable;
    return space;
}

class StreamInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on a partly
        // filled list.
        ASSERT_TRUE(inputs.add(make_space("rec_709_g22", "Rec.709")));
        ASSERT_TRUE(inputs.add(make_space("rec_2020_g22", "Rec.2020")));
        ASSERT_TRUE(inputs.add(make_space("apple_gamma", "Apple Gamma 2.0")));
        _TSLN_StreamSpace_ camera = make_space("camera", "Choose Camera");
        camera.type = TSLN_CameraInput;
        ASSERT_TRUE(inputs.add(camera));
    }

    StreamInput inputs;
};

TEST_F(StreamInputTest, FindsEachEntryByIndexIdAndName) {
    ASSERT_EQ(inputs.sources_size(), 4u);
    for (std::size_t index = 0; index < inputs.sources_size(); ++index) {
        const _TSLN_StreamSpace_& space = inputs.get_source_by_index(index);
        SCOPED_TRACE(space.id.str());
        // Comparing addresses shows that both accessors reach the same stored element, not equal
        // copies.
        EXPECT_EQ(&space, &inputs.get_source()[index]);
        EXPECT_EQ(inputs.get_source_index_by_id(space.id.str()), index);
        EXPECT_EQ(inputs.get_source_index_by_name(space.name.str()), index);
    }
    EXPECT_EQ(inputs.get_source_by_index(3).type, TSLN_CameraInput);
}

TEST_F(StreamInputTest, UnknownEntriesAreReportedAndAnswerTheFallback) {
    EXPECT_EQ(inputs.get_source_index_by_id("aces_cct_ap1"), StreamInput::not_found);
    EXPECT_EQ(inputs.get_source_index_by_name("ACEScct (AP1)"), StreamInput::not_found);
    EXPECT_EQ(inputs.get_source_index_by_id("Camera"), StreamInput::not_found);  // exact, case-sensitive
    EXPECT_EQ(inputs.get_source_index_by_id(""), StreamInput::not_found);
    EXPECT_EQ(inputs.get_source_index_by_id(std::string(100, 'x')), StreamInput::not_found);

    // With four entries, 4 is the first index past the end. Including not_found shows that a
    // failed search result can be passed straight on as an index.
    for (std::size_t index : {inputs.sources_size(), StreamInput::not_found, std::size_t{1000}}) {
        const _TSLN_StreamSpace_& space = inputs.get_source_by_index(index);
        EXPECT_EQ(space, _TSLN_StreamSpace_{});
        EXPECT_NE(&space, &inputs.get_source()[0]);  // the fallback, not the listed Rec.709
    }
}

TEST_F(StreamInputTest, SecondSpaceWithAListedIdIsRefused) {
    // Name, type and expandable all differ from the listed entry, so the comparison below can
    // reveal a partial overwrite.
    _TSLN_StreamSpace_ other = make_space("rec_2020_g22", "Another name", false);
    other.type = TSLN_CameraInput;
    EXPECT_FALSE(inputs.add(other));
    ASSERT_EQ(inputs.sources_size(), 4u);
    EXPECT_EQ(inputs.get_source_by_index(1), make_space("rec_2020_g22", "Rec.2020"));
}

TEST_F(StreamInputTest, SameNameFindsTheFirst) {
    // The new id lets this entry in at index 4 despite the repeated name; the name search still
    // answers 0.
    ASSERT_TRUE(inputs.add(make_space("rec_709_alt", "Rec.709")));
    EXPECT_EQ(inputs.get_source_index_by_name("Rec.709"), 0u);
}

TEST(StreamInputEmpty, LookupsMissAndIndexZeroIsTheFallback) {
    const StreamInput inputs;
    EXPECT_EQ(inputs.sources_size(), 0u);
    EXPECT_EQ(inputs.get_source_index_by_id("rec_709_g22"), StreamInput::not_found);
    EXPECT_EQ(inputs.get_source_index_by_name("Rec.709"), StreamInput::not_found);
    // Index 0 equals the size here, so it is already out of range.
    EXPECT_EQ(inputs.get_source_by_index(0), _TSLN_StreamSpace_{});
}

}  // namespace
}  // namespace tamsolen::processor
