// The socket client against a loopback echo server.
//  - BM_RoundTripVsRawSocket: 64-byte messages sent with SendMsg and received through Update,
//    one at a time, against the floor of a plain socket doing the same round trip on the same
//    server; both sides wait for the echo the same way, spinning (the manager's frame loop polls,
//    so the plain socket polls too, with non-blocking receives). Reports round trips per second
//    of both and their ratio. The manager's path crosses two threads each way (send thread,
//    receive thread, main-thread queue).
//  - BM_IdleConnectionCpu: process CPU time over 2 s of 60 frames a second with the manager's
//    idle connection open (its Update every frame), against 2 s of the same frames with no
//    manager at all, only a plain idle connection to the same server checked once a frame; the
//    goal is about the same, since both worker threads block.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "net/SocketManager.h"
#include "shell/EventComponent.h"

namespace {

using horde::net::SocketManager;

// Echoes every byte back, one client at a time, on 127.0.0.1 with an ephemeral port.
class EchoServer {
public:
    EchoServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0) std::abort();
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~EchoServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    void Run() {
        std::vector<int> clients;
        uint8_t buffer[65536];
        while (!stop_) {
            std::vector<pollfd> fds = {{fd_, POLLIN, 0}};
            for (int c : clients) fds.push_back({c, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    int one = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    clients.push_back(c);
                }
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    std::erase(clients, fds[i].fd);
                    continue;
                }
                for (ssize_t sent = 0; sent < n;) {
                    const ssize_t w = ::send(fds[i].fd, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
                    if (w <= 0) break;
                    sent += w;
                }
            }
        }
        for (int c : clients) ::close(c);
    }

    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::vector<uint8_t> Message64() {
    std::vector<uint8_t> m(64, 0xCD);
    m[0] = 0, m[1] = 0, m[2] = 0, m[3] = 60;
    return m;
}

// Connects `manager` and drives frames until it is connected.
void ConnectManager(SocketManager& manager, int port) {
    manager.Connect("127.0.0.1", port);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!manager.IsConnect() && std::chrono::steady_clock::now() < end) {
        manager.Update(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!manager.IsConnect()) std::abort();
    horde::EventComponent::SharedPool().Clear();
}

int RawClient(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Spins on non-blocking receives until the echo is back, as the manager's side spins on Update.
void RawRoundTrip(int fd, const std::vector<uint8_t>& m, uint8_t* in) {
    if (::send(fd, m.data(), m.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(m.size())) std::abort();
    for (size_t got = 0; got < m.size();) {
        const ssize_t n = ::recv(fd, in + got, m.size() - got, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) std::abort();
        if (n > 0) got += static_cast<size_t>(n);
    }
}

void BM_RoundTripVsRawSocket(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    EchoServer server;
    SocketManager manager;
    size_t received = 0;
    manager.SetReceiveHandler([&](std::span<const uint8_t>) { ++received; });
    ConnectManager(manager, server.port());
    const int raw = RawClient(server.port());
    const std::vector<uint8_t> m = Message64();
    uint8_t in[64];

    constexpr int kBatch = 200;
    double managerSeconds = 0, rawSeconds = 0;
    int64_t trips = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            const size_t want = received + 1;
            manager.SendMsg(std::span<const uint8_t>(m));
            while (received < want) manager.Update(0, 0);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) RawRoundTrip(raw, m, in);
        auto t2 = Clock::now();
        managerSeconds += std::chrono::duration<double>(t1 - t0).count();
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
        trips += kBatch;
    }
    ::close(raw);
    manager.ForceDisconnect();
    horde::EventComponent::SharedPool().Clear();
    state.counters["manager_trips_per_s"] = static_cast<double>(trips) / managerSeconds;
    state.counters["raw_trips_per_s"] = static_cast<double>(trips) / rawSeconds;
    state.counters["manager_time_x_raw"] = managerSeconds / rawSeconds;
}

double ProcessCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// CPU used while the main thread sleeps `seconds`, waking once a frame (60 a second) to run
// `frame` as the game would.
template <typename Frame>
double IdleCpu(Frame&& frame, double seconds) {
    const double c0 = ProcessCpuSeconds();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        frame();
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
    return ProcessCpuSeconds() - c0;
}

void BM_IdleConnectionCpu(benchmark::State& state) {
    EchoServer server;
    double withConnection = 0, without = 0;
    for (auto _ : state) {
        {
            SocketManager manager;
            ConnectManager(manager, server.port());
            withConnection += IdleCpu([&] { manager.Update(1.0f / 60, 0); }, 2.0);
            manager.ForceDisconnect();
            horde::EventComponent::SharedPool().Clear();
        }
        // The plainest idle connection: no manager, no threads; a look for data once a frame.
        const int raw = RawClient(server.port());
        uint8_t byte = 0;
        without += IdleCpu([&] { benchmark::DoNotOptimize(::recv(raw, &byte, 1, MSG_DONTWAIT)); }, 2.0);
        ::close(raw);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpu_ms_manager_idle_2s"] = 1000.0 * withConnection / n;
    state.counters["cpu_ms_raw_idle_2s"] = 1000.0 * without / n;
    state.counters["manager_cpu_x_raw"] = without > 0 ? withConnection / without : 0;
}

}  // namespace

BENCHMARK(BM_RoundTripVsRawSocket)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_IdleConnectionCpu)->Unit(benchmark::kMillisecond)->Iterations(1);
