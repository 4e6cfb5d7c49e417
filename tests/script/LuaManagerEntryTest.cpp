// The operations the scripts use on the bridge: bound entry points, the tick, the garbage report.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/Debug.h"
#include "engine/lua/LuaClass.h"
#include "script/LuaManager.h"

namespace horde::script {
namespace {

using engine::LogCapture;
using lua::LuaEnv;
using lua::LuaTable;
using lua::LuaValue;

// The script side of the bridge, which appends one line of text per call to the global calls.
// record counts with select('#'), so a nil argument still shows up as the word nil. A table
// argument is flattened with its keys sorted, because pairs has no fixed order and the expected
// texts must not depend on it.
constexpr const char* kEntryScripts = R"(
calls = {}
local function record(...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
  calls[#calls + 1] = table.concat(parts, ' ')
end
function Init() record('Init') end
function Update(dt, unscaled) record('Update', dt, unscaled) end
function CallLuaFunctionEntry(tableName, funcName, p1, p2)
  if type(p2) == 'table' then
    local keys = {}
    for k, v in pairs(p2) do keys[#keys + 1] = k .. '=' .. tostring(v) end
    table.sort(keys)
    p2 = '{' .. table.concat(keys, ',') .. '}'
  end
  record('entry', tableName, funcName, p1, p2)
  return p1 == 'yes'
end
function CallStaticLuaFunctionEntry(tableName, funcName, p1, p2)
  record('static', tableName, funcName, p1, p2)
  return true
end
function OpenGameUI(uiId, group, t) record('open', uiId, group, t.title) end
function LoadUIFormOK(index, object) record('loaded', index, object) end
function OnCloseGameUI(serial) record('close', serial) end
function OnNetHandleMessage(t) record('net', t.cmd) end
function OnWebSocketHandleMessage(json) record('ws', json) end
function OnNetReset() record('reset') end
function CheckPushMessageLuaNeed(cmdId) return cmdId == '1001' end
function NativeFireLuaEvent(id, arg) record('event', id, arg) end
)";

// The bridge is one instance shared by all tests, so what a test binds would reach the next one.
// Resetting in TearDown also drops the bound functions while env, a member of the fixture, still
// exists.
class BridgeEntryPoints : public ::testing::Test {
protected:
    void SetUp() override {
        Bridge().Reset();
        Bridge().LuaEnv = &env;
    }
    void TearDown() override { Bridge().Reset(); }

    static LuaManager& Bridge() { return LuaManager::Instance(); }
    // Reads the log straight from the fixture's environment and not through the bridge, so it
    // still works after a test has cleared Bridge().LuaEnv.
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        env.GetGlobal<LuaTable>("calls").ForEach(
            [&](const LuaValue&, const LuaValue& v) { out.push_back(*v.TryGet<std::string>()); });
        return out;
    }

    LuaEnv env;
};

// The environment is set but Init never runs, so no entry point is bound. Two kinds of outcome are
// pinned: the generic entry call and Tick throw, while the others skip. Of the skipped ones only
// OpenGameUIEx and IsPushMessageLuaNeed leave a log line; NetReset and HandleWebSocketMessage stay
// silent.
TEST_F(BridgeEntryPoints, UnboundEntryPointsAreErrorsOrLoggedSkips) {
    EXPECT_THROW(Bridge().CallLuaFunctionEntryNoParam("T", "f"), NullReferenceException);
    EXPECT_THROW(Bridge().Tick(0.1f), NullReferenceException);
    LogCapture capture;
    Bridge().OpenGameUIEx("ui", "group", LuaTable());
    EXPECT_FALSE(Bridge().IsPushMessageLuaNeed("1001"));
    Bridge().NetReset();
    Bridge().HandleWebSocketMessage("{}");
    EXPECT_EQ(capture.Texts(), (std::vector<std::string>{"openGameUI null", "eventCheckPushMessageLuaNeed null"}));
}

TEST_F(BridgeEntryPoints, InitBindsTheGlobalsAndCallsInit) {
    env.DoString(kEntryScripts);
    Bridge().Init();
    EXPECT_FALSE(Bridge().OnUpdate.IsNil());
    // Both fields hold the same script function. That is why the call with no parameter is logged
    // below as "entry T f nil nil": the function has two parameter slots and the unused ones
    // arrive as nil.
    EXPECT_TRUE(Bridge().eventDelegatEntryNoParam == Bridge().eventDelegatCallLuaFunctionEntry2ParamReturnBool);
    EXPECT_TRUE(Bridge().eventOnProcessErrorMessage.IsNil()) << "the script defines no OnNetProcessErrorMessage";
    Bridge().HandleProcessErrorMessage(env.NewTable());  // unbound: skipped

    Bridge().CallLuaFunctionEntryNoParam("T", "f");
    Bridge().CallLuaFunctionEntry1Param("T", "f", 5);
    Bridge().CallLuaFunctionEntry2Param("T", "f", "p", {{"a", 1}, {"b", LuaValue()}, {"c", "x"}});
    // The script returns p1 == 'yes', so this pair of calls shows that the result really comes
    // back from the script: "yes" gives true and "no" gives false.
    EXPECT_TRUE(Bridge().CallLuaFunctionEntry1ParamReturnBool("T", "f", "yes"));
    EXPECT_FALSE(Bridge().CallLuaFunctionEntry2ParamReturnBool("T", "f", "no", 2));
    Bridge().CallStaticLuaFunctionEntry1Param("S", "g", 1.5);
    EXPECT_TRUE(Bridge().CallStaticLuaFunctionEntry2ParamReturnBool("S", "g", 1, 2));
    LuaTable ui = env.NewTable();
    ui.Set("title", "shop");
    Bridge().OpenGameUIEx("UIShop", "Main", ui);
    Bridge().OpenGameUIOK(3, "form");
    Bridge().OnCloseGameUI(9);
    LuaTable message = env.NewTable();
    message.Set("cmd", 1001);
    Bridge().HandleNetMessage(message);
    Bridge().HandleWebSocketMessage("{\"k\":1}");
    Bridge().NetReset();
    EXPECT_TRUE(Bridge().IsPushMessageLuaNeed("1001"));
    EXPECT_FALSE(Bridge().IsPushMessageLuaNeed("1002"));
    Bridge().FireToLuaEvent(2, true);

    // The log is compared as a whole, so a call added or moved above needs its line here at the
    // same place. IsPushMessageLuaNeed has no line because its script function answers without
    // recording.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "Init",
                           "entry T f nil nil",
                           "entry T f 5 nil",
                           "entry T f p {a=1,c=x}",  // a null value leaves its key out
                           "entry T f yes nil",
                           "entry T f no 2",
                           "static S g 1.5 nil",
                           "static S g 1 2",
                           "open UIShop Main shop",
                           "loaded 3 form",
                           "close 9",
                           "net 1001",
                           "ws {\"k\":1}",
                           "reset",
                           "event 2 true",
                       }));

    // Cleared, as the script module does when it goes: the bound entry points still reach their
    // own environment, the map-taking one included.
    Bridge().LuaEnv = nullptr;
    // The bridge has no environment now, so a call that looked its function up again by name would
    // fail here. The functions bound by Init carry what they need.
    Bridge().CallLuaFunctionEntry1Param("T", "f", 6);
    // The map argument has to become a Lua table, which needs an environment to create it in, even
    // though the bridge no longer names one.
    Bridge().CallLuaFunctionEntry2Param("T", "f", "q", {{"a", 2}});
    const std::vector<std::string> calls = Calls();
    // Guards the index below: size() is unsigned, so size() - 2 on a shorter list would wrap to a
    // huge number.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "entry T f 6 nil");
    EXPECT_EQ(calls.back(), "entry T f q {a=2}");
}

TEST_F(BridgeEntryPoints, TickForwardsTheFrameAndTicksTheEnvironmentEveryMinute) {
    env.DoString(kEntryScripts);
    // Binds the script's globals without calling its Init, so the log checked at the end holds
    // nothing but the Update lines.
    Bridge().RegisterLuaFunction();
    float now = 0;
    // The first function supplies the clock for the one-minute interval, the second the unscaled
    // value passed on as the second argument of Update. This gives "Update 0.25 0.5" for
    // Tick(0.25f).
    Bridge().SetClock([&] { return now; }, [] { return 0.5f; });

    // Destroys a table handle on another thread. The release is queued in the environment until it
    // is ticked, which makes PendingReleases a visible sign of whether a tick took place. The join
    // makes sure the release is queued before the test goes on.
    auto dropOffThread = [&] {
        auto t = std::make_unique<LuaTable>(env.NewTable());
        std::thread([t = std::move(t)]() mutable { t.reset(); }).join();
    };
    dropOffThread();
    now = 30;
    Bridge().Tick(0.25f);
    EXPECT_EQ(env.PendingReleases(), 1u);
    now = 60.5f;
    // At 60.5 more than a minute has passed, so the environment is ticked, the queue empties and
    // lastGCTime moves to 60.5. The next minute counts from there.
    Bridge().Tick(0.25f);
    EXPECT_EQ(env.PendingReleases(), 0u);
    EXPECT_EQ(Bridge().lastGCTime, 60.5f);
    dropOffThread();
    now = 100;
    // Calling LuaGC directly does not get round the interval: 100 - 60.5 is 39.5 seconds, so the
    // new release stays queued.
    Bridge().LuaGC();
    EXPECT_EQ(env.PendingReleases(), 1u) << "under a minute since the last tick";
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Update 0.25 0.5", "Update 0.25 0.5"}));
}

TEST_F(BridgeEntryPoints, ReportsTheScriptHeap) {
    const std::string report = Bridge().GetLuaGarbage();
    ASSERT_EQ(report.rfind("lua_garbage:", 0), 0u) << report;
    // The prefix "lua_garbage:" is 12 characters long, and stoi stops at the first character that
    // is no digit. The comparison allows 2 KB either way because building the report can itself
    // change the heap.
    const int kb = std::stoi(report.substr(12));
    EXPECT_NEAR(kb, static_cast<double>(env.MemoryInUse()) / 1024, 2.0);
    // Replacing the global collectgarbage steers the report into its other two results: a raised
    // error gives "lua_exception", and a function that returns nothing gives "lua_none".
    env.DoString("collectgarbage = function() error('no') end");
    EXPECT_EQ(Bridge().GetLuaGarbage(), "lua_exception");
    env.DoString("collectgarbage = function() end");
    EXPECT_EQ(Bridge().GetLuaGarbage(), "lua_none");
}

TEST_F(BridgeEntryPoints, ScriptsReachTheBridgeThroughCore) {
    // Register publishes the bridge under Core, so it has to come before the chunks that use
    // Core.LuaManager. Init is then called from a running script and calls back into the same
    // environment.
    LuaManager::Register(env);
    env.DoString(kEntryScripts);
    env.DoString("Core.LuaManager.Instance:Init()");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Init"}));
    EXPECT_TRUE(env.LoadString("return Core.LuaManager.Instance:IsPushMessageLuaNeed('1001')").Call<bool>());
    EXPECT_EQ(
        env.LoadString("return Core.LuaManager.Instance:GetLuaGarbage()").Call<std::string>().rfind("lua_garbage:", 0),
        0u);
    env.DoString("Core.LuaManager.Instance:CallStaticLuaFunctionEntry1Param('S', 'g', 'from script')");
    EXPECT_EQ(Calls().back(), "static S g from script nil");
}

}  // namespace
}  // namespace horde::script
