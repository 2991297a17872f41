/*
 * Forwards the public curve to an implementation object that does the locking, drawing and
 * interpolation, and supplies the default seed source.
 */
#include "processing/random_time_curve.h"

#include <memory>
#include <random>
#include <utility>

#include "processing/random_time_curve_impl.h"

namespace tamsolen {

namespace {
constexpr const char* random_source_token = "/dev/urandom";
}  // namespace

SeedSource system_seed_source() {
    return [] {
        std::random_device source(random_source_token);
        return static_cast<std::uint32_t>(source());
    };
}

// An empty seed source is replaced by the system's inside the implementation.
RandomTimeCurve::RandomTimeCurve(float min, float max, float anchor, int period, int length,
                                 DistributionType /*type*/, SeedSource seed_source)
    : impl_(std::make_shared<Impl>(min, max, anchor, period, length, std::move(seed_source))) {}

RandomTimeCurve::RandomTimeCurve(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

RandomTimeCurve::~RandomTimeCurve() = default;

float RandomTimeCurve::get_min() const {
    return impl_->get_min();
}

float RandomTimeCurve::get_max() const {
    return impl_->get_max();
}

void RandomTimeCurve::set(float min, float max, int period, int length) {
    impl_->set(min, max, period, length);
}

float RandomTimeCurve::get_next_value() const {
    return impl_->get_next_value();
}

std::unique_ptr<RandomTimeCurve> RandomTimeCurve::clone() const {
    // Copying the implementation takes its shared lock, so a clone made while another thread reads
    // samples gets one consistent state. The constructor is private, out of reach of
    // std::make_unique, hence the plain new.
    return std::unique_ptr<RandomTimeCurve>(new RandomTimeCurve(std::make_shared<Impl>(*impl_)));
}

}  // namespace tamsolen
