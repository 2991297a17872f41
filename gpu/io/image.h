#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tamsolen {

// What the transfer needs of a host's image. The host interface fills it from its own image
// object; deleting it hands that image back to the host.
class HostImage {
  public:
    struct Bounds {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    };

    virtual ~HostImage() = default;
    virtual Bounds get_bounds() const = 0;
    // Bytes from one row to the next; negative for images stored bottom row first.
    virtual ptrdiff_t get_row_bytes() const = 0;
    // In host memory the address of pixel (x1, y1); in device memory the native buffer handle.
    virtual void* get_pixel_data() const = 0;
};

// A light view of one host image of RGBA floats. Copies share the host image.
class Image {
  public:
    static constexpr size_t kPixelBytes = 4 * sizeof(float);

    Image() = default;
    Image(const Image&) = default;
    Image& operator=(const Image&) = default;
    explicit Image(std::shared_ptr<HostImage> image);
    // Takes ownership: the host image is deleted with the last copy.
    explicit Image(HostImage* image);

    const void* get_pixel_data() const;
    void* get_pixel_data();
    ptrdiff_t get_row_bytes() const { return row_bytes_; }
    // True when the rows follow each other without gaps, top row first.
    bool is_tightly_packed() const { return row_bytes_ == ptrdiff_t(width) * ptrdiff_t(kPixelBytes); }

    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Zero for empty or inverted bounds.
    int32_t width = 0, height = 0;

  private:
    std::shared_ptr<HostImage> image_;
    ptrdiff_t row_bytes_ = 0;
};

}  // namespace tamsolen
