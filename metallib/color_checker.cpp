// Colour chart: the destination becomes a reference chart, its patches laid out as a grid of equal
// cells that fills the frame, the chart's first row at the top of the picture (texture row 0 is the
// picture's bottom, as in the host's images). Each patch is its cell less a margin on every side, so
// that a thin black line parts neighbouring patches; the margin is a twentieth of the smaller cell
// side, none for cells under twenty texels. A patch is its CIELAB value (D50) as the picture's code
// value (metallib/cielab.h), alpha 1. The source is bound but not read.
//   colours  rows × columns patches, row by row, each L*, a*, b* as three floats
//   rows     number of rows
//   columns  number of columns
#include "metallib/arguments/color_checker.h"

#include <algorithm>
#include <cstring>

#include "metallib/cielab.h"
#include "metallib/half.h"
#include "metallib/rows.h"

using namespace tsln::kl;

namespace {

constexpr uint32_t kMarginDivisor = 20;
constexpr float4 kGap{0.0f, 0.0f, 0.0f, 1.0f};

// Cells split a length evenly: cell i covers [i·length/cells, (i+1)·length/cells), so its first
// texel is the ceiling of the start.
struct Cells {
    uint64_t length = 0, cells = 1;
    uint32_t cell_of(uint32_t position) const { return uint32_t(uint64_t(position) * cells / length); }
    uint32_t begin(uint32_t cell) const { return uint32_t((uint64_t(cell) * length + cells - 1) / cells); }
};

struct ColorChecker {
    using Args = args::ColorChecker;
    Texture destination;
    Cells across, down;
    uint32_t margin = 0;
    BufferView<const float> colours;

    explicit ColorChecker(const Arguments& a) : destination(a.texture(Args::destination)) {
        const int32_t rows = a.value(Args::rows), columns = a.value(Args::columns);
        if (rows < 1 || columns < 1)
            throw KernelError("a colour chart needs at least one row and one column");
        colours = a.buffer(Args::colours, size_t(rows) * size_t(columns) * 3);
        across = {destination.get_width(), uint64_t(columns)};
        down = {destination.get_height(), uint64_t(rows)};
        if (across.length && down.length)
            margin = std::min(destination.get_width() / uint32_t(columns),
                              destination.get_height() / uint32_t(rows)) /
                     kMarginDivisor;
    }

    Extent extent() const { return destination.extent(); }

    // The chart row drawn on texture row y, or −1 in the line between two rows.
    int64_t chart_row(uint32_t y) const {
        const uint32_t cell = down.cell_of(y);
        if (y < down.begin(cell) + margin || y + margin >= down.begin(cell + 1)) return -1;
        return int64_t(down.cells - 1 - cell);
    }

    float4 patch(int64_t row, uint32_t column) const {
        const size_t at = (size_t(row) * size_t(across.cells) + column) * 3;
        const float3 rgb = cielab::to_picture({colours[at], colours[at + 1], colours[at + 2]});
        return {rgb.x, rgb.y, rgb.z, 1.0f};
    }

    void operator()(uint32_t x, uint32_t y, uint32_t z) const {
        const int64_t row = chart_row(y);
        const uint32_t column = across.cell_of(x);
        const bool inside =
            row >= 0 && x >= across.begin(column) + margin && x + margin < across.begin(column + 1);
        destination.write(inside ? patch(row, column) : kGap, x, y, z);
    }

    // A row is a run of segments of one colour each: every patch is converted once per row.
    template <class Fill>
    void segments(uint32_t y, uint32_t x_begin, uint32_t x_end, Fill&& fill) const {
        const int64_t row = chart_row(y);
        if (row < 0) return fill(x_begin, x_end, kGap);
        for (uint32_t x = x_begin; x < x_end;) {
            const uint32_t column = across.cell_of(x);
            const uint32_t cell_end = std::min(across.begin(column + 1), x_end);
            const uint32_t patch_begin = std::clamp(across.begin(column) + margin, x, cell_end);
            const uint32_t patch_end = std::clamp(
                across.begin(column + 1) - std::min(margin, across.begin(column + 1)), patch_begin, cell_end);
            fill(x, patch_begin, kGap);
            if (patch_begin < patch_end) fill(patch_begin, patch_end, patch(row, column));
            fill(patch_end, cell_end, kGap);
            x = cell_end;
        }
    }

    void row(uint32_t y, uint32_t x_begin, uint32_t x_end, uint32_t z) const {
        if (float4* out = destination.row_float4(y, z)) {
            segments(y, x_begin, x_end,
                     [&](uint32_t b, uint32_t e, const float4& c) { std::fill(out + b, out + e, c); });
        } else if (uint16_t* out = destination.row_half4(y, z)) {
            segments(y, x_begin, x_end, [&](uint32_t b, uint32_t e, const float4& c) {
                const uint16_t h[4] = {float_to_half(c.x), float_to_half(c.y), float_to_half(c.z),
                                       float_to_half(c.w)};
                for (uint32_t x = b; x < e; ++x) std::memcpy(out + size_t(x) * 4, h, sizeof h);
            });
        } else {
            segments(y, x_begin, x_end, [&](uint32_t b, uint32_t e, const float4& c) {
                for (uint32_t x = b; x < e; ++x) destination.write(c, x, y, z);
            });
        }
    }
};
TSLN_ROW_KERNEL(ColorChecker);

}  // namespace
