#pragma once

#include <armadillo>
#include <cstddef>
#include <memory>
#include <vector>

namespace tamsolen {

// A colour-chart reference: rows x columns of patch colours, kept flat (three floats a patch, row
// by row, patch by patch) as the chart generator sends them to the GPU.
class ColorCheckerHolder : public std::enable_shared_from_this<ColorCheckerHolder> {
  public:
    // `definition` must have `rows` rows of `cols` patches each, so that the colour map holds
    // rows × cols × 3 floats; any other shape throws std::invalid_argument.
    static std::shared_ptr<ColorCheckerHolder> Make(const std::vector<std::vector<arma::fvec3>>& definition,
                                                    std::size_t rows, std::size_t cols);

    const std::vector<float>& get_color_map() const { return color_map_; }
    std::size_t get_rows() const { return rows_; }
    std::size_t get_cols() const { return cols_; }

  private:
    ColorCheckerHolder(const std::vector<std::vector<arma::fvec3>>& definition, std::size_t rows,
                       std::size_t cols);

    std::size_t rows_;
    std::size_t cols_;
    std::vector<float> color_map_;
};

}  // namespace tamsolen
