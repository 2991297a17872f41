/*
 * Checks what reaches a compute pass: the bytes of its arguments and the split of its grid. The
 * typed `set` forms of the base encoder end in the raw-bytes overload of a recording encoder,
 * which keeps the last bytes and index for the tests to compare. The two split tests run tables of
 * limits and need no queue. The last two tests take a queue from the fixture and look at the wait
 * flag and at the textures a command makes.
 */
#include "gpu/command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/colour/stream_space.h"
#include "gpu/metal/command.h"
#include "gpu_fixture.h"

using namespace tamsolen;

namespace {

// Records what the neutral forms send.
struct RecordingEncoder final : CommandEncoder {
    using CommandEncoder::set;
    // Handed to the neutral split through `get_block_max_size`, so changing it between calls
    // changes the next `ask_compute_size`.
    size_t max_size = 1024;
    std::vector<uint8_t> bytes;
    int index = -1;

    size_t get_block_max_size() const override { return max_size; }
    void set(const std::shared_ptr<TextureHolder>&, int) override {}
    void set(const std::shared_ptr<MemoryHolder>&, int) override {}
    void set(const void* b, size_t length, int i) override {
        // Replaces the earlier contents, so `bytes.size()` is the length of the latest send alone.
        bytes.assign(static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + length);
        index = i;
    }
    template <class T>
    std::vector<T> as() const {
        // The division drops trailing bytes that do not fill a T; 12 bytes read as float give
        // three values.
        std::vector<T> v(bytes.size() / sizeof(T));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
        return v;
    }
};

}  // namespace

TEST(CommandEncoder, ValuesGoAsTightlyPackedBytes) {
    RecordingEncoder e;
    struct Case {
        std::function<void()> send;
        size_t length;
    };
    // Three-component vectors must arrive without padding: float3 is 3 * 4 = 12 bytes, not 16, and
    // float3x3 is 9 * 4 = 36. The lambdas hold `e` by reference, so they must run while it lives.
    const Case cases[] = {
        {[&] { e.set(true, 2); }, 1},
        {[&] { e.set(short(3), 2); }, 2},
        {[&] { e.set(7, 2); }, 4},
        {[&] { e.set(7u, 2); }, 4},
        {[&] { e.set(0.5f, 2); }, 4},
        {[&] {
             e.set(math::float2{1, 2}, 2);
         },
         8},
        {[&] {
             e.set(math::float3{1, 2, 3}, 2);
         },
         12},
        {[&] {
             e.set(math::float4{1, 2, 3, 4}, 2);
         },
         16},
        {[&] {
             e.set(math::int3{1, 2, 3}, 2);
         },
         12},
        {[&] {
             e.set(math::uint4{1, 2, 3, 4}, 2);
         },
         16},
        {[&] { e.set(math::float3x3(arma::fill::eye), 2); }, 36},
        {[&] { e.set(math::float4x4(arma::fill::eye), 2); }, 64},
        {[&] {
             e.set(math::bool3{true, false, true}, 2);
         },
         3},
        {[&] { e.set(_TSLN_StreamSpace_{}, 2); }, 236},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        cases[i].send();
        EXPECT_EQ(e.bytes.size(), cases[i].length) << "case " << i;
        EXPECT_EQ(e.index, 2);
    }
    // The table compares lengths only; this send also checks the values and a second index.
    e.set(math::float3{1, 2, 3}, 5);
    EXPECT_EQ(e.as<float>(), (std::vector<float>{1, 2, 3}));
}

TEST(CommandEncoder, MatricesGoColumnMajor) {
    RecordingEncoder e;
    math::float2x2 m;
    // The rows are 1 2 and 3 4, so reading down the columns gives 1, 3, 2, 4.
    m(0, 0) = 1, m(0, 1) = 2, m(1, 0) = 3, m(1, 1) = 4;
    e.set(m, 0);
    EXPECT_EQ(e.as<float>(), (std::vector<float>{1, 3, 2, 4}));
}

TEST(CommandEncoder, PackedStreamSpacePutsFieldsAtTheirOffsets) {
    RecordingEncoder e;
    _TSLN_StreamSpace_ space;
    space.type = TSLN_CameraInput;
    space.expandable = true;
    space.transform_func.forward_matrix(0, 1) = 7.0f;
    space.transform_func.gamma.values[0] = 2.2f;
    space.transform_func.curve.values[9] = 5.0f;
    space.transform_lut.is_identity = false;
    space.transform_lut.inverse.size = 65;
    e.set(space, 4);
    // Must stop the test on a mismatch, because `at` reads through a raw pointer as far as byte
    // 232 + 4 = 236.
    ASSERT_EQ(e.bytes.size(), 236u);
    // The second argument only supplies the type; its value is overwritten. Copying the bytes
    // matters because offsets such as 6 and 70 are not multiples of four.
    auto at = [&](size_t offset, auto value) {
        std::memcpy(&value, e.bytes.data() + offset, sizeof value);
        return value;
    };
    EXPECT_EQ(at(0, int32_t()), 30);
    EXPECT_EQ(e.bytes[4], 1);
    EXPECT_EQ(e.bytes[5], 1);
    EXPECT_EQ(at(6 + 4 * 4, float()), 7.0f);  // element (0, 1) is the fifth in column-major order
    // The forward matrix takes 16 * 4 = 64 bytes from offset 6, so the next field starts at 70.
    // Nothing above sets it: the 1 comes from default construction.
    EXPECT_EQ(at(70, float()), 1.0f);
    EXPECT_EQ(at(134 + 4, float()), 2.2f);
    EXPECT_EQ(at(198 + 4, float()), 5.0f);
    EXPECT_EQ(e.bytes[208], 0);
    EXPECT_EQ(at(212 + 4, uint32_t()), 1u);
    EXPECT_EQ(at(224 + 4, uint32_t()), 65u);
    EXPECT_EQ(at(232, uint32_t()), 4u);
}

TEST(CommandEncoder, NeutralSplitFollowsTheBlockSize) {
    struct Case {
        size_t max_size, threads_x, threads_y;
    };
    // In the first five rows the two thread counts multiply to the block size, as 64 * 16 = 1024.
    // A block size of 8 still gives 16 by 1.
    const Case cases[] = {{1024, 64, 16}, {256, 16, 16}, {2048, 64, 32},
                          {128, 16, 8},   {512, 32, 16}, {8, 16, 1}};
    RecordingEncoder e;
    for (const auto& c : cases) {
        e.max_size = c.max_size;
        const auto s = e.ask_compute_size(100, 50, 3);
        EXPECT_EQ(s.threads_x, c.threads_x) << c.max_size;
        EXPECT_EQ(s.threads_y, c.threads_y) << c.max_size;
        EXPECT_EQ(s.threads_z, 1u);
        // The neutral form reports the grid in threads, rounded up to whole groups: 100 with 64
        // threads gives 2 * 64 = 128.
        EXPECT_EQ(s.groups_x, (100 + c.threads_x - 1) / c.threads_x * c.threads_x);
        EXPECT_EQ(s.groups_y, (50 + c.threads_y - 1) / c.threads_y * c.threads_y);
        EXPECT_EQ(s.groups_z, 3u);
        // The depth of 3 is left out of the total.
        EXPECT_EQ(s.total_groups, s.groups_x * s.groups_y);
    }
}

TEST(CommandEncoder, MetalSplitFollowsThePipelineLimits) {
    struct Case {
        size_t max_total, width, threads_x, threads_y;
    };
    const Case cases[] = {
        {1024, 32, 32, 32}, {1024, 16, 64, 16}, {256, 32, 32, 8}, {128, 16, 16, 8}, {512, 64, 8, 64}};
    for (const auto& c : cases) {
        // In each row the thread counts multiply to `max_total` and one of them is `width`: 1024
        // with 16 gives 64 by 16, 256 with 32 gives 32 by 8.
        const auto s = metal::split_grid(c.max_total, c.width, 100, 50, 2);
        EXPECT_EQ(s.threads_x, c.threads_x) << c.max_total << "/" << c.width;
        EXPECT_EQ(s.threads_y, c.threads_y) << c.max_total << "/" << c.width;
        // Unlike the neutral split this counts groups, not threads: 100 with 32 threads gives 4.
        EXPECT_EQ(s.groups_x, (100 + c.threads_x - 1) / c.threads_x);
        EXPECT_EQ(s.groups_y, (50 + c.threads_y - 1) / c.threads_y);
        EXPECT_EQ(s.groups_z, 2u);
        EXPECT_EQ(s.threads_z, 1u);
        EXPECT_EQ(s.total_groups, s.groups_x * s.groups_y);
    }
}

using CommandTest = test::QueueFixture;

TEST_F(CommandTest, WaitFlagChangesOnlyThroughEnable) {
    Command command(q(), false);
    // The setter alone leaves the flag as the constructor had it.
    command.set_wait_completed(true);
    EXPECT_FALSE(command.get_wait_completed());
    command.enable_wait_completed(true);
    EXPECT_TRUE(command.get_wait_completed());
    EXPECT_FALSE(Command::WAIT_UNTIL_COMPLETED);
    EXPECT_EQ(command.get_command_queue(), q());
    EXPECT_EQ(command.get_texture_info(TextureDesc::i3d).width, 2048u);
}

TEST_F(CommandTest, MakeTextureChoosesTypeAndFormatBySize) {
    Command command(q(), false);
    struct Case {
        size_t width, height, depth;
        TextureDesc::Type type;
        TextureDesc::PixelFormat format;
    };
    const Case cases[] = {{256, 1, 1, TextureDesc::i1d, TextureDesc::rgba32float},
                          {33, 33, 33, TextureDesc::i3d, TextureDesc::rgba16float},
                          {64, 64, 1, TextureDesc::i2d, TextureDesc::rgba32float}};
    for (const auto& c : cases) {
        // A size with height and depth of 1 becomes 1D, a depth of 1 alone 2D. Of these rows only
        // the 3D one gets 16-bit floats.
        const TextureDesc d = command.make_texture(c.width, c.height, c.depth)->get_desc();
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.pixel_format, c.format);
        EXPECT_EQ(d.channels, 4u);
        EXPECT_EQ(d.mem_flags, MemoryDesc::read_write);
        EXPECT_EQ(d.width, c.width);
        EXPECT_TRUE(d.label.empty());
    }
}
