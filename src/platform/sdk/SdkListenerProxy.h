#pragma once
// The game's side of the native listener interface, and the handler its messages reach.
//
// The native side calls the proxy on its own threads. The proxy only captures the message and
// hands it to the main thread as a zero-delay timer task; there the handler dispatches it. A
// message that arrives after its handler is gone is dropped.
#include <memory>
#include <optional>
#include <string>

#include "device/Java.h"

namespace horde::platform::sdk {

// Dispatches the native side's messages on the main thread (the SDK manager owns it).
class SdkMessageListener {
public:
    virtual ~SdkMessageListener() = default;
    virtual void SendDataToGame(const std::string& funcName, const std::string& data) = 0;
};

class SdkListenerProxy final : public device::SdkListener {
public:
    explicit SdkListenerProxy(std::weak_ptr<SdkMessageListener> listener) : listener_(std::move(listener)) {}

    void SendDataToGame(std::string funcName, std::string data) override;
    // Every question is answered with null, with a warning naming it.
    std::optional<std::string> getDataFromGame(std::string funcName, std::string data) override;

private:
    std::weak_ptr<SdkMessageListener> listener_;
};

// A small number per thread, stable for the thread's life (the main thread asks first: 1).
int ManagedThreadId();

}  // namespace horde::platform::sdk
