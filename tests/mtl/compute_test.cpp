/*
 * Loads kernel libraries, builds compute pipelines from their functions and dispatches them on
 * textures, then checks texels, statuses and error texts. A dispatch needs a pipeline, its
 * textures and its bytes bound first; missing bindings and bad sizes throw while encoding, whereas
 * a kernel that rejects its arguments fails the command buffer at commit. Loading failures return
 * null and fill an Error instead of throwing. The row form switch is shared by the whole process,
 * so the test that changes it sets it back.
 */
#include "mtl/compute.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "fixtures/kernel_library_files.h"
#include "mtl/device.h"
#include "mtl/library.h"

using namespace tamsolen::mtl;

namespace {

struct MtlCompute : ::testing::Test {
    Device* device = MTLCreateSystemDefaultDevice();
    Ref<CommandQueue> queue = adopt(device->newCommandQueue());

    // The library and function references end with this call; the returned pipeline keeps the
    // library open for as long as it lives.
    Ref<ComputePipelineState> pipeline(const std::string& name) {
        auto library = adopt(device->newLibraryWithFile(TEST_KERNEL_LIBRARY, nullptr));
        auto function = adopt(library->newFunctionWithName(name));
        return adopt(device->newComputePipelineStateWithFunction(function.get(), PipelineOptionNone, nullptr,
                                                                 nullptr));
    }
    Ref<Texture> texture(size_t width, size_t height) {
        TextureDescriptor d;
        d.setPixelFormat(PixelFormat::RGBA32Float);
        d.setWidth(width);
        d.setHeight(height);
        d.setStorageMode(StorageMode::Shared);
        auto t = adopt(device->newTextureWithDescriptor(d));
        // Clearing the texture gives untouched texels a known value, which lets a test show that a
        // failed kernel wrote nothing. The row stride is width * 16 because a texel is four 4-byte
        // floats.
        std::vector<float> zeros(width * height * 4, 0.0f);
        t->replaceRegion(region_make_3d(0, 0, 0, width, height, 1), 0, zeros.data(), width * 16);
        return t;
    }
};

// Reads a 1x1 region, so one 16-byte texel fills v exactly. The channel c must be 0 to 3, and the
// texture must be readable by the host.
float texel(const Texture& t, size_t x, size_t y, size_t c) {
    float v[4];
    t.getBytes(v, 16, region_make_3d(x, y, 0, 1, 1, 1), 0);
    return v[c];
}

}  // namespace

TEST_F(MtlCompute, LibraryLoadingReportsWhatIsWrong) {
    Ref<Error> error;
    EXPECT_EQ(device->newLibraryWithFile("/nonexistent/default.metallib", &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("/nonexistent/default.metallib"), std::string::npos);
    // Cleared so that the next checks cannot pass on the error left by the first load.
    error = nullptr;
    EXPECT_EQ(device->newLibraryWithFile(NO_TABLE_KERNEL_LIBRARY, &error), nullptr);
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("no compute function table"), std::string::npos);
    EXPECT_EQ(live_count(ObjectKind::library), 0u);
}

// A library cut short used to take the process down with SIGBUS inside dlopen; every damaged file is
// refused with the reason, and nothing of it stays loaded.
class DamagedLibraries : public MtlCompute,
                         public ::testing::WithParamInterface<tamsolen::fixtures::DamagedLibrary> {};

TEST_P(DamagedLibraries, AreRefusedWithTheReason) {
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("tamsolen-mtl-" + std::to_string(::getpid()) + "-default.metallib");
    tamsolen::fixtures::write_damaged_library(TEST_KERNEL_LIBRARY, file, GetParam().damage,
                                              NO_TABLE_KERNEL_LIBRARY);
    Ref<Error> error;
    EXPECT_EQ(device->newLibraryWithFile(file, &error), nullptr);
    ASSERT_TRUE(error);
    // The description must hold both the reason for this kind of damage and the path of the file,
    // so a user can tell which library failed and why.
    EXPECT_NE(error->localizedDescription().find(GetParam().reason), std::string::npos)
        << error->localizedDescription();
    EXPECT_NE(error->localizedDescription().find(file.string()), std::string::npos);
    EXPECT_EQ(live_count(ObjectKind::library), 0u);
    std::filesystem::remove(file);
}

// The name of each case becomes part of the test name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(MtlCompute, DamagedLibraries,
                         ::testing::ValuesIn(tamsolen::fixtures::damaged_libraries()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MtlCompute, FunctionsAreFoundByExactNameAndReflectTheirArguments) {
    auto library = adopt(device->newLibraryWithFile(TEST_KERNEL_LIBRARY, nullptr));
    ASSERT_TRUE(library);
    // The lookup does not fall back to the part after the namespace: without "Lumivex::" the
    // function is not found.
    EXPECT_EQ(library->newFunctionWithName("kernel_prefixed_copy"), nullptr);
    auto prefixed = adopt(library->newFunctionWithName("Lumivex::kernel_prefixed_copy"));
    ASSERT_TRUE(prefixed);
    Ref<ComputePipelineReflection> reflection;
    // The argument info option is passed along with the address of the reflection, which the
    // checks below read.
    auto state = adopt(device->newComputePipelineStateWithFunction(prefixed.get(), PipelineOptionArgumentInfo,
                                                                   &reflection, nullptr));
    EXPECT_EQ(state->maxTotalThreadsPerThreadgroup(), 256u);
    EXPECT_EQ(state->threadExecutionWidth(), 32u);
    ASSERT_EQ(reflection->arguments().size(), 2u);
    EXPECT_EQ(reflection->arguments()[1].name, "destination");
    EXPECT_EQ(reflection->arguments()[1].type, ArgumentType::Texture);
    // Functions and pipelines keep the library open after the caller let go of it.
    library = nullptr;
    EXPECT_EQ(live_count(ObjectKind::library), 1u);
    // Both the function and the pipeline have to go before the library closes. The reflection is
    // still held at the last check, so it does not keep the library open.
    prefixed = nullptr;
    state = nullptr;
    EXPECT_EQ(live_count(ObjectKind::library), 0u);
}

TEST_F(MtlCompute, RowFormsRunUnlessSwitchedOffAndAreReported) {
    // What the row form writes, unless the build leaves row forms out.
    const float kRowForms = TAMSOLEN_ROW_FORMS_BUILT ? 1.0f : 2.0f;
    auto library = adopt(device->newLibraryWithFile(TEST_KERNEL_LIBRARY, nullptr));
    auto which = adopt(library->newFunctionWithName("kernel_which_form"));
    auto fill = adopt(library->newFunctionWithName("kernel_fill"));
    ASSERT_TRUE(which && fill);
    // Comparing the masked value with 1 works because the flag is the lowest bit; for the kernel
    // without a row form the same mask gives 0.
    EXPECT_EQ(which->entry().flags & TSLN_KL_FUNCTION_ROW_FORM, 1u);
    EXPECT_EQ(fill->entry().flags & TSLN_KL_FUNCTION_ROW_FORM, 0u);
    // Pipeline, target and command buffer are made anew on each call, so the result follows the
    // switch no matter at which of these steps it is read.
    auto run = [&] {
        auto state = pipeline("kernel_which_form");
        auto target = texture(37, 3);
        auto commands = queue->commandBuffer();
        auto encoder = commands->computeCommandEncoder();
        encoder->setComputePipelineState(state.get());
        encoder->setTexture(target.get(), 0);
        // Three groups of 16 cover 48 columns while the target has 37, so the last group starts at
        // column 32 and only its first 5 columns lie inside the texture.
        encoder->dispatchThreadgroups({3, 1, 1}, {16, 3, 1});
        encoder->endEncoding();
        commands->commit();
        commands->waitUntilCompleted();
        EXPECT_EQ(commands->status(), CommandBufferStatus::Completed);
        // Texel (36, 2) lies in the partly covered last group, so this shows that the edge was
        // written in the same form as the first group.
        EXPECT_EQ(texel(*target, 0, 0, 0), texel(*target, 36, 2, 0));
        return texel(*target, 20, 1, 0);
    };
    // The switch starts on even in a build without row forms; there the kernel still writes 2 and
    // kRowForms is 2 as well.
    ASSERT_TRUE(row_forms());
    EXPECT_EQ(run(), kRowForms);
    set_row_forms(false);
    EXPECT_EQ(run(), 2.0f);
    // Restores the process-wide default for tests that run later in the same process.
    set_row_forms(true);
    EXPECT_EQ(run(), kRowForms);
}

TEST_F(MtlCompute, DispatchRunsEveryGroupWithTheBytesAsTheyWereSet) {
    auto fill = pipeline("kernel_fill");
    auto target = texture(37, 5);
    auto commands = queue->commandBuffer();
    auto encoder = commands->computeCommandEncoder();
    encoder->setComputePipelineState(fill.get());
    encoder->setTexture(target.get(), 0);
    float value[4] = {1, 2, 3, 4};
    encoder->setBytes(value, sizeof value, 2);
    value[0] = 99;  // the copy was taken by setBytes
    // 3 groups of 16 reach past the 37 columns, so the last group is cut off at the edge. Texel
    // (36, 4), checked below, is the last one and belongs to that group.
    encoder->dispatchThreadgroups({3, 1, 1}, {16, 5, 1});
    encoder->endEncoding();
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_EQ(commands->status(), CommandBufferStatus::Completed);
    EXPECT_EQ(texel(*target, 0, 0, 0), 1.0f);
    EXPECT_EQ(texel(*target, 36, 4, 3), 4.0f);
}

// The seam tests record dispatches through: each observer sees every dispatch as it is encoded, with
// its queue, function, textures and bytes, until it is removed.
TEST_F(MtlCompute, DispatchObserversSeeEveryDispatchUntilRemoved) {
    auto fill = pipeline("kernel_fill");
    auto target = texture(4, 2);
    std::vector<DispatchRecord> seen;
    // The record is copied into the vector because the checks run after the dispatch has finished.
    // The lambda refers to a local, so the observer must be removed before the test returns.
    const auto token = addDispatchObserver([&](const DispatchRecord& r) { seen.push_back(r); });
    auto dispatch = [&] {
        auto commands = queue->commandBuffer();
        auto encoder = commands->computeCommandEncoder();
        encoder->setComputePipelineState(fill.get());
        encoder->setTexture(target.get(), 0);
        const float value[4] = {1, 2, 3, 4};
        encoder->setBytes(value, sizeof value, 2);
        encoder->dispatchThreadgroups({1, 1, 1}, {4, 2, 1});
        encoder->endEncoding();
        commands->commit();
    };
    dispatch();
    removeDispatchObserver(token);
    // This second dispatch must leave no record, which is why exactly one is expected below.
    dispatch();

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].queue, queue.get());
    EXPECT_EQ(seen[0].function, "kernel_fill");
    ASSERT_EQ(seen[0].textures.size(), 1u);
    EXPECT_EQ(seen[0].textures[0], target.get());
    // The list is indexed by binding slot. The value sits at index 2, so there are three entries,
    // and the unbound slot 0 is an empty one.
    ASSERT_EQ(seen[0].bytes.size(), 3u);
    EXPECT_TRUE(seen[0].bytes[0].empty());
    float bound[4];
    ASSERT_EQ(seen[0].bytes[2].size(), sizeof bound);
    // The record holds raw bytes, so they are copied into floats rather than read through a cast
    // pointer.
    std::memcpy(bound, seen[0].bytes[2].data(), sizeof bound);
    EXPECT_EQ(bound[3], 4.0f);
    EXPECT_EQ(seen[0].threads_per_threadgroup.width, 4u);
}

TEST_F(MtlCompute, DispatchRefusesUnboundArgumentsAndOversizedGroups) {
    auto fill = pipeline("kernel_fill");
    auto target = texture(4, 4);
    auto commands = queue->commandBuffer();
    auto encoder = commands->computeCommandEncoder();
    // No pipeline has been set yet, and that alone makes the dispatch invalid.
    EXPECT_THROW(encoder->dispatchThreadgroups({1, 1, 1}, {4, 4, 1}), ValidationError);
    encoder->setComputePipelineState(fill.get());
    encoder->setTexture(target.get(), 0);
    // Caught by hand instead of with EXPECT_THROW so that the message can be checked: it must name
    // the argument and its index. The texture is already bound, leaving the value as the only
    // thing missing.
    try {
        encoder->dispatchThreadgroups({1, 1, 1}, {4, 4, 1});
        FAIL() << "dispatch without the value";
    } catch (const ValidationError& e) {
        EXPECT_NE(std::string(e.what()).find("'value' at buffer index 2"), std::string::npos) << e.what();
    }
    float value[4] = {};
    encoder->setBytes(value, sizeof value, 2);
    // Everything is bound now, so only the size can be refused: 64 * 32 is 2048 threads in a
    // group, far above the 256 a pipeline reports as its maximum.
    EXPECT_THROW(encoder->dispatchThreadgroups({1, 1, 1}, {64, 32, 1}), ValidationError);
    // Zero-length bytes and a texture index of 128 are refused when they are set, before any
    // dispatch.
    EXPECT_THROW(encoder->setBytes(value, 0, 3), ValidationError);
    EXPECT_THROW(encoder->setTexture(target.get(), 128), ValidationError);
    encoder->endEncoding();
}

TEST_F(MtlCompute, AKernelThatRejectsItsArgumentsFailsTheCommandBuffer) {
    auto fill = pipeline("kernel_fill");
    auto target = texture(4, 4);
    auto commands = queue->commandBuffer();
    auto encoder = commands->computeCommandEncoder();
    encoder->setComputePipelineState(fill.get());
    encoder->setTexture(target.get(), 0);
    // Two floats are 8 bytes where the kernel needs 16. setBytes and the dispatch accept them; the
    // kernel itself finds the mismatch when the buffer runs.
    const float short_value[2] = {5, 5};
    encoder->setBytes(short_value, sizeof short_value, 2);
    encoder->dispatchThreadgroups({1, 1, 1}, {4, 4, 1});
    encoder->endEncoding();
    commands->commit();
    // The status is read without waiting, so the kernel must have run by the time commit returns.
    EXPECT_EQ(commands->status(), CommandBufferStatus::Error);
    ASSERT_NE(commands->error(), nullptr);
    EXPECT_EQ(commands->error()->localizedDescription(),
              "kernel_fill: argument at index 2 holds 8 bytes, needs 16");
    // The texture was created cleared, so zero here means the failed kernel left this texel alone.
    EXPECT_EQ(texel(*target, 0, 0, 0), 0.0f);
}

// A buffer committed without waiting tells how it ended through its completed handlers.
TEST_F(MtlCompute, CompletedHandlersSeeHowTheBufferEnded) {
    auto fill = pipeline("kernel_fill");
    auto target = texture(4, 4);
    // Four floats give the kernel the 16 bytes it needs and the buffer completes; two give only 8
    // and it ends in an error. The handlers must run in both cases.
    for (const size_t floats : {4u, 2u}) {
        auto commands = queue->commandBuffer();
        auto encoder = commands->computeCommandEncoder();
        encoder->setComputePipelineState(fill.get());
        encoder->setTexture(target.get(), 0);
        const float value[4] = {1, 1, 1, 1};
        encoder->setBytes(value, floats * sizeof(float), 2);
        encoder->dispatchThreadgroups({1, 1, 1}, {4, 4, 1});
        encoder->endEncoding();
        std::vector<CommandBufferStatus> seen;
        // Two handlers are added to show that neither replaces the other, and each must already
        // see the final status. They must be done when commit returns, since the vector is read
        // straight after.
        commands->addCompletedHandler([&](CommandBuffer& b) { seen.push_back(b.status()); });
        commands->addCompletedHandler([&](CommandBuffer& b) { seen.push_back(b.status()); });
        commands->commit();
        const CommandBufferStatus ended =
            floats == 4 ? CommandBufferStatus::Completed : CommandBufferStatus::Error;
        EXPECT_EQ(seen, (std::vector<CommandBufferStatus>{ended, ended})) << floats;
        // Once committed, a buffer takes no further handlers.
        EXPECT_THROW(commands->addCompletedHandler([](CommandBuffer&) {}), ValidationError);
    }
}

TEST_F(MtlCompute, TheInstalledLibraryOpens) {
    const char* binary_dir = std::getenv("TAMSOLEN_BINARY_DIR");
    // The installed bundle is found through the environment, so a run without the variable is
    // skipped rather than failed.
    if (!binary_dir) GTEST_SKIP() << "TAMSOLEN_BINARY_DIR is not set";
    Ref<Error> error;
    auto library = adopt(device->newLibraryWithFile(
        std::string(binary_dir) + "/Tamsolen.ofx.bundle/Contents/Resources/default.metallib", &error));
    // The message is built only on failure, and the error is tested first because it may be null.
    EXPECT_TRUE(library) << (error ? error->localizedDescription() : "");
}
