/*
 * Runs small compute kernels on the fixture's queue and compares what is read back with values
 * worked out by hand. A test makes its textures, constructs a kernel for a library, supplies
 * parameters through setup or the encoder callback, calls process and reads the destination. The
 * source sits at index 0, the destination at 1 (or at 0 without a source), and parameters start at
 * 2. Other tests cover the pipeline cache, which is keyed by queue and function name, the error
 * texts, and failures that become known only after a dispatch has returned.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "gpu/colour/stream_space.h"
#include "gpu/command.h"
#include "gpu/metal/command.h"
#include "gpu/metal/context.h"
#include "gpu/metal/failures.h"
#include "gpu_fixture.h"
#include "metallib/half.h"
#include "mtl/library.h"

using namespace tamsolen;

namespace {

const std::string kTestLibrary = TEST_KERNEL_LIBRARY;
const std::string kOtherLibrary = OTHER_KERNEL_LIBRARY;

TextureDesc desc(size_t width, size_t height, TextureDesc::PixelFormat format = TextureDesc::rgba32float) {
    TextureDesc d;
    d.width = width;
    d.height = height;
    d.pixel_format = format;
    return d;
}

// A failed read-back is recorded as a non-fatal failure here, so the calling test carries on.
std::vector<float> contents(const std::shared_ptr<TextureHolder>& t) {
    std::vector<float> v;
    EXPECT_FALSE(t->get_contents(v));
    return v;
}

// source × scale + offset, binding its parameters at 2 and 3.
class ScaleOffset : public Kernel {
  public:
    ScaleOffset(const void* queue, std::shared_ptr<TextureHolder> source,
                std::shared_ptr<TextureHolder> destination, float scale, math::float4 offset,
                const std::string& library = kTestLibrary)
        : Kernel(queue, "kernel_scale_offset", source, destination, false, library),
          scale_(scale),
          offset_(offset) {}
    // The indices must match those in ScaleOffsetArguments. Both values are bound anew for each
    // process call, which the repeated dispatch in DispatchesThatDoNotWaitRunInQueueOrder depends
    // on.
    void setup(CommandEncoder& e) override {
        e.set(scale_, 2);
        e.set(offset_, 3);
    }

  private:
    float scale_;
    math::float4 offset_;
};

using test::runtime_error_of;

using KernelTest = test::QueueFixture;

}  // namespace

TEST_F(KernelTest, SourceAtZeroDestinationAtOneParametersFromTwo) {
    std::vector<float> input(4 * 4 * 4);
    std::iota(input.begin(), input.end(), 0.0f);
    auto source = TextureHolder::Make(q(), desc(4, 4), input.data());
    auto destination = desc(4, 4).make(q());
    ScaleOffset kernel(q(), source, destination, 2.0f, {1, 2, 3, 4});
    kernel.process();
    const auto out = contents(destination);
    // i % 4 is the channel, so the offsets 1 to 4 go to red through alpha: element 5 becomes 5 × 2
    // + 2 = 12.
    for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], input[i] * 2.0f + float(i % 4 + 1)) << i;
}

TEST_F(KernelTest, WithoutASourceTheDestinationIsAtZero) {
    auto destination = desc(5, 3).make(q());
    // With a null source the destination moves down from index 1 to 0, where kernel_fill declares
    // it.
    Kernel fill(q(), "kernel_fill", nullptr, destination, false, kTestLibrary);
    fill.encoder = [](CommandEncoder& e) { e.set(math::float4{0.25f, 0.5f, 0.75f, 1.0f}, 2); };
    fill.process();
    const auto out = contents(destination);
    // i + 2 is the blue channel; its 0.75 differs from the other three values, so swapped channels
    // would show.
    for (size_t i = 0; i < out.size(); i += 4) ASSERT_EQ(out[i + 2], 0.75f);
}

TEST_F(KernelTest, EveryPositionRunsExactlyOnceWhenTheGridIsNoMultipleOfTheGroup) {
    // 65 × 17 is one more than 64 × 16 in both directions and 1 × 1 is the smallest grid, so an
    // edge that is skipped or run twice shows as a count other than 1.
    for (auto [width, height] : {std::pair<size_t, size_t>{37, 23}, {1, 1}, {65, 17}, {64, 16}}) {
        auto source = desc(width, height).make(q());
        const size_t guard = 64;
        // The extra counters lie behind those of the image. For 37 × 23 the first 851 must become
        // 1 and the 64 after them must stay 0.
        std::vector<uint32_t> zeros(width * height + guard, 0);
        auto counts = MemoryHolder::Make(q(), zeros.data(), zeros.size() * 4, MemoryDesc::read_write);
        Kernel mark(q(), "kernel_mark", source, nullptr, false, kTestLibrary);
        mark.encoder = [&](CommandEncoder& e) { e.set(counts, 2); };
        mark.process();  // the source alone sets the grid and sits at 0
        std::vector<uint8_t> bytes;
        ASSERT_FALSE(counts->get_contents(bytes));
        std::vector<uint32_t> got(zeros.size());
        // The buffer comes back as plain bytes; both vectors cover zeros.size() * 4 bytes, so the
        // copy fills got exactly.
        std::memcpy(got.data(), bytes.data(), bytes.size());
        for (size_t i = 0; i < width * height; ++i)
            ASSERT_EQ(got[i], 1u) << width << "x" << height << " at " << i;
        for (size_t i = width * height; i < got.size(); ++i) ASSERT_EQ(got[i], 0u) << "stray write at " << i;
    }
}

TEST_F(KernelTest, WithNeitherTextureTheGridIsMissing) {
    // Construction succeeds without textures; the error comes from process, which has nothing to
    // take the grid size from.
    Kernel fill(q(), "kernel_fill", nullptr, nullptr, false, kTestLibrary);
    EXPECT_EQ(runtime_error_of([&] { fill.process(); }),
              "get_encoder_size must be defined for kernel: kernel_fill");
}

TEST_F(KernelTest, DispatchesThatDoNotWaitRunInQueueOrder) {
    std::vector<float> input(3 * 2 * 4, 1.0f);
    auto source = TextureHolder::Make(q(), desc(3, 2), input.data());
    auto middle = desc(3, 2).make(q());
    auto destination = desc(3, 2).make(q());
    ScaleOffset first(q(), source, middle, 3.0f, {0, 0, 0, 0});
    ScaleOffset second(q(), middle, destination, 1.0f, {1, 1, 1, 1});
    // As no kernel waits, the order must come from the queue: 1 × 3 = 3, then 3 + 1 = 4, then in
    // place 4 + 1 = 5. A dispatch that ran early would leave another value.
    EXPECT_FALSE(first.get_wait_completed());
    first.process();
    second.process();
    second.process(destination, destination);  // in place: reads what the previous dispatch wrote
    for (float v : contents(destination)) ASSERT_EQ(v, 5.0f);
}

TEST_F(KernelTest, HalfTexturesRoundOnWrite) {
    std::vector<float> input(2 * 2 * 4, 0.1f);
    auto source = TextureHolder::Make(q(), desc(2, 2), input.data());
    auto half = desc(2, 2, TextureDesc::rgba16float).make(q());
    ScaleOffset(q(), source, half, 1.0f, {0, 0, 0, 0}).process();
    std::vector<uint16_t> raw(2 * 2 * 4);
    ASSERT_FALSE(half->get_contents(raw.data(), raw.size() * 2));
    // Between 0.0625 and 0.125 half floats are 1/16384 apart. 0.1 is 1638.4 such steps and rounds
    // to 1638, which is 0.0999755859375.
    for (uint16_t h : raw) ASSERT_EQ(tsln::kl::half_to_float(h), 0.0999755859375f);
}

TEST_F(KernelTest, ASourceOfAnotherSizeIsSampledAtTexelCentres) {
    const std::vector<float> input = {0, 0, 0, 0, 1, 1, 1, 1};  // 2 × 1: black, white
    auto source = TextureHolder::Make(q(), desc(2, 1), input.data());
    auto destination = desc(4, 1).make(q());
    // The four destination centres fall at 0.25, 0.75, 1.25 and 1.75 in source texels, whose own
    // centres are 0.5 and 1.5. The inner two blend to 0.25 and 0.75; the outer two lie beyond the
    // last centres and take the edge colour.
    ScaleOffset(q(), source, destination, 1.0f, {0, 0, 0, 0}).process();
    const auto out = contents(destination);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[4], 0.25f);
    EXPECT_EQ(out[8], 0.75f);
    EXPECT_EQ(out[12], 1.0f);
}

TEST_F(KernelTest, TheMetalEncoderSendsTheStreamSpaceWhole) {
    auto destination = desc(1, 1).make(q());
    Kernel length(q(), "kernel_bytes_length", nullptr, destination, false, kTestLibrary);
    length.encoder = [](CommandEncoder& e) { e.set(_TSLN_StreamSpace_{}, 2); };
    length.process();
    // The kernel writes the byte length of the argument at 2 into red, so this checks how much was
    // bound, not what it held.
    EXPECT_EQ(contents(destination)[0], 480.0f);
    length.encoder = [](CommandEncoder& e) { e.set(math::float3{1, 2, 3}, 2); };
    length.process();
    // A float3 is sent as three packed floats, 3 × 4 = 12 bytes, without padding to 16.
    EXPECT_EQ(contents(destination)[0], 12.0f);
}

TEST_F(KernelTest, FunctionsOfOneNameOnOneQueueShareOnePipeline) {
    Function a(q(), "kernel_fill", false, kTestLibrary);
    Function b(q(), "kernel_fill", false, kTestLibrary);
    // The exact count also requires that no pipeline survives from an earlier test.
    EXPECT_EQ(mtl::live_count(mtl::ObjectKind::pipeline), 1u);
    EXPECT_EQ(a.get_block_max_size(), 1024u);
    ASSERT_EQ(a.get_arg_list().size(), 2u);
    EXPECT_EQ(a.get_arg_list()[0].name, "destination");
    // The argument type is a number given as text: the texture reports 2 and the value reports 0.
    EXPECT_EQ(a.get_arg_list()[0].type, "2");
    EXPECT_EQ(a.get_arg_list()[1].index, 2);
    EXPECT_EQ(a.get_arg_list()[1].type, "0");
    EXPECT_EQ(b.get_library_path(), kTestLibrary);
    auto other_queue = mtl::adopt(device->newCommandQueue());
    // The name and library are the same as before, but a second queue gets a pipeline of its own.
    Function c(other_queue.get(), "kernel_fill", false, kTestLibrary);
    EXPECT_EQ(mtl::live_count(mtl::ObjectKind::pipeline), 2u);
}

TEST_F(KernelTest, APrefixedFunctionIsCachedUnderItsPlainName) {
    // The library exports this function only with a prefix, so asking for the plain name must
    // still find it, and the plain name is what get_name and the cache keep.
    Function copy(q(), "kernel_prefixed_copy", false, kTestLibrary);
    EXPECT_EQ(copy.get_name(), "kernel_prefixed_copy");
    EXPECT_EQ(copy.get_block_max_size(), 256u);
    const auto split = copy.ask_compute_size(100, 100, 1);
    // The kernel declares 256 threads per group and an execution width of 32, so a group is 32
    // wide and 256 / 32 = 8 high.
    EXPECT_EQ(split.threads_x, 32u);
    EXPECT_EQ(split.threads_y, 8u);
    // The cache is shared by all Function objects, so it is read under its mutex; kernels refers
    // into the cache and is valid only while the lock is held.
    std::lock_guard lock(metal::Function::mutex_);
    const auto& kernels = metal::Function::pipelineCache_.at(q());
    EXPECT_TRUE(kernels.contains("kernel_prefixed_copy"));
    EXPECT_FALSE(kernels.contains("Lumivex::kernel_prefixed_copy"));
}

TEST_F(KernelTest, TheCacheKeyIsQueueAndNameNotLibrary) {
    std::vector<float> input(4, 1.0f);
    auto source = TextureHolder::Make(q(), desc(1, 1), input.data());
    auto destination = desc(1, 1).make(q());
    ScaleOffset(q(), source, destination, 1.0f, {0, 0, 0, 0}, kOtherLibrary).process();
    // 1 × 1 + 0 + 100 = 101 shows that the other library ran. The test library's kernel would give
    // 1, which is how the second check tells the two apart.
    EXPECT_EQ(contents(destination)[0], 101.0f);
    // The same queue keeps the pipeline it built first, whatever library is named later.
    ScaleOffset(q(), source, destination, 1.0f, {0, 0, 0, 0}, kTestLibrary).process();
    EXPECT_EQ(contents(destination)[0], 101.0f);
}

TEST_F(KernelTest, LibraryAndFunctionFailuresThrowTheirMessages) {
    // The three attempts use the same queue and name, which is the cache key. A failed attempt
    // must therefore leave no entry, or the next one could miss its own error.
    EXPECT_EQ(
        runtime_error_of([&] { Function(q(), "kernel_fill", false, "/nonexistent/x.metallib"); }),
        "Tamsolen error: New library /nonexistent/x.metallib cannot be created for kernel kernel_fill: "
        "Library file could not be loaded: /nonexistent/x.metallib: cannot open shared object file: No such "
        "file or directory");
    // This library loads, but it holds only kernel_scale_offset, so the message speaks of the
    // kernel and not of the library.
    EXPECT_EQ(runtime_error_of([&] { Function(q(), "kernel_fill", false, kOtherLibrary); }),
              "Tamsolen error: New kernel kernel_fill cannot be created from library " + kOtherLibrary);
    // Only the beginning of the message is compared: find must return 0.
    EXPECT_EQ(runtime_error_of([&] {
                  Function(q(), "kernel_fill", false, NO_TABLE_KERNEL_LIBRARY);
              }).find("Tamsolen error: New library "),
              0u);
}

TEST_F(KernelTest, BindingWithoutAComputeEncoderThrows) {
    Function f(q(), "kernel_fill", false, kTestLibrary);
    metal::Context context(q());
    metal::Function::PipelineState state =
        metal::Function::make_pipeline(device, "kernel_fill", kTestLibrary);
    // The pipeline state is a real one; just the compute encoder is null. Each kind of binding
    // then names what it could not pass: texture, buffer or bytes.
    metal::CommandEncoder e(context, state, nullptr);
    EXPECT_EQ(runtime_error_of([&] { e.set(std::shared_ptr<TextureHolder>(), 0); }),
              "Unable to pass texture to null kernel");
    EXPECT_EQ(runtime_error_of([&] { e.set(std::shared_ptr<MemoryHolder>(), 0); }),
              "Unable to pass buffer to null kernel");
    EXPECT_EQ(runtime_error_of([&] { e.set(1.0f, 2); }), "Unable to pass bytes to null kernel");
}

// "kernel_fill" reads four floats at 2; one float is an argument it rejects while it runs.
TEST_F(KernelTest, ACommandBufferThatFailsWhileItRunsFailsTheProcess) {
    // The error has to come out of process itself whether or not the kernel waits for completion.
    for (const bool wait : {false, true}) {
        SCOPED_TRACE(wait);
        auto destination = desc(4, 4).make(q());
        Kernel fill(q(), "kernel_fill", nullptr, destination, wait, kTestLibrary);
        fill.encoder = [](CommandEncoder& e) { e.set(0.5f, 2); };
        EXPECT_EQ(
            runtime_error_of([&] { fill.process(); }),
            "Tamsolen error: Kernel kernel_fill failed: kernel_fill: argument at index 2 holds 4 bytes, "
            "needs 16");
        // Reported once: the queue goes on with the next dispatch.
        fill.encoder = [](CommandEncoder& e) { e.set(math::float4{0.25f, 0.5f, 0.75f, 1.0f}, 2); };
        fill.process();
        EXPECT_EQ(contents(destination)[2], 0.75f);
    }
}

// A failure that becomes known only after its dispatch returned (the buffer still ran on the
// device) stops the read-backs of its queue, once; other queues read on.
TEST_F(KernelTest, AFailureKnownAfterItsDispatchStopsTheNextReadBack) {
    std::vector<float> input(4 * 4 * 4, 1.0f);
    auto texture = TextureHolder::Make(q(), desc(4, 4), input.data());
    auto buffer = MemoryHolder::Make(q(), input.data(), input.size() * 4, MemoryDesc::read_write);
    // Encodes and commits by hand, because Kernel::process would throw the failure itself. Here it
    // stays pending on the queue until something reads back.
    const auto fail_later = [&] {
        const metal::Function::PipelineState state =
            metal::Function::make_pipeline(device, "kernel_fill", kTestLibrary);
        auto commands = queue->commandBuffer();
        auto compute = commands->computeCommandEncoder();
        compute->setComputePipelineState(state.pipeline.get());
        compute->setTexture(metal::texture_of(texture->get_memory()), 0);
        const float one = 1.0f;
        // Binds 4 bytes where kernel_fill declares a float4 of 16, so the failure arises when the
        // buffer runs and not while it is encoded.
        compute->setBytes(&one, sizeof one, 2);
        compute->dispatchThreadgroups({1, 1, 1}, {4, 4, 1});
        compute->endEncoding();
        // The label given here becomes the start of the message, "Kernel kernel_fill failed".
        metal::commit(*commands, "Kernel kernel_fill");
    };
    const std::string expected =
        "Tamsolen error: Kernel kernel_fill failed: kernel_fill: argument at index 2 holds 4 bytes, needs 16";

    fail_later();
    std::vector<float> pixels;
    // The first read-back returns the failure, leaves pixels empty and uses the failure up, so the
    // same call succeeds right after.
    EXPECT_EQ(texture->get_contents(pixels).message(), expected);
    EXPECT_TRUE(pixels.empty());
    EXPECT_FALSE(texture->get_contents(pixels));

    fail_later();
    auto other_queue = mtl::adopt(device->newCommandQueue());
    // The failure is still pending on the fixture's queue at this point, and reading on the other
    // queue neither reports nor clears it.
    EXPECT_FALSE(TextureHolder::Make(other_queue.get(), desc(1, 1), input.data())->get_contents(pixels));
    std::vector<uint8_t> bytes;
    // The failed dispatch bound only the texture, yet reading the buffer reports it: failures are
    // kept per queue, not per resource.
    EXPECT_EQ(buffer->get_contents(bytes).message(), expected);

    fail_later();
    auto target = MemoryHolder::Make(q(), input.size() * 4);
    // A copy to another buffer counts as a read-back too. Allocating the target before it does not
    // use the failure up.
    EXPECT_EQ(texture->copy_to_device(target->get_memory()).message(), expected);
}

// What a destroyed queue kept goes with it: a queue that gets its address starts clean.
TEST_F(KernelTest, AFailureKeptForAQueueGoesWithTheQueue) {
    // Outlives the queue it points to and serves only as the address to look up afterwards.
    const void* gone = nullptr;
    {
        // Declared first in the block, so the texture, command buffer and encoder are destroyed
        // before this reference to the queue.
        auto temporary = mtl::adopt(device->newCommandQueue());
        gone = temporary.get();
        auto texture = desc(4, 4).make(temporary.get());
        const metal::Function::PipelineState state =
            metal::Function::make_pipeline(device, "kernel_fill", kTestLibrary);
        auto commands = temporary->commandBuffer();
        auto compute = commands->computeCommandEncoder();
        compute->setComputePipelineState(state.pipeline.get());
        compute->setTexture(metal::texture_of(texture->get_memory()), 0);
        const float one = 1.0f;
        compute->setBytes(&one, sizeof one, 2);
        compute->dispatchThreadgroups({1, 1, 1}, {4, 4, 1});
        compute->endEncoding();
        metal::commit(*commands, "Kernel kernel_fill");
    }
    // No read-back or further dispatch has used the failure up, so only the end of the queue can
    // have removed it.
    EXPECT_NO_THROW(metal::throw_if_failed(gone));
}

TEST_F(KernelTest, EveryObjectIsReleasedWithItsOwners) {
    {
        auto source = desc(8, 8).make(q());
        auto destination = desc(8, 8).make(q());
        ScaleOffset(q(), source, destination, 1.0f, {0, 0, 0, 0}).process();
    }
    // The kernel is a temporary that is gone before its textures, so neither the cache nor the
    // queue may still hold one. Pipelines are not counted, as the cache keeps them.
    EXPECT_EQ(mtl::live_count(mtl::ObjectKind::texture), 0u);
    EXPECT_EQ(mtl::live_count(mtl::ObjectKind::command_buffer), 0u);
}
