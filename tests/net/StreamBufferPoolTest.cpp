/*
 * Exercises the static array and stream pool together with the message queue that returns its
 * arrays there, then a counting semaphore on its own. The pool is shared by the whole process, so
 * the pool tests run in a fixture that empties it before and after each one; the exact counts they
 * expect depend on that. Ownership moves in a circle: a caller takes an array, moves it on, and
 * recycling gives it back to the pool.
 */
#include "net/StreamBufferPool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "net/MessageQueue.h"
#include "net/MessageSemaphore.h"

using namespace horde::net;

namespace {
struct PoolTest : ::testing::Test {
    void SetUp() override { StreamBufferPool::Clear(); }
    void TearDown() override { StreamBufferPool::Clear(); }
};
}  // namespace

TEST_F(PoolTest, ArraysAreReusedByExactLength) {
    ByteArray a = StreamBufferPool::GetBuffer(64);
    ASSERT_EQ(a.size(), 64u);
    const uint8_t* storage = a.data();
    StreamBufferPool::RecycleBuffer(std::move(a));
    EXPECT_EQ(StreamBufferPool::PooledBufferCount(), 1u);
    EXPECT_EQ(StreamBufferPool::GetBuffer(65).size(), 65u);  // another length: a new array
    ByteArray again = StreamBufferPool::GetBuffer(64);
    // Moving a vector keeps its heap block, so an equal pointer shows that the recycled storage
    // came back instead of a new array of the same size.
    EXPECT_EQ(again.data(), storage);
    EXPECT_EQ(StreamBufferPool::PooledBufferCount(), 0u);
}

TEST_F(PoolTest, PoolIsCappedByCountAndByBytes) {
    // Offers 50 arrays more than the limit. They are small enough that the count cap is reached
    // before the byte cap.
    for (size_t i = 0; i < StreamBufferPool::kMaxPooledBuffers + 50; ++i)
        StreamBufferPool::RecycleBuffer(ByteArray(16));
    EXPECT_EQ(StreamBufferPool::PooledBufferCount(), StreamBufferPool::kMaxPooledBuffers);

    StreamBufferPool::Clear();
    constexpr size_t kBig = 2 * 1024 * 1024;
    // Offers 500 arrays of 2 MiB, 1000 MiB in all. Here the byte cap must bite first, leaving as
    // many whole arrays as fit under it.
    for (int i = 0; i < 500; ++i) StreamBufferPool::RecycleBuffer(ByteArray(kBig));
    EXPECT_LE(StreamBufferPool::PooledBytes(), StreamBufferPool::kMaxPooledBytes);
    EXPECT_EQ(StreamBufferPool::PooledBufferCount(), StreamBufferPool::kMaxPooledBytes / kBig);
    StreamBufferPool::RecycleBuffer(ByteArray(StreamBufferPool::kMaxPooledBytes + 1));  // alone too big
    EXPECT_LE(StreamBufferPool::PooledBytes(), StreamBufferPool::kMaxPooledBytes);

    for (int i = 0; i < 5; ++i) StreamBufferPool::RecycleStream(std::make_unique<StreamBuffer>(1024));
    EXPECT_EQ(StreamBufferPool::PooledStreamCount(), StreamBufferPool::kMaxPooledStreams);
}

TEST_F(PoolTest, ManyThreadsShareThePool) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 5000; ++i) {
                // Lengths run from 14 to 63, so a[0] exists in each array. Adding t shifts the
                // threads against each other while they still compete for the same lengths.
                ByteArray a = StreamBufferPool::GetBuffer(static_cast<size_t>(14 + (i + t) % 50));
                a[0] = static_cast<uint8_t>(i);
                StreamBufferPool::RecycleBuffer(std::move(a));
            }
        });
    }
    for (auto& th : threads) th.join();
    // Only an upper bound holds here, since the number of arrays in use at once depends on
    // scheduling.
    EXPECT_LE(StreamBufferPool::PooledBufferCount(), StreamBufferPool::kMaxPooledBuffers);
}

TEST_F(PoolTest, StreamBufferKeepsTheUnreadRestAtItsFront) {
    std::unique_ptr<StreamBuffer> s = StreamBufferPool::GetStream(8);
    const uint8_t in[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(s->FreeBegin(), in, 6);
    s->Commit(6);
    ByteArray mid = s->ToArray(1, 3);
    EXPECT_EQ(mid, (ByteArray{2, 3, 4}));
    s->Consume(4);
    EXPECT_EQ(ByteArray(s->Data().begin(), s->Data().end()), (ByteArray{5, 6}));
    // Two unread bytes in a capacity of 8 leave 6 free. Without moving the rest to the front, only
    // the 2 bytes behind it would be free.
    EXPECT_EQ(s->FreeSpace(), 6u);
    StreamBufferPool::RecycleStream(std::move(s));
    EXPECT_EQ(StreamBufferPool::GetStream(8)->Length(), 0u);  // handed out cleared
}

TEST_F(PoolTest, QueueMovesInOrderAndDisposeReturnsToThePool) {
    MessageQueue q;
    q.Add(ByteArray{1});
    q.Add(ByteArray{2, 2});
    std::vector<ByteArray> list = {ByteArray{0}};
    // The list already holds an entry, which shows that MoveTo appends and does not replace.
    q.MoveTo(list);
    EXPECT_EQ(list, (std::vector<ByteArray>{{0}, {1}, {2, 2}}));
    EXPECT_TRUE(q.Empty());
    q.Add(ByteArray(20));
    q.Add(ByteArray(30));
    q.Dispose();
    EXPECT_TRUE(q.Empty());
    // The three arrays moved out earlier belong to the list now, so only the two still queued come
    // back.
    EXPECT_EQ(StreamBufferPool::PooledBufferCount(), 2u);
    q.Dispose();  // again: nothing happens, and the queue stays usable
    q.Add(ByteArray{9});
    EXPECT_EQ(q.Count(), 1u);
}

TEST(MessageSemaphore, NoWakeUpIsLostAndWaitsTakeTheirCount) {
    MessageSemaphore sem;
    constexpr int kRounds = 20000;
    std::thread consumer([&] {
        for (int i = 0; i < kRounds; ++i) sem.WaitResource(1);
    });
    for (int i = 0; i < kRounds; ++i) sem.ProduceResrouce(1);
    consumer.join();  // hangs if a single wake-up went missing
    EXPECT_EQ(sem.Count(), 0);

    std::atomic<bool> woke{false};
    std::thread pair([&] {
        sem.WaitResource(2);
        woke = true;
    });
    // One unit must not satisfy a wait for two. The pause gives the other thread time to reach its
    // wait before the flag is checked.
    sem.ProduceResrouce(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(woke.load());
    sem.ProduceResrouce(1);
    pair.join();
    EXPECT_TRUE(woke.load());
}
