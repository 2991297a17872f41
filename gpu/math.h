#pragma once

#include <armadillo>
#include <array>
#include <cstdint>

// Fixed-size vectors and matrices that go to the compute functions as packed bytes. Armadillo's
// fixed types hold their elements in one column-major array, which is the kernels' layout.
namespace tamsolen::math {

using float2 = arma::Col<float>::fixed<2>;
using float3 = arma::Col<float>::fixed<3>;
using float4 = arma::Col<float>::fixed<4>;
using float2x2 = arma::Mat<float>::fixed<2, 2>;
using float3x3 = arma::Mat<float>::fixed<3, 3>;
using float4x4 = arma::Mat<float>::fixed<4, 4>;
using int2 = arma::Col<int32_t>::fixed<2>;
using int3 = arma::Col<int32_t>::fixed<3>;
using int4 = arma::Col<int32_t>::fixed<4>;
using uint2 = arma::Col<uint32_t>::fixed<2>;
using uint3 = arma::Col<uint32_t>::fixed<3>;
using uint4 = arma::Col<uint32_t>::fixed<4>;
using bool2 = std::array<bool, 2>;
using bool3 = std::array<bool, 3>;
using bool4 = std::array<bool, 4>;

}  // namespace tamsolen::math
