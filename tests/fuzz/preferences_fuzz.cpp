// The preferences file: whatever bytes it holds, reading, reloading, writing a key and moving an
// earlier application's file give a value or an Error, and a write keeps every other key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "foundation/user.h"
#include "fuzz_support.h"

namespace {

using tamsolen::fuzz::Bytes;

constexpr const char* kAppId = "com.example.fuzz";
constexpr const char* kOldAppId = "com.example.fuzz.old";

std::string preferences(const char* app_id) {
    return tamsolen::fuzz::scratch() + "/" + app_id + "/preferences.json";
}

tamsolen::fuzz::Seeds documents() {
    using nlohmann::json;
    const json values[] = {
        json::object(),
        json{{"k", 5}},
        json{{"k", "six"}, {"other", {{"nested", true}, {"list", {1, 2.5, -3, nullptr}}}}},
        json{{"window", {{"x", 10}, {"y", -20}}}, {"recent", {"kodak-vision3-250d", "fuji-eterna-500"}}},
        json::array({1, 2, 3}),
        json("a string document"),
    };
    tamsolen::fuzz::Seeds seeds;
    int n = 0;
    for (const json& value : values) {
        seeds.emplace_back("document_" + std::to_string(n++) + ".msgpack", json::to_msgpack(value));
    }
    seeds.emplace_back("empty.msgpack", Bytes{});
    return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tamsolen::fuzz::write_seeds_if_asked(documents);
    ::setenv("XDG_DATA_HOME", tamsolen::fuzz::scratch().c_str(), 1);
    std::filesystem::create_directories(tamsolen::fuzz::scratch() + "/" + kAppId);
    std::filesystem::create_directories(tamsolen::fuzz::scratch() + "/" + kOldAppId);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using nlohmann::json;
    using tamsolen::platform::UserHolder;
    tamsolen::fuzz::write_file(preferences(kAppId), data, size);
    {
        UserHolder user(kAppId, "", 0);
        (void)user.get_defaults("k");
        (void)user.reload();
        const auto other = user.get_defaults("other");
        if (!user.set_defaults(nlohmann::json{{"written", true}}, "k")) {
            // The write replaced the one key: another reads as it did (compared encoded, as NaN
            // equals nothing).
            const auto after = user.get_defaults("other");
            if (!other || !after || json::to_msgpack(*other) != json::to_msgpack(*after))
                tamsolen::fuzz::contradiction("a write changed another key");
            if (!user.get_defaults("k")) tamsolen::fuzz::contradiction("a written file does not read back");
        }
    }
    // The same bytes as an earlier application's file, moved when this one has none; a file that
    // does not decode stays where it is and the construction goes on.
    tamsolen::fuzz::write_file(preferences(kOldAppId), data, size);
    std::filesystem::remove(preferences(kAppId));
    UserHolder moved(kAppId, kOldAppId, 0);
    (void)moved.get_defaults("k");
    return 0;
}
