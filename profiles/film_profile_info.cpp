#include "profiles/film_profile_info.h"

#include <cstdio>

#include "profiles/record_numbers.h"

namespace tamsolen::common::profile {
namespace {

using nlohmann::json;

template <class T>
void read_optional(const json& object, const char* key, T& field) {
    if (const auto found = object.find(key); found != object.end())
        field = profile_record::value_as<T>(*found, key);
}

template <class Enum>
void read_optional_enum(const json& object, const char* key, Enum& field) {
    if (const auto found = object.find(key); found != object.end()) {
        field = static_cast<Enum>(profile_record::value_as<std::int32_t>(*found, key));
    }
}

}  // namespace

ProfileInfo::ProfileInfo(const json& in) {
    parse(in);
}

void ProfileInfo::parse(const json& in) {
    id = in.at("id").get<std::string>();
    author = in.at("author").get<std::string>();
    caption = in.at("caption").get<std::string>();
    maintainer = in.at("maintainer").get<std::string>();
    revision = profile_record::value_as<std::int32_t>(in.at("revision"), "revision");
    url = in.at("url").get<std::string>();
    file_size = profile_record::value_as<std::uint64_t>(in.at("file_size"), "file_size");
    read_optional(in, "download_count", download_count);
    if (const auto found = in.find("exports"); found != in.end()) {
        // A counter missing from "exports" keeps its value, as a missing "exports" does.
        const auto& counters = found->get_ref<const json::object_t&>();
        if (const auto count = counters.find("count"); count != counters.end()) {
            exports.count = profile_record::value_as<std::uint32_t>(count->second, "count");
        }
        if (const auto files = counters.find("files"); files != counters.end()) {
            exports.files = profile_record::value_as<std::uint32_t>(files->second, "files");
        }
    }
    read_optional(in, "updated_at", updated_at);
    datetime = profile_record::value_as<std::int64_t>(in.at("datetime"), "datetime");
    read_optional(in, "description", description);
    read_optional(in, "tags", tags);
    local_path.clear();
    read_optional(in, "local_path", local_path);
    read_optional(in, "is_published", is_published);
    read_optional(in, "is_photo_enabled", is_photo_enabled);
    read_optional(in, "is_video_enabled", is_video_enabled);
    read_optional(in, "ISO_index", ISO_index);
    read_optional(in, "expand_mode", expand_mode);
    read_optional(in, "expand_impact", expand_impact);
    read_optional_enum(in, "color_type", color_type);
    read_optional_enum(in, "film_type", film_type);
}

void ProfileInfo::dump(json& out) const {
    out = json::object();
    out["id"] = id;
    out["author"] = author;
    out["caption"] = caption;
    out["url"] = url;
    out["local_path"] = local_path;
    out["maintainer"] = maintainer;
    out["revision"] = revision;
    out["file_size"] = file_size;
    out["download_count"] = download_count;
    out["exports"] = {{"count", exports.count}, {"files", exports.files}};
    out["updated_at"] = updated_at;
    out["datetime"] = datetime;
    out["description"] = description;
    out["tags"] = tags;
    out["ISO_index"] = ISO_index;
    out["expand_mode"] = expand_mode;
    out["expand_impact"] = expand_impact;
    out["is_published"] = is_published;
    out["is_video_enabled"] = is_video_enabled;
    out["is_photo_enabled"] = is_photo_enabled;
    out["color_type"] = static_cast<std::int32_t>(color_type);
    out["film_type"] = static_cast<std::int32_t>(film_type);
}

std::string ProfileInfo::dump() const {
    char impact[64];
    std::snprintf(impact, sizeof(impact), "%f", static_cast<double>(expand_impact));
    std::string text;
    auto line = [&text](const char* label, const std::string& value) {
        text += label;
        text += value;
        text += "\n";
    };
    line("id               : ", id);
    line("revision         : ", std::to_string(revision));
    line("url              : ", url);
    line("caption          : ", caption);
    line("local_path       : ", local_path);
    line("ISO_index        : ", std::to_string(ISO_index));
    line("expand_mode      : ", std::to_string(expand_mode));
    line("expand_impact    : ", impact);
    line("file_size        : ", std::to_string(file_size));
    line("is_video_enabled : ", is_video_enabled ? "1" : "0");
    line("is_photo_enabled : ", is_photo_enabled ? "1" : "0");
    line("color_type       : ", std::to_string(static_cast<std::int32_t>(color_type)));
    line("film_type        : ", std::to_string(static_cast<std::int32_t>(film_type)));
    line("developing count : ", std::to_string(exports.count));
    line("developing files : ", std::to_string(exports.files));
    return text;
}

}  // namespace tamsolen::common::profile
