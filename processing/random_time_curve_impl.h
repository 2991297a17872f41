#pragma once

// The curve itself, kept out of random_time_curve.h: only random_time_curve.cpp includes it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <random>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "processing/random_time_curve.h"

namespace tamsolen {

template <class Distribution>
class RandomTimeCurveImpl final : public RandomTimeCurveProtocol {
  public:
    RandomTimeCurveImpl(float min, float max, float anchor, int period, int length, SeedSource seed_source)
        : min_value_(min),
          max_value_(max),
          anchor_value_(anchor),
          period_(at_least_one(period)),
          length_(at_least_one(length)),
          seed_source_(seed_source ? std::move(seed_source) : system_seed_source()) {}

    RandomTimeCurveImpl(const RandomTimeCurveImpl& other) {
        std::shared_lock guard(other.lock_);
        min_value_ = other.min_value_;
        max_value_ = other.max_value_;
        anchor_value_ = other.anchor_value_;
        period_ = other.period_;
        length_ = other.length_;
        position_ = other.position_;
        segment_start_ = other.segment_start_;
        keys_ = other.keys_;
        seed_source_ = other.seed_source_;
    }
    RandomTimeCurveImpl& operator=(const RandomTimeCurveImpl&) = delete;

    float get_min() const override {
        std::shared_lock guard(lock_);
        return min_value_;
    }

    float get_max() const override {
        std::shared_lock guard(lock_);
        return max_value_;
    }

    void set(float min, float max, int period, int length) override {
        std::unique_lock guard(lock_);
        // Written so that a NaN bound never compares equal and always restarts the curve.
        bool changed = !(min == min_value_) || !(max == max_value_);
        min_value_ = min;
        max_value_ = max;
        // A period or length below 1 would leave the reads of a segment outside the keys.
        period = at_least_one(period);
        length = at_least_one(length);
        changed = changed || period != period_ || length != length_;
        period_ = period;
        length_ = length;
        if (changed) {
            keys_.clear();
        }
    }

    float get_next_value() const override {
        std::unique_lock guard(lock_);
        if (keys_.empty() || position_ == 0 || std::int64_t{position_} >= cycle_samples()) {
            start_cycle();
        }
        if (position_ != 0 && position_ % period_ == 0) {
            segment_start_ += period_;
        }
        const float t = static_cast<float>(position_ - segment_start_) / static_cast<float>(period_);
        const float left = keys_[static_cast<std::size_t>(segment_start_)];
        const float right = keys_[static_cast<std::size_t>(segment_start_ + period_)];
        ++position_;
        return left + (right - left) * t;
    }

  private:
    static std::int32_t at_least_one(int value) { return std::max(value, 1); }

    std::int64_t cycle_samples() const { return std::int64_t{period_} * length_; }

    // Builds the keys of the next cycle apart and only then takes them, so that a random source
    // that throws leaves the curve where it was.
    void start_cycle() const {
        std::mt19937 engine(seed_source_());
        // The distribution wants its bounds in order; a negative amplitude gives them reversed.
        Distribution draw(std::min(min_value_, max_value_), std::max(min_value_, max_value_));
        const std::size_t period = static_cast<std::size_t>(period_);
        std::vector<float> keys(period * (static_cast<std::size_t>(length_) + 1), 0.0f);
        // Only every period-th slot holds a key. The last slot is a key only when the period is 1,
        // and then it is the anchor too, so that consecutive cycles join without a jump.
        for (std::size_t slot = 0; slot < keys.size(); slot += period) {
            const bool anchored = slot == 0 || slot == keys.size() - 1;
            keys[slot] = anchored ? anchor_value_ : draw(engine);
        }
        keys_ = std::move(keys);
        position_ = 0;
        segment_start_ = 0;
    }

    float min_value_ = 0;
    float max_value_ = 0;
    float anchor_value_ = 0;
    std::int32_t period_ = 1;
    std::int32_t length_ = 1;
    // Reading a sample advances the curve; the protocol keeps that read const.
    mutable std::int32_t position_ = 0;
    mutable std::int32_t segment_start_ = 0;
    mutable std::vector<float> keys_;  // empty until a cycle starts
    mutable std::shared_mutex lock_;
    SeedSource seed_source_;
};

}  // namespace tamsolen
