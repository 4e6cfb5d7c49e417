/*
 * Checks how values cross between native code and scripts: which type each kind takes on the other
 * side, which conversions are refused, and how calls and errors travel in both directions. Script
 * functions built by the fixture act as probes that report what reached them, while native
 * callbacks set as globals take the opposite route. Errors are followed across the border as well,
 * from a native exception to a script error and back to a LuaException.
 */
#include <gtest/gtest.h>

#include "LuaTestUtil.h"
#include "engine/lua/LuaEnv.h"

namespace horde::lua {
namespace {

using test::ErrorOf;
using test::Eval;

// gtest builds a new fixture object for each test, so each gets a fresh environment. References
// held as locals in a test body are destroyed before env.
class LuaValues : public ::testing::Test {
protected:
    LuaEnv env;
    // Runs the chunk once and hands over the function that the expression yields, not the chunk
    // itself.
    LuaFunction Fn(const std::string& body) { return env.LoadString("return " + body).Call<LuaFunction>(); }
};

TEST_F(LuaValues, NativeValuesArriveWithTheirScriptTypes) {
    // math.type gives integer or float for numbers and nil for other values, where type takes
    // over: 7 reports "integer", "text" falls through to "string".
    const LuaFunction typeOf = Fn("function(v) return math.type(v) or type(v) end");
    struct Case {
        LuaValue value;
        const char* type;
    };
    // The rows with 1 << 40 and 2.0f matter most: an integer wider than 32 bits stays an integer,
    // and a float with a whole value stays a float.
    for (const auto& [value, type] : std::initializer_list<Case>{
             {LuaValue(), "nil"},
             {LuaValue(true), "boolean"},
             {LuaValue(7), "integer"},
             {LuaValue(int64_t{1} << 40), "integer"},
             {LuaValue(2.5), "float"},
             {LuaValue(2.0f), "float"},
             {LuaValue("text"), "string"},
             {LuaValue(env.NewTable()), "table"},
             {LuaValue(Fn("print")), "function"},
             {LuaValue(LuaCallback::From([] {})), "function"},
         }) {
        EXPECT_EQ(typeOf.Call<std::string>(value), type);
    }
}

TEST_F(LuaValues, ScriptValuesComeBackAsTheirNativeKinds) {
    auto v = env.DoString("return nil, false, 3, 3.25, 'x', {}, print, coroutine.create(print)");
    ASSERT_EQ(v.size(), 8u);
    EXPECT_TRUE(v[0].IsNil());
    EXPECT_EQ(*v[1].TryGet<bool>(), false);
    EXPECT_EQ(*v[2].TryGet<lua_Integer>(), 3);
    EXPECT_EQ(*v[3].TryGet<double>(), 3.25);
    EXPECT_EQ(*v[4].TryGet<std::string>(), "x");
    EXPECT_TRUE(v[5].Is<LuaTable>());
    EXPECT_TRUE(v[6].Is<LuaFunction>());
    // A coroutine has no reference class of its own here. It arrives as the general LuaRef, and
    // Type tells what it is.
    EXPECT_TRUE(v[7].Is<LuaRef>());
    EXPECT_EQ(v[7].TryGet<LuaRef>()->Type(), LUA_TTHREAD);
}

TEST_F(LuaValues, BytesCrossAsCopiedStrings) {
    // The zero bytes would end a C string at once, so a length of 5 shows that the size travels
    // with the data.
    const std::vector<uint8_t> bytes{0, 1, 2, 0, 255};
    const LuaFunction len = Fn("function(s) return #s, s:byte(5) end");
    EXPECT_EQ(len.Call<int>(bytes), 5);
    const LuaFunction echo = Fn("function(s) return s end");
    EXPECT_EQ(echo.Call<std::vector<uint8_t>>(bytes), bytes);
    // The explicit length is needed because building from the literal alone would stop after the
    // "a".
    std::string text("a\0b", 3);
    EXPECT_EQ(echo.Call<std::string>(text), text);
}

TEST_F(LuaValues, IntegersConvertExactlyOrNotAtAll) {
    struct Case {
        const char* expression;
        const char* error;  // nullptr: converts
    };
    // 2147483647 is the largest int32_t, so the row after it is the first value out of range. 42.0
    // converts because it is exactly whole, while the string '42' is refused although Lua's own
    // arithmetic would accept it.
    for (const auto& [expression, error] : std::initializer_list<Case>{
             {"42", nullptr},
             {"42.0", nullptr},
             {"2147483647", nullptr},
             {"2147483648", "integer out of range"},
             {"-2147483649", "integer out of range"},
             {"2.5", "number has no integer representation"},
             {"'42'", "number expected, got string"},
             {"nil", "number expected, got nil"},
         }) {
        try {
            Eval<int32_t>(env, expression);
            // Reached only when the conversion succeeded, so a row that names an error fails here.
            EXPECT_EQ(error, nullptr) << expression;
        } catch (const LuaTypeError& e) {
            ASSERT_NE(error, nullptr) << expression << ": " << e.what();
            EXPECT_EQ(std::string(e.what()), error) << expression;
        }
    }
    EXPECT_EQ(Eval<uint8_t>(env, "255"), 255);
    EXPECT_THROW(Eval<uint8_t>(env, "256"), LuaTypeError);
    EXPECT_THROW(Eval<uint32_t>(env, "-1"), LuaTypeError);
}

TEST_F(LuaValues, ReferencesCompareByRawEquality) {
    // Both tables share a metatable whose __eq says yes to everything, so a comparison that
    // consulted it would find a and b equal.
    env.DoString("a = setmetatable({}, { __eq = function() return true end }) b = setmetatable({}, getmetatable(a))");
    const auto a1 = env.GetGlobal<LuaTable>("a");
    const auto a2 = env.GetGlobal<LuaTable>("a");
    const auto b = env.GetGlobal<LuaTable>("b");
    EXPECT_TRUE(a1 == a2);
    EXPECT_FALSE(a1 == b) << "__eq must not be consulted";
    EXPECT_TRUE(Eval<bool>(env, "a == b")) << "while the scripts' own == does";
    // A global that does not exist reads as an empty reference, and two empty references are
    // equal.
    EXPECT_TRUE(env.GetGlobal<LuaTable>("missing") == LuaTable());
}

TEST_F(LuaValues, TablesReadAndWriteThroughTheirMetatables) {
    env.DoString("base = { inherited = 5 } t = setmetatable({ 10, 20, 30 }, { __index = base })");
    const auto t = env.GetGlobal<LuaTable>("t");
    EXPECT_EQ(t.Get<int>("inherited"), 5);
    EXPECT_EQ(t.Get<int>(2), 20);
    EXPECT_EQ(t.Length(), 3);
    t.Set("name", "x");
    EXPECT_EQ(Eval<std::string>(env, "t.name"), "x");
    int sum = 0;
    // The values 10, 20 and 30 add up to 60. The string under "name" is skipped by TryGet, and the
    // inherited 5 lives in base, so visiting it would give 65.
    t.ForEach([&](const LuaValue&, const LuaValue& v) {
        if (const auto* i = v.TryGet<lua_Integer>()) sum += static_cast<int>(*i);
    });
    EXPECT_EQ(sum, 60);

    env.DoString("strict = setmetatable({}, { __index = function() error('no such key') end })");
    // The error raised inside __index has to surface as an exception from the native Get.
    EXPECT_THROW(env.GetGlobal<LuaTable>("strict").Get<int>("k"), LuaException);
}

TEST_F(LuaValues, NativeCallbacksTakeAndReturnTypedValues) {
    int calls = 0;
    env.SetGlobal("add", std::function<int(int, int)>([&](int a, int b) {
        ++calls;
        return a + b;
    }));
    // The tuple spreads into separate results: pair('hi') gives 'hi!' and 2, which select picks
    // out below.
    env.SetGlobal(
        "pair", LuaCallback::From([](std::string s) { return std::make_tuple(s + "!", static_cast<int>(s.size())); }));
    EXPECT_EQ(Eval<int>(env, "add(2, 3)"), 5);
    EXPECT_EQ(Eval<std::string>(env, "pair('hi')"), "hi!");
    EXPECT_EQ(Eval<int>(env, "select(2, pair('hi'))"), 2);
    EXPECT_EQ(calls, 1);
    // Arguments are counted from 1, and a missing one is told apart from one of the wrong type.
    // The position is that of the calling script.
    EXPECT_EQ(ErrorOf(env, "add(1)"),
              "[string \"chunk\"]:1: bad argument #2 to 'callback' (number expected, got no value)");
    EXPECT_EQ(ErrorOf(env, "add(1, 'x')"),
              "[string \"chunk\"]:1: bad argument #2 to 'callback' (number expected, got string)");
}

TEST_F(LuaValues, ScriptFunctionsBecomeNativeCallables) {
    // The callable outlives the chunk that created the function, so it has to hold its own
    // reference to it.
    std::function<int(int)> twice;
    env.SetGlobal(
        "keep", std::function<void(std::function<int(int)>)>([&](std::function<int(int)> f) { twice = std::move(f); }));
    env.DoString("keep(function(x) return x * 2 end)");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice(21), 42);
    env.DoString("keep(function() error('inside') end)");
    EXPECT_THROW(twice(1), LuaException);
}

TEST_F(LuaValues, NativeExceptionsBecomeScriptErrorsAndBack) {
    env.SetGlobal("fail", LuaCallback::From([]() -> int { throw std::runtime_error("native failure"); }));
    // Seen from the scripts: an ordinary error with the native message, catchable by pcall.
    EXPECT_TRUE(Eval<bool>(env, "select(2, pcall(fail)):find('native failure') ~= nil"));
    // Seen from native code above the scripts: a LuaException carrying the same text.
    EXPECT_EQ(ErrorOf(env, "fail()"), "[string \"chunk\"]:1: native failure");
    // A script error passing through two native layers keeps its own position only once.
    env.SetGlobal("callScript", LuaCallback::From([this] { env.DoString("error('deep')", "inner"); }));
    // The position of "inner" stands alone. Adding one at each layer would put the outer chunk's
    // position in front of it.
    EXPECT_EQ(ErrorOf(env, "callScript()"), "[string \"inner\"]:1: deep");
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST_F(LuaValues, LuaErrorsRaisedInsideNativeCodeUnwindItsDestructors) {
    // Static because the member functions of a local class cannot use automatic variables of the
    // enclosing function.
    static int destroyed = 0;
    struct Guard {
        ~Guard() { ++destroyed; }
    };
    env.SetGlobal("raw", LuaCallback([](lua_State* L) -> int {
        Guard guard;
        // luaL_error does not return. The count of 1 holds only if leaving this way runs
        // destructors, since a plain longjmp would skip the guard.
        return luaL_error(L, "raised by the C API");
    }));
    EXPECT_EQ(ErrorOf(env, "raw()"), "[string \"chunk\"]:1: raised by the C API");
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace horde::lua
