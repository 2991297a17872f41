#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "profiles/mlut_xmp.h"
#include "profiles/profile_info_protocol.h"

namespace tamsolen::common::profile {

// The record of a film or print profile, as the profile fetcher delivers it and the film and print
// stores keep it.
class ProfileInfo : public network::ProfileInfoProtocol {
  public:
    struct Exports {
        std::uint32_t count = 0;
        std::uint32_t files = 0;
    };

    ProfileInfo() = default;
    // Throws the JSON library's errors: "key not found" for a missing required key, a type error for a
    // value of the wrong kind.
    explicit ProfileInfo(const nlohmann::json& json);

    void parse(const nlohmann::json& json);
    // Replaces the value by an object holding every field.
    void dump(nlohmann::json& json) const;
    // Fifteen labelled lines, for diagnostics.
    std::string dump() const;

    std::uint32_t download_count = 0;
    std::int64_t datetime = 0;
    std::uint32_t ISO_index = 0;
    std::int32_t expand_mode = -1;  // negative: not known yet; the film store fills it from the LUT file
    float expand_impact = 0.0f;
    MLutXmp::ColorType color_type = MLutXmp::ColorType{0};
    MLutXmp::FilmType film_type = MLutXmp::FilmType{0};
    Exports exports;
};

}  // namespace tamsolen::common::profile
