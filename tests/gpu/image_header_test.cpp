#include "gpu/io/image_header.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

using namespace tamsolen;

namespace {
struct Format {
    const char* extension;
    int type;
};
}  // namespace

// Every format the probe knows declares its size where the probe looks, and every cut-off
// header gives no size rather than a read past the bytes.
TEST(ImageHeader, DeclaredSizesOfEachFormatAndOfEveryTruncation) {
    const Format formats[] = {{".png", CV_8UC3},   {".jpg", CV_8UC3}, {".bmp", CV_8UC3},
                              {".tiff", CV_16UC1}, {".ppm", CV_8UC3}, {".pgm", CV_8UC1}};
    for (const auto& f : formats) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(cv::imencode(f.extension, cv::Mat(23, 37, f.type, cv::Scalar::all(7)), bytes))
            << f.extension;
        const auto size = image_header::probe(bytes.data(), bytes.size());
        ASSERT_TRUE(size) << f.extension;
        EXPECT_EQ(size->width, 37u) << f.extension;
        EXPECT_EQ(size->height, 23u) << f.extension;
        for (size_t n = 0; n < std::min<size_t>(bytes.size(), 64); ++n) {
            // A copy of exactly n bytes, so that the sanitizer sees any read beyond them.
            const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
            const auto partial = image_header::probe(cut.data(), cut.size());
            if (partial) {
                EXPECT_EQ(partial->width, 37u) << f.extension << " cut at " << n;
            }
        }
    }
}

TEST(ImageHeader, UnknownBytesHaveNoSize) {
    const std::string text = "no image";
    EXPECT_FALSE(image_header::probe(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    EXPECT_FALSE(image_header::probe(nullptr, 10));
}
