/*
 * Checks how film and camera profile records are built from JSON and written back. Film records
 * demand a set of keys and start from required_film_keys, which the tests erase from, overwrite or
 * extend, while camera records fill in defaults even for an empty object. Bad input is told apart
 * by nlohmann's exception types: type_error for a wrong kind of value, out_of_range for a missing
 * key or a number that does not fit. Whole records are compared through their JSON dumps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "profiles/camera_profile_info.h"
#include "profiles/film_profile_info.h"

namespace {

using nlohmann::json;
using FilmProfile = tamsolen::common::profile::ProfileInfo;

// Returns a fresh object per call, so a test can change its copy without affecting others. It
// holds exactly the keys whose absence must make the constructor throw.
json required_film_keys() {
    return {{"id", "kodak-vision3-250d"}, {"author", "A"},         {"caption", "Vision3 250D"},
            {"maintainer", "M"},          {"revision", 4},         {"url", "https://x"},
            {"file_size", 1234},          {"datetime", 1600000000}};
}

// Turns a record into JSON so that two records can be compared in one step; the comparison covers
// the fields that dump writes.
json dumped(const FilmProfile& record) {
    json out;
    record.dump(out);
    return out;
}

TEST(FilmProfileRecord, RequiredKeysOnlyGiveTheDefaults) {
    const FilmProfile record(required_film_keys());
    EXPECT_EQ(record.id, "kodak-vision3-250d");
    EXPECT_EQ(record.file_size, 1234u);
    EXPECT_EQ(record.datetime, 1600000000);
    EXPECT_EQ(record.local_path, "");
    EXPECT_FALSE(record.is_published);
    EXPECT_TRUE(record.is_photo_enabled);
    EXPECT_TRUE(record.is_video_enabled);
    // These defaults differ from those of MLutXmp, which reports mode 0, impact 1 and ISO 100 when
    // a file lacks the attributes.
    EXPECT_EQ(record.expand_mode, -1);
    EXPECT_EQ(record.expand_impact, 0.0f);
    EXPECT_EQ(record.ISO_index, 0u);
    EXPECT_EQ(record.download_count, 0u);
    EXPECT_EQ(record.exports.count, 0u);
    EXPECT_EQ(record.exports.files, 0u);
}

TEST(FilmProfileRecord, EachMissingRequiredKeyFailsWithKeyNotFound) {
    for (const char* key :
         {"id", "author", "caption", "maintainer", "revision", "url", "file_size", "datetime"}) {
        json input = required_film_keys();
        input.erase(key);
        try {
            FilmProfile record(input);
            // Reached only when the constructor did not throw. An exception of another type leaves
            // the try block and fails the test as well.
            ADD_FAILURE() << key << " missing was accepted";
        } catch (const json::out_of_range& e) {
            // The type alone is not enough, since numbers that do not fit also raise out_of_range.
            // The text must name the missing key.
            EXPECT_NE(std::string(e.what()).find("key '" + std::string(key) + "' not found"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(FilmProfileRecord, WrongValueKindsFailWithTypeErrors) {
    // Values are not coerced: "4" is not read as a number, nor 1 as a boolean. Tags are one
    // comma-separated string, so an array is refused.
    const std::pair<const char*, json> cases[] = {{"revision", "4"},   {"id", 5},
                                                  {"is_published", 1}, {"expand_impact", "0.5"},
                                                  {"exports", 3},      {"tags", json::array({"a"})}};
    for (const auto& [key, value] : cases) {
        json input = required_film_keys();
        input[key] = value;
        // The braces matter: with parentheses the statement would declare a variable named input
        // instead of building a record from it.
        EXPECT_THROW(FilmProfile{input}, json::type_error) << key;
    }
}

TEST(FilmProfileRecord, NumbersOfAnyKindConvertByCast) {
    json input = required_film_keys();
    // Fractions are cut off, not rounded, so 7.9 gives 7.
    input["revision"] = 7.9;
    input["ISO_index"] = 250.0;
    input["expand_mode"] = 2u;
    const FilmProfile record(input);
    EXPECT_EQ(record.revision, 7);
    EXPECT_EQ(record.ISO_index, 250u);
    EXPECT_EQ(record.expand_mode, 2);
}

// A number that its field cannot hold: the cast of a fraction outside the range is undefined, and an
// integer outside it wrapped into another value. Each is refused with the library's out-of-range error.
struct UnfitNumber {
    const char* key;
    json value;
};

// Several entries lie just past a limit. 2147483648 is one more than a signed 32-bit field holds
// and is tried both as a fraction and as an integer, 4294967296 is one too many for unsigned 32
// bits, and 1.8446744073709552e19 is 2^64. NaN needs care because comparing it with a limit is
// always false, so a test for "too small or too large" would let it through.
const UnfitNumber unfit_film_numbers[] = {
    {"revision", 1e300},
    {"revision", -1e300},
    {"revision", 2147483648.0},
    {"revision", 2147483648u},
    {"revision", std::numeric_limits<double>::quiet_NaN()},
    {"file_size", -1},
    {"file_size", 1.8446744073709552e19},
    {"datetime", 9.3e18},
    {"ISO_index", 4294967296u},
    {"download_count", -1},
    {"expand_mode", 1e10},
    {"color_type", -3e9},
};

TEST(FilmProfileRecord, NumbersTheirFieldsCannotHoldAreRefused) {
    for (const auto& [key, value] : unfit_film_numbers) {
        json input = required_film_keys();
        input[key] = value;
        EXPECT_THROW(FilmProfile{input}, json::out_of_range) << key << " = " << value;
    }
    json exports = required_film_keys();
    // The range check has to apply inside the nested exports object too.
    exports["exports"] = {{"count", 1e12}};
    EXPECT_THROW(FilmProfile{exports}, json::out_of_range);
}

TEST(FilmProfileRecord, NumbersAtTheEdgesOfTheirFieldsAreKept) {
    json input = required_film_keys();
    // The range applies to the number after its fraction is cut off: -2147483648.9 becomes
    // -2147483648, which still fits. In the same way 4294967295.5 becomes 4294967295.
    input["revision"] = -2147483648.9;
    // Written as an integer on purpose. As a double this value would round up to 2^64, which the
    // table above lists as refused.
    input["file_size"] = 18446744073709551615u;
    input["ISO_index"] = 4294967295.5;
    const FilmProfile record(input);
    EXPECT_EQ(record.revision, std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(record.file_size, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(record.ISO_index, std::numeric_limits<std::uint32_t>::max());
}

TEST(FilmProfileRecord, ExportsWithAMissingCounterKeepsItAtZero) {
    json input = required_film_keys();
    // The counters inside exports are optional one by one, unlike the required keys of the record
    // itself.
    input["exports"] = {{"count", 3}};
    const FilmProfile record(input);
    EXPECT_EQ(record.exports.count, 3u);
    EXPECT_EQ(record.exports.files, 0u);
}

TEST(FilmProfileRecord, DumpRoundTripsAndListsKeysInByteOrder) {
    json input = required_film_keys();
    input.update({{"local_path", "/LUTs/film/1.mlut"},
                  {"tags", "negative, daylight"},
                  {"is_published", true},
                  {"is_photo_enabled", false},
                  {"ISO_index", 250},
                  {"expand_mode", 2},
                  {"expand_impact", 0.75},
                  {"color_type", 1},
                  {"film_type", 1},
                  {"download_count", 9},
                  {"exports", {{"count", 2}, {"files", 5}}},
                  {"updated_at", 1700000000},
                  {"unknown", "ignored"}});
    const FilmProfile record(input);
    const json first = dumped(record);
    EXPECT_FALSE(first.contains("unknown"));
    EXPECT_EQ(first["tags"], "negative, daylight");
    // Rebuilding from the dump must also succeed, so dump has to write the required keys.
    EXPECT_EQ(dumped(FilmProfile(first)), first);

    const std::string text = first.dump();
    // Capitals sort before small letters in byte order, which puts ISO_index ahead of author. The
    // length 48 must match the literal if either is edited.
    EXPECT_EQ(text.substr(0, 48), R"({"ISO_index":250,"author":"A","caption":"Vision3)");
    // The empty string sorts before the first key, so the loop needs no special case at the start.
    std::string previous;
    for (const auto& [key, value] : first.items()) {
        EXPECT_LT(previous, key);
        previous = key;
    }
    // The input has 20 keys besides "unknown", so at least two of these 22 are written although
    // the input left them out.
    EXPECT_EQ(first.size(), 22u);
}

TEST(FilmProfileRecord, CopiesAndAssignmentsCarryEveryField) {
    json input = required_film_keys();
    input.update({{"expand_mode", 3}, {"exports", {{"count", 1}, {"files", 2}}}, {"local_path", "/x"}});
    const FilmProfile source(input);
    FilmProfile copy(source);
    FilmProfile assigned;
    assigned = source;
    FilmProfile moved(FilmProfile{source});
    EXPECT_EQ(dumped(copy), dumped(source));
    EXPECT_EQ(dumped(assigned), dumped(source));
    EXPECT_EQ(dumped(moved), dumped(source));
}

TEST(FilmProfileRecord, TextDumpOfADefaultRecord) {
    const FilmProfile record;
    // The text form is a selection: author, maintainer and tags, for example, are absent. Booleans
    // appear as 1 or 0 and fractions with six decimals.
    EXPECT_EQ(record.dump(),
              "id               : \n"
              "revision         : 0\n"
              "url              : \n"
              "caption          : \n"
              "local_path       : \n"
              "ISO_index        : 0\n"
              "expand_mode      : -1\n"
              "expand_impact    : 0.000000\n"
              "file_size        : 0\n"
              "is_video_enabled : 1\n"
              "is_photo_enabled : 1\n"
              "color_type       : 0\n"
              "film_type        : 0\n"
              "developing count : 0\n"
              "developing files : 0\n");
}

TEST(CameraRecords, DefaultsFromAnEmptyObjectAndFromANonObject) {
    // A camera format starts at revision 1, a camera profile at 0.
    EXPECT_EQ(tamsolen::camera::Format(json::object()).revision, 1);
    const tamsolen::camera::ProfileInfo profile(json::object());
    EXPECT_EQ(profile.revision, 0);
    EXPECT_TRUE(profile.is_video_enabled);
    EXPECT_FALSE(profile.is_published);
    // A value that is not an object gives a default record and no exception, whereas a wrong kind
    // inside an object throws.
    EXPECT_EQ(tamsolen::camera::Vendor(json(42)).id, "");
}

TEST(CameraRecords, DumpOfADefaultVendor) {
    // Starts as a non-empty array to show that dump replaces what the target held instead of
    // adding to it.
    json out = json::array({1});
    tamsolen::camera::Vendor().dump(out);
    EXPECT_EQ(out.dump(), R"({"caption":"","description":"","id":"","name":""})");
}

TEST(CameraRecords, ReferencesWithOnlyModelsStillDumpEveryList) {
    const json input = {
        {"camera_models", {{{"id", "alexa"}, {"vendor_id", "arri"}, {"formats", {"logc"}}, {"x", 1}}}}};
    const tamsolen::camera::References references(input);
    EXPECT_TRUE(references.vendors.empty());
    EXPECT_TRUE(references.formats.empty());
    ASSERT_EQ(references.models.size(), 1u);
    EXPECT_EQ(references.models[0].formats, std::vector<std::string>{"logc"});
    json out;
    references.dump(out);
    // Lists that were absent from the input are written as empty arrays, so a reader of the dump
    // finds the key in either case.
    EXPECT_EQ(out["camera_formats"], json::array());
    EXPECT_EQ(out["camera_vendors"], json::array());
    EXPECT_EQ(
        out["camera_models"][0].dump(),
        R"({"caption":"","description":"","formats":["logc"],"id":"alexa","name":"","vendor_id":"arri"})");
}

TEST(CameraRecords, WrongValueKindsThrowTypeErrors) {
    EXPECT_THROW(tamsolen::camera::Vendor(json{{"id", 5}}), json::type_error);
    EXPECT_THROW(tamsolen::camera::Format(json{{"revision", "1"}}), json::type_error);
    // A single string is not accepted in place of a list of formats.
    EXPECT_THROW(tamsolen::camera::Model(json{{"formats", "logc"}}), json::type_error);
    EXPECT_THROW(tamsolen::camera::References(json{{"camera_vendors", json::object()}}), json::type_error);
}

TEST(CameraRecords, NumbersTheirFieldsCannotHoldAreRefused) {
    EXPECT_THROW(tamsolen::camera::Format(json{{"revision", 1e300}}), json::out_of_range);
    EXPECT_THROW(tamsolen::camera::ProfileInfo(json{{"revision", -1e10}}), json::out_of_range);
    EXPECT_THROW(tamsolen::camera::ProfileInfo(json{{"file_size", -5}}), json::out_of_range);
    // 1e19 is still below 2^64, so its refusal shows that updated_at has a smaller range than an
    // unsigned 64-bit number.
    EXPECT_THROW(tamsolen::camera::ProfileInfo(json{{"updated_at", 1e19}}), json::out_of_range);
    EXPECT_EQ(tamsolen::camera::ProfileInfo(json{{"revision", 3.99}}).revision, 3);
}

TEST(CameraRecords, ProfileRebuiltFromItsDumpIsEqual) {
    const json input = {{"id", "arri-alexa-logc"},
                        {"caption", "Alexa"},
                        {"description", "d"},
                        {"url", "u"},
                        {"revision", 3},
                        {"file_size", 99},
                        {"updated_at", 17},
                        {"local_path", "/LUTs/camera/1.clut"},
                        {"is_photo_enabled", false},
                        {"is_published", true},
                        {"is_video_enabled", true},
                        {"vendor_id", "arri"},
                        {"model_id", "alexa"},
                        {"format_id", "logc"},
                        {"author", "a"},
                        {"maintainer", "m"},
                        {"tags", "t"},
                        {"ignored", 1}};
    const tamsolen::camera::ProfileInfo profile(input);
    json first;
    profile.dump(first);
    // Apart from the unknown key, the dump must equal the input, which rules out lost, changed and
    // added keys alike.
    json expected = input;
    expected.erase("ignored");
    EXPECT_EQ(first, expected);
    json second;
    // Building from the dump and dumping again must change nothing, so records can be saved and
    // loaded repeatedly.
    tamsolen::camera::ProfileInfo(first).dump(second);
    EXPECT_EQ(second, first);
}

}  // namespace
