#pragma once
// Storage for a process-wide object that is never destroyed: others' static destructors may still
// use it at exit (a handle resolved while a static is torn down must find the registry).
#include <new>
#include <utility>

namespace horde::engine {

template <typename T>
class NoDestructor {
public:
    template <typename... A>
    explicit NoDestructor(A&&... args) {
        ::new (static_cast<void*>(storage_)) T(std::forward<A>(args)...);
    }
    NoDestructor(const NoDestructor&) = delete;
    NoDestructor& operator=(const NoDestructor&) = delete;
    T& get() { return *std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace horde::engine
