#pragma once
// A small game server for the socket tests, on loopback with an ephemeral port. It echoes every
// whole message back and misbehaves on command: echoes split into one-byte writes, many echoes
// joined into one write, raw bytes of any shape (bad length fields, huge lengths, half a
// message), closing the client, or not reading at all. One client at a time: a newly accepted
// client replaces the previous one. Every socket operation runs on the server's own thread.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace horde::net::testing {

using Bytes = std::vector<uint8_t>;

// A whole message: the big-endian length field, then `rest` (10 header bytes and the body).
Bytes MakeFrame(const Bytes& rest);
// A message whose length field says `lengthField` and that carries `rest` after it, whatever
// the two have to do with each other.
Bytes MakeRawFrame(int32_t lengthField, const Bytes& rest);
// A message with a 10-byte header (id, sequence) and a body of `bodySize` bytes of `fill`.
Bytes MakeMessage(uint32_t id, size_t bodySize, uint8_t fill = 0xAB);

class TestGameServer {
public:
    enum class Family { IPv4, IPv6 };
    enum class Delivery {
        Whole,        // one write per message
        EveryByte,    // one write per byte, with a pause between writes
        Joined,       // messages are held and written together, `joinCount` at a time
    };

    explicit TestGameServer(Family family = Family::IPv4);
    ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    std::string host() const { return family_ == Family::IPv4 ? "127.0.0.1" : "::1"; }
    int port() const { return port_; }

    // How echoes are written from now on.
    void SetEcho(Delivery delivery, int joinCount = 1);
    // false: stop reading from the client (its sends pile up until its socket buffer is full).
    void SetReading(bool reading);

    // Writes `bytes` to the current client as told; returns after the write (or its failure).
    void SendRaw(const Bytes& bytes, Delivery delivery = Delivery::Whole);
    // Closes the current client's socket.
    void CloseClient();

    int AcceptedCount() const { return accepted_.load(); }
    bool HasClient() const { return hasClient_.load(); }
    // Every whole message received from clients so far.
    std::vector<Bytes> Received() const;
    bool WaitForReceived(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    bool WaitForClient(int acceptedAtLeast, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;
    // True once the current client (if any) has closed its end.
    bool WaitForClientGone(std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

private:
    void Run();
    void Post(std::function<void()> fn);  // runs on the server thread, waits for it
    void AcceptOne();
    void ReadClient();
    void Echo(Bytes frame);
    void Write(const uint8_t* data, size_t size, Delivery delivery);
    void DropClient();

    Family family_;
    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    int clientFd_ = -1;  // server thread only
    Bytes inbox_;        // server thread only
    std::vector<Bytes> joined_;

    Delivery echoDelivery_ = Delivery::Whole;
    int joinCount_ = 1;
    bool reading_ = true;

    std::atomic<int> accepted_{0};
    std::atomic<bool> hasClient_{false};
    std::atomic<bool> stop_{false};
    std::atomic<int> liveClientFd_{-1};

    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    std::deque<std::function<void()>> commands_;
    std::vector<Bytes> received_;
    std::thread thread_;
};

// A loopback address whose connects are never answered: a listener that never accepts, with its
// backlog filled, so the kernel drops every further handshake.
class UnansweredListener {
public:
    UnansweredListener();
    ~UnansweredListener();
    std::string host() const { return "127.0.0.1"; }
    int port() const { return port_; }

private:
    int listenFd_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// A loopback port with nothing listening: connects are refused.
int RefusedPort();

}  // namespace horde::net::testing
