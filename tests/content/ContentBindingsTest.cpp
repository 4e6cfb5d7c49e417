/*
 * Checks what Lua scripts see of assets, pools, web requests and device facts. SetUp registers
 * both sets of bindings in one Lua environment; a test then runs a script whose callbacks write
 * into the global table seen, steps the rig and reads the table back with Eval. Asset loads are
 * expected to finish within one Step, while web requests go to a local server in their own time
 * and are awaited with StepUntil. The last test runs the demo script through the same bindings.
 */
#include "content/ContentBindings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "content/MediaUtils.h"
#include "content/Pool.h"
#include "content/ResourceModule.h"
#include "content/UResourceManagerRig.h"
#include "content/WebRequestManager.h"
#include "engine/http/LocalHttpServer.h"
#include "engine/lua/LuaEnv.h"
#include "shell/GameLauncher.h"

using namespace horde;
using namespace horde::content;
using horde::engine::LogCapture;
using namespace horde::test;

namespace {

// The runner names the source folder; __FILE__ may be relative to the build folder.
std::filesystem::path SourceRoot() {
    if (const char* dir = std::getenv("HORDE_SOURCE_DIR")) return dir;
    // The three steps up strip the file name, then content, then tests, which leaves the source
    // root.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}
// Computed before main runs, so HORDE_SOURCE_DIR has to be set when the program is started;
// setting it inside a test comes too late.
const std::filesystem::path kDemoScript = SourceRoot() / "demo/Assets/GameAsset/Lua/Demo/ContentDemo.lua.txt";

class ContentBindingsTest : public testing::Test, protected UResourceManagerRig {
protected:
    void SetUp() override {
        RegisterContentBindings(env);
        RegisterWebBindings(env);
        // The table is global so that callbacks, which run after their script has returned, and
        // the separate chunks made by Eval all reach the same one.
        env.DoString("seen = {}");
    }
    template <typename T = std::string>
    T Eval(const std::string& expression) {
        // An entry that no callback has written is nil and reads as false for bool; the checks
        // that a callback did not run rest on this.
        return env.LoadString("return " + expression).Call<T>();
    }
    // The condition is a Lua expression, tested before each step, so one that already holds costs
    // no step. The short sleep gives the server time to answer, and false means that the time ran
    // out.
    bool StepUntil(const std::string& condition, double seconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!Eval<bool>(condition)) {
            if (std::chrono::steady_clock::now() > end) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Members are destroyed in reverse order, so the Lua environment outlives the module and any
    // script callbacks it still keeps.
    lua::LuaEnv env;
    ResourceModule module;
};

TEST_F(ContentBindingsTest, ScriptsLoadShareAndAbortThroughTheAssetManager) {
    // The address and the callback together name the load to abort, which is why dropped is kept
    // in a local: a second function with the same body would be another value.
    env.DoString(std::string(R"(
        local M = Core.UResourceManager
        M.LoadAsset(")") + kTextA + R"(", function(r) seen.untyped = r.Result.text .. "/" .. tostring(r.error) end)
        M.LoadAsset("TextAsset", ")" + kTextB + R"(", function(r) seen.typed = r.Result.text end)
        M.LoadAsset("Foo", ")" + kTextB + R"(", function(r) seen.foo = true end)
        local dropped = function(r) seen.dropped = true end
        M.LoadAsset(")" + kIcon + R"(", dropped)
        seen.loading = M.LoadingCount
        M.AbortLoadAsset(")" + kIcon + R"(", dropped)
        seen.afterAbort = M.LoadingCount
        M.LoadAsset(")" + kUnknown + R"(", function(r) seen.failed = r.error ~= nil end)
    )");
    Step();
    EXPECT_EQ(Eval("seen.untyped"), "alpha/nil");
    EXPECT_EQ(Eval("seen.typed"), "beta");
    // The two texts and the icon are counted; the load with the type name Foo is not, and its
    // callback does not run. Aborting the icon then leaves 2.
    EXPECT_EQ(Eval<int>("seen.loading"), 3);
    EXPECT_EQ(Eval<int>("seen.afterAbort"), 2);
    EXPECT_FALSE(Eval<bool>("seen.dropped"));
    EXPECT_FALSE(Eval<bool>("seen.foo"));
    EXPECT_TRUE(Eval<bool>("seen.failed"));
    EXPECT_EQ(Eval<double>(std::string("Core.UResourceManager.GetAssetLoadingPercentComplete('") + kTextA + "')"), 1.0);
    EXPECT_EQ(Eval(std::string("Core.UResourceManager.LoadAssetSync('") + kIcon + "').kind"), "texture");

    // A list object is the request's key; releasing it through the same object works.
    env.DoString(std::string("list = Core.AssetList.New({'") + kTextA + "', '" + kIcon +
                 "'}) Core.UResourceManager.LoadAssetList(list, function(r) seen.list = #r.Results end)");
    Step();
    EXPECT_EQ(Eval<int>("seen.list"), 2);
    env.DoString("Core.UResourceManager.ReleaseAssets(list)");
    // The key is read from the script's list and asked for on the C++ side, so both sides have to
    // agree on it.
    EXPECT_FALSE(UResourceManager::IsLoaded(Eval("list.Key")));
}

TEST_F(ContentBindingsTest, TypedLoadersHandTheScriptsTheirKindAndUserData) {
    // LoadTexture with a callback answers during a later step, but without one it returns the
    // texture at once. User data is optional: only the prefab load passes a value, and its
    // callback gets it as the second argument.
    env.DoString(std::string(R"(
        local R = Core.ResourceModule.Instance
        R:LoadPrefabAsset(")") + kCube + R"(", function(t, ud) seen.prefab = t.root.name .. ":" .. ud end, "hero", Core.NSPMemoryType.Scene)
        R:LoadSprite(")" + kAtlasUi + R"(", "moon", function(s, ud) seen.sprite = s.name end)
        R:LoadTextAsset(")" + kTextA + R"(", function(text, ud) seen.text = text end)
        R:LoadTexture(")" + kIcon + R"(", function(t, ud) seen.width = t.width end)
        seen.syncHeight = R:LoadTexture(")" + kIcon + R"(").height
        seen.syncText = R:LoadTextSync(")" + kTextB + R"(").text
    )");
    Step();
    EXPECT_EQ(Eval("seen.prefab"), "Cube:hero");
    EXPECT_EQ(Eval("seen.sprite"), "moon");
    EXPECT_EQ(Eval("seen.text"), "alpha");
    EXPECT_EQ(Eval<int>("seen.width"), 4);
    EXPECT_EQ(Eval<int>("seen.syncHeight"), 4);
    EXPECT_EQ(Eval("seen.syncText"), "beta");
}

TEST_F(ContentBindingsTest, ScriptsUseBothPools) {
    // rawequal compares the Lua values themselves and ignores any __eq, so a recycled object has
    // to come back as the very same value, which scripts need when they use objects as table keys.
    env.DoString(std::string(R"(
        local R = Core.ResourceModule.Instance
        local a = R:LoadPrefabSync(")") + kCube + R"(")
        R:RecyclePrefab(a, true)
        seen.same = rawequal(R:LoadPrefabSync(")" + kCube + R"("), a)
        local template = R:LoadPrefabAssetSync(")" + kCube + R"(")
        local P = Core.UsedObjectPool
        P.CreatePool(template.root, 2)
        local s = P.Spawn(template.root, nil, 1, 2, 3)
        seen.name = s.name
        seen.spawned = P.CountSpawned(template.root)
        Core.UsedObjectPoolExtensions.Recycle(s)
        seen.pooled = Core.UsedObjectPoolExtensions.CountPooled(template.root)
    )");
    EXPECT_TRUE(Eval<bool>("seen.same"));
    EXPECT_EQ(Eval("seen.name"), "Cube(Spawn)");
    EXPECT_EQ(Eval<int>("seen.spawned"), 1);
    // The pool begins with 2 objects, Spawn takes one and Recycle returns it: 2 - 1 + 1 = 2.
    EXPECT_EQ(Eval<int>("seen.pooled"), 2);
}

TEST_F(ContentBindingsTest, ScriptsMakeWebRequestsAndReadDeviceFacts) {
    LocalHttpServer server;
    env.SetGlobal("base", server.Url());
    // The callbacks look at req.isDone before they record anything, so a call made while a request
    // is still running leaves no entry.
    env.DoString(R"(
        local W = Core.WebRequestManager.Instance
        W:Get(base .. "/echo/get?k=v", function(req, hasError, ud)
            if req.isDone then seen.get = req.responseCode .. ":" .. ud end
        end, 0, 5, "ud")
        local form = Core.WebRequestUtil.Post(base .. "/echo/form", {b = "2 2", a = "1", [3] = "skipped", n = 4})
        form:SetRequestHeader("X-Game", "horde")
        seen.refused = form:SetRequestHeader("X-Bad", "a\r\nX-Injected: 1")
        W:Request(form, function(req, hasError) if req.isDone then seen.form = req.text end end)
        W:Post(base .. "/echo/text", "raw body", function(req) if req.isDone then seen.text = req.text end end)
        W:LoadMultimedia(base .. "/echo/audio", Core.AudioType.WAV, function(req)
            if req.isDone then seen.audio = req.responseCode end
        end)
        Core.MediaUtils.SetPlatform("android")
        seen.platform = Core.MediaUtils.GetPlatform()
        seen.version = Core.MediaUtils.GetVersionCode()
    )");
    // In Lua the chain of and yields its last value or the first nil, so the comparison is needed
    // to turn it into a boolean.
    ASSERT_TRUE(StepUntil("(seen.get and seen.form and seen.text and seen.audio) ~= nil"));
    EXPECT_EQ(Eval<int>("seen.audio"), 200);
    EXPECT_EQ(Eval("seen.get"), "200:ud");
    // The value holds a line break, which would start a header of its own. The setter answers
    // false, the request is still sent, and the echo further down shows that no such header
    // arrived.
    EXPECT_FALSE(Eval<bool>("seen.refused"));
    auto form = nlohmann::json::parse(Eval("seen.form"));
    // Only pairs of strings are sent: [3] is left out for its key and n for its number value. The
    // fields are sorted by name, as a Lua table has no fixed order, and the space becomes %20.
    EXPECT_EQ(form["body"], "a=1&b=2%202");
    EXPECT_EQ(form["headers"]["x-game"], "horde");
    EXPECT_FALSE(form["headers"].contains("x-injected"));
    EXPECT_EQ(nlohmann::json::parse(Eval("seen.text"))["body"], "raw body");
    EXPECT_EQ(Eval("seen.platform"), "android");
    EXPECT_FALSE(Eval("seen.version").empty());
    // The script has changed the platform through a static setter, so the state is put back for
    // the tests that follow.
    MediaUtils::ResetForTests();
}

TEST_F(ContentBindingsTest, TheLauncherHandsOutItsResourceModule) {
    auto* launcher = world.CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
    Step();
    // The fixture has a ResourceModule of its own, so comparing addresses shows that the launcher
    // hands out the one registered with it.
    ResourceModule& registered = launcher->ModuleManager()->Add<ResourceModule>();
    env.SetGlobal("launcher", launcher);
    EXPECT_EQ(env.LoadString("return launcher.Resource").Call<ResourceModule*>(), &registered);
}

TEST_F(ContentBindingsTest, TheDemoScriptRunsItsThreeSteps) {
    LocalHttpServer server;
    env.AddLoader([](std::string& path) -> std::optional<std::string> {
        // An empty result passes the name on to the next loader. For the demo, path is also
        // rewritten to the real file, so that Lua can name it in its messages.
        if (path != "Demo.ContentDemo") return std::nullopt;
        std::string text = ReadFile(kDemoScript);
        path = kDemoScript.string();
        return text;
    });
    env.SetGlobal("url", server.Url("/echo/demo"));
    env.DoString(std::string("ContentDemo = require 'Demo.ContentDemo' ContentDemo.Run({textAddress = '") + kTextA +
                 "', prefabAddress = '" + kCube + "', poolSize = 2, url = url})");
    ASSERT_TRUE(StepUntil("ContentDemo.finished"));
    std::vector<std::string> lines = Eval<std::vector<std::string>>("ContentDemo.lines");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "pool: 2 spawned, 0 parked");
    EXPECT_EQ(lines[1], "pool: 2 parked after recycling");
    EXPECT_EQ(lines[2], "pool: Cube(Spawn) came back first (first in, first out)");
    EXPECT_EQ(lines[3], std::string("loader: 5 characters of ") + kTextA);
    // What follows depends on the server's reply, so only the start is compared; rfind from
    // position 0 is a prefix test.
    EXPECT_EQ(lines[4].rfind("web: 200, ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "all done");
}

}  // namespace
