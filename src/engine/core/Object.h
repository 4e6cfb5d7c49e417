#pragma once
// Identity of engine objects. Every scene object and component registers in one process-wide
// slot map and is named by an ObjectId (slot index + generation). A slot's generation bumps when its
// object is freed, so an id is never reused and a stale id resolves to null instead of dangling.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace horde::engine {

struct ObjectId {
    uint32_t index = 0;       // 0 is the null id
    uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    bool operator==(const ObjectId&) const = default;
    uint64_t Packed() const { return (uint64_t{generation} << 32) | index; }
};

struct ObjectIdHash {
    size_t operator()(ObjectId id) const { return std::hash<uint64_t>{}(id.Packed()); }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object& other);             // a copy gets a fresh id
    Object& operator=(const Object&) = delete;

    ObjectId Id() const { return id_; }
    const std::string& GetName() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }

    // A native type name for diagnostics and the script binding ("GameObject", "TimerManager"...).
    virtual const char* TypeName() const { return "Object"; }

    // Drops the id from the registry ahead of destruction, so handles already read null while the
    // object's destructors run. Idempotent.
    void Retire();

private:
    ObjectId id_;
    std::string name_;
};

namespace ObjectRegistry {
Object* Resolve(ObjectId id);      // nullptr when the object is gone (or was never there)
size_t LiveCount();                // objects alive now, for leak checks in tests
}  // namespace ObjectRegistry

// The engine's "is null" test: a missing pointer or a destroyed object.
inline bool IsAlive(ObjectId id) { return ObjectRegistry::Resolve(id) != nullptr; }

// A weak, typed reference. Reads as null once its object is destroyed.
template <typename T>
class Handle {
public:
    Handle() = default;
    explicit Handle(ObjectId id) : id_(id) {}
    Handle(const T* object) : id_(object ? object->Id() : ObjectId{}) {}  // NOLINT: implicit on purpose

    T* Get() const { return dynamic_cast<T*>(ObjectRegistry::Resolve(id_)); }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return id_; }
    void Reset() { id_ = {}; }
    bool operator==(const Handle& o) const { return id_ == o.id_; }

private:
    ObjectId id_;
};

}  // namespace horde::engine
