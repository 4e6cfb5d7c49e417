#include "net/lua/SocketBindings.h"

#include <memory>

#include "engine/lua/LuaClass.h"
#include "net/SocketManager.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::net {

namespace {

// Delivers one message to the scripts' OnReceiveMsg. The function is looked up on first use and
// kept for as long as the same script environment lives; while the scripts define none, or
// before any environment exists, messages are dropped.
class ScriptReceiver {
public:
    void operator()(std::span<const uint8_t> bytes) {
        lua::LuaEnv* env = script::LuaManager::Instance().LuaEnv;
        if (!env) return;
        if (!m_LuaReceiveMsg || bound_.lock() != env->SharedCore()) {
            m_LuaReceiveMsg = env->GetGlobal<lua::LuaFunction>(script::ScriptGlobals::OnReceiveMsg);
            bound_ = env->SharedCore();
            if (!m_LuaReceiveMsg) return;
        }
        m_LuaReceiveMsg.Call(bytes);  // a script error reaches Update, which logs it
    }

private:
    lua::LuaFunction m_LuaReceiveMsg;
    std::weak_ptr<lua::detail::EnvCore> bound_;
};

}  // namespace

void RegisterSocketBindings(lua::LuaEnv& env) {
    using M = SocketManager;
    lua::LuaClass<M>(env, "SocketManager")
        .StaticProperty("Instance", [] { return &M::Instance(); })
        .Method("Connect", &M::Connect)
        .Method("Disconnect", &M::Disconnect)
        .Method("ForceDisconnect", &M::ForceDisconnect)
        .Method("ClearThread", &M::ClearThread)
        .Method("SendMsg", [](M& m, std::span<const uint8_t> bytes) { m.SendMsg(bytes); })
        .Method("IsConnect", &M::IsConnect)
        .Method("OnApplicationPause", &M::OnApplicationPause)
        .Method("OnApplicationQuit", &M::OnApplicationQuit)
        .Method("Update", &M::Update)
        .Property("Updatable", [](M& m) { return m.Updatable(); })
        .Property("listSendError", [](M& m) { return m.GetListSendError(); },
                  [](M& m, std::vector<std::string> errors) { m.SetListSendError(std::move(errors)); })
        .Enum<ESocket>("ESocket",
                       {{"Closed", ESocket::Closed}, {"Connecting", ESocket::Connecting}, {"Connected", ESocket::Connected}});
    M::Instance().SetReceiveHandler(ScriptReceiver{});
}

}  // namespace horde::net
