// Profile records as the stores keep them (MessagePack) and as the fetcher delivers them (JSON text):
// a record is read or refused with a standard exception, which the stores catch, and a record read
// writes a document that reads back to the same record.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "profile_databases.h"
#include "profiles/camera_profile_info.h"
#include "profiles/film_profile_info.h"

namespace {

using nlohmann::json;

// Three generations are involved: the input document, what the record read from it writes, and
// what a record read from that writes. Only the last two must agree. The input may differ from
// both, for instance by holding keys the record does not keep.
template <class Record>
void read_record(const json& document) {
    json written;
    try {
        // Reading and writing share one try, so a standard exception from either counts as a
        // refusal. Anything else thrown escapes and ends the run.
        Record(document).dump(written);
    } catch (const std::exception&) {
        return;
    }
    json again;
    try {
        // This document came from the record's own dump, so here an exception is a contradiction
        // and no longer a refusal.
        Record(written).dump(again);
    } catch (const std::exception&) {
        tamsolen::fuzz::contradiction("a written record does not read back");
    }
    // Compared encoded, as a NaN equals nothing.
    if (json::to_msgpack(written) != json::to_msgpack(again))
        tamsolen::fuzz::contradiction("a written record reads back to another one");
}

// Each document is offered to all six record types, whatever it was made for, so a film record
// also reaches the camera readers.
void read_records(const json& document) {
    read_record<tamsolen::camera::Vendor>(document);
    read_record<tamsolen::camera::Model>(document);
    read_record<tamsolen::camera::Format>(document);
    read_record<tamsolen::camera::References>(document);
    read_record<tamsolen::camera::ProfileInfo>(document);
    read_record<tamsolen::common::profile::ProfileInfo>(document);
}

// Three documents, each in both encodings, give six seeds: record_0 is the camera profile,
// record_1 the film profile and record_2 the references.
tamsolen::fuzz::Seeds records() {
    namespace fixtures = tamsolen::fixtures;
    std::vector<json> documents;
    json camera;
    fixtures::camera_profile("arri-alexa-logc3", "arri", "alexa", "logc3", "ARRI Alexa LogC3", true).dump(camera);
    documents.push_back(camera);
    json film;
    fixtures::film_profile("kodak-vision3-250d", "Kodak Vision3 250D", 4, true, false).dump(film);
    documents.push_back(film);
    tamsolen::camera::References references;
    references.vendors.resize(1);
    references.vendors[0].id = "arri";
    references.models.resize(1);
    references.models[0].id = "alexa";
    // The model names two formats, but only logc3 gets an entry of its own below.
    references.models[0].formats = {"logc3", "logc4"};
    references.formats.resize(1);
    references.formats[0].id = "logc3";
    references.formats[0].types = {"video"};
    json references_json;
    references.dump(references_json);
    documents.push_back(references_json);

    tamsolen::fuzz::Seeds seeds;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        seeds.emplace_back("record_" + std::to_string(i) + ".msgpack", json::to_msgpack(documents[i]));
        seeds.emplace_back("record_" + std::to_string(i) + ".json", tamsolen::fuzz::bytes_of(documents[i].dump(2)));
    }
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tamsolen::fuzz::write_seeds_if_asked(records);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Strict refuses bytes left over after the document, and without exceptions a failure gives a
    // discarded value to test for.
    const json stored = json::from_msgpack(data, data + size, /*strict=*/true, /*allow_exceptions=*/false);
    if (!stored.is_discarded()) read_records(stored);
    // The same bytes are tried as text too, and both readings can succeed: the single byte "5" is
    // 53 in MessagePack and 5 in JSON.
    const json delivered = json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (!delivered.is_discarded()) read_records(delivered);
    return 0;
}
