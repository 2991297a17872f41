/*
 * Converts the camera profile records to and from JSON. Constructors pull fields out through read,
 * and References builds its nested records through read_list; the dump methods write the same keys
 * back, with dump_list calling dump on each element. The two sides are kept in step by hand, so a
 * new field needs a line in both its constructor and its dump.
 */
#include "profiles/camera_profile_info.h"

#include "profiles/record_numbers.h"

namespace tamsolen::camera {
namespace {

using nlohmann::json;

// A value that is not an object holds no key, so it leaves every field at its default.
template <class T>
void read(const json& object, const char* key, T& field) {
    // T is deduced from the field, so the member's declared type decides the conversion.
    if (object.contains(key)) field = profile_record::value_as<T>(object.at(key), key);
}

// Each element goes to T's constructor from JSON, so an element that is not an object becomes a
// record with default values. Elements are appended, and a present value that is not an array
// makes get_ref throw.
template <class T>
void read_list(const json& object, const char* key, std::vector<T>& list) {
    if (!object.contains(key)) return;
    for (const auto& element : object.at(key).get_ref<const json::array_t&>()) list.emplace_back(element);
}

template <class T>
json dump_list(const std::vector<T>& list) {
    // Starts as an array rather than a default null value, so an empty list is written as [] and
    // read_list can take it back.
    json array = json::array();
    for (const auto& element : list) {
        json item;
        element.dump(item);
        array.push_back(std::move(item));
    }
    return array;
}

}  // namespace

Vendor::Vendor(const json& in) {
    read(in, "id", id);
    read(in, "name", name);
    read(in, "caption", caption);
    read(in, "description", description);
}

void Vendor::dump(json& out) const {
    // Discards whatever the caller's value held, so no old keys remain.
    out = json::object();
    out["id"] = id;
    out["name"] = name;
    out["caption"] = caption;
    out["description"] = description;
}

Model::Model(const json& in) {
    read(in, "id", id);
    read(in, "name", name);
    read(in, "caption", caption);
    read(in, "description", description);
    // These are plain identifiers, read as strings; nothing here checks that a matching Format
    // exists.
    read(in, "formats", formats);
    read(in, "vendor_id", vendor_id);
}

void Model::dump(json& out) const {
    out = json::object();
    out["id"] = id;
    out["name"] = name;
    out["caption"] = caption;
    out["description"] = description;
    out["formats"] = formats;
    out["vendor_id"] = vendor_id;
}

Format::Format(const json& in) {
    read(in, "id", id);
    // Stays at 1 when the key is absent, unlike the text fields, which stay empty.
    read(in, "revision", revision);
    read(in, "vendor_id", vendor_id);
    read(in, "types", types);
    read(in, "name", name);
    read(in, "description", description);
}

void Format::dump(json& out) const {
    out = json::object();
    out["id"] = id;
    out["revision"] = revision;
    out["vendor_id"] = vendor_id;
    out["types"] = types;
    out["name"] = name;
    out["description"] = description;
}

References::References(const json& in) {
    // The lists do not refer to each other while being read, so their order is free.
    read_list(in, "camera_formats", formats);
    read_list(in, "camera_models", models);
    read_list(in, "camera_vendors", vendors);
}

void References::dump(json& out) const {
    out = json::object();
    out["camera_vendors"] = dump_list(vendors);
    out["camera_models"] = dump_list(models);
    out["camera_formats"] = dump_list(formats);
}

// Apart from the vendor, model and format ids, the fields are inherited from ProfileInfoProtocol
// and are filled here directly.
ProfileInfo::ProfileInfo(const json& in) {
    read(in, "id", id);
    read(in, "caption", caption);
    read(in, "description", description);
    read(in, "url", url);
    read(in, "revision", revision);
    read(in, "file_size", file_size);
    read(in, "updated_at", updated_at);
    read(in, "local_path", local_path);
    read(in, "is_photo_enabled", is_photo_enabled);
    read(in, "is_published", is_published);
    read(in, "is_video_enabled", is_video_enabled);
    read(in, "vendor_id", vendor_id);
    read(in, "model_id", model_id);
    read(in, "format_id", format_id);
    read(in, "author", author);
    read(in, "maintainer", maintainer);
    read(in, "tags", tags);
}

// Writes the inherited fields itself as well, so a field added to the base appears in the output
// only once it is listed here.
void ProfileInfo::dump(json& out) const {
    out = json::object();
    out["id"] = id;
    out["caption"] = caption;
    out["description"] = description;
    out["url"] = url;
    out["revision"] = revision;
    out["file_size"] = file_size;
    out["updated_at"] = updated_at;
    out["local_path"] = local_path;
    out["is_photo_enabled"] = is_photo_enabled;
    out["is_published"] = is_published;
    out["is_video_enabled"] = is_video_enabled;
    out["vendor_id"] = vendor_id;
    out["model_id"] = model_id;
    out["format_id"] = format_id;
    out["author"] = author;
    out["maintainer"] = maintainer;
    out["tags"] = tags;
}

}  // namespace tamsolen::camera
