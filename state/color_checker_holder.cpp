#include "state/color_checker_holder.h"

#include <iostream>
#include <stdexcept>

#include "foundation/error.h"

namespace tamsolen {

namespace {
constexpr const char* kWrongRows = "Colour chart definition has %zu rows, a chart of %zu x %zu needs as many";
constexpr const char* kWrongCols = "Colour chart row %zu has %zu patches, the chart has %zu columns";
}  // namespace

std::shared_ptr<ColorCheckerHolder> ColorCheckerHolder::Make(
    const std::vector<std::vector<arma::fvec3>>& definition, std::size_t rows, std::size_t cols) {
    return std::shared_ptr<ColorCheckerHolder>(new ColorCheckerHolder(definition, rows, cols));
}

ColorCheckerHolder::ColorCheckerHolder(const std::vector<std::vector<arma::fvec3>>& definition,
                                       std::size_t rows, std::size_t cols)
    : rows_(rows), cols_(cols) {
    std::cerr << "Default rows[" << rows << "]: " << definition.size() << std::endl;
    if (definition.size() != rows)
        throw std::invalid_argument(error_string(kWrongRows, definition.size(), rows, cols));
    color_map_.reserve(rows * cols * 3);
    for (std::size_t i = 0; i < definition.size(); ++i) {
        std::cerr << "Default cols[" << cols << "]: " << definition[i].size() << std::endl;
        if (definition[i].size() != cols)
            throw std::invalid_argument(error_string(kWrongCols, i, definition[i].size(), cols));
        for (const auto& color : definition[i])
            color_map_.insert(color_map_.end(), color.begin(), color.end());
    }
}

}  // namespace tamsolen
