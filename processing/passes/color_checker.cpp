/*
 * Binds a colour chart's patches and its row and column counts for the compute function. set_cc()
 * uploads the patches at once, while setup() reads the counts from the chart at each encoding, so
 * a chart altered in between needs another set_cc() call to keep the two in step.
 */
#include "processing/passes/color_checker.h"

#include <cstdint>
#include <vector>

namespace tamsolen {

namespace {
// What a generator without a chart binds: one patch of three ones, one row and one column.
const std::vector<float> kWhitePatch = {1.0f, 1.0f, 1.0f};
}  // namespace

CCGenerator::CCGenerator(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination,
                         const std::shared_ptr<ColorCheckerHolder>& chart, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, kKernelName, source, destination, wait_until_completed, library_path) {
    set_cc(chart);
}

CCGenerator::~CCGenerator() = default;

void CCGenerator::set_cc(const std::shared_ptr<ColorCheckerHolder>& new_chart) {
    chart = new_chart;
    const std::vector<float>& patches = chart ? chart->get_color_map() : kWhitePatch;
    // The size is given in bytes: the fallback's three floats make 12.
    colors = MemoryHolder::Make(get_command_queue(), patches.data(), patches.size() * sizeof(float),
                                MemoryDesc::read_write);
}

void CCGenerator::setup(CommandEncoder& encoder) {
    using Args = tsln::kl::args::ColorChecker;
    encoder.set(Args::colours, colors);
    // Without a chart the counts must be 1 by 1 to fit the single patch that set_cc() uploaded.
    encoder.set(Args::rows, chart ? static_cast<std::int32_t>(chart->get_rows()) : 1);
    encoder.set(Args::columns, chart ? static_cast<std::int32_t>(chart->get_cols()) : 1);
}

}  // namespace tamsolen
