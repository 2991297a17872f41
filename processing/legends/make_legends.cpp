// Draws the two false-colour legends at build time and writes them as PNG files, together with a
// source file that builds their encoded bytes into the plug-in:
//
//   make_legends <folder for the PNG files> <source file to write>
//
// Both are 3840 × 2160 RGBA images, transparent except for what they show:
// - the gradient: an opaque grey ramp 60 pixels wide (x 163 to 222), white at row 151 down to
//   black at row 2008, linear in the 8-bit value; the false-colour pass maps it with the frame, so
//   it shows which colour each level takes;
// - the scale: a translucent grey panel (127, 127, 127, alpha 129) over x 0 to 162 and rows 105 to
//   2054 beside the bar, with white tick marks (x 145 to 162, 10 rows) at the top, the middle and
//   the bottom of the ramp and the numerals 109, 50 and 0 right-aligned against them.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "processing/legends/numerals.h"

namespace {

using namespace tamsolen::legends;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

constexpr int kBarLeft = 163, kBarRight = 222;  // inclusive
constexpr int kRampTop = 151, kRampBottom = 2008;

constexpr int kPanelLeft = 0, kPanelRight = 162;
constexpr int kPanelTop = 105, kPanelBottom = 2054;
constexpr uint8_t kPanelGrey = 127, kPanelAlpha = 129;

constexpr int kTickLeft = 145, kTickRight = 162, kTickRows = 10;
struct Label {
    int tick_top;
    const char* text;
};
constexpr Label kLabels[] = {{151, "109"}, {1096, "50"}, {1999, "0"}};

constexpr int kCell = 6;      // pixels per glyph cell
constexpr int kSpacing = 6;   // between glyphs
constexpr int kTickGap = 10;  // between the numerals and their tick

// OpenCV keeps four-channel images as blue, green, red, alpha.
void put(cv::Mat& image, int x, int y, uint8_t grey, uint8_t alpha) {
    image.at<cv::Vec4b>(y, x) = cv::Vec4b(grey, grey, grey, alpha);
}

void fill(cv::Mat& image, int left, int top, int right, int bottom, uint8_t grey, uint8_t alpha) {
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) put(image, x, y, grey, alpha);
}

cv::Mat canvas() {
    return cv::Mat(kHeight, kWidth, CV_8UC4, cv::Scalar(0, 0, 0, 0));
}

cv::Mat gradient() {
    cv::Mat image = canvas();
    const int span = kRampBottom - kRampTop;
    for (int y = kRampTop; y <= kRampBottom; ++y) {
        // Rounded to the nearest 8-bit value, half up.
        const auto grey = static_cast<uint8_t>((255 * (kRampBottom - y) * 2 + span) / (2 * span));
        for (int x = kBarLeft; x <= kBarRight; ++x) put(image, x, y, grey, 255);
    }
    return image;
}

// The text in white, its last column at `right`, its first row at `top`.
void draw_text(cv::Mat& image, const std::string& text, int right, int top) {
    const int glyph_width = int(kGlyphColumns) * kCell;
    const int width = int(text.size()) * glyph_width + (int(text.size()) - 1) * kSpacing;
    int left = right + 1 - width;
    for (char c : text) {
        const Glyph& glyph = kDigits[size_t(c - '0')];
        for (size_t row = 0; row < kGlyphRows; ++row)
            for (size_t column = 0; column < kGlyphColumns; ++column)
                if (glyph[row][column] == '#') {
                    const int x = left + int(column) * kCell, y = top + int(row) * kCell;
                    fill(image, x, y, x + kCell - 1, y + kCell - 1, 255, 255);
                }
        left += glyph_width + kSpacing;
    }
}

cv::Mat scale() {
    cv::Mat image = canvas();
    fill(image, kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, kPanelGrey, kPanelAlpha);
    const int text_height = int(kGlyphRows) * kCell;
    for (const Label& label : kLabels) {
        fill(image, kTickLeft, label.tick_top, kTickRight, label.tick_top + kTickRows - 1, 255, 255);
        // Centred on the tick.
        const int top = label.tick_top + kTickRows / 2 - text_height / 2;
        draw_text(image, label.text, kTickLeft - kTickGap - 1, top);
    }
    return image;
}

std::vector<uint8_t> encode(const cv::Mat& image) {
    std::vector<uint8_t> bytes;
    if (!cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 9})) return {};
    return bytes;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

void write_array(std::ostream& out, const char* name, const std::vector<uint8_t>& bytes) {
    out << "extern const unsigned char " << name << "[] = {";
    for (size_t i = 0; i < bytes.size(); ++i)
        out << (i % 24 == 0 ? "\n    " : "") << unsigned(bytes[i]) << ',';
    out << "\n};\nextern const unsigned long " << name << "_size = " << bytes.size() << ";\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <png folder> <source file>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<uint8_t> gradient_png = encode(gradient());
    const std::vector<uint8_t> scale_png = encode(scale());
    if (gradient_png.empty() || scale_png.empty()) {
        std::fprintf(stderr, "%s: the legends could not be encoded\n", argv[0]);
        return 1;
    }
    if (!write_file(folder + "/falsecolor_gradient.png", gradient_png) ||
        !write_file(folder + "/falsecolor_scale.png", scale_png)) {
        std::fprintf(stderr, "%s: the legends could not be written to %s\n", argv[0], folder.c_str());
        return 1;
    }
    std::ofstream source(argv[2]);
    source << "// Written by make_legends: the false-colour legends as PNG bytes.\n"
              "namespace tamsolen::overlay::legends {\n";
    write_array(source, "falsecolor_gradient_png", gradient_png);
    write_array(source, "falsecolor_scale_png", scale_png);
    source << "}  // namespace tamsolen::overlay::legends\n";
    if (!source) {
        std::fprintf(stderr, "%s: %s could not be written\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
