/*
 * Checks how an event pool queues, orders and dispatches events to handlers registered per event
 * id. Fire puts an event in a queue that Update drains on the calling thread, while FireNow
 * dispatches before it returns. The mode flags given to the constructor decide whether an id may
 * have several handlers, and whether an event with no handler is dropped or throws. Handlers
 * report through captured vectors or counters, so the tests observe order and timing from outside.
 */
#include "shell/EventPool.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Debug.h"

using namespace horde;

namespace {
using Pool = EventPool<GameEventArgs>;
// The key is the handler's identity as well as the value it records. Two calls with the same key
// build separate closures that the pool still treats as equal, which lets a test unsubscribe or
// check with a freshly built handler.
Pool::Handler H(uint64_t key, std::vector<uint64_t>* calls) {
    return {key, [key, calls](const void*, GameEventArgs&) { calls->push_back(key); }};
}
std::shared_ptr<GameEventArgs> Ev(int id) { return std::make_shared<CommonEventArgs>(id, std::any{}); }
}  // namespace

TEST(EventPool, HandlersRunInSubscriptionOrderAndDuplicatesAreRefused) {
    engine::LogCapture log;
    Pool pool(EventPoolMode::AllowNoHandler | EventPoolMode::AllowMultiHandler);
    std::vector<uint64_t> calls;
    pool.Subscribe(1, H(10, &calls));
    pool.Subscribe(1, H(20, &calls));
    pool.Subscribe(1, H(10, &calls));
    EXPECT_TRUE(log.Contains("Event '1' not allow duplicate handler."));
    pool.Fire(nullptr, Ev(1));
    EXPECT_TRUE(calls.empty());  // fire only queues
    pool.Update(0, 0);
    EXPECT_EQ(calls, (std::vector<uint64_t>{10, 20}));
    pool.Unsubscribe(1, H(10, &calls));
    EXPECT_FALSE(pool.Check(1, H(10, &calls)));
    EXPECT_TRUE(pool.Check(1, H(20, &calls)));
}

TEST(EventPool, ModesDecideMultiAndNoHandler) {
    engine::LogCapture log;
    Pool strict(EventPoolMode::Default);
    std::vector<uint64_t> calls;
    strict.Subscribe(2, H(1, &calls));
    strict.Subscribe(2, H(2, &calls));
    EXPECT_TRUE(log.Contains("Event '2' not allow multi handler."));
    // The two refusals surface differently: a second handler is only logged and Subscribe returns,
    // whereas an event without a handler makes FireNow throw.
    try {
        strict.FireNow(nullptr, Ev(9));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Event '9' not allow no handler.");
    }
    Pool loose(EventPoolMode::AllowNoHandler | EventPoolMode::AllowMultiHandler);
    loose.FireNow(nullptr, Ev(9));  // dropped silently
    loose.SetDefaultHandler(H(99, &calls));
    loose.FireNow(nullptr, Ev(9));
    EXPECT_EQ(calls.back(), 99u);
    EXPECT_THROW(loose.Subscribe(1, Pool::Handler{}), std::invalid_argument);
}

TEST(EventPool, EventFiredByAHandlerIsHandledInTheSameUpdate) {
    Pool pool(EventPoolMode::AllowNoHandler | EventPoolMode::AllowMultiHandler);
    std::vector<uint64_t> calls;
    pool.Subscribe(1, {1, [&](const void*, GameEventArgs&) { pool.Fire(nullptr, Ev(2)); }});
    pool.Subscribe(2, H(2, &calls));
    // Only event 1 is queued before Update. Its handler queues event 2 during the drain, and that
    // one must be handled too, leaving the count at 0 after a single call.
    pool.Fire(nullptr, Ev(1));
    pool.Update(0, 0);
    EXPECT_EQ(calls, (std::vector<uint64_t>{2}));
    EXPECT_EQ(pool.Count(), 0u);
}

TEST(EventPool, FireFromManyThreads) {
    Pool pool(EventPoolMode::AllowNoHandler | EventPoolMode::AllowMultiHandler);
    int n = 0;
    pool.Subscribe(3, {1, [&](const void*, GameEventArgs&) { ++n; }});
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t) ts.emplace_back([&] { for (int i = 0; i < 500; ++i) pool.Fire(nullptr, Ev(3)); });
    // Joining first means all 4 x 500 events are queued before the drain. The handlers then run on
    // this thread alone, so n can be a plain int.
    for (auto& t : ts) t.join();
    pool.Update(0, 0);
    EXPECT_EQ(n, 2000);
}

TEST(EventPool, DefaultHandlerMayReplaceItselfOrShutThePoolDown) {
    for (bool shutdown : {false, true}) {
        Pool pool(EventPoolMode::Default);
        std::vector<std::string> seen;
        std::string name(64, 'x');  // on the heap, inside the handler's own captures
        pool.SetDefaultHandler({1, [&pool, &seen, shutdown, name](const void*, GameEventArgs&) {
                                    if (shutdown) pool.Shutdown();
                                    else pool.SetDefaultHandler({2, [&seen](const void*, GameEventArgs&) { seen.push_back("second"); }});
                                    // This reads a capture after the handler has been replaced or
                                    // the pool shut down, so the pool must keep the running
                                    // callable alive until it returns.
                                    seen.push_back(name);
                                }});
        pool.FireNow(nullptr, Ev(5));
        EXPECT_EQ(seen, (std::vector<std::string>{name})) << shutdown;
    }
}
