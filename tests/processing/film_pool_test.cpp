// The pool of film chains per command queue: handing chains out and back, the state new chains are
// built from, what it refuses, and its bounds.

#include "processing/film_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "mtl/command.h"
#include "mtl/device.h"
#include "tests/processing/picture.h"

namespace tamsolen::processor {
namespace {

using test::kLibrary;

struct FilmPoolTest : ::testing::Test {
    // newCommandQueue() hands over a reference that the caller owns; adopt takes it without adding
    // another, so the queue is released with its Ref.
    mtl::Ref<mtl::CommandQueue> new_queue() const { return mtl::adopt(device->newCommandQueue()); }

    // The shipped pages: film breath and gate weave, which the default state leaves out.
    static State breath_and_weave() {
        State s;
        s.film_breath.present = true;
        s.gate_weave.present = true;
        return s;
    }

    mtl::Device* device = mtl::MTLCreateSystemDefaultDevice();
    // Members are initialised in order of declaration: new_queue() uses device, which must
    // therefore come first. The pool comes last and so is destroyed before the queue its chains
    // were built on.
    mtl::Ref<mtl::CommandQueue> queue = new_queue();
    cache pool{kLibrary};
};

TEST_F(FilmPoolTest, AChainIsInProgressFromAcquireToReturn) {
    EXPECT_FALSE(pool.has_in_progress());
    const std::shared_ptr<Film> film = pool.acquire(queue.get(), State{});
    ASSERT_NE(film, nullptr);
    EXPECT_TRUE(pool.has_in_progress());
    EXPECT_TRUE(pool.return_filter(film));
    EXPECT_FALSE(pool.has_in_progress());
}

TEST_F(FilmPoolTest, TwoAcquiresOnOneQueueGiveTwoChainsBothFromTheGivenState) {
    // Gate weave acts as a marker here: its kernel exists only if the chain was built from this
    // state and not from a default one.
    const State state = breath_and_weave();
    const std::shared_ptr<Film> first = pool.acquire(queue.get(), state);
    const std::shared_ptr<Film> second = pool.acquire(queue.get(), state);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (const auto& film : {first, second}) {
        EXPECT_EQ(film->get_command_queue(), queue.get());
        EXPECT_NE(film->post->gate_weave_kernel, nullptr);
    }
    // A chain built from the default state has no gate weave: the pool did not use it.
    EXPECT_EQ(
        Film(queue.get(), State{}, false, nullptr, nullptr, {}, false, kLibrary).post->gate_weave_kernel,
        nullptr);
}

TEST_F(FilmPoolTest, AReturnedChainIsHandedOutAgain) {
    const std::shared_ptr<Film> first = pool.acquire(queue.get(), State{});
    ASSERT_TRUE(pool.return_filter(first));
    // The same pointer comes back, so a free chain is reused before a new one is built.
    EXPECT_EQ(pool.acquire(queue.get(), State{}), first);
}

TEST_F(FilmPoolTest, EachQueueHasChainsOfItsOwn) {
    const auto other = new_queue();
    const std::shared_ptr<Film> a = pool.acquire(queue.get(), State{});
    const std::shared_ptr<Film> b = pool.acquire(other.get(), State{});
    EXPECT_NE(a, b);
    EXPECT_EQ(b->get_command_queue(), other.get());
    EXPECT_TRUE(pool.return_filter(a));
    // has_in_progress() covers the whole pool: the chain of the second queue is still out.
    EXPECT_TRUE(pool.has_in_progress());
    EXPECT_TRUE(pool.return_filter(b));
    EXPECT_FALSE(pool.has_in_progress());
}

TEST_F(FilmPoolTest, NullForeignAndReturnedChainsAreRefused) {
    const std::shared_ptr<Film> film = pool.acquire(queue.get(), State{});
    // Built on the same queue from an equal state, so the pool can refuse it only by knowing which
    // chains it handed out itself.
    const auto foreign = std::make_shared<Film>(queue.get(), State{}, false, nullptr, nullptr,
                                                OverlaySettings{}, false, kLibrary);
    EXPECT_FALSE(pool.return_filter(nullptr));
    EXPECT_FALSE(pool.return_filter(foreign));
    EXPECT_TRUE(pool.has_in_progress());
    EXPECT_TRUE(pool.return_filter(film));
    // Accepting a second return could list the chain as free twice and give it to two callers at
    // once.
    EXPECT_FALSE(pool.return_filter(film));
    EXPECT_FALSE(pool.has_in_progress());
    // The refusals changed nothing: the one chain is free and handed out again.
    EXPECT_EQ(pool.acquire(queue.get(), State{}), film);
}

TEST_F(FilmPoolTest, ClearDropsThePoolsButNotTheCallersChains) {
    std::shared_ptr<Film> film = pool.acquire(queue.get(), State{});
    // Watches the chain's lifetime without prolonging it.
    const std::weak_ptr<Film> watch = film;
    pool.clear();
    EXPECT_FALSE(pool.has_in_progress());
    EXPECT_FALSE(watch.expired());
    // After clear() the pool no longer knows this chain, so returning it is refused like that of a
    // foreign one.
    EXPECT_FALSE(pool.return_filter(film));
    film.reset();
    // The caller's pointer was the last owner; had the pool kept a reference, the chain would
    // still be alive.
    EXPECT_TRUE(watch.expired());
}

TEST_F(FilmPoolTest, AQueueHoldsABoundedNumberOfChains) {
    std::vector<std::shared_ptr<Film>> out;
    // Nothing is returned in this loop, so each call has to supply another chain until the limit
    // is reached.
    for (std::size_t i = 0; i < cache::kMaxChains; ++i) out.push_back(pool.acquire(queue.get(), State{}));
    EXPECT_EQ(std::set<std::shared_ptr<Film>>(out.begin(), out.end()).size(), cache::kMaxChains);
    // At the limit acquire throws; it neither waits for a return nor gives back null.
    EXPECT_THROW(pool.acquire(queue.get(), State{}), std::runtime_error);
    // Once one is back, it is the one handed out.
    ASSERT_TRUE(pool.return_filter(out[3]));
    // The other chains are still out, so the one just returned is the only one the pool can give.
    // Index 3 needs a kMaxChains of at least 4.
    EXPECT_EQ(pool.acquire(queue.get(), State{}), out[3]);
}

TEST_F(FilmPoolTest, TheNumberOfQueuesIsBounded) {
    std::vector<mtl::Ref<mtl::CommandQueue>> queues;
    for (std::size_t i = 0; i < cache::kMaxQueues; ++i) {
        // The vector keeps the queues alive, so no later queue can get the address of an earlier
        // one and pass for it.
        queues.push_back(new_queue());
        ASSERT_NE(pool.acquire(queues.back().get(), State{}), nullptr) << i;
    }
    const auto one_more = new_queue();
    EXPECT_THROW(pool.acquire(one_more.get(), State{}), std::runtime_error);
    // The queues it holds still get their chains.
    EXPECT_NE(pool.acquire(queues.front().get(), State{}), nullptr);
}

TEST_F(FilmPoolTest, ConcurrentAcquiresGetDistinctChains) {
    // Must not exceed kMaxChains: acquire would throw inside a thread, and an exception that
    // leaves a thread's function ends the program.
    constexpr int kThreads = 8;
    // Sized before the threads start, so each writes to a slot of its own and the vector needs no
    // lock.
    std::vector<std::shared_ptr<Film>> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { got[i] = pool.acquire(queue.get(), breath_and_weave()); });
    // The joins must come before got is read, since they make the threads' writes visible here.
    for (auto& t : threads) t.join();
    // A chain given to two threads would appear once in the set and bring its size below 8.
    EXPECT_EQ(std::set<std::shared_ptr<Film>>(got.begin(), got.end()).size(), std::size_t(kThreads));
    for (const auto& film : got) EXPECT_TRUE(pool.return_filter(film));
    EXPECT_FALSE(pool.has_in_progress());
}

}  // namespace
}  // namespace tamsolen::processor
