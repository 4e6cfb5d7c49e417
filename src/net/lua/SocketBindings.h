#pragma once
// The socket client as the scripts see it, under Core:
//   Core.SocketManager.Instance            the game's SocketManager
//     :Connect(host, port)  :Disconnect()  :ForceDisconnect()  :ClearThread()
//     :SendMsg(bytes)       a string holding one whole message, sent unchanged
//     :IsConnect()          :OnApplicationPause(paused)  :OnApplicationQuit()
//     :Update(elapsed, real)  .Updatable (read-only)
//     .listSendError        read as a copy (a sequence of texts); assign a sequence to replace it
//   Core.SocketManager.ESocket             Closed 0, Connecting 1, Connected 2
// and the delivery of every received message to the scripts' global OnReceiveMsg(bytes), one
// call per message with the message as a string (its length field included).
// Call once for each new script environment, before the scripts run.
namespace horde::lua {
class LuaEnv;
}

namespace horde::net {

void RegisterSocketBindings(lua::LuaEnv& env);

}  // namespace horde::net
