// Core.StringUtls, Core.EngineExtension, Core.YieldUtils, Core.TimerManager and Core.EventId: the
// foundation's and the shell's conveniences as the scripts call them.
#include <lua.hpp>

#include <stdexcept>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaClass.h"
#include "foundation/EngineExtension.h"
#include "foundation/StringUtls.h"
#include "foundation/YieldUtils.h"
#include "script/ShellBindings.h"
#include "shell/EventPool.h"
#include "shell/TimerManager.h"

namespace horde {
namespace {

using lua::LuaFunction;
using lua::LuaValue;

// A separator the scripts give as a one-character text.
char CharOf(const std::string& text) {
    // The size is in bytes, so an empty text is refused and so is a single character that takes
    // several bytes in UTF-8, such as a full-width comma. The text given is put in the message so
    // the script error shows what was passed.
    if (text.size() != 1) throw std::invalid_argument("a separator is one character, got '" + text + "'");
    return text[0];
}

// A script callback the native side calls without arguments; an empty function does nothing.
std::function<void()> ActionOf(const LuaFunction& fn) {
    if (fn.IsNil()) return nullptr;
    // The closure holds its own copy of the handle, because fn is a parameter of the binding and
    // is gone by the time a delayed action runs.
    return [fn] { fn.Call(); };
}

// A timer callback: the task ends when the script returns true.
TimerManager::Executable ExecutableOf(const LuaFunction& fn) {
    // A nil function becomes an empty callable and is handed on as it is; the Add methods below
    // make no check of their own before passing it to the timer manager.
    if (fn.IsNil()) return nullptr;
    // The script's result is the timer's result, so a callback meant to keep repeating must not
    // return true. ActionOf differs in that it ignores what the script returns.
    return [fn] { return fn.Call<bool>(); };
}

// Each lambda spells out one parameter list, which picks the overload and tells the binding layer
// how to convert the script's arguments. Parameters taken as std::optional accept nil:
// IsNullOrEmpty(nil) is true and TryParseInt(nil) is 0. Separators arrive as text and pass through
// CharOf, so a bad one raises before the utility runs.
void RegisterStringUtls(lua::LuaEnv& env) {
    using S = StringUtls;
    lua::LuaClass<S>(env, "StringUtls")
        .StaticMethod("IsNullOrEmpty", [](std::optional<std::string> s) { return !s || s->empty(); })
        .StaticMethod("IsInt", [](std::string s) { return S::IsInt(s); })
        .StaticMethod("FixNewLine", [](std::string s) { return S::FixNewLine(s); })
        .StaticMethod("GetMD5", [](std::string s) { return S::GetMD5(s); })
        .StaticMethod("GetFileName", [](std::string path, std::string sep) { return S::GetFileName(path, CharOf(sep)); })
        .StaticMethod("GetFileNameNoExtension",
                      [](std::string path, std::string sep) { return S::GetFileNameNoExtension(path, CharOf(sep)); })
        .StaticMethod("GetExtensionName", [](std::string path) { return S::GetExtensionName(path); })
        .StaticMethod("GetUrlName", [](std::string url) { return S::GetUrlName(url); })
        .StaticMethod("GetDirectoryName", [](std::string name) { return S::GetDirectoryName(name); })
        .StaticMethod("GetFormattedSeperatorNum", [](LuaValue v) {
            // Two native overloads share one script name, so the kind of value held decides: text
            // is tried first, then integer. The braces in int64_t{*i} make the compiler refuse a
            // narrowing conversion.
            if (const auto* s = v.TryGet<std::string>()) return S::GetFormattedSeperatorNum(std::string_view(*s));
            if (const auto* i = v.TryGet<lua_Integer>()) return S::GetFormattedSeperatorNum(int64_t{*i});
            throw std::invalid_argument("GetFormattedSeperatorNum takes an integer or a text");
        })
        .StaticMethod("GetFormattedInt", [](int32_t v) { return S::GetFormattedInt(v); })
        .StaticMethod("GetFormattedLong", [](int64_t v) { return S::GetFormattedLong(v); })
        .StaticMethod("GetFormattedStr", [](double v) { return S::GetFormattedStr(v); })
        .StaticMethod("GenerateRandomStr", [](int count) { return S::GenerateRandomStr(count); })
        .StaticMethod("FormatDBString", [](std::string s) { return S::FormatDBString(s); })
        .StaticMethod("ConvertToRomanFromInt", [](int lv) { return S::ConvertToRomanFromInt(lv); })
        .StaticMethod("SplitString", [](std::string s, std::string key) { return S::SplitString(s, CharOf(key)); })
        .StaticMethod("FormatStringMaxLength", [](std::string s, int maxLen) { return S::FormatStringMaxLength(s, maxLen); })
        .StaticMethod("S2Sec", [](LuaValue v) {
            if (const auto* i = v.TryGet<lua_Integer>()) {
                // Without this check the cast below would wrap: 4294967297 (2^32 + 1) would be
                // treated as 1 second. An out-of-range integer raises here, whereas ToInt in
                // EngineExtension answers 0 for one.
                if (!std::in_range<int32_t>(*i)) throw std::out_of_range("S2Sec takes a 32-bit integer");
                return S::S2Sec(static_cast<int32_t>(*i));
            }
            if (const auto* s = v.TryGet<std::string>()) return S::S2Sec(std::string_view(*s));
            // Nil gives an empty text instead of an error, so a script can format a time it has
            // not received yet. Any other kind of value falls through to the throw.
            if (v.IsNil()) return std::string();
            throw std::invalid_argument("S2Sec takes an integer or a text");
        })
        .StaticMethod("TryParseInt", [](std::optional<std::string> s) { return s ? S::TryParseInt(*s) : 0; });
}

// The Transform setters and adders are passed straight through one axis at a time, so a script
// changes a single coordinate without building a vector. Pointers go on to EngineExtension
// unchecked, except in GetPath, which tests for null itself.
void RegisterEngineExtension(lua::LuaEnv& env) {
    using E = EngineExtension;
    using engine::GameObject;
    using engine::Transform;
    lua::LuaClass<E>(env, "EngineExtension")
        .StaticMethod("ToStrList", [](std::string s, std::string c) { return E::ToStrList(s, CharOf(c)); })
        .StaticMethod("ToIntList", [](std::string s, std::string c) { return E::ToIntList(s, CharOf(c)); })
        .StaticMethod("ToInt", [](LuaValue v) {
            // An integer that does not fit 32 bits gives 0 and is not clamped: 3000000000 becomes
            // 0, not 2147483647.
            if (const auto* i = v.TryGet<lua_Integer>()) return std::in_range<int32_t>(*i) ? static_cast<int32_t>(*i) : 0;
            const auto* s = v.TryGet<std::string>();
            // Nil, tables and other values that hold no text also end up as 0, so this conversion
            // reports no difference between a bad value and a real zero.
            return s ? E::ToInt(*s) : 0;
        })
        .StaticMethod("ToFloat", [](std::string s) { return E::ToFloat(s); })
        .StaticMethod("ToLong", [](std::string s) { return E::ToLong(s); })
        .StaticMethod("IsNull", [](LuaValue v) {
            // A script can keep a reference to an engine object after the object was destroyed;
            // the reference is then not nil in Lua, so a plain nil test misses it and IsAlive has
            // to be asked. Values that are not native objects count as null too: IsNull(5) is
            // true.
            const auto* o = v.TryGet<lua::LuaObject>();
            return !o || !o->IsAlive();
        })
        .StaticMethod("IsNotNull", [](LuaValue v) {
            // The exact opposite of IsNull for every input. Keep the two conditions in step when
            // either changes.
            const auto* o = v.TryGet<lua::LuaObject>();
            return o && o->IsAlive();
        })
        .StaticMethod("Instantiate", [](GameObject* go) { return E::Instantiate(go); })
        .StaticMethod("Destroy", [](GameObject* go) { E::Destroy(go); })
        .StaticMethod("InScene", [](GameObject* go) { return E::InScene(go); })
        .StaticMethod("SetLayerRecursively", [](GameObject* go, int layer) { E::SetLayerRecursively(go, layer); })
        .StaticMethod("SetPositionX", [](Transform* t, float v) { E::SetPositionX(t, v); })
        .StaticMethod("SetPositionY", [](Transform* t, float v) { E::SetPositionY(t, v); })
        .StaticMethod("SetPositionZ", [](Transform* t, float v) { E::SetPositionZ(t, v); })
        .StaticMethod("AddPositionX", [](Transform* t, float v) { E::AddPositionX(t, v); })
        .StaticMethod("AddPositionY", [](Transform* t, float v) { E::AddPositionY(t, v); })
        .StaticMethod("AddPositionZ", [](Transform* t, float v) { E::AddPositionZ(t, v); })
        .StaticMethod("SetLocalPositionX", [](Transform* t, float v) { E::SetLocalPositionX(t, v); })
        .StaticMethod("SetLocalPositionY", [](Transform* t, float v) { E::SetLocalPositionY(t, v); })
        .StaticMethod("SetLocalPositionZ", [](Transform* t, float v) { E::SetLocalPositionZ(t, v); })
        .StaticMethod("AddLocalPositionX", [](Transform* t, float v) { E::AddLocalPositionX(t, v); })
        .StaticMethod("AddLocalPositionY", [](Transform* t, float v) { E::AddLocalPositionY(t, v); })
        .StaticMethod("AddLocalPositionZ", [](Transform* t, float v) { E::AddLocalPositionZ(t, v); })
        .StaticMethod("SetLocalScaleX", [](Transform* t, float v) { E::SetLocalScaleX(t, v); })
        .StaticMethod("SetLocalScaleY", [](Transform* t, float v) { E::SetLocalScaleY(t, v); })
        .StaticMethod("SetLocalScaleZ", [](Transform* t, float v) { E::SetLocalScaleZ(t, v); })
        .StaticMethod("AddLocalScaleX", [](Transform* t, float v) { E::AddLocalScaleX(t, v); })
        .StaticMethod("AddLocalScaleY", [](Transform* t, float v) { E::AddLocalScaleY(t, v); })
        .StaticMethod("AddLocalScaleZ", [](Transform* t, float v) { E::AddLocalScaleZ(t, v); })
        .StaticMethod("LookAt2D", [](Transform* t, float x, float y) { E::LookAt2D(t, engine::Vector2{x, y}); })
        .StaticMethod("GetPath", [](Transform* t) -> std::optional<std::string> {
            // A null transform yields nil in the script, not an empty path. The return type is
            // written out because nullopt and the path have different types and could not be
            // deduced together.
            if (!t) return std::nullopt;
            return E::GetPath(t);
        });
}

void RegisterYieldUtils(lua::LuaEnv& env) {
    using Y = YieldUtils;
    using engine::RoutineHandle;
    // A routine the scripts hold to stop it; compared by value.
    lua::LuaClass<RoutineHandle>(env, "YieldUtils.Routine")
        .Property("IsValid", [](const RoutineHandle& r) { return static_cast<bool>(r); });
    // Two pairs of start and stop: with a host component, and without one for scripts that have
    // none to give. A routine should be stopped through the same pair that started it, with the
    // same host.
    lua::LuaClass<Y>(env, "YieldUtils")
        .StaticMethod("DelayAction", [](engine::Component* host, LuaFunction action, float delay) {
            return Y::DelayAction(host, ActionOf(action), delay);
        })
        .StaticMethod("StopDelayAction", [](engine::Component* host, std::optional<RoutineHandle> routine) {
            // Nil is accepted and turned into a default handle, so a script can stop a routine
            // variable it never assigned without testing it first.
            Y::StopDelayAction(host, routine.value_or(RoutineHandle{}));
        })
        .StaticMethod("DoEndOfFrame", [](engine::Component* host, LuaFunction action) {
            return Y::DoEndOfFrame(host, ActionOf(action));
        })
        .StaticMethod("DelayActionWithOutContext", [](LuaFunction action, float delay) {
            return Y::DelayActionWithOutContext(ActionOf(action), delay);
        })
        .StaticMethod("StopDelayActionWithOutContext", [](std::optional<RoutineHandle> routine) {
            Y::StopDelayActionWithOutContext(routine.value_or(RoutineHandle{}));
        });
}

void RegisterTimerManager(lua::LuaEnv& env) {
    using T = TimerManager;
    using Type = T::TimerType;
    // Scripts reach the timers through the Instance property and call the methods on it with a
    // colon. It is read as a pointer to the one native object, so tasks added by scripts and by
    // native code share a queue, and TaskCount counts both.
    lua::LuaClass<T>(env, "TimerManager")
        .StaticProperty("Instance", [] { return &T::Instance(); })
        .Property("TaskCount", [](T& t) { return static_cast<int64_t>(t.TaskCount()); })
        .Method("AddOneShotTask", [](T& t, float start, LuaFunction fn) { t.AddOneShotTask(start, ExecutableOf(fn)); })
        .Method("AddRealtimeOneShotTask",
                [](T& t, float start, LuaFunction fn) { t.AddRealtimeOneShotTask(start, ExecutableOf(fn)); })
        .Method("AddRepeatTask", [](T& t, float start, float interval, int repeatTimes, LuaFunction fn) {
            t.AddRepeatTask(start, interval, repeatTimes, ExecutableOf(fn));
        })
        .Method("AddRealtimeRepeatTask", [](T& t, float start, float interval, int repeatTimes, LuaFunction fn) {
            t.AddRealtimeRepeatTask(start, interval, repeatTimes, ExecutableOf(fn));
        })
        .Method("AddFrameExecuteTask", [](T& t, LuaFunction fn) { t.AddFrameExecuteTask(ExecutableOf(fn)); })
        .Method("AddTask", [](T& t, Type type, float start, float interval, int repeatTimes, LuaFunction fn) {
            // The general form of the methods above, with the timer type chosen by the script. The
            // type comes from the nested TimerType table registered below, whose names must match
            // the ones the scripts use.
            t.AddTask(type, start, interval, repeatTimes, ExecutableOf(fn));
        })
        .Enum<Type>("TimerType", {{"FIXED_DURATION", Type::FIXED_DURATION},
                                  {"FIXED_REALTIME_DURATION", Type::FIXED_REALTIME_DURATION},
                                  {"EVERY_FRAME", Type::EVERY_FRAME}});
}

}  // namespace

// Each class is registered into the environment passed in, so a new environment needs this call
// again before its scripts use these names.
void RegisterFoundationBindings(lua::LuaEnv& env) {
    RegisterStringUtls(env);
    RegisterEngineExtension(env);
    RegisterYieldUtils(env);
    RegisterTimerManager(env);
    // Scripts can name just the events listed here; an EventId added on the native side needs its
    // own entry before a script can refer to it by name.
    lua::LuaEnum<EventId>(env, "EventId", {{"None", EventId::None},
                                           {"NETWORK_SOCKET_CONNECT_SUCCESS", EventId::NETWORK_SOCKET_CONNECT_SUCCESS},
                                           {"NETWORK_SOCKET_CONNECT_FAILURE", EventId::NETWORK_SOCKET_CONNECT_FAILURE},
                                           {"NETWORK_FORCE_HEART_BEAT", EventId::NETWORK_FORCE_HEART_BEAT}});
}

}  // namespace horde
