#pragma once

namespace tamsolen::userlib {

// The profile library's data version, written as the db_version of every profile row it stores.
constexpr int version() {
    return 33;
}

}  // namespace tamsolen::userlib
