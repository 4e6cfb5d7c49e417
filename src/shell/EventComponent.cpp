/*
 * Drains the shared event pool on each component update and, on destruction, empties it before the
 * singleton base does its own teardown.
 */
#include "shell/EventComponent.h"

namespace horde {

EventComponent::Pool& EventComponent::SharedPool() {
    static Pool pool(EventPoolMode::AllowNoHandler | EventPoolMode::AllowMultiHandler);
    return pool;
}

void EventComponent::Update() {
    const auto& t = world()->time();
    SharedPool().Update(t.deltaTime, t.unscaledDeltaTime);
}

void EventComponent::OnDestroy() {
    SharedPool().Shutdown();
    SingletonBehaviour<EventComponent>::OnDestroy();
}

}  // namespace horde
