// Every compute function of the installed library that has a row form runs both ways, a row at a time
// and texel by texel (the dispatch switch of mtl/compute.h), on noise with NaN and infinite texels in
// 32-bit and 16-bit float textures, at widths off the vector lanes. The two must agree within the
// 16-bit step, NaN where NaN.
//
// A new function with a row form adds one row to its half of the table, colour_functions() in
// both_forms_colour_test.cpp or spatial_functions() in both_forms_spatial_test.cpp (image<args::X>(bind)
// for one of an image pass's shape); the coverage test fails until it has one.
#include "tests/metallib/both_forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "mtl/compute.h"
#include "mtl/device.h"
#include "mtl/library.h"

namespace tamsolen {
namespace {

using namespace both_forms;

// The step of a 16-bit float at the larger magnitude of a and b (its subnormal step below 2^-14).
float half_step(float a, float b) {
    const float m = std::max(std::abs(a), std::abs(b));
    if (m < 0x1p-14f) return 0x1p-24f;
    return std::ldexp(1.0f, std::ilogb(m) - 10);
}

// Both NaN, the same infinity, or both finite and within one 16-bit step.
bool agree(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b)) return a == b;
    return std::abs(a - b) <= half_step(a, b);
}

// Widths off the 4-, 8- and 16-texel blocks of the row forms, one texel, one row; both float widths,
// and a frame converted from one to the other.
const Shape kShapes[] = {
    {"float 37x5", TextureDesc::rgba32float, TextureDesc::rgba32float, 37, 5},
    {"float 67x3", TextureDesc::rgba32float, TextureDesc::rgba32float, 67, 3},
    {"float 1x1", TextureDesc::rgba32float, TextureDesc::rgba32float, 1, 1},
    {"half 37x5", TextureDesc::rgba16float, TextureDesc::rgba16float, 37, 5},
    {"half 67x3", TextureDesc::rgba16float, TextureDesc::rgba16float, 67, 3},
    {"half 9x1", TextureDesc::rgba16float, TextureDesc::rgba16float, 9, 1},
    {"half to float 35x4", TextureDesc::rgba16float, TextureDesc::rgba32float, 35, 4},
    {"float to half 19x2", TextureDesc::rgba32float, TextureDesc::rgba16float, 19, 2},
};

// The whole table, the colour half and then the spatial one.
const std::vector<Case>& functions() {
    static const std::vector<Case> all = [] {
        std::vector<Case> v = colour_functions();
        const std::vector<Case>& spatial = spatial_functions();
        v.insert(v.end(), spatial.begin(), spatial.end());
        return v;
    }();
    return all;
}

// Dispatches run texel by texel while it lives.
struct TexelByTexel {
    TexelByTexel() { mtl::set_row_forms(false); }
    ~TexelByTexel() { mtl::set_row_forms(true); }
};

struct BothForms : ::testing::Test {
    mtl::Ref<mtl::CommandQueue> queue = mtl::adopt(mtl::MTLCreateSystemDefaultDevice()->newCommandQueue());
};

TEST_F(BothForms, EveryRowFormAgreesWithItsTexelForm) {
    for (const Case& c : functions()) {
        for (const Shape& shape : kShapes) {
            SCOPED_TRACE(std::string(c.function) + ", " + shape.name);
            Trial rows(queue.get(), shape), texels(queue.get(), shape);
            c.run(rows);
            {
                const TexelByTexel off;
                c.run(texels);
            }
            const std::vector<float> a = rows.written(), b = texels.written();
            ASSERT_EQ(a.size(), b.size());
            ASSERT_FALSE(a.empty());
            size_t disagreements = 0;
            for (size_t i = 0; i < a.size(); ++i)
                if (!agree(a[i], b[i]) && disagreements++ < 4)
                    ADD_FAILURE() << "value " << i << " (texel " << i / 4 << "): row form " << a[i]
                                  << ", texel form " << b[i];
            EXPECT_EQ(disagreements, 0u);
        }
    }
}

// The functions that report a row form are exactly those of the table.
TEST_F(BothForms, TheTableHoldsEveryFunctionWithARowForm) {
    mtl::Ref<mtl::Error> error;
    auto library = mtl::adopt(mtl::MTLCreateSystemDefaultDevice()->newLibraryWithFile(kLibrary, &error));
    ASSERT_TRUE(library);
    std::set<std::string> in_table;
    for (const Case& c : functions()) in_table.insert(c.function);
    std::set<std::string> with_rows;
    for (const std::string& name : library->functionNames()) {
        auto f = mtl::adopt(library->newFunctionWithName(name));
        ASSERT_TRUE(f);
        if (f->entry().flags & TSLN_KL_FUNCTION_ROW_FORM) with_rows.insert(name);
    }
    for (const std::string& name : with_rows)
        EXPECT_TRUE(in_table.count(name)) << name << " has a row form but no row in the both-forms table";
    for (const std::string& name : in_table)
        EXPECT_TRUE(with_rows.count(name)) << name << " is in the both-forms table but has no row form";
}

}  // namespace
}  // namespace tamsolen
