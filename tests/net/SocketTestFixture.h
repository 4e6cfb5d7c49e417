#pragma once
// A SocketManager of its own per test, driven frame by frame the way the launcher drives it,
// with the events it fires and the messages it delivers recorded.
#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Debug.h"
#include "net/SocketManager.h"
#include "net/TestGameServer.h"
#include "shell/EventComponent.h"

namespace horde::net::testing {

struct FiredEvent {
    int id;
    std::optional<std::string> text;  // nullopt: null user data
    bool operator==(const FiredEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const FiredEvent& e) {
    return os << "{" << e.id << ", " << (e.text ? "\"" + *e.text + "\"" : "null") << "}";
}

class SocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventComponent::SharedPool().Clear();
        for (int id = 1; id <= 3; ++id) EventComponent::SharedPool().Subscribe(id, Handler());
        manager = std::make_unique<SocketManager>();
        manager->SetReceiveHandler([this](std::span<const uint8_t> bytes) {
            received.emplace_back(bytes.begin(), bytes.end());
            receivedInFrame.push_back(frames);
        });
    }

    void TearDown() override {
        manager.reset();
        for (int id = 1; id <= 3; ++id) EventComponent::SharedPool().Unsubscribe(id, Handler());
        EventComponent::SharedPool().Clear();
    }

    EventComponent::Handler Handler() {
        return {reinterpret_cast<uintptr_t>(this), [this](const void* sender, GameEventArgs& args) {
                    if (sender != manager.get()) return;
                    auto& e = static_cast<CommonEventArgs&>(args);
                    std::optional<std::string> text;
                    if (e.m_UserData.has_value()) text = std::any_cast<std::string>(e.m_UserData);
                    events.push_back({e.m_EventId, text});
                }};
    }

    // One frame: the socket module's update, then the event component's.
    void Frame(float elapsed = 0) {
        ++frames;
        manager->Update(elapsed, 0);
        EventComponent::SharedPool().Update(elapsed, elapsed);
    }

    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    bool WaitForEvent(int id) {
        return PumpUntil([&] {
            for (const auto& e : events)
                if (e.id == id) return true;
            return false;
        });
    }

    bool WaitForReceived(size_t n) {
        return PumpUntil([&] { return received.size() >= n; });
    }

    // Connects and waits until the server has accepted, so commands to it reach this client.
    void ConnectTo(const TestGameServer& server) {
        const int accepted = server.AcceptedCount();
        manager->Connect(server.host(), server.port());
        ASSERT_TRUE(WaitForEvent(1)) << "no connect success";
        ASSERT_TRUE(manager->IsConnect());
        ASSERT_TRUE(server.WaitForClient(accepted + 1));
        events.clear();
    }

    // Pumps a little longer to show that nothing else arrives.
    void Settle(std::chrono::milliseconds span = std::chrono::milliseconds(100)) {
        PumpUntil([] { return false; }, span);
    }

    engine::LogCapture log{std::getenv("NET_ECHO") != nullptr};  // NET_ECHO=1 prints the lines too
    std::unique_ptr<SocketManager> manager;
    std::vector<FiredEvent> events;
    std::vector<Bytes> received;
    std::vector<int> receivedInFrame;
    int frames = 0;
};

}  // namespace horde::net::testing
