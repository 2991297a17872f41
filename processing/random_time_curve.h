#pragma once

// Random time curves: random key values a fixed number of samples apart, read one sample at a time
// with linear interpolation between neighbouring keys. At the end of every cycle the curve draws
// fresh keys from a fresh seed.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>

namespace tamsolen {

// Where a curve takes the seed of each cycle from. Production draws from the system; tests give a
// source of their own, so that the keys can be computed from the same seed.
using SeedSource = std::function<std::uint32_t()>;

// One 32-bit value of the system's non-deterministic random source, opened afresh per call.
// Throws what std::random_device throws when the source cannot be opened.
SeedSource system_seed_source();

class RandomTimeCurveProtocol {
  public:
    virtual float get_min() const = 0;
    virtual float get_max() const = 0;
    // New bounds and spacing; any change restarts the curve at its next sample.
    virtual void set(float min, float max, int period, int length) = 0;
    // The value at the current sample; advances the curve by one sample.
    virtual float get_next_value() const = 0;
    virtual ~RandomTimeCurveProtocol() = default;
};

template <class Distribution>
class RandomTimeCurveImpl;

class RandomTimeCurve : public RandomTimeCurveProtocol {
  public:
    enum class DistributionType : std::int32_t { uniform = 0 };

    // `period` samples lie between two keys and a cycle has `length` of these segments; both are
    // raised to 1 when smaller. The first key of every cycle is `anchor`, the others are drawn
    // uniformly between `min` and `max`. Every type gives the uniform curve.
    RandomTimeCurve(float min, float max, float anchor, int period, int length, DistributionType type,
                    SeedSource seed_source = system_seed_source());
    ~RandomTimeCurve() override;
    RandomTimeCurve(const RandomTimeCurve&) = delete;
    RandomTimeCurve& operator=(const RandomTimeCurve&) = delete;

    float get_min() const override;
    float get_max() const override;
    void set(float min, float max, int period, int length) override;
    float get_next_value() const override;

    // An independent curve in the same place of the same cycle, with the same keys and seed source.
    std::unique_ptr<RandomTimeCurve> clone() const;

  private:
    using Impl = RandomTimeCurveImpl<std::uniform_real_distribution<float>>;
    explicit RandomTimeCurve(std::shared_ptr<Impl> impl);

    std::shared_ptr<Impl> impl_;
};

}  // namespace tamsolen
