// The foundation's and the shell's conveniences as a script sees them under Core.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/World.h"
#include "script/LuaModule.h"
#include "script/ShellBindings.h"
#include "shell/GameLauncher.h"
#include "shell/TimerManager.h"

using namespace horde;

namespace {

// Runs Lua snippets against the bindings under Core and checks the values that come back in C++.
// Each test gets a new world with a launcher, to which the timer manager and a Lua module are
// added; Run executes statements and Eval returns the value of one expression. Both use the same
// environment, so globals set by Run can be read by a later Eval. Time passes only when a test
// steps the world.
struct ScriptsSeeCore : ::testing::Test {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    GameLauncher* launcher = nullptr;
    LuaModule* module = nullptr;

    void SetUp() override {
        launcher = world->CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
        world->Step(0.1f);
        // The installer list is static and outlives a test, so it is emptied before the shell
        // bindings are added. They must be in place before Initialize for scripts to find Core.
        LuaModule::ClearBindingInstallers();
        LuaModule::AddBindingInstaller([](lua::LuaEnv& env) { RegisterShellBindings(env); });
        // The timer manager is a shared instance and is added by reference, unlike the Lua module,
        // which the module manager creates.
        launcher->ModuleManager()->Add(TimerManager::Instance());
        module = &launcher->ModuleManager()->Add<LuaModule>();
        module->Initialize();
    }
    void TearDown() override {
        // The shared timer manager outlives this world. Resetting it here, while the world and its
        // Lua environment still exist, keeps tasks with Lua callbacks from reaching the next test.
        TimerManager::Instance().ResetForTests();
        LuaModule::ClearBindingInstallers();
    }
    template <typename T>
    T Eval(const std::string& expression) {
        // The added return limits the argument to an expression; statements belong in Run.
        return module->Env()->LoadString("return " + expression).Call<T>();
    }
    void Run(const std::string& chunk) { module->Env()->DoString(chunk); }
};

}  // namespace

TEST_F(ScriptsSeeCore, StringUtls) {
    EXPECT_EQ(Eval<std::string>("Core.StringUtls.GetFormattedInt(1500)"), "1.5K");
    EXPECT_EQ(Eval<std::string>("Core.StringUtls.GetUrlName('a/b/c.png')"), "c");
    EXPECT_EQ(Eval<std::string>("Core.StringUtls.S2Sec(1234)"), "1,234");
    EXPECT_EQ(Eval<std::string>("Core.StringUtls.S2Sec('1234567')"), "1,234,567");
    EXPECT_EQ(Eval<std::string>("Core.StringUtls.ConvertToRomanFromInt(14)"), "XIV");
    // Splitting keeps the empty piece between the two commas, hence the double bar in the joined
    // text.
    EXPECT_EQ(Eval<std::string>("table.concat(Core.StringUtls.SplitString('a,,b', ','), '|')"), "a||b");
    // Empty text counts as an integer here, so scripts cannot use IsInt to reject missing input.
    EXPECT_TRUE(Eval<bool>("Core.StringUtls.IsInt('') and not Core.StringUtls.IsInt('1.5')"));
    EXPECT_TRUE(Eval<bool>("Core.StringUtls.IsNullOrEmpty(nil) and Core.StringUtls.IsNullOrEmpty('')"));
    EXPECT_EQ(Eval<std::string>("Core.StringUtls.GetMD5('abc')"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Eval<int>("Core.StringUtls.TryParseInt('42')"), 42);
    // pcall turns the raised error into false as its first result, which is the value Eval reads.
    EXPECT_FALSE(Eval<bool>("pcall(Core.StringUtls.GetFileName, 'a/b', '//')")) << "a separator is one character";
}

TEST_F(ScriptsSeeCore, EngineExtensionAndEventId) {
    EXPECT_EQ(Eval<int64_t>("Core.EngineExtension.ToLong('12.9')"), 12);
    EXPECT_EQ(Eval<int64_t>("Core.EngineExtension.ToLong('abc')"), 0);
    // Unlike SplitString, ToIntList skips the empty piece, while text that is no number becomes 0:
    // '1,,2,x' gives three entries, not four.
    EXPECT_EQ(Eval<std::string>("table.concat(Core.EngineExtension.ToIntList('1,,2,x', ','), ' ')"), "1 2 0");
    EXPECT_EQ(Eval<int>("Core.EngineExtension.ToInt('17')"), 17);
    EXPECT_TRUE(Eval<bool>("Core.EngineExtension.IsNull(nil) and Core.EngineExtension.IsNotNull(Core.GameLauncher.Instance)"));
    EXPECT_EQ(Eval<std::string>("Core.EngineExtension.GetPath(nil) or 'null'"), "null");
    EXPECT_EQ(Eval<int>("Core.EventId.NETWORK_SOCKET_CONNECT_FAILURE"), 2);
    EXPECT_EQ(Eval<int>("Core.EventId.NETWORK_FORCE_HEART_BEAT"), 3);
}

TEST_F(ScriptsSeeCore, TimerManagerTasksAndYieldUtilsDelays) {
    // The repeat task starts without delay and runs three times, 0.1 seconds apart. The
    // every-frame task returns true on its first run, and the later task count shows that it has
    // ended.
    Run(R"(
        runs = 0
        Core.TimerManager.Instance:AddRepeatTask(0, 0.1, 3, function() runs = runs + 1 end)
        Core.TimerManager.Instance:AddTask(Core.TimerManager.TimerType.EVERY_FRAME, 0, 0, 0, function() frame = true return true end)
        Core.YieldUtils.DelayActionWithOutContext(function() delayed = true end, 0.25)
        stopped = Core.YieldUtils.DelayAction(Core.GameLauncher.Instance, function() never = true end, 0.25)
        Core.YieldUtils.StopDelayAction(Core.GameLauncher.Instance, stopped)
    )");
    world->Step(0.1f);
    EXPECT_TRUE(Eval<bool>("frame"));
    // Only 0.1 of the 0.25 seconds has passed. The six further steps bring it to 0.7, late enough
    // for the delayed action to run and for the stopped one to have run if stopping had failed.
    EXPECT_TRUE(Eval<bool>("delayed == nil"));
    for (int i = 0; i < 6; ++i) world->Step(0.1f);
    EXPECT_EQ(Eval<int>("runs"), 3);
    EXPECT_EQ(TimerManager::Instance().TaskCount(), 0u);
    EXPECT_TRUE(Eval<bool>("delayed"));
    EXPECT_TRUE(Eval<bool>("never == nil"));
    // Stopping the action does not invalidate the handle the script holds.
    EXPECT_TRUE(Eval<bool>("stopped.IsValid"));
}

TEST_F(ScriptsSeeCore, TheLauncherHandsOutItsLuaModule) {
    EXPECT_TRUE(Eval<bool>("Core.GameLauncher.Instance.Lua ~= nil"));
    // SetUp has already called Initialize, so that call alone does not set InitDone.
    EXPECT_FALSE(Eval<bool>("Core.GameLauncher.Instance.Lua.InitDone"));
    Run("Game = { name = 'demo' }");
    // GetTable finds a global by name and hands the script the table itself, so its fields can be
    // read directly.
    EXPECT_EQ(Eval<std::string>("Core.GameLauncher.Instance.Lua:GetTable('Game').name"), "demo");
}
