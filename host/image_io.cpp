#include "host/image_io.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace tamsolen::host {

namespace {

std::string extension_of(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

}  // namespace

std::expected<Image, std::string> read_image(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::unexpected("no image file " + path);
    cv::Mat raw;
    try {
        raw = cv::imread(path, cv::IMREAD_UNCHANGED);
    } catch (const cv::Exception& e) {
        return std::unexpected("cannot read image " + path + ": " + e.what());
    }
    if (raw.empty()) return std::unexpected("cannot read image " + path + " (unknown or damaged format)");

    double scale = 1.0;
    switch (raw.depth()) {
        case CV_8U:
            scale = 1.0 / 255.0;
            break;
        case CV_16U:
            scale = 1.0 / 65535.0;
            break;
        case CV_8S:
            scale = 1.0 / 127.0;
            break;
        case CV_16S:
            scale = 1.0 / 32767.0;
            break;
        default:
            break;
    }
    cv::Mat floats;
    raw.convertTo(floats, CV_32F, scale);
    cv::Mat rgba;
    switch (floats.channels()) {
        case 1:
            cv::cvtColor(floats, rgba, cv::COLOR_GRAY2RGBA);
            break;
        case 3:
            cv::cvtColor(floats, rgba, cv::COLOR_BGR2RGBA);  // the new alpha is 1: opaque
            break;
        case 4:
            cv::cvtColor(floats, rgba, cv::COLOR_BGRA2RGBA);
            break;
        default:
            return std::unexpected("cannot use image " + path + ": " + std::to_string(floats.channels()) +
                                   " channels");
    }
    Image image(OfxRectI{0, 0, rgba.cols, rgba.rows});
    for (int row = 0; row < rgba.rows; ++row) {
        // File row 0 is the top; host row 0 the bottom.
        std::memcpy(image.pixel(0, rgba.rows - 1 - row), rgba.ptr<float>(row), sizeof(float) * 4 * rgba.cols);
    }
    return image;
}

std::expected<void, std::string> write_image(const std::string& path, const Image& image) {
    if (image.width() <= 0 || image.height() <= 0) return std::unexpected("nothing to write to " + path);
    cv::Mat rgba(image.height(), image.width(), CV_32FC4);
    const OfxRectI& b = image.bounds();
    for (int row = 0; row < image.height(); ++row) {
        std::memcpy(rgba.ptr<float>(row), image.pixel(b.x1, b.y2 - 1 - row),
                    sizeof(float) * 4 * image.width());
    }
    std::string ext = extension_of(path);
    cv::Mat out;
    try {
        if (ext == ".pfm") {
            cv::cvtColor(rgba, out, cv::COLOR_RGBA2BGR);
        } else if (ext == ".exr") {
            cv::cvtColor(rgba, out, cv::COLOR_RGBA2BGRA);
        } else if (ext == ".tif" || ext == ".tiff") {
            cv::Mat bgra;
            cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
            bgra.convertTo(out, CV_16U, 65535.0);  // saturating
        } else {
            cv::Mat bgra;
            cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
            bgra.convertTo(out, CV_8U, 255.0);  // saturating
        }
        if (!cv::imwrite(path, out)) return std::unexpected("cannot write image " + path);
    } catch (const cv::Exception& e) {
        return std::unexpected("cannot write image " + path + ": " + e.what());
    }
    return {};
}

}  // namespace tamsolen::host
