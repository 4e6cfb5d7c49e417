/*
 * Finds script functions, lays out calls to them on the Lua stack, and keeps handles to the entry
 * points the scripts define as globals. A prepared call is a message handler, the function and,
 * when it was found in a table, that table as first argument; the push methods then add arguments
 * and count them in the CallContext. The bound calls skip the lookup and use handles that
 * RegisterLuaFunction reads, so the scripts must have defined those globals before Init runs.
 * Reset drops the handles together with the environment pointer.
 */
#include "engine/core/Assert.h"
#include "script/LuaManager.h"

#include <fmt/format.h>

#include <cstring>

#include "foundation/Log.h"
#include "script/ScriptContract.h"

namespace horde::script {

using GameFramework::Log;

namespace {

// Splits at the last dot, and does nothing when a table name was already given or there is no dot.
// Both results are views into the caller's text, so they are valid no longer than it is.
void SplitDotted(std::string_view& tableName, std::string_view& funcName) {
    if (!tableName.empty()) return;
    const size_t dot = funcName.rfind('.');
    if (dot == std::string_view::npos) return;
    tableName = funcName.substr(0, dot);
    funcName = funcName.substr(dot + 1);
}

// "A.B.f" with no table name: table "A.B", function "f".
void SplitDotted(CallName& tableName, CallName& funcName) {
    const std::string_view whole = funcName.View();
    const size_t dot = whole.rfind('.');
    if (dot == std::string_view::npos) return;
    // The prefix is followed by a dot, not a zero byte, so it needs an explicit length. For
    // "A.B.f" the dot is at 3: the table name takes 3 characters, and the function name starts at
    // 4 with its size going from 5 to 1.
    tableName = CallName(whole.substr(0, dot));
    funcName.data += dot + 1;  // the tail of a terminated name is still terminated
    if (!funcName.Terminated()) funcName.size -= dot + 1;
}

}  // namespace

namespace detail {

void ThrowStackOverflow() { throw lua::LuaException("script stack overflow"); }

// [nil] -> [t[name]] for a key the raw read did not find, honouring __index, protected.
int LookupThroughMetatable(lua_State* L, int table, const CallName& name) {
    // Without a metatable lua_getmetatable pushes nothing, so the nil from the raw read stays on
    // top as the answer.
    if (!lua_getmetatable(L, table)) return LUA_TNIL;
    // Drops the metatable and the old nil together, so that the full read leaves one value, just
    // as the raw read did. The table index must be absolute, since these pops and pushes would
    // shift a relative one.
    lua_pop(L, 2);
    PushName(L, name);
    lua::detail::GetField(L, table);
    return lua_type(L, -1);
}

// lua_getglobal for a name that is not NUL-terminated.
int GetGlobalCopy(lua_State* L, const CallName& name) {
    char buffer[96];
    // The strict comparison keeps a byte for the terminator, so names of up to 95 characters fit.
    // A name with a zero byte inside is excluded because lua_getglobal would stop at that byte and
    // read a different global.
    if (name.size < sizeof buffer && !std::memchr(name.data, 0, name.size)) {
        std::memcpy(buffer, name.data, name.size);
        buffer[name.size] = '\0';
        return lua_getglobal(L, buffer);
    }
    // Names that cannot use the buffer are pushed with their length. The stack goes [globals],
    // [globals, name], [globals, value], and removing the globals leaves the value alone, as
    // lua_getglobal would.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    lua_pushlstring(L, name.data, name.size);
    const int type = lua_rawget(L, -2);
    lua_remove(L, -2);
    return type;
}

// As FindFunction, when the globals table has a metatable: every global read may run script code,
// so each goes through the protected lookup. [globals, table, function, table] or [globals, function].
bool FindFunctionGuarded(lua_State* L, int base, const CallName& tableName, const CallName& funcName,
                         bool& hasTable) {
    // base must be the first free slot, because the globals table is pushed there and later slots
    // are addressed from it: the script table lands at base + 1 and the function at base + 2.
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    const int globals = base;
    if (!tableName.IsEmpty()) {
        if (Lookup(L, globals, tableName) == LUA_TTABLE) {
            if (Lookup(L, globals + 1, funcName) != LUA_TFUNCTION) return false;
            // The table is pushed again above the function, where it becomes the first argument,
            // the self of a method written with a colon.
            lua_pushvalue(L, globals + 1);
            hasTable = true;
            return true;
        }
        // The name did not lead to a table, so it is dropped and funcName is tried as a plain
        // global. A table that exists but lacks the function does not fall back; it fails above.
        lua_pop(L, 1);
    }
    return Lookup(L, globals, funcName) == LUA_TFUNCTION;
}

}  // namespace detail

void LuaManager::LogNoEnv() { Log::Info(" LuaManager.Instance.LuaEnv is null !"); }

CallContext LuaManager::PrepareByName(lua::LuaEnv& env, CallName tableName, CallName funcName) {
    lua_State* L = env.State();
    if (tableName.IsEmpty()) SplitDotted(tableName, funcName);
    CallContext context;
    context.L = L;
    context.funcName = funcName;
    context.oldTop = lua_gettop(L);
    // The handler sits directly below the function. Its absolute index is kept because arguments
    // pushed later would change a relative one.
    context.errFunc = context.oldTop + 1;
    if (!lua_checkstack(L, detail::kCallSlots)) detail::ThrowStackOverflow();
    lua_pushcfunction(L, &lua::detail::MessageHandler);
    // A lookup may run script code through __index and throw; the stack is then put back to
    // oldTop, handler included, before the exception leaves.
    const bool found = detail::RestoreOnThrow(L, context.oldTop, [&] {
        // With oldTop at 0 the handler is in slot 1 and the lookup starts in slot 2.
        const int base = context.oldTop + 2;
        return env.GlobalsMayHaveMetatable()
                   ? detail::FindFunctionGuarded(L, base, tableName, funcName, context.hasTable)
                   : detail::FindFunction(L, base, tableName, funcName, context.hasTable);
    });
    if (!found) {
        // Also clears whatever a failed lookup left behind, so the lookup functions need not tidy
        // up before returning false.
        lua_settop(L, context.oldTop);  // nothing to call
        context.hasTable = false;
        return context;
    }
    context.hasFunction = true;
    // The table already pushed as self counts as an argument, so a method called with two values
    // ends with a count of 3.
    context.paramCount = context.hasTable ? 1 : 0;
    return context;
}

CallContext LuaManager::PrepareCall(const lua::LuaTable& table, std::string_view funcName) {
    lua::LuaEnv* env = Instance().LuaEnv;
    if (!env) {
        LogNoEnv();
        return {};
    }
    HORDE_ASSERT(env->IsMainThread(), "scripts are called on the main thread only");
    lua_State* L = env->State();
    CallContext context;
    context.L = L;
    context.funcName = CallName(funcName);
    context.oldTop = lua_gettop(L);
    context.errFunc = context.oldTop + 1;
    if (!lua_checkstack(L, detail::kCallSlots)) detail::ThrowStackOverflow();
    lua_pushcfunction(L, &lua::detail::MessageHandler);
    // [handler, table, function, table] or, with no table, [handler, globals, function].
    context.hasTable = !table.IsNil();
    const bool found = detail::RestoreOnThrow(L, context.oldTop, [&] {
        // With a nil table handle the function is looked up among the globals and gets no self
        // argument.
        if (context.hasTable) table.Push(L);
        else lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
        if (detail::Lookup(L, context.oldTop + 2, context.funcName) != LUA_TFUNCTION) return false;
        if (context.hasTable) lua_pushvalue(L, context.oldTop + 2);
        return true;
    });
    if (!found) {
        lua_settop(L, context.oldTop);
        // hasTable was set before the lookup, so it has to be cleared again when the function is
        // not found.
        context.hasTable = false;
        return context;
    }
    context.hasFunction = true;
    context.paramCount = context.hasTable ? 1 : 0;
    return context;
}

CallContext LuaManager::PrepareFunction(const lua::LuaFunction& function) {
    lua::LuaEnv* env = Instance().LuaEnv;
    // Falls back to the function's own state once LuaEnv has been cleared, so a handle still held
    // by native code can be called while its environment is open.
    lua_State* L = env ? env->State() : function.State();
    if (!L) throw lua::LuaTypeError("script function used after its environment was closed");
    CallContext context;
    context.L = L;
    context.oldTop = lua_gettop(L);
    if (!lua_checkstack(L, detail::kCallSlots)) detail::ThrowStackOverflow();
    lua_pushcfunction(L, &lua::detail::MessageHandler);
    context.errFunc = context.oldTop + 1;
    detail::RestoreOnThrow(L, context.oldTop, [&] { function.Push(L); });
    context.hasFunction = true;
    return context;
}

bool LuaManager::GetTableObject(std::string_view tableName, std::string_view funcName, lua::LuaTable& table,
                                std::string& newFuncName) {
    SplitDotted(tableName, funcName);
    // Filled in before any check, so the caller gets the bare function name even when this returns
    // false.
    newFuncName = std::string(funcName);
    table = {};
    lua::LuaEnv* env = Instance().LuaEnv;
    if (!env) {
        LogNoEnv();
        return false;
    }
    if (tableName.empty()) return false;
    lua_State* L = env->State();
    // Puts the stack back on each return below. The table handle is made before that happens and
    // does not depend on the stack slot afterwards.
    lua::detail::StackRestore restore{L, lua_gettop(L)};
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
    // The table name is a single key of the globals table: "A.B.f" looks up the key "A.B" as one
    // text and does not walk from A to B.
    lua_pushlstring(L, tableName.data(), tableName.size());
    lua::detail::GetField(L, -2);
    if (lua_type(L, -1) != LUA_TTABLE) return false;
    table = lua::LuaTable(L, -1);
    return true;
}

namespace {

// Room for one more argument (and the scratch slots a native object takes while it is pushed):
// the interpreter does not grow its stack for pushes. A failure abandons the call.
bool RoomForArgument(CallContext& context) {
    // A call whose function was not found ignores its arguments, so callers can push without
    // checking the lookup first.
    if (!context.hasFunction) return false;
    if (lua_checkstack(context.L, detail::kCallSlots)) [[likely]] return true;
    lua_settop(context.L, context.oldTop);
    // Cleared before the throw so that later pushes on the same context do nothing, since the
    // function is no longer on the stack.
    context.hasFunction = false;
    detail::ThrowStackOverflow();
}

}  // namespace

void LuaManager::PushAny(CallContext& context, const lua::LuaValue& value) {
    if (!RoomForArgument(context)) return;
    // Converting an arbitrary value can throw, unlike pushing a number, so this push is guarded.
    // The count goes up afterwards, which keeps it equal to the arguments really on the stack.
    detail::RestoreOnThrow(context.L, context.oldTop, [&] { value.Push(context.L); }, &context.hasFunction);
    ++context.paramCount;
}

void LuaManager::PushInteger(CallContext& context, lua_Integer value) {
    if (!RoomForArgument(context)) return;
    lua_pushinteger(context.L, value);
    ++context.paramCount;
}

void LuaManager::PushDouble(CallContext& context, double value) {
    if (!RoomForArgument(context)) return;
    lua_pushnumber(context.L, value);
    ++context.paramCount;
}

void LuaManager::PushString(CallContext& context, std::string_view value) {
    if (!RoomForArgument(context)) return;
    // Lua copies the bytes, so the view may end right after this call, and the explicit length
    // keeps zero bytes inside the text.
    lua_pushlstring(context.L, value.data(), value.size());
    ++context.paramCount;
}

// ---------------------------------------------------------------------------------------------
void LuaManager::Init() {
    if (!LuaEnv) return;
    // Binding comes first because the scripts' Init may cause native code to call back through
    // these handles.
    RegisterLuaFunction();
    CallLuaFunc("", ScriptEntryPoints::Init);
}

void LuaManager::RegisterLuaFunction() {
    if (!LuaEnv) return;
    // A global that is not a function leaves its entry point unbound.
    const auto read = [this](std::string_view name) {
        const lua::LuaValue v = LuaEnv->GetGlobal<lua::LuaValue>(name);
        const auto* f = v.TryGet<lua::LuaFunction>();
        return f ? *f : lua::LuaFunction();
    };
    OnUpdate = read(ScriptGlobals::Update);
    // One script function serves all five handles; they differ in the arguments and result used by
    // the callers. It is read once here, so a script that replaces the global later has no effect
    // until this method runs again.
    const lua::LuaFunction entry = read(ScriptEntryPoints::CallLuaFunctionEntry);
    eventDelegatEntryNoParam = entry;
    eventDelegatCallLuaFunctionEntry1Param = entry;
    eventDelegatCallLuaFunctionEntry2Param = entry;
    eventDelegatCallLuaFunctionEntry1ParamReturnBool = entry;
    eventDelegatCallLuaFunctionEntry2ParamReturnBool = entry;
    const lua::LuaFunction staticEntry = read(ScriptEntryPoints::CallStaticLuaFunctionEntry);
    eventDelegatCallStaticLuaFunctionEntry1Param = staticEntry;
    eventDelegatCallStaticLuaFunctionEntry2ParamReturnBool = staticEntry;
    eventOpenGameUI = read(ScriptEntryPoints::OpenGameUI);
    eventOnCloseGameUI = read(ScriptEntryPoints::OnCloseGameUI);
    eventLoadUIFormOK = read(ScriptEntryPoints::LoadUIFormOK);
    eventOnNetHandleMessage = read(ScriptGlobals::OnNetHandleMessage);
    eventOnProcessErrorMessage = read(ScriptEntryPoints::OnNetProcessErrorMessage);
    eventOnWebSocketHandleMessage = read(ScriptGlobals::OnWebSocketHandleMessage);
    eventOnNetPushMessage = read(ScriptEntryPoints::OnNetPushMessage);
    eventCheckPushMessageLuaNeed = read(ScriptEntryPoints::CheckPushMessageLuaNeed);
    eventOnNetReset = read(ScriptGlobals::OnNetReset);
    eventFireToLuaEvent = read(ScriptEntryPoints::NativeFireLuaEvent);
}

void LuaManager::Tick(float delta) {
    if (!LuaEnv) return;
    // The sum of the deltas is the fallback clock for LuaGC when SetClock has supplied no game
    // time.
    elapsed_ += delta;
    const float unscaled = unscaledDeltaTime_ ? unscaledDeltaTime_() : delta;
    CallBound(OnUpdate, ScriptGlobals::Update, delta, unscaled);
    LuaGC();
}

void LuaManager::LuaGC() {
    if (!LuaEnv) return;
    const float now = gameTime_ ? gameTime_() : elapsed_;
    // With an interval of 1 and a last run at 10.0, a call at 11.0 does nothing and one at 11.02
    // runs the upkeep. The next wait counts from the actual run, so late frames do not cause a
    // burst of catch-up runs.
    if (now - lastGCTime > GCInterval) {
        LuaEnv->Tick();
        lastGCTime = now;
    }
}

std::string LuaManager::GetLuaGarbage() {
    if (!LuaEnv) return "lua_none";
    std::vector<lua::LuaValue> results;
    try {
        // Lua reports its memory use in kilobytes with a fraction; the text returned carries it as
        // an int. Failures come back as the fixed texts lua_none and lua_exception, so a display
        // can show the result as it is.
        results = LuaEnv->DoString("return collectgarbage(\"count\")", "chunk");
    } catch (const lua::LuaException&) {
        return "lua_exception";
    }
    if (results.empty()) return "lua_none";
    lua_State* L = LuaEnv->State();
    lua::detail::StackRestore restore{L, lua_gettop(L)};
    results.front().Push(L);
    return fmt::format("lua_garbage:{0}", CastResult<int>(L, -1));
}

void LuaManager::CallLuaFunctionEntryNoParam(std::string_view tableName, std::string_view funcName) {
    // The script's entry function receives both names as arguments and does the dispatch itself;
    // nothing is looked up by table name on this side.
    CallBound(eventDelegatEntryNoParam, ScriptEntryPoints::CallLuaFunctionEntry, tableName, funcName);
}

void LuaManager::CallLuaFunctionEntry1Param(std::string_view tableName, std::string_view funcName,
                                            const lua::LuaValue& p1) {
    CallBound(eventDelegatCallLuaFunctionEntry1Param, ScriptEntryPoints::CallLuaFunctionEntry, tableName, funcName, p1);
}

void LuaManager::CallLuaFunctionEntry2Param(std::string_view tableName, std::string_view funcName,
                                            const lua::LuaValue& p1, const std::map<std::string, lua::LuaValue>& p2) {
    // Checked here because the state is needed to build the table before CallBound is reached.
    if (eventDelegatCallLuaFunctionEntry2Param.IsNil())
        throw NullReferenceException("CallLuaFunctionEntry is not bound: the scripts did not define it");
    // Built in the entry point's own environment, which the other calls reach as well even once
    // LuaEnv has been cleared.
    lua_State* L = eventDelegatCallLuaFunctionEntry2Param.State();
    if (!L) throw lua::LuaTypeError("script function used after its environment was closed");
    lua_newtable(L);
    // The handle takes its own reference to the new table, which is why the stack slot can be
    // popped at once and the table filled afterwards.
    const lua::LuaTable table(L, -1);
    lua_pop(L, 1);
    for (const auto& [key, value] : p2)
        if (!value.IsNil()) table.Set(key, value);  // a null value leaves its key absent
    CallBound(eventDelegatCallLuaFunctionEntry2Param, ScriptEntryPoints::CallLuaFunctionEntry, tableName, funcName, p1,
              table);
}

bool LuaManager::CallLuaFunctionEntry1ParamReturnBool(std::string_view tableName, std::string_view funcName,
                                                      const lua::LuaValue& p1) {
    return CallBound<bool>(eventDelegatCallLuaFunctionEntry1ParamReturnBool, ScriptEntryPoints::CallLuaFunctionEntry,
                           tableName, funcName, p1);
}

bool LuaManager::CallLuaFunctionEntry2ParamReturnBool(std::string_view tableName, std::string_view funcName,
                                                      const lua::LuaValue& p1, const lua::LuaValue& p2) {
    return CallBound<bool>(eventDelegatCallLuaFunctionEntry2ParamReturnBool, ScriptEntryPoints::CallLuaFunctionEntry,
                           tableName, funcName, p1, p2);
}

void LuaManager::CallStaticLuaFunctionEntry1Param(std::string_view tableName, std::string_view funcName,
                                                  const lua::LuaValue& p1) {
    CallBound(eventDelegatCallStaticLuaFunctionEntry1Param, ScriptEntryPoints::CallStaticLuaFunctionEntry, tableName,
              funcName, p1);
}

bool LuaManager::CallStaticLuaFunctionEntry2ParamReturnBool(std::string_view tableName, std::string_view funcName,
                                                            const lua::LuaValue& p1, const lua::LuaValue& p2) {
    return CallBound<bool>(eventDelegatCallStaticLuaFunctionEntry2ParamReturnBool,
                           ScriptEntryPoints::CallStaticLuaFunctionEntry, tableName, funcName, p1, p2);
}

void LuaManager::OpenGameUIEx(std::string_view uiId, std::string_view uiGroupName, const lua::LuaTable& table) {
    // An unbound entry point is reported in the log here and in IsPushMessageLuaNeed; the other
    // event methods below skip the call silently, so scripts may leave those out.
    if (eventOpenGameUI.IsNil()) {
        Log::Info("openGameUI null");
        return;
    }
    CallBound(eventOpenGameUI, ScriptEntryPoints::OpenGameUI, uiId, uiGroupName, table);
}

void LuaManager::OpenGameUIOK(int luaUIIndex, const lua::LuaValue& object) {
    if (eventLoadUIFormOK) CallBound(eventLoadUIFormOK, ScriptEntryPoints::LoadUIFormOK, luaUIIndex, object);
}

void LuaManager::OnCloseGameUI(int uiSerial) {
    if (eventOnCloseGameUI) CallBound(eventOnCloseGameUI, ScriptEntryPoints::OnCloseGameUI, uiSerial);
}

void LuaManager::HandleNetMessage(const lua::LuaTable& table) {
    if (eventOnNetHandleMessage) CallBound(eventOnNetHandleMessage, ScriptGlobals::OnNetHandleMessage, table);
}

void LuaManager::HandleProcessErrorMessage(const lua::LuaTable& table) {
    if (eventOnProcessErrorMessage)
        CallBound(eventOnProcessErrorMessage, ScriptEntryPoints::OnNetProcessErrorMessage, table);
}

void LuaManager::HandleNetPushMessage(const lua::LuaTable& table) {
    if (eventOnNetPushMessage) CallBound(eventOnNetPushMessage, ScriptEntryPoints::OnNetPushMessage, table);
}

void LuaManager::HandleWebSocketMessage(std::string_view jsonMsg) {
    if (eventOnWebSocketHandleMessage)
        CallBound(eventOnWebSocketHandleMessage, ScriptGlobals::OnWebSocketHandleMessage, jsonMsg);
}

void LuaManager::NetReset() {
    if (eventOnNetReset) CallBound(eventOnNetReset, ScriptGlobals::OnNetReset);
}

bool LuaManager::IsPushMessageLuaNeed(std::string_view cmdId) {
    if (eventCheckPushMessageLuaNeed.IsNil()) {
        Log::Info("eventCheckPushMessageLuaNeed null");
        // Unbound counts as not needed, so the caller gets the same answer as when the scripts
        // decline the message.
        return false;
    }
    return CallBound<bool>(eventCheckPushMessageLuaNeed, ScriptEntryPoints::CheckPushMessageLuaNeed, cmdId);
}

void LuaManager::FireToLuaEvent(int eventId, const lua::LuaValue& arg) {
    if (eventFireToLuaEvent) CallBound(eventFireToLuaEvent, ScriptEntryPoints::NativeFireLuaEvent, eventId, arg);
}

// ---------------------------------------------------------------------------------------------
void LuaManager::SetClock(std::function<float()> gameTime, std::function<float()> unscaledDeltaTime) {
    // An empty function brings back the fallback: the summed deltas for game time, the scaled
    // delta for the unscaled one.
    gameTime_ = std::move(gameTime);
    unscaledDeltaTime_ = std::move(unscaledDeltaTime);
}

void LuaManager::Reset() {
    // The handles are released before the environment pointer is cleared. A handle added to
    // RegisterLuaFunction must be added to this list too, or it would keep pointing into the old
    // environment.
    for (lua::LuaFunction* f :
         {&OnUpdate, &eventDelegatEntryNoParam, &eventDelegatCallLuaFunctionEntry1Param,
          &eventDelegatCallLuaFunctionEntry2Param, &eventDelegatCallLuaFunctionEntry1ParamReturnBool,
          &eventDelegatCallLuaFunctionEntry2ParamReturnBool, &eventDelegatCallStaticLuaFunctionEntry1Param,
          &eventDelegatCallStaticLuaFunctionEntry2ParamReturnBool, &eventOpenGameUI, &eventOnCloseGameUI,
          &eventLoadUIFormOK, &eventOnNetHandleMessage, &eventOnProcessErrorMessage, &eventOnWebSocketHandleMessage,
          &eventOnNetReset, &eventOnNetPushMessage, &eventCheckPushMessageLuaNeed, &eventFireToLuaEvent})
        f->Reset();
    LuaEnv = nullptr;
    // Cleared together with elapsed_: if it stayed at 500 while the clock restarted from 0, LuaGC
    // would do nothing until the clock had passed 500 plus the interval.
    lastGCTime = 0;
    elapsed_ = 0;
    // The clock functions go as well, so SetClock has to be called again after a reset.
    gameTime_ = nullptr;
    unscaledDeltaTime_ = nullptr;
}

}  // namespace horde::script
