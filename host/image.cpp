#include "host/image.h"

#include <stdexcept>

namespace tamsolen::host {

Image::Image(const OfxRectI& bounds, int padding) : bounds_(bounds) {
    if (width() < 0 || height() < 0) throw std::invalid_argument("image bounds are inverted");
    if (padding < 0 || padding % static_cast<int>(sizeof(float)) != 0)
        throw std::invalid_argument("row padding must be a non-negative multiple of 4 bytes");
    row_bytes_ = width() * 4 * static_cast<int>(sizeof(float)) + padding;
    storage_.assign(static_cast<std::size_t>(row_bytes_) / sizeof(float) * static_cast<std::size_t>(height()),
                    0.0f);
}

float* Image::pixel(int x, int y) {
    return const_cast<float*>(static_cast<const Image&>(*this).pixel(x, y));
}

const float* Image::pixel(int x, int y) const {
    if (x < bounds_.x1 || x >= bounds_.x2 || y < bounds_.y1 || y >= bounds_.y2) return nullptr;
    std::size_t row =
        static_cast<std::size_t>(y - bounds_.y1) * (static_cast<std::size_t>(row_bytes_) / sizeof(float));
    return storage_.data() + row + static_cast<std::size_t>(x - bounds_.x1) * 4;
}

void Image::fill(float r, float g, float b, float a) {
    for (int y = bounds_.y1; y < bounds_.y2; ++y) {
        for (int x = bounds_.x1; x < bounds_.x2; ++x) {
            float* p = pixel(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
}

}  // namespace tamsolen::host
