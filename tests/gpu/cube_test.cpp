/*
 * Feeds cube text to the stream reader of `CubeParser` and checks either the table it yields or
 * the error it throws. `read_error` turns the exception into a value, so success and failure can
 * be tested in the same way. Good files are compared entry by entry; a parameterised table then
 * pairs broken texts with the exact code and message. The last test changes the locale of the
 * whole process and has to put it back.
 */
#include "gpu/lut/cube.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>
#include <string>

#include "foundation/error.h"

using namespace tamsolen;

namespace {

// The corners of a two-point cube, red changing fastest. Tests below rely on the first line being
// six characters and on the digits being only 0 and 1.
const std::string kEightEntries =
    "0 0 0\n1 0 0\n0 1 0\n1 1 0\n"
    "0 0 1\n1 0 1\n0 1 1\n1 1 1\n";

// The error the reader throws for `text`, or success when it reads it.
Error read_error(const std::string& text, CubeParser& cube) {
    // Catches `Error` alone; any other exception passes through and fails the test. The result
    // converts to false on success, hence the ASSERT_FALSE in the callers.
    std::istringstream in(text);
    try {
        in >> cube;
    } catch (const Error& e) {
        return e;
    }
    return Error::ok();
}
// For callers that want only the error; the table is thrown away.
Error read_error(const std::string& text) {
    CubeParser cube;
    return read_error(text, cube);
}

}  // namespace

TEST(CubeReader, AValidTwoPointTableLoadsExactly) {
    CubeParser cube;
    // One good file with many variations: a comment, a blank line, a title, one CR LF ending, an
    // exponent and a last line without a newline.
    const std::string text =
        "# comment\n\nTITLE \"two\"\nLUT_3D_SIZE 2\r\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 2\n"
        "0 0 0\n0.25 0 0\n0 0.5 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1e0 0.125";
    ASSERT_FALSE(read_error(text, cube));
    EXPECT_EQ(cube.lut_size, 2u);
    // Each entry is stored as four floats, the fourth being 1, so eight entries make 32 values.
    const std::vector<float> expected{0, 0, 0, 1, 0.25f, 0, 0, 1, 0, 0.5f, 0, 1, 1, 1, 0,      1,
                                      0, 0, 1, 1, 1,     0, 1, 1, 0, 1,    1, 1, 1, 1, 0.125f, 1};
    EXPECT_EQ(cube.data, expected);
    EXPECT_EQ(cube.domain_max[2], 2.0f);
}

TEST(CubeReader, CrLfLinesReadLikeLfLines) {
    CubeParser lf, crlf;
    std::string text = "LUT_3D_SIZE 2\n" + kEightEntries;
    ASSERT_FALSE(read_error(text, lf));
    std::string with_cr;
    // Puts a carriage return before each newline and leaves the other characters alone.
    for (char c : text) with_cr += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_FALSE(read_error(with_cr, crlf));
    EXPECT_EQ(lf.data, crlf.data);
}

// Numbers written with a leading "+" read as the same numbers.
TEST(CubeReader, ALeadingPlusIsPartOfTheNumber) {
    CubeParser plain, signed_;
    ASSERT_FALSE(read_error("LUT_3D_SIZE 2\nDOMAIN_MAX 1 1 2\n" + kEightEntries, plain));
    std::string with_plus = "LUT_3D_SIZE +2\nDOMAIN_MAX +1 1 +2e0\n";
    // Turns each 1 into +1, so "1 0 0" becomes "+1 0 0". This works only because no number in the
    // entries has more than one digit.
    for (char c : kEightEntries) with_plus += c == '1' ? std::string("+1") : std::string(1, c);
    ASSERT_FALSE(read_error(with_plus, signed_));
    EXPECT_EQ(signed_.lut_size, 2u);
    EXPECT_EQ(signed_.data, plain.data);
    EXPECT_EQ(signed_.domain_max, plain.domain_max);
}

struct Mutation {
    // Becomes the test's name, so it must be unique within the table and hold only letters, digits
    // or underscores.
    const char* label;
    std::string text;
    // In the table, 300 marks the 1D and 2D formats and 504 the other failures.
    int code;
    std::string message;
    // GoogleTest finds this through the argument's type and prints the label instead of the raw
    // bytes of the struct.
    friend void PrintTo(const Mutation& m, std::ostream* os) { *os << m.label; }
};

class CubeMutations : public ::testing::TestWithParam<Mutation> {};

TEST_P(CubeMutations, EachGivesItsError) {
    const Mutation& m = GetParam();
    const Error e = read_error(m.text);
    EXPECT_EQ(e.value(), m.code);
    EXPECT_EQ(e.message(), m.message);
}

// Entry counts are checked against the cube of the size: size 2 needs 2 * 2 * 2 = 8, so both 2 and
// 9 entries fail.
INSTANTIATE_TEST_SUITE_P(
    Table, CubeMutations,
    ::testing::Values(
        Mutation{"MissingSize", kEightEntries, 504, "Tamsolen error: 3D lut has 0 size..."},
        Mutation{"EmptyText", "", 504, "Tamsolen error: 3D lut has 0 size..."},
        Mutation{"SizeZero", "LUT_3D_SIZE 0\n" + kEightEntries, 504, "Tamsolen error: 3D lut has 0 size..."},
        Mutation{"SizeOne", "LUT_3D_SIZE 1\n0 0 0\n", 504,
                 "Tamsolen error: 3D lut size is not correct at line: 1"},
        Mutation{"SizeHuge", "# big\nLUT_3D_SIZE 1000000\n", 504,
                 "Tamsolen error: 3D lut size is not correct at line: 2"},
        Mutation{"SizeOverflowing", "LUT_3D_SIZE 99999999999999999999999\n", 504,
                 "Tamsolen error: 3D lut size is not correct at line: 1"},
        Mutation{"SizeWithoutValue", "LUT_3D_SIZE\n", 504,
                 "Tamsolen error: 3D lut size is not correct at line: 1"},
        Mutation{"SizeNotANumber", "lut_3d_size two\n", 504,
                 "Tamsolen error: 3D lut size is not correct at line: 1"},
        Mutation{"SizeNegative", "LUT_3D_SIZE -2\n", 504,
                 "Tamsolen error: 3D lut size is not correct at line: 1"},
        Mutation{"OneDimensional", "LUT_1D_SIZE 16\n", 300, "1D Cube format is not supported"},
        Mutation{"TwoDimensional", "LUT_2D_SIZE 16\n", 300, "2D Cube format is not supported"},
        Mutation{"ShortData", "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n", 504,
                 "Tamsolen error: 3D lut has 2 entries, size 2 needs 8"},
        Mutation{"LongData", "LUT_3D_SIZE 2\n" + kEightEntries + "0.5 0.5 0.5\n", 504,
                 "Tamsolen error: 3D lut has 9 entries, size 2 needs 8"},
        Mutation{"CommaDecimal", "LUT_3D_SIZE 2\n0,5 0 0\n", 504,
                 "Tamsolen error: 3D lut data [0,5 0 0] is not correct at line: 2"},
        Mutation{"TwoValues", "LUT_3D_SIZE 2\n0.5 0\n", 504,
                 "Tamsolen error: 3D lut data [0.5 0] is not correct at line: 2"},
        Mutation{"JunkLine", "LUT_3D_SIZE 2\n  hello cube world  \n", 504,
                 "Tamsolen error: 3D lut data [hello cube world] is not correct at line: 2"},
        Mutation{"TwoSigns", "LUT_3D_SIZE 2\n+-0.5 0 0\n", 504,
                 "Tamsolen error: 3D lut data [+-0.5 0 0] is not correct at line: 2"},
        Mutation{"PlusAlone", "LUT_3D_SIZE 2\n+ 0 0\n", 504,
                 "Tamsolen error: 3D lut data [+ 0 0] is not correct at line: 2"},
        Mutation{"SizeTwoPluses", "LUT_3D_SIZE ++2\n", 504,
                 "Tamsolen error: 3D lut size is not correct at line: 1"},
        Mutation{"NotFinite", "LUT_3D_SIZE 2\nnan 0 0\n", 504,
                 "Tamsolen error: 3D lut data [nan 0 0] is not correct at line: 2"},
        Mutation{"InputRange", "LUT_3D_INPUT_RANGE 0 1\n", 504,
                 "Tamsolen error: 3D lut data [LUT_3D_INPUT_RANGE 0 1] is not correct at line: 1"},
        Mutation{"DomainTwoValues", "DOMAIN_MIN 0 0\n", 504,
                 "Tamsolen error: 3D lut domain min is not correct at line: 1"},
        Mutation{"DomainNotANumber", "\nDOMAIN_MAX 1 x 1\n", 504,
                 "Tamsolen error: 3D lut domain max is not correct at line: 2"}),
    [](const ::testing::TestParamInfo<Mutation>& info) { return std::string(info.param.label); });

// A decimal mark of comma, as many locales have.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

// Under a locale whose decimal mark is a comma the reader still takes points, and only points.
TEST(CubeReader, TheProcessLocaleChangesNothing) {
    // The locale owns the facet and deletes it, so the `new` needs no matching delete. Streams
    // made from here on pick this locale up, including the one in `read_error`. Having no name, it
    // leaves the C locale as it was, which is why that is set separately.
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    // The C library's locale too, where one with a comma is installed.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) break;
    CubeParser cube;
    // Skips the six characters of the first entry, "0 0 0" and its newline, so the table still has
    // eight.
    EXPECT_FALSE(read_error("LUT_3D_SIZE 2\n0.5 0 0\n" + kEightEntries.substr(6), cube));
    EXPECT_EQ(cube.data[0], 0.5f);
    // The comma is refused even while it is the decimal mark of the current locale.
    EXPECT_EQ(read_error("LUT_3D_SIZE 2\n0,5 0 0\n").value(), 504);
    // Both settings are process-wide and would carry over into later tests. The checks above use
    // EXPECT, which does not return early, so a failed one still gets here.
    std::locale::global(std::locale::classic());
    std::setlocale(LC_NUMERIC, "C");
}
