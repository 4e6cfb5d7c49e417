#pragma once
// Declarative registration of native classes under the global table `Core`.
//
//   LuaClass<SocketManager>(env, "SocketManager")
//       .StaticProperty("Instance", &SocketManager::Instance)   // SocketManager* (*)()
//       .Method("Connect", &SocketManager::Connect)             // Core.SocketManager.Instance:Connect(host, port)
//       .Property("IsConnected", &SocketManager::IsConnected);  // read-only: a getter alone
//
//   LuaClass<GameLauncher>(env, "GameLauncher")
//       .StaticProperty("Instance", &GameLauncher::Instance)
//       .Property("StateMachine", &GameLauncher::StateMachine);  // Core.GameLauncher.Instance.StateMachine
//
//   LuaClass<GameStateMachine>(env, "GameStateMachine")
//       .Method("ChangeState", &GameStateMachine::ChangeState)  // takes a LoadStateType: an integer will do
//       .Enum<GameStateMachine::LoadStateType>("LoadStateType", {{"None", LoadStateType::None},
//                                                                {"InitScript", LoadStateType::InitScript},
//                                                                {"Login", LoadStateType::Login},
//                                                                {"LoadAsset", LoadStateType::LoadAsset}});
//       // Core.GameStateMachine.LoadStateType.LoadAsset == 3
//
//   LuaClass<BattleModule>(env, "BattleModule")
//       .StaticMethod("EnterBattle", &BattleModule::EnterBattle);  // Core.BattleModule.EnterBattle(t)
//
// What each member form accepts:
//   Method(name, f)           f: a member function of T (or of a base), or a callable whose first
//                             parameter is T&, const T& or T* (the object), then the arguments.
//   StaticMethod(name, f)     f: a function pointer or any callable.
//   Property(name, get[, set]) get: a const member function, a data member (read-write unless
//                             const, when no setter is given), or a callable taking T&;
//                             set: a member function taking the value, or a callable (T&, value).
//   StaticProperty(name, get[, set]) get: a function or callable returning the value, or a
//                             pointer to a variable (read-write unless const, when no setter is given).
//   Constant(name, value)     a plain field of the class table.
//   Enum<E>(name, values)     a table of named integers under the class table. LuaEnum() does the
//                             same at any dotted path under Core.
//   Base<B>()                 T derives from B, registered before: T's objects get B's members and
//                             are accepted where a B is expected.
// Names may be dotted ("GameStateMachine.LoadStateType"): each part is a table under Core.
// Arguments and results convert by their C++ types (LuaStack.h); a C++ exception thrown by a bound
// function becomes a script error carrying its message; a method called on a destroyed engine
// object is a script error and never reaches the object.
//
// Objects are held as NativeHold describes: engine objects by id, other classes by pointer (so only
// bind plain pointers to objects that outlive the scripts, such as service singletons), or through
// std::shared_ptr.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "engine/lua/LuaEnv.h"
#include "engine/lua/LuaStack.h"

namespace horde::lua {

namespace detail {

struct ClassTables {
    LuaTable statics;  // Core.<name>
    LuaTable methods;
    LuaTable getters;
    LuaTable setters;
    LuaTable staticGetters;
    LuaTable staticSetters;
};

// The class table at Core.<path> and the metatable of T's objects, created on first use.
ClassTables OpenClass(LuaEnv& env, std::string_view path, TypeTag& tag);
// The table at Core.<path>, each missing part created.
LuaTable OpenPath(LuaEnv& env, std::string_view path);
// Copies the members of base into the class of tag (members already there stay).
void InheritMembers(LuaEnv& env, const TypeTag& tag, const TypeTag& base);
// Pops the value at the top of the stack into table[name], raw.
void SetRaw(lua_State* L, const LuaTable& table, const char* name);
// Where the values of the enumeration at `table` (Core.<path>) live. The table itself stays empty
// behind a protected metatable that reads through to them and refuses assignments, so the scripts
// cannot change what an enumeration means; pairs() walks the values.
LuaTable EnumValues(LuaEnv& env, const LuaTable& table, std::string_view path);

template <typename F>
inline constexpr bool kIsVariable = std::is_pointer_v<F> && !std::is_function_v<std::remove_pointer_t<F>>;

}  // namespace detail

template <typename T>
class LuaClass {
public:
    LuaClass(LuaEnv& env, std::string_view name)
        : env_(env), name_(name), tables_(detail::OpenClass(env, name, TagOf<T>())) {}

    template <typename B>
    LuaClass& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>() needs T derived from B");
        TypeTag& tag = TagOf<T>();
        tag.parent = &TagOf<B>();
        tag.toParent = [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); };
        detail::InheritMembers(env_, tag, TagOf<B>());
        return *this;
    }

    template <typename F>
    LuaClass& Method(const char* name, F f) {
        detail::PushNative(L(), name, MethodBody(std::move(f)), true);
        detail::SetRaw(L(), tables_.methods, name);
        return *this;
    }

    template <typename F>
    LuaClass& StaticMethod(const char* name, F f) {
        using Fn = typename detail::FreeFn<std::decay_t<F>>::Fn;
        detail::PushNative(L(), name, [f = std::move(f)](lua_State* S) mutable {
            return detail::Invoker<Fn>::Run(S, 1, f);
        });
        detail::SetRaw(L(), tables_.statics, name);
        return *this;
    }

    template <typename G>
    LuaClass& Property(const char* name, G getter) {
        if constexpr (std::is_member_object_pointer_v<G>) {
            using V = std::remove_reference_t<decltype(std::declval<T&>().*getter)>;
            if constexpr (!std::is_const_v<V>) {
                detail::PushNative(L(), name, [getter](lua_State* S) {
                    CheckRef<T>(S, 1).*getter = LuaStack<V>::Check(S, 2);
                    return 0;
                }, true, true);
                detail::SetRaw(L(), tables_.setters, name);
            }
        }
        detail::PushNative(L(), name, GetterBody(std::move(getter)), true, true);
        detail::SetRaw(L(), tables_.getters, name);
        return *this;
    }

    template <typename G, typename Set>
    LuaClass& Property(const char* name, G getter, Set setter) {
        detail::PushNative(L(), name, GetterBody(std::move(getter)), true, true);
        detail::SetRaw(L(), tables_.getters, name);
        detail::PushNative(L(), name, SetterBody(std::move(setter)), true, true);
        detail::SetRaw(L(), tables_.setters, name);
        return *this;
    }

    template <typename G>
    LuaClass& StaticProperty(const char* name, G getter) {
        if constexpr (detail::kIsVariable<G>) {
            using V = std::remove_pointer_t<G>;
            if constexpr (!std::is_const_v<V>) {
                detail::PushNative(L(), name, [getter](lua_State* S) {
                    *getter = LuaStack<V>::Check(S, 1);
                    return 0;
                }, false, true);
                detail::SetRaw(L(), tables_.staticSetters, name);
            }
        }
        detail::PushNative(L(), name, StaticGetterBody(std::move(getter)), false, true);
        detail::SetRaw(L(), tables_.staticGetters, name);
        return *this;
    }

    template <typename G, typename Set>
    LuaClass& StaticProperty(const char* name, G getter, Set setter) {
        using Fn = typename detail::FreeFn<std::decay_t<Set>>::Fn;
        detail::PushNative(L(), name, StaticGetterBody(std::move(getter)), false, true);
        detail::SetRaw(L(), tables_.staticGetters, name);
        detail::PushNative(L(), name, [setter = std::move(setter)](lua_State* S) mutable {
            return detail::Invoker<Fn>::Run(S, 1, setter);
        }, false, true);
        detail::SetRaw(L(), tables_.staticSetters, name);
        return *this;
    }

    template <typename V>
    LuaClass& Constant(const char* name, const V& value) {
        LuaStack<std::decay_t<V>>::Push(L(), value);
        detail::SetRaw(L(), tables_.statics, name);
        return *this;
    }

    template <typename E>
    LuaClass& Enum(std::string_view name, std::initializer_list<std::pair<const char*, E>> values);

    const LuaTable& Table() const { return tables_.statics; }

private:
    lua_State* L() const { return env_.State(); }

    template <typename F>
    static auto MethodBody(F f) {
        if constexpr (std::is_member_function_pointer_v<F>) {
            using M = detail::MemberFn<F>;
            static_assert(std::is_base_of_v<typename M::Class, T>, "a method of another class");
            using R = typename detail::FnParts<typename M::Fn>::Ret;
            return [f](lua_State* S) {
                T& self = CheckRef<T>(S, 1);
                return detail::Invoker<typename M::Fn>::Run(S, 2, [&](auto&&... a) -> R {
                    return (self.*f)(std::forward<decltype(a)>(a)...);
                });
            };
        } else {
            using Split = detail::DropFirst<typename detail::FreeFn<std::decay_t<F>>::Fn>;
            using First = typename Split::First;
            using R = typename detail::FnParts<typename Split::Fn>::Ret;
            return [f = std::move(f)](lua_State* S) mutable {
                T& self = CheckRef<T>(S, 1);
                return detail::Invoker<typename Split::Fn>::Run(S, 2, [&](auto&&... a) -> R {
                    if constexpr (std::is_pointer_v<First>) return f(&self, std::forward<decltype(a)>(a)...);
                    else return f(self, std::forward<decltype(a)>(a)...);
                });
            };
        }
    }

    template <typename G>
    static auto GetterBody(G g) {
        return [g = std::move(g)](lua_State* S) mutable {
            T& self = CheckRef<T>(S, 1);
            if constexpr (std::is_member_object_pointer_v<G>) {
                // A data member is handed out as a copy: a reference into an engine object would
                // outlive the object's own checks.
                using V = std::remove_cvref_t<decltype(self.*g)>;
                LuaStack<V>::Push(S, self.*g);
                return 1;
            } else {
                using R = std::invoke_result_t<G&, T&>;
                return detail::PushResult<R>(S, std::invoke(g, self));
            }
        };
    }

    template <typename F>
    static auto SetterBody(F f) {
        if constexpr (std::is_member_function_pointer_v<F>) {
            using V = typename detail::FnParts<typename detail::MemberFn<F>::Fn>::template ArgAt<0>;
            return [f](lua_State* S) {
                T& self = CheckRef<T>(S, 1);
                auto value = detail::Arg<V>::Get(S, 2);
                (self.*f)(detail::Arg<V>::Use(value));
                return 0;
            };
        } else {
            using V = typename detail::FnParts<typename detail::FreeFn<std::decay_t<F>>::Fn>::template ArgAt<1>;
            return [f = std::move(f)](lua_State* S) mutable {
                T& self = CheckRef<T>(S, 1);
                auto value = detail::Arg<V>::Get(S, 2);
                f(self, detail::Arg<V>::Use(value));
                return 0;
            };
        }
    }

    template <typename G>
    static auto StaticGetterBody(G g) {
        if constexpr (detail::kIsVariable<G>) {
            return [g](lua_State* S) {
                LuaStack<std::remove_cv_t<std::remove_pointer_t<G>>>::Push(S, *g);
                return 1;
            };
        } else {
            using Fn = typename detail::FreeFn<std::decay_t<G>>::Fn;
            return [g = std::move(g)](lua_State* S) mutable { return detail::Invoker<Fn>::Run(S, 1, g); };
        }
    }

    LuaEnv& env_;
    std::string name_;
    detail::ClassTables tables_;
};

// Core.<path> as a read-only table of named integers; a plain integer is accepted wherever an E
// is expected.
template <typename E>
LuaTable LuaEnum(LuaEnv& env, std::string_view path, std::initializer_list<std::pair<const char*, E>> values) {
    LuaTable table = detail::OpenPath(env, path);
    const LuaTable store = detail::EnumValues(env, table, path);
    for (const auto& [name, value] : values) {
        LuaStack<E>::Push(env.State(), value);
        detail::SetRaw(env.State(), store, name);
    }
    return table;
}

template <typename T>
template <typename E>
LuaClass<T>& LuaClass<T>::Enum(std::string_view name, std::initializer_list<std::pair<const char*, E>> values) {
    LuaEnum<E>(env_, name_ + "." + std::string(name), values);
    return *this;
}

}  // namespace horde::lua
