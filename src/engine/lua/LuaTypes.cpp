/*
 * Carries values between Lua stacks and native code: registry references to script values, native
 * objects identified by a type tag, and native functions pushed as closures. FromStack picks a
 * native form from the Lua type on the stack, and Push turns that form back into a stack value.
 * References share one EnvCore per environment, whose closed flag tells them when their registry
 * slot can no longer be used. A reference's slot is given back through EnvCore::Release, which
 * either frees it at once or queues it, depending on the calling thread.
 */
#include "engine/core/Assert.h"
#include "engine/lua/LuaTypes.h"

#include <cmath>

#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaStack.h"

namespace horde::lua {

namespace detail {

bool IsA(const TypeTag* from, const TypeTag* to) {
    for (const TypeTag* t = from; t; t = t->parent)
        if (t == to) return true;
    return false;
}

// Each step applies toParent because a base subobject can sit at a different address than the
// derived object. For a chain C to B to A, asking for A converts twice, while asking for C returns
// p unchanged.
void* Upcast(const TypeTag* from, const TypeTag* to, void* p) {
    for (const TypeTag* t = from; t; t = t->parent) {
        if (t == to) return p;
        // A tag without a converter ends the walk, since the pointer cannot be carried any further
        // up.
        if (!t->toParent) return nullptr;
        p = t->toParent(p);
    }
    return nullptr;
}

// The returned pointer may refer to the tag's own string, so it is valid only while that name is
// left unchanged.
const char* DisplayName(const TypeTag* tag) {
    if (!tag) return "?";
    return tag->name.empty() ? tag->cppName : tag->name.c_str();
}

void EnvCore::Release(int ref) noexcept {
    if (std::this_thread::get_id() == mainThread) {
        // The main thread is the only one that closes the environment, so no lock is needed here.
        if (!closed) luaL_unref(L, LUA_REGISTRYINDEX, ref);
        return;
    }
    // The registry belongs to the Lua state, which must not be touched from a second thread, so
    // the index is queued instead. Testing closed under the same lock keeps the environment from
    // closing between the test and the push.
    std::lock_guard lock(mutex);
    if (!closed) pending.push_back(ref);
}

// The raw pointer carries no ownership and is valid only while something else keeps the core
// alive.
EnvCore* CoreOf(lua_State* L) { return LuaEnv::From(L)->SharedCore().get(); }
std::shared_ptr<EnvCore> SharedCoreOf(lua_State* L) { return LuaEnv::From(L)->SharedCore(); }

}  // namespace detail

// ---------------------------------------------------------------------------------------------
bool LuaObject::IsAlive() const {
    if (!tag_) return false;
    return hold_ != NativeHold::Engine || engine::ObjectRegistry::Resolve(id_) != nullptr;
}

// Two empty objects match, and an empty one never matches a filled one. Tags are not compared, so
// one address held under two different types still counts as the same object.
bool LuaObject::SameIdentity(const LuaObject& other) const {
    if (!tag_ || !other.tag_) return !tag_ && !other.tag_;
    if (hold_ == NativeHold::Engine || other.hold_ == NativeHold::Engine)
        return hold_ == other.hold_ && id_ == other.id_;
    return ptr_ == other.ptr_;
}

// ---------------------------------------------------------------------------------------------
LuaRef::LuaRef(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return;
    core_ = detail::SharedCoreOf(L);
    // luaL_ref pops the value it stores, so a copy is pushed first and the caller's stack ends up
    // unchanged.
    lua_pushvalue(L, index);
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef::LuaRef(const LuaRef& other) {
    lua_State* L = other.State();
    // Copying an empty reference, or one whose environment has closed, gives an empty reference.
    if (!L) return;
    HORDE_ASSERT(std::this_thread::get_id() == other.core_->mainThread, "script references are copied on the main thread");
    other.Push(L);
    core_ = other.core_;
    ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
}

LuaRef::LuaRef(LuaRef&& other) noexcept : core_(std::move(other.core_)), ref_(other.ref_) {
    // core_ is already null after the move; clearing the index as well makes IsNil report the
    // source as empty.
    other.ref_ = LUA_NOREF;
}

LuaRef& LuaRef::operator=(const LuaRef& other) {
    if (this != &other) {
        // The new slot is taken before the old one is released, so a copy that throws leaves this
        // reference as it was.
        LuaRef copy(other);
        *this = std::move(copy);
    }
    return *this;
}

LuaRef& LuaRef::operator=(LuaRef&& other) noexcept {
    if (this != &other) {
        Reset();
        core_ = std::move(other.core_);
        ref_ = other.ref_;
        other.ref_ = LUA_NOREF;
    }
    return *this;
}

LuaRef::~LuaRef() { Reset(); }

// Calling this repeatedly is harmless, because the index is cleared after the first release.
void LuaRef::Reset() {
    if (core_ && !IsNil()) core_->Release(ref_);
    core_.reset();
    ref_ = LUA_NOREF;
}

lua_State* LuaRef::State() const {
    if (IsNil() || !core_ || core_->closed) return nullptr;
    return core_->L;
}

lua_State* LuaRef::LiveState() const {
    if (IsNil()) throw LuaTypeError("use of an empty script reference");
    lua_State* L = State();
    if (!L) throw LuaTypeError("use of a script reference after its environment was closed");
    return L;
}

void LuaRef::Push(lua_State* L) const {
    if (IsNil()) {
        lua_pushnil(L);
        return;
    }
    // A registry index means nothing in another state: refuse rather than push a stranger's value.
    if (!core_ || core_->closed || detail::CoreOf(L) != core_.get())
        throw LuaTypeError("script reference used outside its environment");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref_);
}

int LuaRef::Type() const {
    lua_State* L = State();
    if (!L) return LUA_TNIL;
    Push(L);
    const int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

// Each copy owns its own slot, so different indices can still name one value: slots 5 and 9 may
// hold the same table. Equal indices within one core settle it early; otherwise both values are
// pushed and compared raw, without __eq.
bool operator==(const LuaRef& a, const LuaRef& b) {
    if (a.IsNil() || b.IsNil()) return a.IsNil() && b.IsNil();
    if (a.core_ != b.core_) return false;
    if (a.ref_ == b.ref_) return true;
    lua_State* L = a.State();
    if (!L) return false;
    a.Push(L);
    b.Push(L);
    const bool equal = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return equal;
}

// ---------------------------------------------------------------------------------------------
namespace {
void RequireType(lua_State* L, int index, int type, const char* expected) {
    const int t = lua_type(L, index);
    // None and nil sort at or below LUA_TNIL and pass, which lets the constructors below produce
    // an empty reference.
    if (t != type && t > LUA_TNIL)
        throw LuaTypeError(std::string(expected) + " expected, got " + detail::TypeNameAt(L, index));
}
}  // namespace

// The comma expression runs the type check before the base constructor, so a wrong type throws
// before a registry slot is taken.
LuaTable::LuaTable(lua_State* L, int index) : LuaRef((RequireType(L, index, LUA_TTABLE, "table"), L), index) {}

lua_Integer LuaTable::Length() const {
    lua_State* L = LiveState();
    Push(L);
    const auto n = static_cast<lua_Integer>(lua_rawlen(L, -1));
    lua_pop(L, 1);
    return n;
}

void LuaTable::ForEach(const std::function<void(const LuaValue&, const LuaValue&)>& visit) const {
    lua_State* L = LiveState();
    const int top = lua_gettop(L);
    detail::StackRestore restore{L, top};
    Push(L);
    lua_pushnil(L);
    // lua_next replaces the key on top of the stack with the next pair, so only the value is
    // popped each round. The table is addressed by its absolute position, top + 1, which stays
    // correct as the stack grows.
    while (lua_next(L, top + 1) != 0) {
        const LuaValue key = LuaValue::FromStack(L, -2);
        const LuaValue value = LuaValue::FromStack(L, -1);
        lua_pop(L, 1);
        visit(key, value);
    }
}

LuaFunction::LuaFunction(lua_State* L, int index)
    : LuaRef((RequireType(L, index, LUA_TFUNCTION, "function"), L), index) {}

// ---------------------------------------------------------------------------------------------
LuaCallback::LuaCallback(Raw raw, std::string name)
    : body_(raw ? std::make_shared<const Body>(Body{std::move(raw), std::move(name)}) : nullptr) {}

void LuaCallback::Push(lua_State* L) const {
    if (!body_) {
        lua_pushnil(L);
        return;
    }
    // The closure shares ownership of the body, so it keeps working after this LuaCallback is
    // destroyed.
    detail::PushNative(L, body_->name, [body = body_](lua_State* S) { return body->raw(S); });
}

// ---------------------------------------------------------------------------------------------
bool LuaValue::IsNil() const {
    return std::visit(
        [](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) return true;
            else if constexpr (std::is_base_of_v<LuaRef, V>) return v.IsNil();
            else if constexpr (std::is_same_v<V, LuaObject>) return v.IsEmpty();
            else if constexpr (std::is_same_v<V, LuaCallback>) return v.IsNil();
            else return false;
        },
        data_);
}

void LuaValue::Push(lua_State* L) const {
    std::visit(
        [L](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) lua_pushnil(L);
            else if constexpr (std::is_same_v<V, bool>) lua_pushboolean(L, v);
            else if constexpr (std::is_same_v<V, lua_Integer>) lua_pushinteger(L, v);
            else if constexpr (std::is_same_v<V, double>) lua_pushnumber(L, v);
            else if constexpr (std::is_same_v<V, std::string>) lua_pushlstring(L, v.data(), v.size());
            else if constexpr (std::is_same_v<V, LuaObject>) detail::PushObject(L, v);
            else v.Push(L);
        },
        data_);
}

LuaValue LuaValue::FromStack(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TBOOLEAN: return LuaValue(lua_toboolean(L, index) != 0);
        case LUA_TNUMBER:
            // The number's subtype is kept: 3 becomes a lua_Integer and 3.0 a double.
            if (lua_isinteger(L, index)) return LuaValue(lua_tointeger(L, index));
            return LuaValue(lua_tonumber(L, index));
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, index, &n);
            // The explicit length preserves embedded zero bytes.
            return LuaValue(std::string(s, n));
        }
        case LUA_TTABLE: return LuaValue(LuaTable(L, index));
        case LUA_TFUNCTION: return LuaValue(LuaFunction(L, index));
        case LUA_TUSERDATA:
            if (const LuaObject* o = detail::ToObject(L, index)) return LuaValue(*o);
            // Userdata that ToObject does not recognise is still kept, as an opaque reference.
            return LuaValue(LuaRef(L, index));
        case LUA_TNONE:
        case LUA_TNIL: return {};
        default: return LuaValue(LuaRef(L, index));
    }
}

bool operator==(const LuaValue& a, const LuaValue& b) {
    // Nil has several forms here: an empty LuaTable equals a default LuaValue.
    if (a.IsNil() || b.IsNil()) return a.IsNil() && b.IsNil();
    const auto* ai = a.TryGet<lua_Integer>();
    const auto* bi = b.TryGet<lua_Integer>();
    const auto* ad = a.TryGet<double>();
    const auto* bd = b.TryGet<double>();
    if ((ai || ad) && (bi || bd)) {
        if (ai && bi) return *ai == *bi;
        // Mixed integer and float compare by mathematical value, as in the scripts.
        const double x = ai ? static_cast<double>(*ai) : *ad;
        const double y = bi ? static_cast<double>(*bi) : *bd;
        return x == y;
    }
    // Past the numeric case the alternatives must match, so the string "2" differs from the
    // integer 2. This also guarantees that std::get below finds the type it asks for.
    if (a.data().index() != b.data().index()) return false;
    return std::visit(
        [&b](const auto& v) -> bool {
            using V = std::decay_t<decltype(v)>;
            const V& w = std::get<V>(b.data());
            if constexpr (std::is_same_v<V, LuaObject>) return v.SameIdentity(w);
            else if constexpr (std::is_same_v<V, LuaCallback>) return false;  // distinct closures
            else if constexpr (std::is_base_of_v<LuaRef, V>) return static_cast<const LuaRef&>(v) == w;
            else return v == w;
        },
        a.data());
}

}  // namespace horde::lua
