/*
 * Runs small chunks through a script environment and checks what native code can observe of it:
 * module lookup, error text, the refusal of binary chunks, the lifetime of native references and
 * the metatable flag on the globals. Chunks go in through DoString directly or through the Eval
 * and ErrorOf helpers. Each test builds its own LuaEnv, so a global set by one chunk is there for
 * later chunks of that test and for no other test. Some tests end by checking that the Lua stack
 * is back at zero, because a leaked slot would not show in the results.
 */
#include "engine/lua/LuaEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "LuaTestUtil.h"

namespace horde::lua {
namespace {

using test::ErrorOf;
using test::Eval;

TEST(LuaEnv, RequireReachesOnlyPreloadAndOurLoaders) {
    LuaEnv env;
    // Stock Lua installs four searchers. Two means that the ones probing for Lua and C files are
    // gone.
    EXPECT_EQ(Eval<int>(env, "#package.searchers"), 2);
    EXPECT_TRUE(Eval<bool>(env, "package.loadlib == nil and package.path == '' and package.cpath == ''"));
    const std::string error = ErrorOf(env, "require 'some.module'");
    EXPECT_NE(error.find("module 'some.module' not found"), std::string::npos) << error;
    EXPECT_NE(error.find("no content script 'some.module'"), std::string::npos) << error;
    // The stock file searchers add a "no file" line for each path they try, so its absence shows
    // that none was tried.
    EXPECT_EQ(error.find("no file"), std::string::npos) << "a file searcher was consulted: " << error;

    env.DoString("package.preload.pre = function() return 'preloaded' end");
    EXPECT_EQ(Eval<std::string>(env, "require 'pre'"), "preloaded");
}

TEST(LuaEnv, LoadersAreAskedInOrderAndNameTheChunk) {
    LuaEnv env;
    std::map<std::string, std::string> scripts{
        {"Battle.Main", "local M = {} function M.where() error('here') end return M"},
        {"Main", "return { name = ... }"},
    };
    int asked = 0;
    // Returning nullopt passes the request on to the next loader. The counter shows how often a
    // require got as far as the loaders.
    env.AddLoader([&](std::string&) -> std::optional<std::string> {
        ++asked;
        return std::nullopt;
    });
    env.AddLoader([&](std::string& path) -> std::optional<std::string> {
        auto it = scripts.find(path);
        if (it == scripts.end()) return std::nullopt;
        // The path parameter works in both directions: what is written back here becomes the chunk
        // name, which the position check at the end of the test relies on.
        path = "Assets/GameAsset/Lua/" + path + ".lua.txt";
        return it->second;
    });
    EXPECT_EQ(Eval<std::string>(env, "require('Main').name"), "Main");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(Eval<bool>(env, "require('Main') == require('Main')"));  // loaded once
    // The second and third require find Main in package.loaded, so no loader is asked again.
    EXPECT_EQ(asked, 1);
    // A search from position 0 with rfind can match only at the start, so a result of 0 means the
    // message begins with the rewritten path.
    EXPECT_EQ(
        ErrorOf(env, "require('Battle.Main').where()").rfind("Assets/GameAsset/Lua/Battle.Main.lua.txt:1: here", 0),
        0u);
}

TEST(LuaEnv, LoaderFailureSurfacesAsTheRequireError) {
    LuaEnv env;
    env.AddLoader([](std::string& path) -> std::optional<std::string> {
        // One loader covers both ways to fail: source that does not compile, and a C++ exception
        // that has to pass through require as a script error.
        if (path == "Broken") return std::string("return {");
        throw std::runtime_error("asset not found: " + path);
    });
    EXPECT_NE(ErrorOf(env, "require 'Missing'").find("asset not found: Missing"), std::string::npos);
    EXPECT_NE(ErrorOf(env, "require 'Broken'").find("error loading module 'Broken'"), std::string::npos);
    // The failed require leaves the environment usable.
    EXPECT_EQ(Eval<int>(env, "1 + 1"), 2);
}

TEST(LuaEnv, DoStringReturnsResultsAndRaisesScriptErrors) {
    LuaEnv env;
    // The nil in the middle must keep its slot, otherwise 4.5 would move to index 2 and the size
    // would be 3.
    auto results = env.DoString("return 1, 'two', nil, 4.5");
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[0], LuaValue(1));
    EXPECT_EQ(results[1], LuaValue("two"));
    EXPECT_TRUE(results[2].IsNil());
    EXPECT_EQ(results[3], LuaValue(4.5));

    try {
        env.DoString("local function inner() error('boom') end\ninner()", "chunk");
        FAIL() << "expected a LuaException";
    } catch (const LuaException& e) {
        EXPECT_EQ(e.Message(), "[string \"chunk\"]:1: boom");
        EXPECT_NE(e.Traceback().find("inner"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("stack traceback:"), std::string::npos);
    }
    EXPECT_NE(ErrorOf(env, "return +").find("unexpected symbol"), std::string::npos);
    // A table carries no message text, so its type is reported instead.
    EXPECT_EQ(ErrorOf(env, "error({})"), "(error object is a table value)");
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST(LuaEnv, BinaryChunksAreRefused) {
    LuaEnv env;
    const auto dumped = Eval<std::string>(env, "string.dump(function() return 1 end)");
    EXPECT_THROW(env.DoString(dumped), LuaException);
}

TEST(LuaEnv, ScriptsTurnOnlyTextIntoCode) {
    LuaEnv env;
    // The damaged chunk keeps the first 24 bytes of a real dump and goes on with 64 bytes of 255.
    // Undumping it would read nonsense, so the refusal has to come before that.
    env.DoString("dumped = string.dump(function() return 1 end)"
                 " damaged = dumped:sub(1, 24) .. string.rep('\\255', 64)");
    // The forms differ in how they reach load: default mode, binary mode asked for by name, an
    // extra environment argument, and a reader function that delivers the bytes piecewise.
    for (const char* chunk : {
             "return load(dumped)",
             "return load(dumped, 'x', 'b')",
             "return load(dumped, 'x', 'bt', {})",
             "return load(damaged, 'x', 'b')",
             "local done return load(function() if done then return nil end done = true return damaged end, 'x', 'b')",
         }) {
        const auto results = env.DoString(chunk);
        // A failing load returns nil and a message instead of raising, hence two results and no
        // exception.
        ASSERT_EQ(results.size(), 2u) << chunk;
        EXPECT_TRUE(results[0].IsNil()) << chunk;
        ASSERT_TRUE(results[1].Is<std::string>()) << chunk;
        EXPECT_NE(results[1].TryGet<std::string>()->find("binary chunk"), std::string::npos) << chunk;
    }
    EXPECT_TRUE(Eval<bool>(env, "loadfile == nil and dofile == nil"));
    // Text still loads, in every form.
    EXPECT_EQ(Eval<int>(env, "load('return 7')()"), 7);
    EXPECT_EQ(Eval<int>(env, "load('return x', 'c', 'bt', {x = 5})()"), 5);
    // A nil mode must not drop the argument after it: x is still looked up in the given table and
    // gives 6.
    EXPECT_EQ(Eval<int>(env, "load('return x', 'c', nil, {x = 6})()"), 6);
}

TEST(LuaEnv, ReferencesDroppedOffTheMainThreadAreReleasedAtTheTick) {
    LuaEnv env;
    // A table with weak values watches its entry without keeping it alive, so weak[1] turns nil
    // once the last strong reference is gone and a collection has run.
    env.DoString("weak = setmetatable({}, { __mode = 'v' }) held = {} weak[1] = held");
    auto table = std::make_unique<LuaTable>(env.GetGlobal<LuaTable>("held"));
    env.DoString("held = nil collectgarbage()");
    EXPECT_TRUE(Eval<bool>(env, "weak[1] ~= nil")) << "the native reference keeps the table alive";

    // The reference dies on the other thread, where the Lua state must not be touched, so its
    // release is only queued. The join makes sure that it is queued before the count is read.
    std::thread([t = std::move(table)]() mutable { t.reset(); }).join();
    EXPECT_EQ(env.PendingReleases(), 1u);
    env.DoString("collectgarbage()");
    EXPECT_TRUE(Eval<bool>(env, "weak[1] ~= nil")) << "nothing is released before the tick";

    // Tick drains the queue on the environment's own thread. The table is then merely collectable,
    // which is why a collection still follows.
    env.Tick();
    EXPECT_EQ(env.PendingReleases(), 0u);
    env.DoString("collectgarbage()");
    EXPECT_TRUE(Eval<bool>(env, "weak[1] == nil"));
}

TEST(LuaEnv, MainThreadDropsReleaseAtOnce) {
    LuaEnv env;
    env.DoString("weak = setmetatable({}, { __mode = 'v' }) weak[1] = {}");
    { LuaTable t = Eval<LuaTable>(env, "weak[1]"); }
    // The reference ended with the scope above and Tick is not called, so the table must already
    // be collectable here.
    env.DoString("collectgarbage()");
    EXPECT_TRUE(Eval<bool>(env, "weak[1] == nil"));
    EXPECT_EQ(env.PendingReleases(), 0u);
}

TEST(LuaEnv, ReferencesMayOutliveTheEnvironment) {
    LuaTable table;
    LuaFunction function;
    {
        LuaEnv env;
        table = env.NewTable();
        function = env.LoadString("return 1");
    }
    // Destroying the environment empties the references that are still around. They report no
    // state, and a call throws instead of reaching into a closed one.
    EXPECT_EQ(table.State(), nullptr);
    EXPECT_THROW(function.Call<int>(), LuaTypeError);
    LuaTable copy = table;  // copying a dead reference gives an empty one
    EXPECT_TRUE(copy.IsNil());
}

TEST(LuaEnv, ReferencesRefuseAnotherEnvironment) {
    LuaEnv a;
    LuaEnv b;
    LuaTable t = a.NewTable();
    // A reference has meaning only in the state that made it. The stack check afterwards shows
    // that the refusal left nothing half pushed in b.
    EXPECT_THROW(b.SetGlobal("t", t), LuaTypeError);
    EXPECT_EQ(lua_gettop(b.State()), 0);
}

TEST(LuaEnv, GlobalsReadThroughAFailingMetatableRaiseInsteadOfAborting) {
    LuaEnv env;
    // An error raised outside a protected call ends in Lua's panic function and aborts the
    // process, so a native read of a global has to run protected.
    env.DoString("setmetatable(_G, { __index = function(_, k) error('undeclared global ' .. k) end })");
    try {
        env.GetGlobal<LuaValue>("Nope");
        FAIL() << "expected a LuaException";
    } catch (const LuaException& e) {
        EXPECT_NE(e.Message().find("undeclared global Nope"), std::string::npos);
    }
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST(LuaEnv, KnowsWhetherTheGlobalsHaveAMetatable) {
    LuaEnv env;
    EXPECT_FALSE(env.GlobalsMayHaveMetatable());
    // The call goes through a local alias, so noticing it cannot depend on the global name
    // setmetatable being used.
    env.DoString("local set = setmetatable set(_G, {})");
    EXPECT_TRUE(env.GlobalsMayHaveMetatable());
    env.DoString("debug.setmetatable(_G, nil)");
    EXPECT_FALSE(env.GlobalsMayHaveMetatable());
    env.DoString("setmetatable({}, {}) debug.setmetatable(1, nil)");  // other targets leave it alone
    EXPECT_FALSE(env.GlobalsMayHaveMetatable());
    // The wrapped functions keep their results and their errors.
    EXPECT_TRUE(Eval<bool>(env, "(function() local t = {} return setmetatable(t, {}) == t end)()"));
    env.DoString("setmetatable(_G, { __metatable = 'locked' })");
    // The __metatable field makes setmetatable refuse the change. The failed call must leave the
    // flag set, since the metatable is still there.
    EXPECT_NE(ErrorOf(env, "setmetatable(_G, nil)").find("cannot change a protected metatable"), std::string::npos);
    EXPECT_TRUE(env.GlobalsMayHaveMetatable());
}

TEST(LuaEnv, CountsItsMemory) {
    LuaEnv env;
    const size_t before = env.MemoryInUse();
    // The global keeps the string reachable, so a collection cannot free its 100000 bytes before
    // the count is read.
    env.DoString("big = string.rep('x', 100000)");
    EXPECT_GE(env.MemoryInUse(), before + 100000);
    EXPECT_GT(env.Allocations(), 0u);
}

}  // namespace
}  // namespace horde::lua
