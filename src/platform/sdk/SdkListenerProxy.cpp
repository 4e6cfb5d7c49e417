/*
 * Carries native messages over to the main thread through the timer queue, and hands out small
 * per-thread numbers.
 */
#include "platform/sdk/SdkListenerProxy.h"

#include <atomic>

#include "foundation/Log.h"
#include "shell/TimerManager.h"

namespace horde::platform::sdk {

using GameFramework::Log;

int ManagedThreadId() {
    static std::atomic<int> next{1};
    // The initialiser runs on a thread's first call, so the shared counter advances once per
    // thread.
    thread_local int id = next.fetch_add(1);
    return id;
}

void SdkListenerProxy::SendDataToGame(std::string funcName, std::string data) {
    // Captures the weak pointer, not this, so the task may outlive the proxy.
    TimerManager::Instance().AddOneShotTask(0, [listener = listener_, funcName = std::move(funcName),
                                                data = std::move(data)] {
        if (auto l = listener.lock()) l->SendDataToGame(funcName, data);
        else Log::Warning("SDK message {0} arrived after the bridge was gone; dropped", Log::Bounded(funcName, 256));
        return true;
    });
}

std::optional<std::string> SdkListenerProxy::getDataFromGame(std::string funcName, std::string /*data*/) {
    Log::Warning("原生获取游戏相关方法，" + funcName + "未实现，请检查补齐 ~");
    return std::nullopt;
}

}  // namespace horde::platform::sdk
