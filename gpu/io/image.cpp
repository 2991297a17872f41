#include "gpu/io/image.h"

#include <cstdint>

namespace tamsolen {

namespace {
// The side from `from` to `to`; 0 when inverted or too long for the 32-bit size.
int32_t extent(int32_t from, int32_t to) {
    const int64_t side = int64_t(to) - from;
    return side > 0 && side <= INT32_MAX ? static_cast<int32_t>(side) : 0;
}
}  // namespace

Image::Image(std::shared_ptr<HostImage> image) : image_(std::move(image)) {
    if (!image_) return;
    const HostImage::Bounds b = image_->get_bounds();
    x1 = b.x1, y1 = b.y1, x2 = b.x2, y2 = b.y2;
    width = extent(x1, x2);
    height = extent(y1, y2);
    row_bytes_ = image_->get_row_bytes();
}

Image::Image(HostImage* image) : Image(std::shared_ptr<HostImage>(image)) {}

const void* Image::get_pixel_data() const {
    return image_ ? image_->get_pixel_data() : nullptr;
}

void* Image::get_pixel_data() {
    return image_ ? image_->get_pixel_data() : nullptr;
}

}  // namespace tamsolen
