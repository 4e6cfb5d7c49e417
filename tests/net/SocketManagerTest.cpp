/*
 * Tests the socket manager's whole life over real local connections: connecting, receiving,
 * sending, and closing from either side. The fixture advances it one frame at a time and records
 * fired events and delivered messages, so most tests start an action, pump frames until a result
 * appears and then compare the complete records. Event 1 reports a connection, event 2 a failure
 * or close with its text, and event 3 a forced heartbeat. Since frames are pumped with zero
 * elapsed time unless a test passes some, connection time-outs happen only where a test asks for
 * them.
 */
#include "net/SocketManager.h"

#include <gtest/gtest.h>

#include "net/SocketTestFixture.h"

using namespace horde;
using namespace horde::net;
using namespace horde::net::testing;
using namespace std::chrono_literals;

namespace {
using Delivery = TestGameServer::Delivery;
// Expected both as the text of event 2 and as the start of the logged line when the server closes
// the connection.
constexpr const char* kPeerClosed = "receive from server 0 bytes,closed it";
}  // namespace

// ---- connecting --------------------------------------------------------------------------------

TEST_F(SocketTest, ConnectsOverIPv4AndIPv6AndEchoesInOrder) {
    struct Case {
        TestGameServer::Family family;
        const char* host;
    };
    for (auto [family, host] : std::initializer_list<Case>{{TestGameServer::Family::IPv4, "127.0.0.1"},
                                                           {TestGameServer::Family::IPv6, "::1"},
                                                           {TestGameServer::Family::IPv4, "localhost"}}) {
        SCOPED_TRACE(host);
        TestGameServer server(family);
        // One manager serves all three passes, so the records of the previous pass are dropped
        // first.
        events.clear();
        received.clear();
        log.Clear();
        manager->Connect(host, server.port());
        EXPECT_NE(manager->Status(), ESocket::Closed);  // connecting, or already connected on loopback
        ASSERT_TRUE(WaitForEvent(1));
        // Comparing the whole list also proves that no failure was fired, and that success carries
        // null user data rather than an empty string.
        EXPECT_EQ(events, (std::vector<FiredEvent>{{1, std::nullopt}}));
        EXPECT_TRUE(manager->IsConnect());
        EXPECT_TRUE(log.Contains(fmt::format("连接地址：{0} 连接端口：{1}", host, server.port())));
        EXPECT_TRUE(log.Contains("Enter onConnect_Sucess"));
        EXPECT_TRUE(log.Contains("SocketManager 连接成功 线程开启"));

        const Bytes a = MakeMessage(1, 0), b = MakeMessage(2, 100), c = MakeMessage(3, 5000);
        manager->SendMsg(std::span<const uint8_t>(a));
        manager->SendMsg(std::span<const uint8_t>(b));
        manager->SendMsg(std::span<const uint8_t>(c));
        ASSERT_TRUE(WaitForReceived(3));
        EXPECT_EQ(received, (std::vector<Bytes>{a, b, c}));
        EXPECT_EQ(server.Received(), (std::vector<Bytes>{a, b, c}));
        // Pumps on for a while so that a repeated success event would have time to show up.
        Settle(50ms);
        EXPECT_EQ(events.size(), 1u) << "the success event fires once";
        // Closes without firing an event, so nothing is left over for the next pass.
        manager->ForceDisconnect();
    }
}

TEST_F(SocketTest, MessagesSentWhileConnectingGoOutOnceConnected) {
    TestGameServer server;
    const Bytes login = MakeMessage(10, 20);
    manager->Connect(server.host(), server.port());
    // Sent before any frame has run, so the success event cannot have been fired yet. The message
    // has to be kept until the connection can carry it.
    manager->SendMsg(std::span<const uint8_t>(login));
    ASSERT_TRUE(WaitForReceived(1));
    EXPECT_EQ(received.front(), login);
}

TEST_F(SocketTest, RefusedConnectFiresFailureWithThePlatformText) {
    const int port = RefusedPort();
    manager->Connect("127.0.0.1", port);
    ASSERT_TRUE(WaitForEvent(2));
    // Exactly one event, so a refused connection is not reported twice.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].text, "Connection refused");
    // The same connect callback runs for failure as for success, so its entry line is logged here
    // too.
    EXPECT_TRUE(log.Contains("Enter onConnect_Sucess"));
    EXPECT_TRUE(log.Contains("onConnect_Sucess ESocket.Closed"));
    EXPECT_TRUE(log.Contains("异常断开:Connection refused"));
    EXPECT_EQ(manager->Status(), ESocket::Closed);
}

TEST_F(SocketTest, BadHostOrPortFailsAtOnceWithItsText) {
    // Names under .invalid are reserved and never resolve, so the lookup fails on any network.
    manager->Connect("no-such-host.invalid", 5000);
    // A single frame is enough to deliver the event; there is nothing to wait for.
    Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 2);
    // The wording comes from the platform's resolver, so the test asks only for some text and for
    // the same text in the log.
    ASSERT_TRUE(events[0].text && !events[0].text->empty());
    EXPECT_TRUE(log.Contains("Connect exception:" + *events[0].text));
    EXPECT_EQ(manager->Status(), ESocket::Closed);

    events.clear();
    // Ports end at 65535, so 70000 is rejected before any connection is tried.
    manager->Connect("127.0.0.1", 70000);
    Frame();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 2);
    EXPECT_TRUE(log.ContainsSubstring("Connect exception:Port 70000"));
}

TEST_F(SocketTest, ConnectTimesOutOnGameTimeAndAReconnectWorks) {
    UnansweredListener silent;
    manager->Connect(silent.host(), silent.port());
    std::this_thread::sleep_for(200ms);  // real time does not count
    // These two frames add up to 2.9 s, just short of the limit, so the manager must still be
    // connecting. The 200 ms slept above add nothing, because only the elapsed time passed to a
    // frame is counted.
    Frame(1.0f);
    Frame(1.9f);
    EXPECT_EQ(manager->Status(), ESocket::Connecting);
    EXPECT_TRUE(events.empty());
    Frame(0.1f);  // 3.0 s of game time
    ASSERT_EQ(events, (std::vector<FiredEvent>{{2, "connecting 连接超时"}}));
    EXPECT_TRUE(log.Contains("异常断开:connecting 连接超时"));
    EXPECT_EQ(manager->Status(), ESocket::Closed);

    TestGameServer server;
    events.clear();
    ConnectTo(server);
    const Bytes m = MakeMessage(1, 8);
    manager->SendMsg(std::span<const uint8_t>(m));
    ASSERT_TRUE(WaitForReceived(1));
    // Leaves time for a late failure from the timed-out attempt, which must not disturb the new
    // connection.
    Settle();
    EXPECT_TRUE(events.empty());
}

TEST_F(SocketTest, ANewConnectAbandonsThePendingOneSilently) {
    UnansweredListener silent;
    TestGameServer server;
    manager->Connect(silent.host(), silent.port());
    // Uses up most of the three seconds, so a clock carried over to the next attempt would soon
    // run out.
    Frame(2.5f);
    manager->Connect(server.host(), server.port());
    EXPECT_FLOAT_EQ(manager->ConnectingTime(), 0.0f);  // the time-out starts over
    ASSERT_TRUE(WaitForEvent(1));
    // Together with the earlier 2.5 s this makes 5.0 s since the first Connect. A time-out still
    // tied to the abandoned attempt would fire event 2 here.
    Frame(2.5f);
    Settle();
    EXPECT_EQ(events, (std::vector<FiredEvent>{{1, std::nullopt}}));
    EXPECT_TRUE(manager->IsConnect());
}

TEST_F(SocketTest, ASecondConnectClosesTheFirstConnection) {
    TestGameServer first, second;
    ConnectTo(first);
    ConnectTo(second);
    EXPECT_TRUE(first.WaitForClientGone());
    EXPECT_TRUE(log.Contains("断开连接，清理socket"));
    const Bytes m = MakeMessage(4, 4);
    manager->SendMsg(std::span<const uint8_t>(m));
    ASSERT_TRUE(second.WaitForReceived(1));
    // The message was sent after the switch, so the first server must not have seen it.
    EXPECT_TRUE(first.Received().empty());
}

// ---- receiving ---------------------------------------------------------------------------------

TEST_F(SocketTest, SplitAndJoinedDeliveriesArriveWhole) {
    TestGameServer server;
    ConnectTo(server);
    std::vector<Bytes> sent;
    for (uint32_t i = 0; i < 3; ++i) sent.push_back(MakeMessage(i, 60 * i));  // 14, 74 and 134 bytes

    // Echoed one byte at a time, so messages have to be put together from many reads; the log line
    // below confirms that splits did occur.
    server.SetEcho(Delivery::EveryByte);
    for (const Bytes& m : sent) manager->SendMsg(std::span<const uint8_t>(m));
    ASSERT_TRUE(WaitForReceived(3));
    EXPECT_EQ(received, sent);
    EXPECT_TRUE(log.Contains("SocketManager 消息被拆包了"));

    // Many in one write: all of them in one frame, in order.
    received.clear();
    server.SetEcho(Delivery::Joined, 20);
    std::vector<Bytes> batch;
    for (uint32_t i = 0; i < 20; ++i) batch.push_back(MakeMessage(100 + i, i * 13));
    for (const Bytes& m : batch) manager->SendMsg(std::span<const uint8_t>(m));
    // The server's count is not reset between the halves: 3 earlier messages plus these 20 make
    // 23. No frame runs during this wait.
    ASSERT_TRUE(server.WaitForReceived(23));
    std::this_thread::sleep_for(100ms);  // let the joined write land before the next frame
    // No frame has run since the batch was echoed, so the first one pumped below is before + 1 and
    // has to deliver all twenty.
    const int before = frames;
    ASSERT_TRUE(WaitForReceived(20));
    EXPECT_EQ(received, batch);
    EXPECT_EQ(receivedInFrame.back(), before + 1);
    // Only received was cleared, so receivedInFrame still has the three earlier entries. Counting
    // back 20 from its 23 entries gives index 3, the first message of the batch.
    EXPECT_EQ(receivedInFrame[receivedInFrame.size() - 20], before + 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(SocketTest, ShortestAndLongestMessagesAreDelivered) {
    TestGameServer server;
    ConnectTo(server);
    const Bytes shortest = MakeRawFrame(10, Bytes(10, 1));  // 14 bytes, no body
    // The length field does not count its own four bytes, so the largest legal value is the buffer
    // size minus 4.
    const Bytes longest = MakeRawFrame(static_cast<int32_t>(MAX_RECEIVE_BUFFER - 4),
                                       Bytes(MAX_RECEIVE_BUFFER - 4, 0x5A));  // fills the buffer exactly
    server.SendRaw(shortest);
    ASSERT_TRUE(WaitForReceived(1));
    EXPECT_EQ(received[0], shortest);
    server.SendRaw(longest);
    ASSERT_TRUE(WaitForReceived(2));
    EXPECT_EQ(received[1], longest);
    EXPECT_TRUE(manager->IsConnect());
    EXPECT_TRUE(events.empty());
}

TEST_F(SocketTest, BadInputClosesTheConnectionWithItsText) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string text;  // the event's text; empty: check by prefix below
    };
    // The first three lengths are below the minimum of 10. The last, 2,097,149 plus its 4 length
    // bytes, makes 2,097,153 bytes, one more than the buffer size named in the expected text.
    const std::vector<Case> cases = {
        {"length 9", MakeRawFrame(9, Bytes(12, 0)),
         "Receive from sever malformed message, length field:9 (below 10)"},
        {"length 0", MakeRawFrame(0, Bytes(12, 0)),
         "Receive from sever malformed message, length field:0 (below 10)"},
        {"negative length", MakeRawFrame(-5, Bytes(12, 0)),
         "Receive from sever malformed message, length field:-5 (below 10)"},
        {"longer than the buffer", MakeRawFrame(2'097'149, Bytes(2'097'149, 7)),
         "Receive from sever no enough buff size:2097152"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestGameServer server;
        events.clear();
        received.clear();
        log.Clear();
        ConnectTo(server);
        const Bytes good = MakeMessage(1, 3);
        Bytes all = good;
        all.insert(all.end(), k.bytes.begin(), k.bytes.end());
        // A valid message leads in the same write, so the fault has to be found behind a good
        // frame, not just at the start of the stream.
        server.SendRaw(all);
        ASSERT_TRUE(WaitForEvent(2));
        EXPECT_EQ(events, (std::vector<FiredEvent>{{2, k.text}}));
        EXPECT_TRUE(log.Contains("SocketManager receive package err : " + k.text +
                                 "\n at SocketManager.ReceiveThread"));
        EXPECT_TRUE(log.Contains("异常断开:" + k.text));
        EXPECT_FALSE(manager->IsConnect());
        EXPECT_TRUE(server.WaitForClientGone());
        // The test does not insist that the good message was delivered before the close, only that
        // nothing shorter than a head came through.
        for (const Bytes& r : received) EXPECT_GE(r.size(), msgHeadLength);  // never a short message
    }
}

TEST_F(SocketTest, PeerCloseIsSeenAtOnceEvenMidMessage) {
    struct Case {
        const char* name;
        Bytes before;
    };
    const Bytes m = MakeMessage(1, 100);
    // The second case sends 50 of 114 bytes, which leaves an unfinished message in the buffer when
    // the peer closes.
    for (const Case& k : std::initializer_list<Case>{{"between messages", {}},
                                                    {"mid message", Bytes(m.begin(), m.begin() + 50)}}) {
        SCOPED_TRACE(k.name);
        TestGameServer server;
        events.clear();
        received.clear();
        ConnectTo(server);
        if (!k.before.empty()) server.SendRaw(k.before);
        server.CloseClient();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitForEvent(2));
        // The frames pass no game time, so the close has to be noticed from the socket itself and
        // not from a time-out.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(events, (std::vector<FiredEvent>{{2, kPeerClosed}}));
        EXPECT_TRUE(log.Contains(std::string(kPeerClosed) + "\n at SocketManager.ReceiveThread"));
        // The 50 bytes of an unfinished message are dropped, never handed over in part.
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(manager->Status(), ESocket::Closed);
    }
}

TEST_F(SocketTest, AConnectFromTheFailureHandlerGetsAFreshConnection) {
    TestGameServer server;
    ConnectTo(server);
    // Registered under key 1, apart from the fixture's recorder, which uses its own address as
    // key. Connect is thus called while the failure event is being handled, and closing the old
    // connection must not harm the new one.
    EventComponent::SharedPool().Subscribe(
        2, {1, [&](const void*, GameEventArgs&) { manager->Connect(server.host(), server.port()); }});
    server.CloseClient();
    ASSERT_TRUE(WaitForEvent(1));
    // The handler is found by its key, so an empty function will do here. It has to go before the
    // test ends because it refers to the local server.
    EventComponent::SharedPool().Unsubscribe(2, {1, [](const void*, GameEventArgs&) {}});
    EXPECT_EQ(events, (std::vector<FiredEvent>{{2, kPeerClosed}, {1, std::nullopt}}));
    const Bytes m = MakeMessage(2, 2);
    manager->SendMsg(std::span<const uint8_t>(m));
    ASSERT_TRUE(WaitForReceived(1));
}

TEST_F(SocketTest, AThrowingReceiverDropsTheRestOfThatFrameOnly) {
    TestGameServer server;
    ConnectTo(server);
    int calls = 0;
    // Replaces the fixture's handler, so received is filled here and receivedInFrame is not.
    manager->SetReceiveHandler([&](std::span<const uint8_t> bytes) {
        ++calls;
        if (calls == 1) throw std::runtime_error("boom");
        received.emplace_back(bytes.begin(), bytes.end());
    });
    // Both messages go out in one write, so a single frame finds them together.
    server.SendRaw([] {
        Bytes two = MakeMessage(1, 1);
        const Bytes b = MakeMessage(2, 2);
        two.insert(two.end(), b.begin(), b.end());
        return two;
    }());
    // Lets both arrive before the one frame below; otherwise the second could be delivered by a
    // later frame and the count would prove nothing.
    std::this_thread::sleep_for(100ms);
    Frame();
    // The second message was waiting in the same frame and was dropped, so the handler ran only
    // once.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.Contains("SocketManager UpdatePacket Error :boom"));
    const Bytes later = MakeMessage(3, 3);
    server.SendRaw(later);
    ASSERT_TRUE(WaitForReceived(1));
    EXPECT_EQ(received[0], later);
    EXPECT_TRUE(manager->IsConnect());
}

// ---- sending and closing -----------------------------------------------------------------------

TEST_F(SocketTest, DisconnectWhileSendingReturnsPromptlyAndLeavesNoTrace) {
    TestGameServer server;
    ConnectTo(server);
    // With the server not reading, the socket buffers fill up and the sender gets stuck in the
    // middle of a write.
    server.SetReading(false);
    const Bytes big = MakeMessage(9, 256 * 1024);
    for (int i = 0; i < 64; ++i) manager->SendMsg(std::span<const uint8_t>(big));  // 16 MB: the send blocks
    std::this_thread::sleep_for(100ms);
    const auto start = std::chrono::steady_clock::now();
    manager->Disconnect();
    // Disconnect has to break off the blocked write instead of waiting for it to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    Frame();
    // A requested disconnect carries an empty string, unlike the null user data of a success
    // event.
    EXPECT_EQ(events, (std::vector<FiredEvent>{{2, ""}}));
    EXPECT_TRUE(log.Contains("断开连接，清理socket"));
    EXPECT_TRUE(log.Contains(" doClose clientSocket = null"));

    server.SetReading(true);
    events.clear();
    ConnectTo(server);
    const Bytes m = MakeMessage(1, 1);
    manager->SendMsg(std::span<const uint8_t>(m));
    ASSERT_TRUE(WaitForReceived(1));
    // Gives errors from the abandoned writes time to surface while the new connection is open.
    Settle();
    EXPECT_TRUE(events.empty()) << "the old connection's failed writes must not close the new one";
}

TEST_F(SocketTest, SendErrorsCloseOnTheNextFrameOnlyOnce) {
    TestGameServer server;
    ConnectTo(server);
    manager->SetListSendError({"first", "second"});
    EXPECT_EQ(manager->GetListSendError().size(), 2u);
    // The first entry closes the connection and supplies the text. The remaining entries are
    // discarded with it, so they cannot close a later connection.
    Frame();
    EXPECT_EQ(events, (std::vector<FiredEvent>{{2, "first"}}));
    EXPECT_TRUE(log.Contains("异常断开:first"));
    EXPECT_FALSE(log.Contains("异常断开:second"));
    EXPECT_TRUE(manager->GetListSendError().empty());
}

TEST_F(SocketTest, DisconnectForceAndQuitEachCloseTheirWay) {
    manager->Disconnect();  // while closed: nothing at all
    manager->ForceDisconnect();
    Frame();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.Texts().empty());

    TestGameServer server;
    struct Case {
        const char* name;
        std::function<void()> close;
        std::vector<FiredEvent> fired;
    };
    // Each of the four ends the connection, but only Disconnect fires an event; the others close
    // silently.
    const std::vector<Case> cases = {
        {"Disconnect", [&] { manager->Disconnect(); }, {{2, ""}}},
        {"ForceDisconnect", [&] { manager->ForceDisconnect(); }, {}},
        {"ClearThread", [&] { manager->ClearThread(); }, {}},
        {"OnApplicationQuit", [&] { manager->OnApplicationQuit(); }, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ConnectTo(server);
        k.close();
        // Pumps several frames so that an unwanted event from a silent close would be recorded.
        Settle(30ms);
        EXPECT_EQ(events, k.fired);
        EXPECT_EQ(manager->Status(), ESocket::Closed);
        EXPECT_TRUE(server.WaitForClientGone());
        events.clear();
    }
    log.Clear();
    // Quitting with no connection still logs a line, whereas Disconnect and ForceDisconnect logged
    // nothing at the start of the test.
    manager->OnApplicationQuit();
    EXPECT_TRUE(log.Contains("doClose = null return"));
}

TEST_F(SocketTest, ComingBackFromPauseWhileConnectedForcesAHeartBeat) {
    manager->OnApplicationPause(false);  // closed: nothing
    Frame();
    EXPECT_TRUE(events.empty());
    TestGameServer server;
    ConnectTo(server);
    // Going into pause fires nothing by itself; the single event 3 below comes from the return.
    manager->OnApplicationPause(true);
    manager->OnApplicationPause(false);
    Frame();
    EXPECT_EQ(events, (std::vector<FiredEvent>{{3, std::nullopt}}));
    EXPECT_TRUE(log.Contains("切回前台，发起强制心跳检测"));
}

TEST_F(SocketTest, DeliveredArraysGoBackToThePool) {
    // The pool is shared by the whole process, so arrays left by earlier tests would spoil the
    // counts.
    StreamBufferPool::Clear();
    TestGameServer server;
    ConnectTo(server);
    const Bytes m = MakeMessage(1, 50);
    for (int i = 0; i < 5; ++i) manager->SendMsg(std::span<const uint8_t>(m));
    ASSERT_TRUE(WaitForReceived(5));
    // Arrays can reach the pool after their messages were delivered, so the count is polled
    // instead of read once.
    ASSERT_TRUE(PumpUntil([] { return StreamBufferPool::PooledBufferCount() >= 2; }));
    // Sent and received arrays of that length are reused rather than piling up.
    EXPECT_LE(StreamBufferPool::PooledBufferCount(), 10u);
}
