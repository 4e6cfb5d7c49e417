/*
 * Exposes the shell's objects to the scripts and carries events between the two sides. A script
 * function becomes an event handler keyed by its address; when an event arrives, the handler turns
 * the payload into a script value and calls the function with the event id and that value. An
 * event fired by a script goes the other way: its value is wrapped in CommonEventArgs, so native
 * handlers find a lua::LuaValue in m_UserData while script handlers get the value itself. The
 * handlers made here hold no link to the component they are subscribed on.
 */
#include "script/ShellBindings.h"

#include <lua.hpp>

#include <any>
#include <memory>
#include <string>

#include "engine/lua/LuaClass.h"
#include "script/LuaModule.h"
#include "shell/EventComponent.h"
#include "shell/GameLauncher.h"
#include "shell/GameStateMachine.h"
#include "shell/LoadingComponent.h"

namespace horde {
namespace {

using LoadStateType = GameStateMachine::LoadStateType;

// What an event carries, as a script value: the scripts' own values, texts and numbers.
lua::LuaValue UserDataToLua(const std::any& data) {
    // std::any_cast matches the exact stored type and converts nothing, so each supported type
    // needs its own test. An int 7 fails the first three casts, matches int and becomes the script
    // integer 7; a float 0.5f is widened to a double.
    if (!data.has_value()) return {};
    if (auto* v = std::any_cast<lua::LuaValue>(&data)) return *v;
    if (auto* s = std::any_cast<std::string>(&data)) return lua::LuaValue(*s);
    if (auto* c = std::any_cast<const char*>(&data)) return lua::LuaValue(*c);
    if (auto* i = std::any_cast<int>(&data)) return lua::LuaValue(static_cast<lua_Integer>(*i));
    if (auto* l = std::any_cast<int64_t>(&data)) return lua::LuaValue(static_cast<lua_Integer>(*l));
    if (auto* d = std::any_cast<double>(&data)) return lua::LuaValue(*d);
    if (auto* f = std::any_cast<float>(&data)) return lua::LuaValue(static_cast<double>(*f));
    if (auto* b = std::any_cast<bool>(&data)) return lua::LuaValue(*b);
    // A payload of another type, such as an unsigned int or a native struct, reaches the script as
    // nil, with no error. To let scripts read a new payload type, add a cast above.
    return {};
}

// A script handler's identity is its function: the same function subscribed twice is a duplicate.
EventComponent::Handler ScriptHandler(const lua::LuaFunction& fn) {
    EventComponent::Handler h;
    // An empty function gives an empty handler. Check, Subscribe and Unsubscribe reject that with
    // std::invalid_argument, while SetDefaultHandler accepts it and so removes the default.
    if (!fn) return h;
    lua_State* L = fn.State();
    fn.Push(L);
    // Each call builds a new Handler, so only this address lets Check and Unsubscribe find an
    // earlier subscription. A script must pass the same function value it subscribed; a closure
    // created anew may have another address.
    h.key = reinterpret_cast<uintptr_t>(lua_topointer(L, -1));
    lua_pop(L, 1);
    // The lambda holds its own copy of fn, so the handler does not depend on the caller's
    // LuaFunction, which is a reference parameter here.
    h.fn = [fn](const void*, GameEventArgs& args) {
        auto* common = dynamic_cast<CommonEventArgs*>(&args);
        fn.Call(args.Id(), common ? UserDataToLua(common->m_UserData) : lua::LuaValue{});
    };
    return h;
}

std::shared_ptr<GameEventArgs> ScriptEvent(int id, const lua::LuaValue& userData) {
    // Nil is stored as an empty std::any, so native handlers can test has_value(), and
    // UserDataToLua turns it back into nil.
    return std::make_shared<CommonEventArgs>(id, userData.IsNil() ? std::any{} : std::any(userData));
}

}  // namespace

void RegisterShellBindings(lua::LuaEnv& env) {
    lua::LuaClass<GameStateMachine>(env, "GameStateMachine")
        .Method("ChangeState", [](GameStateMachine& m, LoadStateType t) { m.ChangeState(t); })
        .Property("CurrentStateType", [](GameStateMachine& m) { return m.CurrentType(); })
        .Enum<LoadStateType>("LoadStateType", {{"None", LoadStateType::None},
                                               {"InitScript", LoadStateType::InitScript},
                                               {"Login", LoadStateType::Login},
                                               {"LoadAsset", LoadStateType::LoadAsset}});

    // The script module as the launcher caches it: what the scripts may ask of it.
    lua::LuaClass<LuaModule>(env, "LuaModule")
        .Property("InitDone", [](LuaModule& m) { return m.InitDone(); })
        .Property("CachedScriptCount", [](LuaModule& m) { return static_cast<int64_t>(m.CachedScriptCount()); })
        .Method("GetFunction", [](LuaModule& m, std::string name) { return m.GetFunction(name); })
        .Method("GetTable", [](LuaModule& m, std::string name) { return m.GetTable(name); })
        .Method("NetReset", [](LuaModule& m) { m.NetReset(); })
        .Method("HandleNetMessage", [](LuaModule& m, lua::LuaTable table) { m.HandleNetMessage(table); });

    // The Lua property yields a null pointer while the launcher has no module manager, instead of
    // calling through it.
    lua::LuaClass<GameLauncher>(env, "GameLauncher")
        .StaticProperty("Instance", [] { return GameLauncher::Instance(); })
        .Property("Lua", [](GameLauncher& l) { return l.ModuleManager() ? l.ModuleManager()->Get<LuaModule>() : nullptr; })
        .Property("StateMachine", [](GameLauncher& l) { return l.StateMachine(); })
        .Property("DeltaTime", [](GameLauncher& l) { return l.DeltaTime(); })
        .Property("RealtimeSinceStartup", [](GameLauncher& l) { return l.RealtimeSinceStartup(); });

    lua::LuaClass<LoadingComponent>(env, "LoadingComponent")
        .StaticProperty("Instance", [] { return LoadingComponent::Instance(); })
        .Method("ShowLoading", &LoadingComponent::ShowLoading)
        .Method("HideLoading", &LoadingComponent::HideLoading)
        .Method("UpdateTemp", &LoadingComponent::UpdateTemp);

    // Fire and FireFromLua both queue the event until the pool is drained, while FireNow runs the
    // handlers before it returns. All three pass a null sender.
    lua::LuaClass<EventComponent>(env, "EventComponent")
        .StaticProperty("Instance", [] { return EventComponent::Instance(); })
        .Property("Count", [](EventComponent& e) { return static_cast<lua_Integer>(e.Count()); })
        .Method("Check", [](EventComponent& e, int id, const lua::LuaFunction& fn) { return e.Check(id, ScriptHandler(fn)); })
        .Method("Subscribe", [](EventComponent& e, int id, const lua::LuaFunction& fn) { e.Subscribe(id, ScriptHandler(fn)); })
        .Method("Unsubscribe", [](EventComponent& e, int id, const lua::LuaFunction& fn) { e.Unsubscribe(id, ScriptHandler(fn)); })
        .Method("SetDefaultHandler", [](EventComponent& e, const lua::LuaFunction& fn) { e.SetDefaultHandler(ScriptHandler(fn)); })
        .Method("Fire", [](EventComponent& e, int id, const lua::LuaValue& data) { e.Fire(nullptr, ScriptEvent(id, data)); })
        .Method("FireFromLua", [](EventComponent& e, int id, const lua::LuaValue& data) { e.Fire(nullptr, ScriptEvent(id, data)); })
        .Method("FireNow", [](EventComponent& e, int id, const lua::LuaValue& data) { e.FireNow(nullptr, ScriptEvent(id, data)); });

    RegisterFoundationBindings(env);
}

}  // namespace horde
