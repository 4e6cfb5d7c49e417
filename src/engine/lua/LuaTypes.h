#pragma once
// The values that cross between native code and the scripts, seen from the native side:
//   LuaRef / LuaTable / LuaFunction  a script value kept alive by a registry reference;
//   LuaObject                        a native object as the scripts hold it (type + identity);
//   LuaCallback                      a native function handed to the scripts;
//   LuaValue                         any one of these, or nil, bool, integer, number, string.
// How each C++ type is pushed and read is in LuaStack.h; the templates declared here are defined there.
#include <lua.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "engine/core/Object.h"

namespace horde::lua {

class LuaEnv;
class LuaValue;

// ---------------------------------------------------------------------------------------------
// Native types as the binding knows them. One tag per C++ type, shared by every environment; the
// script name and the base class are filled in when the class is registered.
struct TypeTag {
    const char* cppName;                // typeid name, for errors about unregistered types
    std::string name;                   // script name ("SocketManager"), empty until registered
    const TypeTag* parent = nullptr;    // registered base class, if any
    void* (*toParent)(void*) = nullptr; // converts a pointer to this type into one to the base
};

template <typename T>
TypeTag& TagOf() {
    using U = std::remove_cv_t<T>;
    if constexpr (!std::is_same_v<T, U>) {
        return TagOf<U>();
    } else {
        static TypeTag tag{typeid(U).name(), {}, nullptr, nullptr};
        return tag;
    }
}

namespace detail {
// True when `from` is `to` or registered as derived from it.
bool IsA(const TypeTag* from, const TypeTag* to);
// Walks the base chain from `from` to `to` converting `p`; nullptr when `to` is not an ancestor.
void* Upcast(const TypeTag* from, const TypeTag* to, void* p);
const char* DisplayName(const TypeTag* tag);
}  // namespace detail

// How a native object is held by the scripts.
enum class NativeHold : uint8_t {
    Engine,   // an engine::Object by its ObjectId, resolved at every use: a destroyed object reads null
    Pointer,  // a plain pointer: only for objects that live for the whole run (service singletons)
    Shared,   // a std::shared_ptr the scripts co-own
};

// A native object as a script value: its type and its identity. Copyable; holds no ownership
// except for the Shared kind.
class LuaObject {
public:
    LuaObject() = default;

    // Engine objects are held by id, anything else by pointer (see NativeHold::Pointer).
    template <typename T>
    static LuaObject Of(T* object);
    template <typename T>
    static LuaObject Shared(std::shared_ptr<T> object);

    bool IsEmpty() const { return tag_ == nullptr; }
    const TypeTag* Tag() const { return tag_; }
    NativeHold Hold() const { return hold_; }
    engine::ObjectId Id() const { return id_; }
    const void* Address() const { return ptr_; }  // for the pointer kinds

    // False for an engine object that has been destroyed.
    bool IsAlive() const;
    // Whether the object is a T (registered as T or as derived from T). For engine objects the
    // C++ type decides as well.
    template <typename T>
    bool IsA() const;
    // The object as a T; nullptr when empty, destroyed or not a T.
    template <typename T>
    T* Get() const;
    // For the Shared kind: a shared_ptr to the object as a T (co-owning); else empty.
    template <typename T>
    std::shared_ptr<T> GetShared() const {
        T* p = hold_ == NativeHold::Shared ? Get<T>() : nullptr;
        return p ? std::shared_ptr<T>(owner_, p) : nullptr;
    }

    // Same object (same id, or same address for pointer kinds).
    bool SameIdentity(const LuaObject& other) const;

private:
    const TypeTag* tag_ = nullptr;
    NativeHold hold_ = NativeHold::Pointer;
    engine::ObjectId id_{};
    void* ptr_ = nullptr;
    std::shared_ptr<void> owner_;
};

// ---------------------------------------------------------------------------------------------
namespace detail {

// What references share with their environment: they outlive it safely, and may be dropped on any
// thread. Drops on the main thread release at once; drops elsewhere wait for the next LuaEnv::Tick.
struct EnvCore {
    lua_State* L = nullptr;
    std::thread::id mainThread;
    std::mutex mutex;
    std::vector<int> pending;  // guarded by mutex
    bool closed = false;       // written under mutex, by the main thread only

    void Release(int ref) noexcept;
};

std::shared_ptr<EnvCore> SharedCoreOf(lua_State* L);
EnvCore* CoreOf(lua_State* L);

}  // namespace detail

// A script value kept alive by a registry reference. Copying takes a new reference (main thread
// only); destruction is safe from any thread and after the environment is gone.
class LuaRef {
public:
    LuaRef() = default;
    LuaRef(lua_State* L, int index);  // references the value at index (nil gives an empty ref)
    LuaRef(const LuaRef& other);
    LuaRef(LuaRef&& other) noexcept;
    LuaRef& operator=(const LuaRef& other);
    LuaRef& operator=(LuaRef&& other) noexcept;
    ~LuaRef();

    bool IsNil() const { return ref_ == LUA_NOREF || ref_ == LUA_REFNIL; }
    explicit operator bool() const { return !IsNil(); }

    // Pushes the value (nil when empty) onto a stack of the same environment.
    void Push(lua_State* L) const;
    // The environment's main state; nullptr when empty or when the environment is gone.
    lua_State* State() const;
    int Type() const;  // LUA_TNIL, LUA_TTABLE, ...
    void Reset();

    // Raw equality of the referenced values; an empty reference equals nil.
    friend bool operator==(const LuaRef& a, const LuaRef& b);

protected:
    lua_State* LiveState() const;  // State(), or throws when the environment is gone

    std::shared_ptr<detail::EnvCore> core_;
    int ref_ = LUA_NOREF;
};

// A script table. Field access honours metatables and runs protected: a failing __index raises a
// LuaException here rather than aborting.
class LuaTable : public LuaRef {
public:
    LuaTable() = default;
    LuaTable(lua_State* L, int index);  // a table or nil, else LuaTypeError

    template <typename V = LuaValue, typename K>
    V Get(const K& key) const;
    template <typename K, typename V>
    void Set(const K& key, const V& value) const;
    lua_Integer Length() const;  // raw length of the sequence part
    // Raw traversal, in the table's own order.
    void ForEach(const std::function<void(const LuaValue& key, const LuaValue& value)>& visit) const;
};

// A script function. Call runs it protected; a script error becomes a LuaException.
class LuaFunction : public LuaRef {
public:
    LuaFunction() = default;
    LuaFunction(lua_State* L, int index);  // a function or nil, else LuaTypeError

    // R is void, a type LuaStack can read, or LuaValue; only the first result counts.
    template <typename R = void, typename... A>
    R Call(const A&... args) const;
};

// A native function handed to the scripts. Raw form: reads its arguments from stack index 1,
// pushes its results and returns their count; From() builds one from any typed callable.
class LuaCallback {
public:
    using Raw = std::function<int(lua_State*)>;

    LuaCallback() = default;
    explicit LuaCallback(Raw raw, std::string name = "callback");
    template <typename F>
    static LuaCallback From(F function, std::string name = "callback");

    bool IsNil() const { return !body_; }
    void Push(lua_State* L) const;  // a new closure over the same function

private:
    struct Body {
        Raw raw;
        std::string name;
    };
    std::shared_ptr<const Body> body_;
};

// Any script value, held natively.
class LuaValue {
public:
    using Data = std::variant<std::monostate, bool, lua_Integer, double, std::string, LuaTable,
                              LuaFunction, LuaObject, LuaCallback, LuaRef>;

    LuaValue() = default;
    LuaValue(std::nullptr_t) {}
    LuaValue(bool v) : data_(v) {}
    template <typename I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    LuaValue(I v) : data_(static_cast<lua_Integer>(v)) {}
    template <typename F>
        requires std::is_floating_point_v<F>
    LuaValue(F v) : data_(static_cast<double>(v)) {}
    LuaValue(const char* v) : data_(v ? Data(std::string(v)) : Data()) {}
    LuaValue(std::string v) : data_(std::move(v)) {}
    LuaValue(std::string_view v) : data_(std::string(v)) {}
    LuaValue(LuaTable v) : data_(std::move(v)) {}
    LuaValue(LuaFunction v) : data_(std::move(v)) {}
    LuaValue(LuaObject v) : data_(std::move(v)) {}
    LuaValue(LuaCallback v) : data_(std::move(v)) {}
    LuaValue(LuaRef v) : data_(std::move(v)) {}
    template <typename T>
        requires std::is_class_v<T>
    LuaValue(T* native) : data_(native ? Data(LuaObject::Of(native)) : Data()) {}

    bool IsNil() const;  // also true for empty references
    template <typename T>
    bool Is() const { return std::holds_alternative<T>(data_); }
    template <typename T>
    const T* TryGet() const { return std::get_if<T>(&data_); }
    const Data& data() const { return data_; }

    void Push(lua_State* L) const;
    static LuaValue FromStack(lua_State* L, int index);

    friend bool operator==(const LuaValue& a, const LuaValue& b);

private:
    Data data_;
};

// ---------------------------------------------------------------------------------------------
template <typename T>
LuaObject LuaObject::Of(T* object) {
    using U = std::remove_cv_t<T>;
    LuaObject o;
    if (!object) return o;
    o.tag_ = &TagOf<U>();
    if constexpr (std::is_base_of_v<engine::Object, U>) {
        o.hold_ = NativeHold::Engine;
        o.id_ = object->Id();
    } else {
        o.hold_ = NativeHold::Pointer;
        o.ptr_ = const_cast<U*>(object);
    }
    return o;
}

template <typename T>
LuaObject LuaObject::Shared(std::shared_ptr<T> object) {
    using U = std::remove_cv_t<T>;
    LuaObject o;
    if (!object) return o;
    o.tag_ = &TagOf<U>();
    o.hold_ = NativeHold::Shared;
    o.ptr_ = const_cast<U*>(object.get());
    o.owner_ = std::move(object);
    return o;
}

template <typename T>
bool LuaObject::IsA() const {
    using U = std::remove_cv_t<T>;
    if (!tag_) return false;
    if (detail::IsA(tag_, &TagOf<U>())) return true;
    if constexpr (std::is_polymorphic_v<U>) {
        if (hold_ == NativeHold::Engine) return dynamic_cast<U*>(engine::ObjectRegistry::Resolve(id_)) != nullptr;
    }
    return false;
}

template <typename T>
T* LuaObject::Get() const {
    using U = std::remove_cv_t<T>;
    if (!tag_) return nullptr;
    if (hold_ == NativeHold::Engine) {
        if constexpr (std::is_polymorphic_v<U>) {
            return dynamic_cast<U*>(engine::ObjectRegistry::Resolve(id_));
        } else {
            return nullptr;  // an engine object is polymorphic; a non-polymorphic T cannot be one
        }
    }
    return static_cast<U*>(detail::Upcast(tag_, &TagOf<U>(), ptr_));
}

}  // namespace horde::lua
