#include "state/state.h"

#include "profiles/profile_info_protocol.h"

namespace tamsolen {

State::CLutFile& State::CLutFile::operator=(const CLutFile& other) {
    if (this == &other) return *this;
    id = other.id;
    is_exist = other.is_exist;
    normalize = other.normalize;
    local_path = other.local_path;
    cache_dir_path = other.cache_dir_path;
    storage_dir_path = other.storage_dir_path;
    id_hash = network::ProfileInfoProtocol::get_hash(id);
    return *this;
}

}  // namespace tamsolen
