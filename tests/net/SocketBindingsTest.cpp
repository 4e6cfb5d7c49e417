/*
 * Drives the process-wide socket manager from Lua, using the bindings registered under Core,
 * against a local test server. The fixture hands its own Lua environment to the script manager,
 * and the tests alternate between running script code and pumping frames until a script condition
 * holds. Received messages come back through the global Lua function OnReceiveMsg. The manager,
 * the script manager and the event pool are shared by the whole process, so each test has to leave
 * them closed and empty.
 */
#include "net/lua/SocketBindings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/lua/LuaEnv.h"
#include "net/SocketManager.h"
#include "net/TestGameServer.h"
#include "script/LuaManager.h"
#include "shell/EventComponent.h"

using namespace horde;
using namespace horde::net;
using namespace horde::net::testing;

namespace {

// The game's instance, driven from a script environment the way the scripts drive it.
struct SocketScripts : ::testing::Test {
    lua::LuaEnv env;
    void SetUp() override {
        RegisterSocketBindings(env);
        // The script manager keeps a pointer to a fixture member, so TearDown must reset it before
        // env is destroyed.
        script::LuaManager::Instance().LuaEnv = &env;
        EventComponent::SharedPool().Clear();
    }
    void TearDown() override {
        // The connection is closed and the handler removed first, so no message can reach the
        // scripts once their environment is gone.
        SocketManager::Instance().ForceDisconnect();
        SocketManager::Instance().SetReceiveHandler(nullptr);
        script::LuaManager::Instance().Reset();
        EventComponent::SharedPool().Clear();
    }
    // The text is placed after "return", so it must be an expression, not a statement.
    bool Eval(const std::string& expression) { return env.LoadString("return " + expression).Call<bool>(); }
    // Frames until the script expression is true.
    bool PumpUntil(const char* condition) {
        // With a sleep of 1 ms per pass, the wait lasts at least about five seconds before it
        // gives up. The condition is tested after each update.
        for (int i = 0; i < 5000; ++i) {
            SocketManager::Instance().Update(0, 0);
            if (Eval(condition)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
};

}  // namespace

TEST_F(SocketScripts, ConnectSendAndReceiveThroughCore) {
    TestGameServer server;
    const Bytes message = MakeMessage(42, 33);
    env.SetGlobal("port", server.port());
    // Built from the byte range, so zero bytes in the message survive and Lua can compare the
    // whole string.
    env.SetGlobal("message", std::string(message.begin(), message.end()));
    // Both got and OnReceiveMsg are globals, because the conditions evaluated later run as
    // separate chunks and could not see locals.
    env.DoString(R"(
        got = {}
        function OnReceiveMsg(bytes) got[#got + 1] = bytes end
        local m = Core.SocketManager.Instance
        assert(m.Updatable == true)
        assert(not m:IsConnect())
        m:Connect("127.0.0.1", port)
    )");
    ASSERT_TRUE(PumpUntil("Core.SocketManager.Instance:IsConnect()"));
    env.DoString("Core.SocketManager.Instance:SendMsg(message)");
    ASSERT_TRUE(PumpUntil("#got == 1"));
    EXPECT_TRUE(Eval("got[1] == message"));
    EXPECT_EQ(server.Received().at(0), message);

    // The send-error list: read as a copy, replaced by assignment; the next frame closes.
    env.DoString(R"(
        local m = Core.SocketManager.Instance
        assert(#m.listSendError == 0)
        m.listSendError = {"from the scripts"}
        assert(m.listSendError[1] == "from the scripts")
        m:Update(0, 0)
        assert(not m:IsConnect())
        assert(Core.SocketManager.ESocket.Connected == 2)
    )");
}

TEST_F(SocketScripts, AFailingOnReceiveMsgIsLoggedAndAMissingOneIsSkipped) {
    TestGameServer server;
    const Bytes message = MakeMessage(1, 1);
    env.SetGlobal("port", server.port());
    env.DoString("Core.SocketManager.Instance:Connect('127.0.0.1', port)");
    ASSERT_TRUE(PumpUntil("Core.SocketManager.Instance:IsConnect()"));
    // The server must have accepted the client before SendRaw has anyone to send to.
    ASSERT_TRUE(server.WaitForClient(1));

    engine::LogCapture log;
    server.SendRaw(message);  // no OnReceiveMsg yet: dropped quietly
    // Gives the first message at least 100 ms to arrive and be dropped. Were it still waiting when
    // the handler is defined below, it would go to that handler.
    for (int i = 0; i < 100; ++i) {
        SocketManager::Instance().Update(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(log.ContainsSubstring("UpdatePacket Error"));

    env.DoString("function OnReceiveMsg(bytes) error('bad message') end");
    server.SendRaw(message);
    // Stops as soon as the error is logged, or after 2000 frames.
    for (int i = 0; i < 2000 && !log.ContainsSubstring("SocketManager UpdatePacket Error :"); ++i) {
        SocketManager::Instance().Update(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(log.ContainsSubstring("SocketManager UpdatePacket Error :"));
    EXPECT_TRUE(log.ContainsSubstring("bad message"));
    // An error in the script handler is logged but does not cost the connection.
    EXPECT_TRUE(SocketManager::Instance().IsConnect());
}
