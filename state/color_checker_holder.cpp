#include "state/color_checker_holder.h"

#include <cassert>
#include <iostream>

namespace tamsolen {

std::shared_ptr<ColorCheckerHolder> ColorCheckerHolder::Make(
    const std::vector<std::vector<arma::fvec3>>& definition, std::size_t rows, std::size_t cols) {
    return std::shared_ptr<ColorCheckerHolder>(new ColorCheckerHolder(definition, rows, cols));
}

ColorCheckerHolder::ColorCheckerHolder(const std::vector<std::vector<arma::fvec3>>& definition,
                                       std::size_t rows, std::size_t cols)
    : rows_(rows), cols_(cols) {
    std::cerr << "Default rows[" << rows << "]: " << definition.size() << std::endl;
    assert(rows == definition.size());
    color_map_.reserve(rows * cols * 3);
    for (std::size_t i = 0; i < definition.size(); ++i) {
        std::cerr << "Default cols[" << cols << "]: " << definition[i].size() << std::endl;
        assert(cols == definition[i].size());
        for (const auto& color : definition[i])
            color_map_.insert(color_map_.end(), color.begin(), color.end());
    }
}

}  // namespace tamsolen
