#pragma once
// A multicast event with listeners that may be added or removed while it is being invoked: a
// listener removed mid-invoke is skipped, one added mid-invoke first hears the next invoke.
// Invoking allocates nothing.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace horde::engine {

template <typename... Args>
class UIEvent {
public:
    using Fn = std::function<void(Args...)>;

    int AddListener(Fn fn) {
        if (!fn) return 0;
        int token = nextToken_++;
        listeners_.push_back({token, std::move(fn)});
        return token;
    }
    void RemoveListener(int token) {
        for (auto& l : listeners_)
            if (l.token == token) l.fn = nullptr;
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.fn = nullptr;
        Compact();
    }
    int ListenerCount() const {
        int n = 0;
        for (const auto& l : listeners_) n += l.fn ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        ++depth_;
        size_t n = listeners_.size();
        for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
            if (!listeners_[i].fn) continue;
            Fn& fn = listeners_[i].fn;
            fn(args...);
        }
        --depth_;
        Compact();
    }

private:
    struct Listener {
        int token;
        Fn fn;
    };
    void Compact() {
        if (depth_ == 0) std::erase_if(listeners_, [](const Listener& l) { return !l.fn; });
    }
    std::vector<Listener> listeners_;
    int nextToken_ = 1;
    int depth_ = 0;
};

}  // namespace horde::engine
