// The chain is checked by what each pass wrote: recording passes keep the label (or identity) of
// the textures they were given, and spy textures count how often a dispatch bound them.
#include "gpu/filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gpu/passes/pass_kernel.h"
#include "gpu_fixture.h"
#include "installed_library.h"

using namespace tamsolen;
using test::frame_desc;

namespace {

const std::string kTestLibrary = TEST_KERNEL_LIBRARY;

// Forwards to a real texture and counts the dispatches that bound it.
class SpyTexture final : public TextureHolder {
  public:
    explicit SpyTexture(std::shared_ptr<TextureHolder> inner) : inner_(std::move(inner)) {}
    // Rises with every get_memory call, const or not. get_contents goes straight to the inner
    // texture, so pixels read that way are not counted.
    int bindings = 0;

    const void* get_memory() const override {
        // Const references reach this overload, so it has to count as well. The cast is well
        // defined because spy() creates the object non-const.
        ++const_cast<SpyTexture*>(this)->bindings;
        return inner_->get_memory();
    }
    void* get_memory() override {
        ++bindings;
        return inner_->get_memory();
    }
    Error get_contents(std::vector<float>& b) const override { return inner_->get_contents(b); }
    Error get_contents(void* b, size_t l) const override { return inner_->get_contents(b, l); }
    Error copy_to_device(void* n) const override { return inner_->copy_to_device(n); }
    size_t get_width() const override { return inner_->get_width(); }
    size_t get_height() const override { return inner_->get_height(); }
    size_t get_depth() const override { return inner_->get_depth(); }
    size_t get_channels() const override { return inner_->get_channels(); }
    size_t get_length() const override { return inner_->get_length(); }
    TextureDesc::PixelFormat get_pixel_format() const override { return inner_->get_pixel_format(); }
    TextureDesc::Type get_type() const override { return inner_->get_type(); }
    TextureDesc get_desc() const override { return inner_->get_desc(); }

  private:
    std::shared_ptr<TextureHolder> inner_;
};

// The pointers serve for identity only. Label and width are copied while the pass runs, because an
// intermediate texture may be gone by the time a test looks.
struct Write {
    std::string pass;
    const TextureHolder* source;
    const TextureHolder* destination;
    std::string destination_label;
    size_t destination_width;
};

// Adds 1 to red; records the textures of every run.
class RecordingPass : public Kernel {
  public:
    RecordingPass(const void* queue, std::string name, std::vector<Write>& log)
        : Kernel(queue, "kernel_scale_offset", nullptr, nullptr, false, kTestLibrary),
          name_(std::move(name)),
          log_(log) {}
    void process(const std::shared_ptr<TextureHolder>& source,
                 const std::shared_ptr<TextureHolder>& destination) override {
        // Logged before the kernel runs, so a pass that throws still leaves its entry; the failure
        // test relies on this when it expects two.
        log_.push_back({name_, source.get(), destination.get(), destination->get_desc().label,
                        destination->get_width()});
        Kernel::process(source, destination);
    }
    void setup(CommandEncoder& e) override {
        // Scale 1 at index 2 and an offset of 1 in red at index 3: red 0.25 becomes 1.25 and green
        // stays 0.25, which expect_red checks.
        e.set(1.0f, 2);
        e.set(math::float4{1, 0, 0, 0}, 3);
    }

  private:
    std::string name_;
    // Held by reference, so the log must outlive the pass. Passes of nested chains share one log,
    // which gives their order across chains.
    std::vector<Write>& log_;
};

// "kernel_scale_offset" with its offset one float long: the function rejects it while it runs.
class RejectedPass : public RecordingPass {
  public:
    using RecordingPass::RecordingPass;
    void setup(CommandEncoder& e) override {
        e.set(1.0f, 2);
        e.set(1.0f, 3);
    }
};

class NamedFilter : public Filter {
  public:
    NamedFilter(const void* queue, const std::string& filter_name,
                std::shared_ptr<TextureHolder> source = nullptr,
                std::shared_ptr<TextureHolder> destination = nullptr)
        : Filter(queue, source, destination, false, test::kInstalledLibrary) {
        // Assigned in the body because an inherited member can't appear in this class's
        // initialiser list.
        name = filter_name;
    }
};

// The queue belongs to the base class, so it exists before source and destination are initialised
// with it. The destination starts at -1, which adding 1 to 0.25 never gives, so an untouched one
// is recognisable.
struct FilterTest : test::QueueFixture {
    std::vector<Write> log;
    std::shared_ptr<SpyTexture> source = spy(4, 4, 0.25f);
    std::shared_ptr<SpyTexture> destination = spy(4, 4, -1.0f);

    std::shared_ptr<SpyTexture> spy(size_t w, size_t h, float value) {
        const auto pixels = test::constant_frame(w, h, value, value, value, 1.0f);
        return std::make_shared<SpyTexture>(TextureHolder::Make(q(), frame_desc(w, h), pixels.data()));
    }
    std::shared_ptr<RecordingPass> pass(const std::string& name) {
        return std::make_shared<RecordingPass>(q(), name, log);
    }
    // Every pixel's red, which counts the passes the picture went through.
    void expect_red(const std::shared_ptr<TextureHolder>& t, float red) {
        const auto v = test::floats_of(t);
        // An empty read-back would skip the loop and then index v[1], so the helper stops here.
        ASSERT_FALSE(v.empty());
        for (size_t i = 0; i < v.size(); i += 4) ASSERT_EQ(v[i], red) << i;
        EXPECT_EQ(v[1], 0.25f);
    }
};

// Each pass reads what the one before it wrote, so red goes 0.25, 1.25, 2.25, 3.25. Ping and pong
// alternate until the last pass.
TEST_F(FilterTest, ThreeEnabledPassesWritePingPongThenTheDestinationWithoutACopy) {
    NamedFilter chain(q(), "main", source, destination);
    chain.add(pass("a"), true, false).add(pass("b"), true, false).add(pass("c"), true, false);
    chain.process();

    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].source, source.get());
    EXPECT_EQ(log[0].destination_label, "Filter[main] ping texture");
    EXPECT_EQ(log[1].destination_label, "Filter[main] pong texture");
    EXPECT_EQ(log[2].destination, destination.get());
    EXPECT_EQ(destination->bindings, 1);  // the third pass, no copy after it
    expect_red(destination, 3.25f);
}

// Here c is still the last pass to run, but it writes pong instead of the destination, so the
// chain has to finish with a copy. Two passes ran: 0.25 + 2 = 2.25.
TEST_F(FilterTest, ADisabledMiddlePassLeavesPingPongAndOneFinalCopy) {
    NamedFilter chain(q(), "main", source, destination);
    auto middle = pass("b");
    chain.add(pass("a"), true, false).add(middle, true, false).add(pass("c"), true, false);
    ASSERT_TRUE(chain.set_enable(middle, false));
    chain.process();

    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].pass, "a");
    EXPECT_EQ(log[0].destination_label, "Filter[main] ping texture");
    EXPECT_EQ(log[1].pass, "c");
    EXPECT_EQ(log[1].destination_label, "Filter[main] pong texture");
    EXPECT_EQ(destination->bindings, 1);  // the copy from pong
    expect_red(destination, 2.25f);
}

TEST_F(FilterTest, AllPassesDisabledCopySourceToDestinationOnce) {
    NamedFilter chain(q(), "main", source, destination);
    chain.add(pass("a"), false, false).add(pass("b"), false, false);
    chain.process();

    EXPECT_TRUE(log.empty());
    // One binding on either side means a single direct copy, with no trip through an intermediate
    // texture.
    EXPECT_EQ(source->bindings, 1);
    EXPECT_EQ(destination->bindings, 1);
    expect_red(destination, 0.25f);
}

TEST_F(FilterTest, WithoutItemsTheSourceIsCopiedAndWithoutASourceNothingRuns) {
    NamedFilter chain(q(), "main", source, destination);
    chain.process();
    EXPECT_EQ(destination->bindings, 1);
    expect_red(destination, 0.25f);

    // Both filters share the destination spy, so its count must stay at the 1 left by the first
    // chain.
    NamedFilter empty(q(), "empty", nullptr, destination);
    empty.add(pass("a"), true, false);
    empty.process();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(destination->bindings, 1);
}

// With a 4 by 4 source and an 8 by 8 destination, b lands in pong although it is the last pass and
// none is disabled; with equal sizes the last pass writes the destination itself.
TEST_F(FilterTest, ALargerDestinationGetsIntermediatesOfItsDescriptionAndAFinalCopy) {
    auto large = spy(8, 8, -1.0f);
    NamedFilter chain(q(), "main", source, large);
    chain.add(pass("a"), true, false).add(pass("b"), true, false);
    chain.process();

    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].destination_width, 8u);
    EXPECT_EQ(log[1].destination_label, "Filter[main] pong texture");
    EXPECT_EQ(log[1].destination_width, 8u);
    EXPECT_EQ(large->bindings, 1);  // the copy
    expect_red(large, 2.25f);       // the small source resampled, not cropped
}

// The inner chain treats the texture it is given as its own destination: b goes to the inner ping,
// and c, its last pass, writes straight into the outer pong. Four passes take red from 0.25 to
// 4.25.
TEST_F(FilterTest, ANestedChainRunsIntoTheOuterChainsTexture) {
    auto inner = std::make_shared<NamedFilter>(q(), "inner");
    inner->add(pass("b"), true, false).add(pass("c"), true, false);
    NamedFilter outer(q(), "outer", source, destination);
    outer.add(pass("a"), true, false).add(inner, true, false).add(pass("d"), true, false);
    outer.process();

    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].destination_label, "Filter[outer] ping texture");
    EXPECT_EQ(log[1].destination_label, "Filter[inner] ping texture");
    EXPECT_EQ(log[2].destination_label, "Filter[outer] pong texture");
    EXPECT_EQ(log[3].destination, destination.get());
    EXPECT_EQ(destination->bindings, 1);
    expect_red(destination, 4.25f);
}

TEST_F(FilterTest, InPlaceEveryPassWritesTheDestination) {
    NamedFilter chain(q(), "main", source, destination);
    chain.add(pass("a"), true, false).add(pass("b"), true, false);
    chain.process(true);

    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].destination, destination.get());
    EXPECT_EQ(log[1].source, destination.get());
    EXPECT_EQ(log[1].destination, destination.get());
    expect_red(destination, 2.25f);
}

TEST_F(FilterTest, ItemsAreFoundByIndexAndByObject) {
    NamedFilter chain(q(), "", source, destination);
    auto a = pass("a");
    auto nested = std::make_shared<NamedFilter>(q(), "nested");
    chain.add(a, true, false).add(nested, false, true);

    // An empty name falls back to the type name of Filter, not NamedFilter. The text is the
    // mangled form of the Itanium C++ ABI, so this line holds only with compilers that use it.
    EXPECT_EQ(chain.get_name(), "N8tamsolen6FilterE");
    EXPECT_EQ(chain.get_index_of(a), 0);
    EXPECT_EQ(chain.get_index_of(nested), 1);
    // A nested filter fills a slot that reports a null kernel, as get_item_at(1) shows below;
    // looking up a null kernel must not match that slot.
    EXPECT_EQ(chain.get_index_of(std::shared_ptr<Kernel>()), -1);
    EXPECT_TRUE(chain.is_enable(a));
    EXPECT_FALSE(chain.is_enable(nested));
    EXPECT_FALSE(chain.set_enable(pass("stranger"), true));
    EXPECT_FALSE(chain.set_enable(std::shared_ptr<Kernel>(), true));
    EXPECT_FALSE(chain.set_enable(2, true));
    EXPECT_FALSE(chain.is_enable(-1));

    EXPECT_EQ(chain.get_item_at(0).value(), a);
    // A valid index that holds a nested filter gives a value that is null, whereas an index out of
    // range gives an error.
    EXPECT_EQ(chain.get_item_at(1).value(), nullptr);
    for (int index : {-1, 2}) {
        const auto item = chain.get_item_at(index);
        ASSERT_FALSE(item.has_value()) << index;
        EXPECT_EQ(item.error().value(), 503) << index;
    }
}

TEST_F(FilterTest, APassWhoseCommandBufferFailsStopsTheChainWithItsError) {
    NamedFilter chain(q(), "main", source, destination);
    chain.add(pass("a"), true, false)
        .add(std::make_shared<RejectedPass>(q(), "rejected", log), true, false)
        .add(pass("c"), true, false);
    EXPECT_EQ(test::runtime_error_of([&] { chain.process(); }),
              "Tamsolen error: Kernel kernel_scale_offset failed: kernel_scale_offset: argument at index 3 "
              "holds 4 bytes, needs 16");
    ASSERT_EQ(log.size(), 2u);  // nothing runs after the failure
    // -1 is what the fixture filled in, so neither the failed pass nor a final copy reached the
    // destination.
    EXPECT_EQ(test::floats_of(destination)[0], -1.0f);
}

}  // namespace
