/*
 * Runs LuaModule against small content folders written for each test: preloading the script texts,
 * requiring them, starting Main and forwarding the frame hooks. A test adds its scripts, then Boot
 * writes the content, starts the world and the assets and initializes the module, and
 * LoadLuaScripts runs Main and its Start. The preload needs a step of the world to complete, so a
 * test chooses by stepping or not whether the cache is filled before the scripts start. Results
 * are read back from globals the scripts set.
 */
#include "script/LuaModule.h"

#include <gtest/gtest.h>

#include <list>
#include <thread>

#include "engine/assets/AssetSystem.h"
#include "engine/assets/TempContent.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "script/LuaManager.h"
#include "script/ShellBindings.h"
#include "shell/GameLauncher.h"

using namespace horde;
using LoadStateType = GameStateMachine::LoadStateType;

namespace {

// Each hook logs its name and its arguments, formatted to fixed decimals so that floats compare as
// text. LateUpdate is left undefined, which lets a test show that a missing hook is skipped.
const char* kMain = R"(
    calls = {}
    function Start() calls[#calls + 1] = "Start" end
    function Update(dt, real) calls[#calls + 1] = string.format("Update %.1f %.1f", dt, real) end
    function FixedUpdate(step) calls[#calls + 1] = string.format("FixedUpdate %.2f", step) end
    function OnApplicationQuit() calls[#calls + 1] = "Quit" end
    Game = { name = "demo" }
    return true
)";

// Scripts have to be added before Boot, which writes the content folder and initializes the module
// at once.
struct LuaModuleFixture : ::testing::Test {
    test::TempContent content{"luamodule"};
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::AssetSystem> assets;
    GameLauncher* launcher = nullptr;
    std::unique_ptr<LuaModule> module;

    void AddScript(const std::string& modulePath, const std::string& text) {
        std::string address = LuaModule::ScriptAddress(modulePath);
        // content.Add gets a bare character pointer, so the text is kept here for as long as the
        // fixture lives. A list never moves its elements, so the pointers stay valid as more
        // scripts are added; a growing vector could move them.
        scripts_.push_back(text);
        content.Add(address, address, "text", scripts_.back().c_str(), {"kz-lua"});
    }
    void Boot() {
        content.Write();
        world = std::make_unique<engine::World>();
        assets = std::make_unique<engine::AssetSystem>(engine::AssetSystemDef{.contentFolder = content.folder()});
        assets->InitializeAsync().WaitForCompletion();
        launcher = world->CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
        world->Step(0.1f);  // the launcher starts its state machine
        // The installers are static and outlast a module, so those of an earlier test are cleared
        // before the shell bindings are added. They have to be in place before Initialize.
        LuaModule::ClearBindingInstallers();
        LuaModule::AddBindingInstaller([](lua::LuaEnv& env) { RegisterShellBindings(env); });
        module = std::make_unique<LuaModule>();
        module->Initialize();
    }
    std::vector<std::string> Calls() {
        std::vector<std::string> out;
        lua::LuaTable calls = module->GetTable("calls");
        for (lua_Integer i = 1; i <= calls.Length(); ++i) out.push_back(calls.Get<std::string>(i));
        return out;
    }
    void TearDown() override {
        // The module goes first, while the world and the assets it works with still exist.
        module.reset();
        LuaModule::ClearBindingInstallers();
    }

private:
    std::list<std::string> scripts_;
};

}  // namespace

// Dots in a module path become folders, while the cache key keeps just the file name without
// ".txt". "A.Util" and "B.Util" therefore have different addresses but the same key "Util.lua",
// which the cache tests below build on.
TEST(LuaModuleNames, PathsKeysAndLastNames) {
    EXPECT_EQ(LuaModule::ScriptAddress("Battle.Main"), "Assets/GameAsset/Lua/Battle/Main.lua.txt");
    EXPECT_EQ(LuaModule::CacheKey("Assets/GameAsset/Lua/Battle/Main.lua.txt"), "Main.lua");
    EXPECT_EQ(LuaModule::GetLastPathName("a.b.c"), "c");
    EXPECT_EQ(LuaModule::GetLastPathName("abc"), "abc");
}

TEST_F(LuaModuleFixture, StartsTheScriptsBindsHooksAndMovesToLogin) {
    AddScript("Main", kMain);
    Boot();
    module->Update(0.1f, 1.0f);  // before the scripts start: nothing happens
    module->FixedUpdate();
    EXPECT_FALSE(module->InitDone());
    module->LoadLuaScripts(nullptr);
    EXPECT_TRUE(module->InitDone());
    EXPECT_EQ(launcher->StateMachine()->CurrentType(), LoadStateType::Login);
    module->Update(0.5f, 2.0f);
    module->FixedUpdate();
    module->LateUpdate();  // not defined by the script: skipped
    module->OnApplicationQuit();
    // The early Update(0.1f, 1.0f) has no line, so calls made before the scripts start are dropped
    // and not saved up for later.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Start", "Update 0.5 2.0", "FixedUpdate 0.02", "Quit"}));
    EXPECT_EQ(LuaModule::GameLua().Get<std::string>("name"), "demo");
    EXPECT_EQ(script::LuaManager::Instance().LuaEnv, module->Env());
}

TEST_F(LuaModuleFixture, ScriptsReachTheLauncherThroughCore) {
    AddScript("Main", R"(
        function Start()
            local sm = Core.GameLauncher.Instance.StateMachine
            sm:ChangeState(Core.GameStateMachine.LoadStateType.InitScript)
            state = sm.CurrentStateType
        end)");
    // Start copies the state into a global while it runs, because a successful LoadLuaScripts
    // leaves the launcher in Login and the state set by the script could not be seen afterwards.
    // The 1 is the number of InitScript.
    Boot();
    module->LoadLuaScripts(nullptr);
    EXPECT_EQ(module->Env()->GetGlobal<int>("state"), 1);
}

// The three Util files share the key "Util.lua", so a cached text could be handed to the wrong
// require. The key is left out of the cache altogether, and each require loads from its full
// address.
TEST_F(LuaModuleFixture, SameFileNameInTwoFoldersIsNeverCachedAndEachLoadsItsOwnText) {
    AddScript("Main", R"(
        function Start() a = require("A.Util"); b = require("B.Util"); c = require("C.Util") end)");
    AddScript("A.Util", "return 'a'");
    AddScript("B.Util", "return 'b'");
    AddScript("C.Util", "return 'c'");  // a third copy must not win either
    Boot();
    world->Step(0.1f);  // the preload completes
    ASSERT_TRUE(module->PreloadDone());
    EXPECT_EQ(module->CachedScriptCount(), 1u);  // Main.lua only
    module->LoadLuaScripts(nullptr);
    EXPECT_EQ(module->Env()->GetGlobal<std::string>("a"), "a");
    EXPECT_EQ(module->Env()->GetGlobal<std::string>("b"), "b");
    EXPECT_EQ(module->Env()->GetGlobal<std::string>("c"), "c");
}

TEST_F(LuaModuleFixture, AModulePathNamingNoScriptIsNotFoundEvenWhenItsFileNameIsCached) {
    AddScript("Main", R"(
        function Start()
            found = require("A.Util")
            ok, err = pcall(require, "B.Util")   -- no such script: only A/Util.lua.txt exists
            ok2 = pcall(require, "Util")
        end)");
    // There is one Util file this time, so its text is cached under "Util.lua". Requiring "B.Util"
    // leads to the same key, but the address B/Util.lua.txt does not exist, so a hit on the key
    // alone must not count. Plain "Util" fails for the same reason.
    AddScript("A.Util", "return 'a'");
    Boot();
    world->Step(0.1f);
    ASSERT_TRUE(module->PreloadDone());
    ASSERT_EQ(module->CachedScriptCount(), 2u);  // Main.lua and Util.lua
    module->LoadLuaScripts(nullptr);
    lua::LuaEnv& env = *module->Env();
    EXPECT_EQ(env.GetGlobal<std::string>("found"), "a");
    EXPECT_FALSE(env.GetGlobal<bool>("ok"));
    EXPECT_NE(env.GetGlobal<std::string>("err").find("module 'B.Util' not found"), std::string::npos)
        << env.GetGlobal<std::string>("err");
    EXPECT_FALSE(env.GetGlobal<bool>("ok2"));
}

TEST_F(LuaModuleFixture, RequireBeforeThePreloadCompletesUsesTheSynchronousLoad) {
    AddScript("Main", kMain);
    Boot();
    // Boot doesn't step the world after Initialize, so the preload is still open here and Main
    // can't come from the cache.
    EXPECT_FALSE(module->PreloadDone());
    module->LoadLuaScripts(nullptr);
    EXPECT_EQ(Calls().front(), "Start");
}

TEST_F(LuaModuleFixture, ErrorInMainPropagatesAndTheStateStays) {
    AddScript("Main", "error('broken main')");
    Boot();
    EXPECT_THROW(module->LoadLuaScripts(nullptr), std::exception);
    // The move to Login comes after the scripts have started, so an error in Main leaves the
    // launcher where it was.
    EXPECT_EQ(launcher->StateMachine()->CurrentType(), LoadStateType::InitScript);
}

TEST_F(LuaModuleFixture, MissingScriptFailsTheRequire) {
    AddScript("Main", "function Start() require('Nowhere') end");
    Boot();
    // The failing require sits inside Start, so the error has to pass through the script call and
    // still name the module when it reaches C++.
    try {
        module->LoadLuaScripts(nullptr);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Nowhere"), std::string::npos) << e.what();
    }
}

namespace {
// Stands for the content update: Commit switches to another content folder.
struct SwitchTo : engine::CatalogUpdateProvider {
    std::filesystem::path folder;
    explicit SwitchTo(std::filesystem::path f) : folder(std::move(f)) {}
    // The session starts on the shipped content, so the old scripts are the ones preloaded first.
    // The update functions report nothing to fetch; Commit alone makes the change.
    engine::ContentLocation ActiveContent(const engine::ContentLocation& shipped) override { return shipped; }
    engine::Outcome<std::vector<std::string>> CheckForUpdates() override { return std::vector<std::string>{}; }
    engine::Outcome<std::vector<engine::ResourceLocator>> UpdateCatalogs(const std::vector<std::string>&) override {
        return std::vector<engine::ResourceLocator>{};
    }
    engine::Outcome<int64_t> DownloadSize(const std::vector<std::string>&) override { return int64_t{0}; }
    engine::Outcome<void> Download(const std::vector<std::string>&, const std::function<bool(float)>&) override { return {}; }
    engine::Outcome<engine::ContentLocation> Commit() override {
        return engine::ContentLocation{folder / "catalog.json", {folder}};
    }
    void Discard() override {}
};
}  // namespace

// Repeats the steps of Boot by hand, because the update provider has to be set before the assets
// initialize and the commit has to fall between Initialize and the first step that would complete
// the preload.
TEST_F(LuaModuleFixture, ChangedContentDropsThePreloadedTextsAndTheScriptsStartOnTheNewOnes) {
    AddScript("Main", "function Start() version = 'old' end");
    test::TempContent updated{"luamodule-updated"};
    const char* newMain = "function Start() version = 'new' end";
    updated.Add(LuaModule::ScriptAddress("Main"), LuaModule::ScriptAddress("Main"), "text", newMain, {"kz-lua"}).Write();
    content.Write();
    world = std::make_unique<engine::World>();
    assets = std::make_unique<engine::AssetSystem>(engine::AssetSystemDef{.contentFolder = content.folder()});
    assets->SetUpdateProvider(std::make_shared<SwitchTo>(updated.folder()));
    assets->InitializeAsync().WaitForCompletion();
    launcher = world->CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
    world->Step(0.1f);
    module = std::make_unique<LuaModule>();
    module->Initialize();  // the preload of the old texts is under way...
    ASSERT_TRUE(static_cast<bool>(assets->CommitCatalogUpdate()));  // ...when the update switches the content
    for (int i = 0; i < 3; ++i) world->Step(0.1f);
    ASSERT_TRUE(module->PreloadDone());
    // Old and new text share the key "Main.lua", so the count alone doesn't tell which one is
    // cached. The version read at the end does.
    EXPECT_EQ(module->CachedScriptCount(), 1u);  // the old preload's texts never joined the cache
    module->LoadLuaScripts(nullptr);
    EXPECT_EQ(module->Env()->GetGlobal<std::string>("version"), "new");
}

TEST_F(LuaModuleFixture, AnIdleFrameForcesNoCollectionAndTheEnvironmentIsTickedEveryMinuteOfGameTime) {
    // Clears what earlier tests left in the shared bridge, such as the time of the last tick,
    // which would shift the minute measured below.
    script::LuaManager::Instance().Reset();
    // The inner table is referenced only by a weak value, so a collection that reaches it clears
    // weak[1]. That makes it a probe for whether the collector ran.
    AddScript("Main", "function Start() weak = setmetatable({}, { __mode = 'v' }) weak[1] = {} end");
    Boot();
    module->LoadLuaScripts(nullptr);
    lua::LuaEnv& env = *module->Env();
    // Idle frames allocate nothing, so the interpreter's own collector has no reason to run; a
    // collection step forced every frame would have swept the garbage long before this.
    for (int frame = 0; frame < 3000; ++frame) module->Update(0.02f, 0.02f * static_cast<float>(frame));
    // The loop above passes times up to 59.98 to Update but never steps the world, so the game
    // clock stands still and no environment tick falls due.
    EXPECT_TRUE(env.LoadString("return weak[1] ~= nil").Call<bool>());

    auto table = std::make_unique<lua::LuaTable>(env.NewTable());
    // A handle released on another thread waits in the environment until its next tick, so the
    // pending count shows whether Update ticked it: still 1 at 30 seconds, 0 once the world's
    // clock is past 61.
    std::thread([t = std::move(table)]() mutable { t.reset(); }).join();
    while (world->time().time < 30.0f) world->Step(0.25f);
    module->Update(0.25f, 30.0f);
    EXPECT_EQ(env.PendingReleases(), 1u) << "ticked before its minute";
    while (world->time().time <= 61.0f) world->Step(0.25f);
    module->Update(0.25f, 61.0f);
    EXPECT_EQ(env.PendingReleases(), 0u) << "not ticked after a minute of game time";
}

TEST_F(LuaModuleFixture, PrintGoesToTheLog) {
    AddScript("Main", "function Start() print('hello', 42) end");
    Boot();
    // Set up after Boot, so it captures what is logged while the scripts load and start. As in
    // standard Lua, print joins its arguments with a tab and turns 42 into text.
    engine::LogCapture log;
    module->LoadLuaScripts(nullptr);
    EXPECT_TRUE(log.Contains("hello\t42"));
}
