/*
 * Connects event senders to handlers grouped by integer id, with a mutex-guarded queue for
 * deferred events. Queued and immediate events share one dispatch path: the handlers of the id
 * run, else the default handler, else the mode decides between dropping the event and throwing.
 * The mode also limits what a subscription may add. Handlers are compared by key alone, so whoever
 * builds one must choose a key that identifies its owner.
 */
#pragma once
// The event pool: senders fire events carrying an integer id; handlers subscribed to the id are
// called in subscription order. Fire only queues (safe from any thread); Update drains the queue
// on the main thread, without holding the lock while handlers run. FireNow handles at once.
#include <any>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "foundation/Log.h"

namespace horde {

enum class EventPoolMode : int { Default = 0, AllowNoHandler = 1, AllowMultiHandler = 2, AllowDuplicateHandler = 4 };
constexpr EventPoolMode operator|(EventPoolMode a, EventPoolMode b) {
    return static_cast<EventPoolMode>(static_cast<int>(a) | static_cast<int>(b));
}
// True when the two values share a bit. For AllowNoHandler | AllowMultiHandler, 1 | 2 = 3, and
// testing AllowDuplicateHandler gives 3 & 4 = 0, so duplicates are refused. Default is 0 and
// matches nothing.
constexpr bool HasFlag(EventPoolMode m, EventPoolMode f) { return (static_cast<int>(m) & static_cast<int>(f)) != 0; }

class BaseEventArgs {
public:
    virtual ~BaseEventArgs() = default;
    virtual int Id() const = 0;
    virtual void Clear() = 0;
};

class GameEventArgs : public BaseEventArgs {};

enum class EventId : int {
    None = 0,
    NETWORK_SOCKET_CONNECT_SUCCESS = 1,
    NETWORK_SOCKET_CONNECT_FAILURE = 2,
    NETWORK_FORCE_HEART_BEAT = 3,
};

class CommonEventArgs : public GameEventArgs {
public:
    CommonEventArgs(int eventId, std::any userData) : m_EventId(eventId), m_UserData(std::move(userData)) {}
    CommonEventArgs(EventId eventId, std::any userData) : CommonEventArgs(static_cast<int>(eventId), std::move(userData)) {}
    int Id() const override { return m_EventId; }
    void Clear() override {
        m_UserData.reset();
        m_EventId = 0;
    }
    int m_EventId = 0;
    std::any m_UserData;
    std::any UserData1;
};

// A handler with an identity: two handlers are "the same" when their keys are equal (a script
// function's reference, or a native owner's address). An empty function is an invalid handler.
template <typename T>
struct EventHandler {
    uint64_t key = 0;
    std::function<void(const void* sender, T& args)> fn;
    explicit operator bool() const { return static_cast<bool>(fn); }
};

template <typename T>
class EventPool {
public:
    using Handler = EventHandler<T>;

    explicit EventPool(EventPoolMode mode) : m_EventPoolMode(mode) {}

    size_t Count() const {
        std::lock_guard lock(m_EventsMutex);
        return m_Events.size();
    }

    bool Check(int id, const Handler& handler) const {
        Require(handler);
        auto it = m_EventHandlers.find(id);
        if (it == m_EventHandlers.end()) return false;
        for (const auto& h : it->second)
            if (h.key == handler.key) return true;
        return false;
    }

    void Subscribe(int id, Handler handler) {
        Require(handler);
        auto& list = m_EventHandlers[id];
        // The first handler of an id is accepted in every mode; the flags matter from the second
        // one on.
        if (list.empty()) {
            list.push_back(std::move(handler));
            return;
        }
        if (!HasFlag(m_EventPoolMode, EventPoolMode::AllowMultiHandler)) {
            GameFramework::Log::Error("Event '{0}' not allow multi handler.", id);
            return;
        }
        if (!HasFlag(m_EventPoolMode, EventPoolMode::AllowDuplicateHandler) && Check(id, handler)) {
            GameFramework::Log::Error("Event '{0}' not allow duplicate handler.", id);
            return;
        }
        list.push_back(std::move(handler));
    }

    void Unsubscribe(int id, const Handler& handler) {
        Require(handler);
        auto it = m_EventHandlers.find(id);
        if (it == m_EventHandlers.end()) return;
        auto& list = it->second;
        // Searches from the back and removes one entry, the newest with this key: keys 5, 9, 5
        // become 5, 9 when 5 is unsubscribed. An unknown key or id is ignored.
        for (size_t i = list.size(); i-- > 0;) {
            if (list[i].key == handler.key) {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }

    void SetDefaultHandler(Handler handler) { m_DefaultHandler = std::move(handler); }

    void Fire(const void* sender, std::shared_ptr<T> args) {
        // Null arguments are dropped here, so Update can dereference e.args without a test.
        if (!args) return;
        std::lock_guard lock(m_EventsMutex);
        m_Events.push_back({sender, std::move(args)});
    }

    void FireNow(const void* sender, std::shared_ptr<T> args) {
        if (args) HandleEvent(sender, *args);
    }

    void Update(float /*elapseSeconds*/, float /*realElapseSeconds*/) {
        // Runs until the queue is empty, so an event queued by a handler is handled in this same
        // call. Each event is removed before its handlers run; if one throws, that event is gone
        // and the later ones stay queued.
        for (;;) {
            Event e;
            {
                std::lock_guard lock(m_EventsMutex);
                if (m_Events.empty()) return;
                e = std::move(m_Events.front());
                m_Events.pop_front();
            }
            HandleEvent(e.sender, *e.args);
        }
    }

    void Clear() {
        std::lock_guard lock(m_EventsMutex);
        m_Events.clear();
    }

    void Shutdown() {
        // Clear takes the lock itself, and std::mutex is not recursive, so Shutdown must not
        // already hold it. Pending events are discarded without reaching their handlers.
        Clear();
        m_EventHandlers.clear();
        m_DefaultHandler = {};
    }

private:
    struct Event {
        // Passed through as given and not owned: a queued event does not keep its sender alive.
        const void* sender = nullptr;
        std::shared_ptr<T> args;
    };

    static void Require(const Handler& handler) {
        if (!handler) throw std::invalid_argument("Event handler is invalid.");
    }

    void HandleEvent(const void* sender, T& args) {
        int id = args.Id();
        auto it = m_EventHandlers.find(id);
        // Unsubscribing the last handler leaves an empty list in the map, which counts here as no
        // handler.
        if (it != m_EventHandlers.end() && !it->second.empty()) {
            // A handler may subscribe or unsubscribe: call a snapshot.
            std::vector<Handler> handlers = it->second;
            // A handler removed during this loop still receives the current event, and one added
            // during it waits for the next.
            for (auto& h : handlers) h.fn(sender, args);
            return;
        }
        if (m_DefaultHandler) {
            // A copy: the handler may replace the default handler or shut the pool down.
            Handler handler = m_DefaultHandler;
            handler.fn(sender, args);
            return;
        }
        if (!HasFlag(m_EventPoolMode, EventPoolMode::AllowNoHandler))
            throw std::runtime_error(fmt::format("Event '{0}' not allow no handler.", id));
    }

    std::unordered_map<int, std::vector<Handler>> m_EventHandlers;
    // Guards m_Events only. The handler map and default handler are unlocked, so change them only
    // on the thread that dispatches events.
    mutable std::mutex m_EventsMutex;
    std::deque<Event> m_Events;
    EventPoolMode m_EventPoolMode;
    Handler m_DefaultHandler;
};

}  // namespace horde
