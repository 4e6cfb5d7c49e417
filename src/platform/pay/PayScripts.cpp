/*
 * Calls one payment function in the scripts' shared table, passing the fields as a fresh Lua
 * table. The environment, the table and the function are checked in that order before the call, so
 * each absence ends in a logged false.
 */
#include "platform/pay/PayScripts.h"

#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::platform::pay {

using GameFramework::Log;

bool CallPayScript(const char* function, const ScriptFields& fields) {
    lua::LuaEnv* env = script::LuaManager::Instance().LuaEnv;
    if (!env) {
        Log::Error("paydbg no script environment for {0}", function);
        return false;
    }
    lua::LuaValue module = env->GetGlobal<lua::LuaValue>(script::CSCallLuaUtils::Table);
    const lua::LuaTable* table = module.TryGet<lua::LuaTable>();
    if (!table || !table->Get<lua::LuaValue>(function).Is<lua::LuaFunction>()) {
        Log::Error("paydbg the scripts define no {0}.{1}", script::CSCallLuaUtils::Table, function);
        return false;
    }
    try {
        lua::LuaTable args = env->NewTable();
        // The pair {"orderId", "GPA.1"} becomes args.orderId = "GPA.1"; a repeated key keeps its
        // last value.
        for (const auto& [key, value] : fields) args.Set(key, value);
        script::LuaManager::CallLuaFunc(script::CSCallLuaUtils::Table, function, args);
    } catch (const std::exception& e) {
        Log::Error("paydbg {0}.{1} failed: {2}", script::CSCallLuaUtils::Table, function, e.what());
        return false;
    }
    return true;
}

}  // namespace horde::platform::pay
