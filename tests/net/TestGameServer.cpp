/*
 * Runs a misbehaving echo server on one thread that polls a wake pipe, the listener and the
 * current client. Test threads don't touch the client directly: their calls become commands,
 * queued under mutex_, announced by a byte in the pipe and waited for until the server thread has
 * run them. Incoming bytes collect in inbox_ until whole frames can be cut out, recorded for the
 * waiting tests and echoed in the chosen style. Separate helpers build frames and provide ports
 * that never answer or refuse.
 */
#include "net/TestGameServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace horde::net::testing {

// The frames are built at their final size: growing a vector that starts from a short
// initializer list makes GCC 12 at -O3 report its reallocation path falsely (-Warray-bounds).
Bytes MakeRawFrame(int32_t lengthField, const Bytes& rest) {
    // Shifting an unsigned copy writes negative lengths bit for bit: -1 becomes FF FF FF FF, and
    // 300 becomes 00 00 01 2C.
    const auto u = static_cast<uint32_t>(lengthField);
    Bytes out(4 + rest.size());
    for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (24 - 8 * i));
    std::copy(rest.begin(), rest.end(), out.begin() + 4);
    return out;
}

// The length field doesn't count its own four bytes: a body of 3 gives a `rest` of 13, a field of
// 13 and a frame of 17 bytes.
Bytes MakeFrame(const Bytes& rest) { return MakeRawFrame(static_cast<int32_t>(rest.size()), rest); }

Bytes MakeMessage(uint32_t id, size_t bodySize, uint8_t fill) {
    constexpr size_t kHeader = 10;  // magic, id, and the 1 that ends the header
    Bytes rest(kHeader + bodySize, fill);
    rest[0] = 0x4B;
    rest[1] = 0x5A;
    for (size_t i = 0; i < 4; ++i) rest[2 + i] = static_cast<uint8_t>(id >> (24 - 8 * i));
    // These zeros must be written, because `fill` was laid over the header as well as the body.
    rest[6] = 0;
    rest[7] = 0;
    rest[8] = 0;
    rest[9] = 1;
    return MakeFrame(rest);
}

namespace {

// Reads errno, so call it straight after the failing call, before anything else can overwrite it.
[[noreturn]] void Fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

int BoundPort(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) Fail("getsockname");
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(a).sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
}

// The port stays zero in the address, so the kernel picks a free one at bind; BoundPort must then
// be asked which it was.
int ListenLoopback(bool ipv6, int backlog) {
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail("socket");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    int rc;
    if (ipv6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) Fail("bind");
    if (::listen(fd, backlog) != 0) Fail("listen");
    return fd;
}

}  // namespace

TestGameServer::TestGameServer(Family family) : family_(family) {
    // The listener and the pipe must both exist before the thread starts, because Run polls them
    // at once.
    listenFd_ = ListenLoopback(family == Family::IPv6, 16);
    port_ = BoundPort(listenFd_);
    int fds[2];
    // Non-blocking matters for the read end: Run reads until nothing is left, and a blocking pipe
    // would hang it there.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe2");
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    thread_ = std::thread([this] { Run(); });
}

TestGameServer::~TestGameServer() {
    // Set before the wake byte is written, so that the loop sees it when poll returns.
    stop_ = true;
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &b, 1);
    const int live = liveClientFd_.load();
    if (live >= 0) ::shutdown(live, SHUT_RDWR);  // ends a write stuck on a client that does not read
    thread_.join();
    std::deque<std::function<void()>> left;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that the mutex is free while the commands run, as each one locks it
        // itself. With stop_ set they skip their work and only mark themselves done.
        left.swap(commands_);
    }
    for (auto& c : left) c();  // nobody is left waiting
    if (clientFd_ >= 0) ::close(clientFd_);
    ::close(listenFd_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

// Blocks until the server thread has run `fn`, so `fn` may refer to the caller's locals. Calling
// this from the server thread would deadlock, as it would wait for itself.
void TestGameServer::Post(std::function<void()> fn) {
    auto done = std::make_shared<bool>(false);
    {
        std::lock_guard lock(mutex_);
        commands_.push_back([this, fn = std::move(fn), done] {
            // Runs without mutex_ held, because `fn` may end in DropClient, which locks it.
            if (!stop_) fn();
            std::lock_guard doneLock(mutex_);
            *done = true;
            cv_.notify_all();
        });
    }
    const char b = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &b, 1);
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [&] { return *done; });
}

void TestGameServer::Run() {
    while (!stop_) {
        // poll ignores an entry whose descriptor is -1, so the third slot stays idle when there is
        // no client or reading is switched off.
        pollfd fds[3] = {{wakeRead_, POLLIN, 0}, {listenFd_, POLLIN, 0}, {-1, POLLIN, 0}};
        if (clientFd_ >= 0 && reading_) fds[2].fd = clientFd_;
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            // The pipe is drained before the queue is emptied. The other way round, the byte of a
            // command queued in between could be swallowed and the command left waiting.
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
            for (;;) {
                std::function<void()> command;
                {
                    std::lock_guard lock(mutex_);
                    if (commands_.empty()) break;
                    command = std::move(commands_.front());
                    commands_.pop_front();
                }
                command();
            }
        }
        if (stop_) return;
        if (fds[1].revents & POLLIN) AcceptOne();
        if (fds[2].fd >= 0 && fds[2].revents) ReadClient();
    }
}

void TestGameServer::AcceptOne() {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    DropClient();
    // Turns off Nagle's algorithm, which could otherwise merge the one-byte writes into larger
    // segments.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    clientFd_ = fd;
    liveClientFd_ = fd;
    // Half a message or held echoes from the previous client must not run into the new client's
    // stream.
    inbox_.clear();
    joined_.clear();
    hasClient_ = true;
    ++accepted_;
    // The counters are atomics changed outside the lock. Taking it before notifying keeps the
    // wake-up from falling between a waiter's check and its sleep.
    std::lock_guard lock(mutex_);
    cv_.notify_all();
}

void TestGameServer::DropClient() {
    if (clientFd_ < 0) return;
    // Cleared before the close, so that a later load in the destructor doesn't yield a closed
    // descriptor.
    liveClientFd_ = -1;
    ::close(clientFd_);
    clientFd_ = -1;
    hasClient_ = false;
    std::lock_guard lock(mutex_);
    cv_.notify_all();
}

void TestGameServer::ReadClient() {
    uint8_t chunk[65536];
    const ssize_t n = ::recv(clientFd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) return;
    // Zero means the peer closed its end; errors are treated the same way.
    if (n <= 0) {
        DropClient();
        return;
    }
    inbox_.insert(inbox_.end(), chunk, chunk + n);
    // `start` marks the first unparsed byte. With 20 bytes holding two 8-byte frames it goes 0, 8,
    // 16; the last 4 bytes stay in inbox_ until the rest of their frame arrives.
    size_t start = 0;
    while (inbox_.size() - start >= 4) {
        const uint8_t* p = inbox_.data() + start;
        const int32_t length = static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                                                    (uint32_t{p[2]} << 8) | uint32_t{p[3]});
        if (length < 0) break;  // the tests' clients never send that
        const size_t whole = static_cast<size_t>(length) + 4;
        if (inbox_.size() - start < whole) break;
        Bytes frame(p, p + whole);
        start += whole;
        {
            std::lock_guard lock(mutex_);
            // Recorded before the echo, so a test that has seen the echo also finds the message in
            // Received.
            received_.push_back(frame);
            cv_.notify_all();
        }
        Echo(std::move(frame));
        if (clientFd_ < 0) return;
    }
    inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<std::ptrdiff_t>(start));
}

void TestGameServer::Echo(Bytes frame) {
    if (echoDelivery_ != Delivery::Joined) {
        Write(frame.data(), frame.size(), echoDelivery_);
        return;
    }
    joined_.push_back(std::move(frame));
    // With a join count of 3, two messages are held and the third releases all of them in one
    // buffer, in order of arrival.
    if (static_cast<int>(joined_.size()) < joinCount_) return;
    Bytes all;
    for (const Bytes& f : joined_) all.insert(all.end(), f.begin(), f.end());
    joined_.clear();
    Write(all.data(), all.size(), Delivery::Whole);
}

void TestGameServer::Write(const uint8_t* data, size_t size, Delivery delivery) {
    if (clientFd_ < 0) return;
    const size_t step = delivery == Delivery::EveryByte ? 1 : size;
    size_t sent = 0;
    while (sent < size) {
        // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error, where SIGPIPE would end the test process.
        const ssize_t n = ::send(clientFd_, data + sent, std::min(step, size - sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the client has gone; reading will notice
        }
        sent += static_cast<size_t>(n);
        if (delivery == Delivery::EveryByte && sent < size) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
}

void TestGameServer::SetEcho(Delivery delivery, int joinCount) {
    Post([this, delivery, joinCount] {
        echoDelivery_ = delivery;
        // Counts below 1 become 1, so each message is then released at once. Messages held under
        // the old setting are discarded, not sent.
        joinCount_ = joinCount < 1 ? 1 : joinCount;
        joined_.clear();
    });
}

void TestGameServer::SetReading(bool reading) {
    Post([this, reading] { reading_ = reading; });
}

void TestGameServer::SendRaw(const Bytes& bytes, Delivery delivery) {
    Post([this, &bytes, delivery] {
        if (delivery == Delivery::Joined) Write(bytes.data(), bytes.size(), Delivery::Whole);
        else Write(bytes.data(), bytes.size(), delivery);
    });
}

void TestGameServer::CloseClient() {
    Post([this] { DropClient(); });
}

std::vector<Bytes> TestGameServer::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

bool TestGameServer::WaitForReceived(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // received_ is not emptied between clients, so `count` is a total since the server started.
    return cv_.wait_for(lock, timeout, [&] { return received_.size() >= count; });
}

bool TestGameServer::WaitForClient(int acceptedAtLeast, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, timeout, [&] { return accepted_.load() >= acceptedAtLeast; });
}

bool TestGameServer::WaitForClientGone(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Also true at once when no client has connected yet. While reading is off, a client's close
    // goes unnoticed, because its socket isn't polled.
    return cv_.wait_for(lock, timeout, [&] { return !hasClient_.load(); });
}

// ---- unanswered connects -----------------------------------------------------------------------

UnansweredListener::UnansweredListener() {
    listenFd_ = ListenLoopback(false, 0);
    port_ = BoundPort(listenFd_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    // Connect until one handshake is no longer answered: from then on the accept queue is full
    // and every new handshake is dropped.
    for (int i = 0; i < 64; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) Fail("socket");
        // Kept open until destruction so that the connections go on occupying the queue.
        fillers_.push_back(fd);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) continue;
        if (errno != EINPROGRESS) Fail("connect");
        pollfd p{fd, POLLOUT, 0};
        // A result of 0 means 300 ms passed without an answer, which is taken as the queue being
        // full. An answered connect goes round again, up to 64 times.
        if (::poll(&p, 1, 300) == 0) return;
    }
    throw std::runtime_error("the listener's backlog never filled");
}

UnansweredListener::~UnansweredListener() {
    for (int fd : fillers_) ::close(fd);
    ::close(listenFd_);
}

// Binding finds a port that was free, and closing the listener leaves nobody there. Connects are
// refused only until something else takes the port.
int RefusedPort() {
    const int fd = ListenLoopback(false, 1);
    const int port = BoundPort(fd);
    ::close(fd);
    return port;
}

}  // namespace horde::net::testing
