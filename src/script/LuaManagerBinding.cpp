// Core.LuaManager: the operations the scripts call on the bridge themselves.
#include "engine/lua/LuaClass.h"
#include "script/LuaManager.h"

namespace horde::script {

// Publishes the bridge to the scripts as the class LuaManager, pairing script names with member
// functions. A script reads Instance to get the one shared object and calls the listed methods on
// it, so those calls work on the same entry points and clock that native callers use. The quoted
// names are what scripts look up, so renaming one breaks the scripts that use it, while renaming
// the C++ member alone does not. SetClock and Reset are not listed here and stay on the native
// side.
void LuaManager::Register(lua::LuaEnv& env) {
    lua::LuaClass<LuaManager>(env, "LuaManager")
        .StaticProperty("Instance", [] { return &LuaManager::Instance(); })
        .Method("Init", &LuaManager::Init)
        .Method("RegisterLuaFunction", &LuaManager::RegisterLuaFunction)
        .Method("Tick", &LuaManager::Tick)
        .Method("LuaGC", &LuaManager::LuaGC)
        .Method("GetLuaGarbage", &LuaManager::GetLuaGarbage)
        .Method("CallLuaFunctionEntryNoParam", &LuaManager::CallLuaFunctionEntryNoParam)
        .Method("CallLuaFunctionEntry1Param", &LuaManager::CallLuaFunctionEntry1Param)
        .Method("CallLuaFunctionEntry1ParamReturnBool", &LuaManager::CallLuaFunctionEntry1ParamReturnBool)
        .Method("CallLuaFunctionEntry2ParamReturnBool", &LuaManager::CallLuaFunctionEntry2ParamReturnBool)
        .Method("CallStaticLuaFunctionEntry1Param", &LuaManager::CallStaticLuaFunctionEntry1Param)
        .Method("CallStaticLuaFunctionEntry2ParamReturnBool", &LuaManager::CallStaticLuaFunctionEntry2ParamReturnBool)
        .Method("OpenGameUIEx", &LuaManager::OpenGameUIEx)
        .Method("OpenGameUIOK", &LuaManager::OpenGameUIOK)
        .Method("OnCloseGameUI", &LuaManager::OnCloseGameUI)
        .Method("HandleNetMessage", &LuaManager::HandleNetMessage)
        .Method("HandleProcessErrorMessage", &LuaManager::HandleProcessErrorMessage)
        .Method("HandleNetPushMessage", &LuaManager::HandleNetPushMessage)
        .Method("HandleWebSocketMessage", &LuaManager::HandleWebSocketMessage)
        .Method("NetReset", &LuaManager::NetReset)
        .Method("IsPushMessageLuaNeed", &LuaManager::IsPushMessageLuaNeed)
        .Method("FireToLuaEvent", &LuaManager::FireToLuaEvent);
}

}  // namespace horde::script
