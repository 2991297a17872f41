/*
 * Checks how a State is written as a JSON document and read back. A stored golden document fixes
 * the exact text of the default state, and the other documents are mostly edits of it. Each table
 * row names an edit and either the state it must give or the error it must cause. Reads usually
 * start from a state with unusual values, which shows the fields that were not read, and a failed
 * read must leave that state as it was. Numbers in unusual but legal forms are tried both in a
 * field that is read and in an unknown key.
 */
#include "state/state_json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "profiles/profile_info_protocol.h"

namespace tamsolen {

// Failures show the state as its document.
void PrintTo(const State& state, std::ostream* out) {
    *out << "\n";
    (void)state_json::write(*out, state);
}

namespace {

using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;

// The document of a default state, written once by the code and checked by eye against the format.
std::string golden_text() {
    std::ifstream in(TAMSOLEN_SOURCE_DIR "/tests/state/fixtures/default_state.json", std::ios::binary);
    // Reports a golden file that cannot be opened at the point of reading. Without this, the empty
    // text would show up later as a confusing mismatch.
    EXPECT_TRUE(in.good());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string write_text(const State& state) {
    std::ostringstream out;
    const Error error = state_json::write(out, state);
    // Writing is expected to succeed wherever this is used, so the error is checked here.
    // read_text returns its error instead, because many tests expect one.
    EXPECT_FALSE(error) << error.message();
    return out.str();
}

Error read_text(const std::string& text, State& state) {
    std::istringstream in(text);
    return state_json::read(in, state);
}

// A state whose stored values differ from the defaults wherever a record version decides whether a
// field is read, so that a field left unread shows.
State before_restore() {
    // A field that a later record version adds belongs here with a value other than its default.
    // Otherwise its version row would pass whether or not the field was read.
    State state;
    state.input.wb.tint.value = 33;
    state.input.precision_half = false;
    state.input.space_active = false;
    state.film.compensate_paper = true;
    state.film_compression.enabled = true;
    state.print.cineon_print_space = true;
    state.print.print_media.iso_index = 7;
    state.print.print_media.compensate_paper = true;
    state.print.toning.enabled = true;
    state.grain.resolution_factor.value = 11;
    state.grain.resolution_type = State::Grain::ResolutionType{2};
    state.grain.type = 3;
    state.halation.smoothness.value = 9;
    state.output.space_active = false;
    state.output.false_colors.scale_enabled = false;
    state.output.clipping_colors.enabled = true;
    // Never stored: a restore keeps them.
    state.blur.enabled = true;
    state.grain.present = false;
    state.output.clipping_colors.low_level = 0.5f;
    return state;
}

// The default state with what a restore keeps of the state it reads into.
State default_restored_into(const State& before) {
    // Of the clipping colours just low_level is carried over, because enabled is part of the
    // document and is read from it.
    State expected;
    expected.blur = before.blur;
    expected.grain.present = before.grain.present;
    expected.output.clipping_colors.low_level = before.output.clipping_colors.low_level;
    return expected;
}

TEST(StateJson, DefaultStateIsWrittenAsTheGoldenDocument) {
    // Compared as text, so key order, indentation and the form of the numbers all count. A
    // deliberate change of format needs a new golden file.
    EXPECT_EQ(write_text(State()), golden_text());
}

TEST(StateJson, GoldenDocumentReadsBackToTheDefaultState) {
    // Starts from changed values and not from a default state, where a field the reader skipped
    // would already hold the right value.
    State state = before_restore();
    const State expected = default_restored_into(state);
    const Error error = read_text(golden_text(), state);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(state, expected);
}

TEST(StateJson, ChangedStateReadsBackToItself) {
    State state;
    state.enabled = false;
    state.input.enabled = true;
    state.input.space.type = TSLN_CameraInput;
    ASSERT_TRUE(state.input.space.id.assign("camera"));
    ASSERT_TRUE(state.input.space.name.assign("Choose Camera"));
    state.input.space.expandable = true;
    state.input.space.transform_func.is_identity = false;
    state.input.camera.exposure.compensation = -1.25f;
    state.input.ca_reduction.amount = {12.5f, -10, 110, 0, 1};
    state.input.wb.temperature.value = -0.8f;
    state.film.iso_index = 250;
    state.film.profile.id = "kodak-vision3-250d";
    state.film.profile.normalize = false;
    // Set by hand because assigning the identifier leaves the hash alone, while reading makes it
    // from the identifier. Without this line the restored state would differ.
    state.film.profile.id_hash = network::ProfileInfoProtocol::get_hash(state.film.profile.id);
    state.film_compression.white_point.value = 77;
    state.expand.value = {1, 0.3f};
    state.expand.clipping = {0.25f, 0.125f};
    state.print.print_model = 201;
    state.print.color_head.blending.mode = 3;
    state.print.color_head.colors_gang = true;
    state.print.toning.midtones.value = -64;
    state.print.print_media.profile.id = "kodak:endura-glossy:paper";
    state.print.print_media.profile.id_hash =
        network::ProfileInfoProtocol::get_hash(state.print.print_media.profile.id);
    state.grain.canvas_size = {1920, 1080};
    state.grain.type = -1;  // written as an unsigned number, read back to the same bits
    state.halation.mask_view = {true, 0.4f};
    state.bloom.bloom.thresholds.value = 91;
    state.bloom.bloom.inverse_mask.edge_radius = 7;
    state.vignette.gradient.feather.value = 3;
    state.vignette.position = {{0.1f, -0.7f}, true};
    state.film_breath.period = 9;
    state.film_breath.color.impact.value = 66;
    state.gate_weave.rotate.impact.max = 200;
    state.gate_weave.angle = 0.001f;
    state.output.opacity.value = 0;
    state.output.false_colors.enabled = true;
    state.export_options.options.resolution = 0;
    state.export_options.enabled.gate_weave = true;

    // A fresh state is enough here, since the fields changed above are all stored ones. A field
    // that is not stored would come back with its default and break the comparison.
    State restored;
    const Error error = read_text(write_text(state), restored);
    ASSERT_FALSE(error) << error.message();
    EXPECT_EQ(restored, state);
}

TEST(StateJson, WritingToAFailedStreamIsAnError) {
    std::ostringstream out;
    // The stream has failed before the first character, so the error has to come from checking the
    // stream and not from the state.
    out.setstate(std::ios::badbit);
    const Error error = state_json::write(out, State());
    EXPECT_EQ(error.value(), 400);
}

// An edit of the golden document, and what reading it must give: the state it was read into with
// `expect` applied to the default state, or, when `error_text` is set, error 400 naming the cause
// and the state untouched.
struct PresetRow {
    const char* name;
    // Works on the text and not on parsed JSON, so a row can also cut the document short or
    // replace it with something that does not parse.
    std::function<std::string(std::string)> edit;
    std::function<void(State& expected, const State& before)> expect;
    // Null means that the read must succeed. Rows with a text here leave expect empty, and calling
    // an empty std::function throws, so the test looks at this member first.
    const char* error_text = nullptr;
};

// Turns an edit of the "state" object into an edit of the whole text. The edit is captured by
// value because the returned function is kept in the table long after the argument is gone.
std::function<std::string(std::string)> json_edit(std::function<void(Json&)> edit) {
    return [edit](std::string text) {
        Json json = Json::parse(text);
        edit(json["state"]);
        return json.dump(4);
    };
}

// Reverses one level and leaves nested objects as they are. It depends on ordered_json keeping the
// order of insertion; the plain json type would sort the keys again and the row would test
// nothing.
Json reversed(const Json& object) {
    Json result = Json::object();
    for (auto it = object.rbegin(); it != object.rend(); ++it) result[it.key()] = it.value();
    return result;
}

const std::vector<PresetRow> preset_rows = {
    {"unchanged", json_edit([](Json&) {}), [](State&, const State&) {}},
    {"unknown keys anywhere", json_edit([](Json& s) {
         // The four additions stand at different depths: beside the records, inside a record,
         // inside a profile reference and inside a single option.
         s["colour_science"] = {{"x", 1}};
         s["input"]["later_flag"] = true;
         s["film"]["profile"]["origin"] = "fetcher";
         s["grain_options"]["amount"]["step"] = 0.5;
     }),
     [](State&, const State&) {}},
    {"keys in another order", json_edit([](Json& s) {
         // The grain record is reversed before the state that contains it, so keys are out of
         // order on two levels.
         Json grain = reversed(s["grain_options"]);
         s["grain_options"] = grain;
         s = reversed(s);
     }),
     [](State&, const State&) {}},
    {"print record of version 2", json_edit([](Json& s) {
         // The document still holds the newer fields, but version 2 says not to read them. The iso
         // index therefore stays at the 7 it had before and does not become 400.
         s["print_options"]["cereal_class_version"] = 2;
         s["print_options"]["print_media"]["iso_index"] = 400;
         s["print_options"]["toning"]["enabled"] = true;
     }),
     [](State& expected, const State& before) {
         // Field by field: assigning the whole record would make the reference's hash again.
         expected.print.print_media.iso_index = before.print.print_media.iso_index;
         expected.print.print_media.compensate_paper = before.print.print_media.compensate_paper;
         expected.print.toning = before.print.toning;
     }},
    {"input record of version 1", json_edit([](Json& s) { s["input"]["cereal_class_version"] = 1; }),
     [](State& expected, const State& before) {
         // The document has values for these three as well. The version number, not the presence
         // of a key, decides what is read.
         expected.input.wb = before.input.wb;
         expected.input.precision_half = before.input.precision_half;
         expected.input.space_active = before.input.space_active;
     }},
    // The paper is the second film profile in the document: it carries no version of its own and is
    // read with the film's.
    {"film profile record of version 1", json_edit([](Json& s) { s["film"]["cereal_class_version"] = 1; }),
     [](State& expected, const State& before) {
         expected.film.compensate_paper = before.film.compensate_paper;
         expected.print.print_media.compensate_paper = before.print.print_media.compensate_paper;
     }},
    {"grain record of version 1", json_edit([](Json& s) { s["grain_options"]["cereal_class_version"] = 1; }),
     [](State& expected, const State& before) {
         // Compared with the next row, this shows when the fields came in: version 2 reads the
         // resolution fields, and the type needs a version above 2.
         expected.grain.resolution_factor = before.grain.resolution_factor;
         expected.grain.resolution_type = before.grain.resolution_type;
         expected.grain.type = before.grain.type;
     }},
    {"grain record of version 2", json_edit([](Json& s) { s["grain_options"]["cereal_class_version"] = 2; }),
     [](State& expected, const State& before) { expected.grain.type = before.grain.type; }},
    {"halation record of version 1",
     json_edit([](Json& s) { s["halation_options"]["cereal_class_version"] = 1; }),
     [](State& expected, const State& before) { expected.halation.smoothness = before.halation.smoothness; }},
    {"output of version 2, false colours of version 1", json_edit([](Json& s) {
         // Lowers two versions at once. The nested false colours record has a version of its own,
         // apart from that of the output record around it.
         s["output"]["cereal_class_version"] = 2;
         s["output"]["false_colors"]["cereal_class_version"] = 1;
     }),
     [](State& expected, const State& before) {
         expected.output.false_colors.scale_enabled = before.output.false_colors.scale_enabled;
         expected.output.clipping_colors.enabled = before.output.clipping_colors.enabled;
     }},
    {"state of version 1 without film compression", json_edit([](Json& s) {
         // At version 1 the record is not asked for, so removing it is no error. In the row "a
         // missing record" below, the key is still asked for and its absence is refused.
         s["cereal_class_version"] = 1;
         s.erase("film_compression");
     }),
     [](State& expected, const State& before) { expected.film_compression = before.film_compression; }},
    {"a grain type beyond the signed range",
     json_edit([](Json& s) { s["grain_options"]["type"] = 4294967295u; }),
     [](State& expected, const State&) { expected.grain.type = -1; }},
    // Only the choice of profile comes from a preset; everything that names a file is derived later.
    {"a profile reference naming a file and folders", json_edit([](Json& s) {
         // Of these seven values just the identifier and normalize reach the state. The hash is
         // made from the identifier, not taken as 42, and the path, folders and existence flag
         // keep their defaults.
         Json& profile = s["film"]["profile"];
         profile["id"] = "kodak-vision3-250d";
         profile["is_exist"] = true;
         profile["normalize"] = false;
         profile["id_hash"] = 42;
         profile["local_path"] = "/../../../etc/passwd";
         profile["cache_dir_path"] = "/tmp/elsewhere/";
         profile["storage_dir_path"] = "/";
     }),
     [](State& expected, const State&) {
         expected.film.profile.id = "kodak-vision3-250d";
         expected.film.profile.normalize = false;
         expected.film.profile.id_hash = network::ProfileInfoProtocol::get_hash("kodak-vision3-250d");
     }},

    {"film without its version", json_edit([](Json& s) { s["film"].erase("cereal_class_version"); }), nullptr,
     "JSON Parsing failed - provided NVP (cereal_class_version) not found"},
    {"state without its enabled flag", json_edit([](Json& s) { s.erase("enabled"); }), nullptr,
     "JSON Parsing failed - provided NVP (enabled) not found"},
    {"a missing record", json_edit([](Json& s) { s.erase("grain_options"); }), nullptr,
     "JSON Parsing failed - provided NVP (grain_options) not found"},
    {"a profile reference without its path",
     json_edit([](Json& s) { s["print_options"]["print_media"]["profile"].erase("local_path"); }), nullptr,
     "JSON Parsing failed - provided NVP (local_path) not found"},
    {"no root key",
     [](std::string text) {
         // The content is complete and just the root key is spelled with a capital, so keys are
         // matched by exact case.
         Json json = Json::parse(text);
         return Json{{"State", json["state"]}}.dump();
     },
     nullptr, "JSON Parsing failed - provided NVP (state) not found"},
    {"a flag given as text", json_edit([](Json& s) { s["input"]["enabled"] = "yes"; }), nullptr,
     "rapidjson internal assertion failure: IsBool()"},
    {"a record given as a number", json_edit([](Json& s) { s["film"] = 5; }), nullptr,
     "rapidjson internal assertion failure: IsObject()"},
    {"a text given as a number", json_edit([](Json& s) { s["input"]["space.id"] = 709; }), nullptr,
     "rapidjson internal assertion failure: IsString()"},
    {"a whole number given as a fraction",
     json_edit([](Json& s) { s["print_options"]["print_model"] = 200.5; }), nullptr,
     "rapidjson internal assertion failure"},
    {"a negative hash", json_edit([](Json& s) { s["film"]["profile"]["id_hash"] = -1; }), nullptr,
     "rapidjson internal assertion failure"},
    {"a gradient that ends early",
     json_edit([](Json& s) { s["vignette_options"]["gradient"].erase("value1"); }), nullptr,
     "No more objects in input"},
    {"a space id too long for its slot",
     json_edit([](Json& s) { s["input"]["space.id"] = "an_identifier_of_30_characters"; }), nullptr,
     "longer than 23 characters"},
    {"a space name too long for its slot",
     json_edit([](Json& s) { s["input"]["space.name"] = "Rec.709 as the camera delivers it"; }), nullptr,
     "longer than 23 characters"},
    {"a document cut short", [](std::string text) { return text.substr(0, text.size() / 2); }, nullptr,
     "The state is not valid JSON"},
    {"an empty document", [](std::string) { return std::string(); }, nullptr, "The state is not valid JSON"},
    {"text that is not JSON", [](std::string) { return std::string("state = default"); }, nullptr,
     "The state is not valid JSON"},
    {"a document nested far too deep",
     [](std::string) { return std::string(200000, '[') + std::string(200000, ']'); }, nullptr,
     "nested deeper than 64 levels"},
};

TEST(StateJson, EditedPresetsRestoreByTheirVersionsOrFailLeavingTheStateAsItWas) {
    const std::string golden = golden_text();
    for (const PresetRow& row : preset_rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so a row that changes the state cannot affect the next.
        const State before = before_restore();
        State state = before;
        const Error error = read_text(row.edit(golden), state);
        if (row.error_text) {
            EXPECT_EQ(error.value(), 400);
            EXPECT_THAT(error.message(), HasSubstr(row.error_text));
            // The whole state is compared. An error found late in the document must not leave
            // behind the records read before it.
            EXPECT_EQ(state, before);
        } else {
            ASSERT_FALSE(error) << error.message();
            // Built from the default state and what a restore keeps; the row then adds its own
            // differences. An expectation of no difference is an empty function, not a null one.
            State expected = default_restored_into(before);
            row.expect(expected, before);
            EXPECT_EQ(state, expected);
        }
    }
}

// Numbers as a hand-edited preset may hold them, every one legal JSON. The JSON library's
// full-precision conversion ran into undefined behaviour on a zero with a large exponent, in the
// structure check and in the archive; now each is read correctly rounded or refused by name.
struct NumberRow {
    const char* name;
    // Kept as text because a JSON library would write the number in its own form, and the unusual
    // spelling is what is being tested.
    const char* text;    // put in place of the print density, a float
    // A float, so the value read is rounded to one: 4.9e-324 is a valid double but becomes 0.
    float expected = 0;  // the print density read, when the row is not refused
    const char* error_text = nullptr;
};

// Too small and too large are treated differently. 1e-400 becomes zero and keeps its sign, while
// 1e309 is refused with its text in the message. The row with the long fraction has its 1 in the
// 48th decimal place, so e48 brings it back to 1.0. The refusals start close to the limit: the
// largest double is about 1.7976931348623157e308, and the first refused number ends in 9 where
// that ends in 7.
const std::vector<NumberRow> number_rows = {
    {"a zero with a large exponent", "0e39", 0.0f},
    {"a negative zero with a huge exponent", "-0e999", -0.0f},
    {"a zero whose exponent overflows an integer", "0E+400000000000000000000", 0.0f},
    {"a zero with a fraction and a large exponent", "0.000e309", 0.0f},
    {"a number below the least double", "1e-400", 0.0f},
    {"a negative number below the least double", "-1e-400", -0.0f},
    {"the least double, below the least float", "4.9e-324", 0.0f},
    {"an exponent with its sign", "2.5E+1", 25.0f},
    {"a negative exponent", "25e-1", 2.5f},
    {"leading zeros of the fraction against the exponent",
     "0.000000000000000000000000000000000000000000000001e48", 1.0f},
    {"more digits than a double holds", "123456789012345678901234567890e-29", 1.2345679f},
    {"an integer longer than 64 bits", "123456789012345678901234567890", 1.2345679e29f},
    {"a number just above the largest double", "1.7976931348623159e308", 0, "too large to read"},
    {"a number beyond the largest double", "1e309", 0, "too large to read: 1e309"},
    {"a negative number beyond the largest double", "-1e309", 0, "too large to read: -1e309"},
    {"an exponent that overflows an integer", "1e99999999999999999999", 0, "too large to read"},
};

std::string with_print_density(std::string text, const std::string& number) {
    // Has to match the golden document character for character. If the field were written
    // differently, find would return npos and replace would throw.
    const std::string field = "\"print_density\": 4.0";
    text.replace(text.find(field), field.size(), "\"print_density\": " + number);
    return text;
}

// Each number also stands in a key the archive never asks for, where only the structure check reads it.
std::string with_extra_number(std::string text, const std::string& number) {
    const std::string root = "\"state\": {";
    // Goes directly after the opening brace, so the comma at the end separates it from the first
    // key of the state.
    text.insert(text.find(root) + root.size(), "\"extra\": [" + number + "],");
    return text;
}

TEST(StateJson, NumbersOfEveryFormReadCorrectlyOrAreRefusedByName) {
    const std::string golden = golden_text();
    for (const NumberRow& row : number_rows) {
        SCOPED_TRACE(row.name);
        const State before = before_restore();
        // A refused number must be refused in both places, even under a key that nothing reads.
        for (const std::string& text :
             {with_print_density(golden, row.text), with_extra_number(golden, row.text)}) {
            State state = before;
            const Error error = read_text(text, state);
            if (row.error_text) {
                EXPECT_EQ(error.value(), 400);
                EXPECT_THAT(error.message(), HasSubstr(row.error_text));
                EXPECT_EQ(state, before);
                continue;
            }
            ASSERT_FALSE(error) << error.message();
            State expected = default_restored_into(before);
            // In the second document the print density is untouched and keeps the default, so the
            // row's value is expected in the first one alone.
            if (text.find("\"extra\"") == std::string::npos) expected.print.print_density = row.expected;
            EXPECT_EQ(state, expected);
            // Negative zero compares equal to zero, so the comparison of the states cannot notice
            // a lost sign.
            EXPECT_EQ(std::signbit(state.print.print_density), std::signbit(expected.print.print_density));
        }
    }
}

TEST(StateJson, AFractionOrExponentIsNoWholeNumber) {
    // 3e0 and 3.0 both equal the 3 they replace, yet a field for whole numbers refuses them. The
    // form counts, and 0e39 must not turn into a plain 0 on the way.
    for (const char* number : {"0e39", "3e0", "3.0"}) {
        SCOPED_TRACE(number);
        std::string text = golden_text();
        const std::string field = "\"period\": 3";
        text.replace(text.find(field), field.size(), "\"period\": " + std::string(number));
        State state;
        const Error error = read_text(text, state);
        EXPECT_EQ(error.value(), 400);
        EXPECT_THAT(error.message(), HasSubstr("rapidjson internal assertion failure"));
    }
}

// The numbers written afresh are of other lengths; the structure check's errors still point into the
// document as it was given.
TEST(StateJson, ErrorsAfterRewrittenNumbersPointIntoTheDocumentAsGiven) {
    // Integers of the same lengths are read as they stand.
    const std::string rewritten = with_extra_number(golden_text(), "0e39, 1e-400, -0.5E+2, tru");
    // The replacements match in length: "0e39" and "1111" have 4 characters, "1e-400" and "111111"
    // 6, "-0.5E+2" and "-111111" 7. The broken word "tru" thus stands at the same offset in both
    // documents.
    const std::string as_they_stand = with_extra_number(golden_text(), "1111, 111111, -111111, tru");
    State state;
    const Error error = read_text(rewritten, state);
    EXPECT_EQ(error.value(), 400);
    EXPECT_THAT(error.message(), HasSubstr("The state is not valid JSON"));
    // The messages are equal just when the reported position is too. A position counted in the
    // rewritten text would be off by the change in length.
    EXPECT_EQ(error.message(), read_text(as_they_stand, state).message());
}

}  // namespace
}  // namespace tamsolen
