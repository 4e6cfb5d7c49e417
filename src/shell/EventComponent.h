#pragma once
// The framework's event component: holds the game's event pool (no-handler and multi-handler
// allowed) and drains it once a frame on the main thread.
#include "shell/EventPool.h"
#include "shell/Singleton.h"

namespace horde {

class EventComponent final : public GameFramework::SingletonBehaviour<EventComponent> {
public:
    using Pool = EventPool<GameEventArgs>;
    using Handler = Pool::Handler;

    // The pool outlives any one component: other threads may fire into it at any time.
    static Pool& SharedPool();

    size_t Count() const { return SharedPool().Count(); }
    bool Check(int id, const Handler& h) const { return SharedPool().Check(id, h); }
    void Subscribe(int id, Handler h) { SharedPool().Subscribe(id, std::move(h)); }
    void Unsubscribe(int id, const Handler& h) { SharedPool().Unsubscribe(id, h); }
    void SetDefaultHandler(Handler h) { SharedPool().SetDefaultHandler(std::move(h)); }
    void Fire(const void* sender, std::shared_ptr<GameEventArgs> e) { SharedPool().Fire(sender, std::move(e)); }
    void FireNow(const void* sender, std::shared_ptr<GameEventArgs> e) { SharedPool().FireNow(sender, std::move(e)); }

    void Update() override;
    void OnDestroy() override;
    const char* TypeName() const override { return "EventComponent"; }
};

}  // namespace horde
