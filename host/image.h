#pragma once

// A float RGBA image in host memory, as the host hands it to a plug-in: rows run upwards from the
// bottom row at bounds.y1, each row_bytes long (tight, or padded after the pixels).

#include <cstddef>
#include <vector>

#include "openfx/include/ofx.h"

namespace tamsolen::host {

class Image {
  public:
    Image() = default;
    // padding: extra bytes after each row's pixels.
    explicit Image(const OfxRectI& bounds, int padding = 0);

    const OfxRectI& bounds() const { return bounds_; }
    int width() const { return bounds_.x2 - bounds_.x1; }
    int height() const { return bounds_.y2 - bounds_.y1; }
    int row_bytes() const { return row_bytes_; }
    bool empty() const { return storage_.empty(); }
    std::size_t byte_size() const { return storage_.size() * sizeof(float); }

    // The pixel at bounds.x1, bounds.y1.
    float* data() { return storage_.data(); }
    const float* data() const { return storage_.data(); }
    // The four floats of pixel (x, y) in the image's own coordinates (bounds.x1 <= x < bounds.x2).
    float* pixel(int x, int y);
    const float* pixel(int x, int y) const;
    void fill(float r, float g, float b, float a);

  private:
    OfxRectI bounds_{0, 0, 0, 0};
    int row_bytes_ = 0;
    std::vector<float> storage_;
};

}  // namespace tamsolen::host
