#include "foundation/launcher.h"

#include "foundation/posix/launcher.h"

namespace tamsolen::platform {

Launcher::Launcher() : impl_(std::make_unique<impl::Launcher>()) {}
Launcher::~Launcher() = default;

Error Launcher::set_url(const std::string& path) {
    return impl_->set_url(path);
}
void Launcher::set_arguments(const std::vector<std::string>& arguments) {
    impl_->set_arguments(arguments);
}
Error Launcher::open(bool wait) {
    return impl_->open(wait);
}
void Launcher::set_on_exit(std::function<void(int, int)> callback) {
    impl_->set_on_exit(std::move(callback));
}
int Launcher::get_pid() {
    return impl_->get_pid();
}
bool Launcher::get_status(int pid) {
    return posix::Launcher::get_status(pid);
}

}  // namespace tamsolen::platform
