#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "profiles/profile_info_protocol.h"

// Camera input profiles are organised by vendor, model and recording format. Every key of these
// records is optional when read; dump writes every key.
namespace tamsolen::camera {

class Vendor {
  public:
    Vendor() = default;
    explicit Vendor(const nlohmann::json& json);
    void dump(nlohmann::json& json) const;

    std::string id;
    std::string name;
    std::string caption;
    std::string description;
};

class Model {
  public:
    Model() = default;
    explicit Model(const nlohmann::json& json);
    void dump(nlohmann::json& json) const;

    std::string id;
    std::string name;
    std::string caption;
    std::string description;
    std::vector<std::string> formats;  // format identifiers
    std::string vendor_id;
};

class Format {
  public:
    Format() = default;
    explicit Format(const nlohmann::json& json);
    void dump(nlohmann::json& json) const;

    std::string id;
    std::int32_t revision = 1;
    std::string vendor_id;
    std::vector<std::string> types;
    std::string name;
    std::string description;
};

// Every vendor, model and format in one document.
class References {
  public:
    References() = default;
    explicit References(const nlohmann::json& json);
    void dump(nlohmann::json& json) const;

    std::vector<Vendor> vendors;
    std::vector<Model> models;
    std::vector<Format> formats;
};

class ProfileInfo : public network::ProfileInfoProtocol {
  public:
    ProfileInfo() = default;
    explicit ProfileInfo(const nlohmann::json& json);
    void dump(nlohmann::json& json) const;

    std::string vendor_id;
    std::string model_id;
    std::string format_id;
};

}  // namespace tamsolen::camera
