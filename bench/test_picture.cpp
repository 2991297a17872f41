// Writes the project's test picture: colour bars over a grey ramp, a soft disc and a fine grid, so
// that colour, tone and motion of the picture are all easy to see. The format follows the file
// name's extension (PNG, TIFF or EXR).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

namespace {

constexpr int kDefaultWidth = 1280, kDefaultHeight = 720;

// RGBA floats in [0, 1].
cv::Mat picture(int width, int height) {
    cv::Mat rgba(height, width, CV_32FC4);
    static const cv::Vec4f bars[] = {{0.75f, 0.75f, 0.75f, 1}, {0.75f, 0.75f, 0, 1}, {0, 0.75f, 0.75f, 1},
                                     {0, 0.75f, 0, 1},         {0.75f, 0, 0.75f, 1}, {0.75f, 0, 0, 1},
                                     {0, 0, 0.75f, 1}};
    // At 1280 × 720 the centre is (640, 396) and the radius 129.6 pixels. The radius follows the
    // height alone, so the disc stays round at any aspect.
    const float cx = 0.5f * float(width), cy = 0.55f * float(height), radius = 0.18f * float(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            cv::Vec4f p;
            if (y < height / 2) {
                // Integer division splits the width into seven bars: at width 1280, x = 182 gives
                // 1274 / 1280 = 0 and x = 183 gives 1281 / 1280 = 1.
                p = bars[std::min(6, x * 7 / width)];
            } else {
                // Dividing by width - 1 makes the last column exactly 1; the lower limit of 8 in
                // main keeps the divisor above zero.
                const float ramp = float(x) / float(width - 1);
                p = {ramp, ramp, ramp, 1};
            }
            const float d = std::hypot(float(x) - cx, float(y) - cy) / radius;
            // Full colour up to half a radius, then a linear fade that ends at 1.5 radii; d = 1
            // gives an even mix.
            const float disc = std::clamp(1.5f - d, 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k)
                p[k] = p[k] * (1 - disc) + disc * (k == 0 ? 1.0f : k == 1 ? 0.55f : 0.2f);
            // Drawn last, so the grid also crosses the disc.
            if (x % 80 == 0 || y % 80 == 0) p = {0.05f, 0.05f, 0.05f, 1};
            rgba.at<cv::Vec4f>(y, x) = p;
        }
    return rgba;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc == 3 || argc > 4) {
        std::fprintf(stderr, "usage: tamsolen-test-picture FILE [WIDTH HEIGHT]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int width = argc == 4 ? std::atoi(argv[2]) : kDefaultWidth;
    const int height = argc == 4 ? std::atoi(argv[3]) : kDefaultHeight;
    // atoi gives 0 for text that is not a number, so the lower limit rejects that too.
    if (width < 8 || height < 8 || width > 16384 || height > 16384) {
        std::fprintf(stderr, "tamsolen-test-picture: sizes from 8 to 16384 pixels\n");
        return 2;
    }
    cv::Mat bgra;
    cv::cvtColor(picture(width, height), bgra, cv::COLOR_RGBA2BGRA);
    cv::Mat out;
    // EXR keeps the floats; other formats get 16-bit integers, with 1.0 stored as 65535.
    if (ends_with(path, ".exr"))
        out = bgra;
    else
        bgra.convertTo(out, CV_16UC4, 65535.0);
    // imwrite can fail by returning false or by throwing; both end in exit status 1.
    try {
        if (!cv::imwrite(path, out)) {
            std::fprintf(stderr, "tamsolen-test-picture: cannot write %s\n", path.c_str());
            return 1;
        }
    } catch (const cv::Exception& e) {
        std::fprintf(stderr, "tamsolen-test-picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
