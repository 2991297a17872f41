#pragma once

// Reference colours of the built-in colour charts: rows top first, patches left first, each patch
// the CIELAB coordinates L*, a*, b*.

#include <armadillo>
#include <vector>

namespace tamsolen {

namespace CCPassport24R0 {
extern const std::vector<std::vector<arma::fvec3>> color_map;  // 4 rows of 6 patches
}

namespace SGColorChecker140R0 {
extern const std::vector<std::vector<arma::fvec3>> color_map;  // 10 rows of 14 patches
}

namespace SGColorChecker96R0 {
extern const std::vector<std::vector<arma::fvec3>> color_map;  // 8 rows of 12 patches
}

}  // namespace tamsolen
