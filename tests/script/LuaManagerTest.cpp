/*
 * Checks how LuaManager calls script functions from C++: finding the function, pushing arguments
 * by type, converting the result and reporting errors. The templated CallLuaFunc does all of this
 * in one call, while PrepareCall, the Push functions and EndCall do it step by step and must be
 * used in that order. The tests share the LuaManager instance, which the fixture points at its own
 * environment and resets afterwards. Many of them end by checking that the Lua stack is empty,
 * since a value left behind by one call would stay there for those that follow.
 */
#include "script/LuaManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/core/Debug.h"
#include "engine/lua/LuaClass.h"

namespace horde::script {
namespace {

using engine::LogCapture;
using lua::LuaEnv;
using lua::LuaTable;
using lua::LuaValue;

// Compared as a complete log text, so the leading space is part of it.
constexpr const char* kNoEnv = " LuaManager.Instance.LuaEnv is null !";

// Each function reports who its first argument was and every other argument as "type:value".
constexpr const char* kScripts = R"(
local function describe(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = (math.type(v) or type(v)) .. ':' .. tostring(v)
  end
  return table.concat(parts, ',')
end
M = {}
function M.args(self, ...) return (self == M and 'M|' or '?|') .. describe(...) end
function M.value(self, v) return v end
function M.none(self) end
function M.fail(self) error('script failure') end
M.notAFunction = 5
AB = {}
function AB.args(self, ...) return (self == AB and 'AB|' or '?|') .. describe(...) end
_G['A.B'] = AB
function args(...) return 'global|' .. describe(...) end
NotATable = 42
)";

// Gives each test a fresh environment with the scripts loaded. The functions in M and AB name the
// table they received as self, so a result such as "M|integer:1" shows both which function ran and
// that the table was passed ahead of the arguments.
class CallBridge : public ::testing::Test {
protected:
    void SetUp() override {
        LuaManager::Instance().Reset();
        LuaManager::Instance().LuaEnv = &env;
        env.DoString(kScripts);
    }
    void TearDown() override { LuaManager::Instance().Reset(); }

    // What M.value returns for a script expression, as T.
    template <typename T>
    T ValueOf(const std::string& expression) {
        // Redefines M.value for the rest of the test, then calls it through the bridge, so a
        // failed conversion to T is thrown out of ValueOf. The expression is pasted into the
        // chunk, so text values need their own Lua quotes.
        env.DoString("function M.value(self) return " + expression + " end");
        return LuaManager::CallLuaFunc<T>("M", "value");
    }

    LuaEnv env;
};

// With an empty table name the function name is split at its last dot: "A.B.args" becomes table
// "A.B" and function "args". If the table is missing or is no table, a global function of the
// given name is called instead, and without a self: "Missing" with "args" gives
// "global|integer:1".
TEST_F(CallBridge, ResolvesTablesAndFunctionsByName) {
    struct Case {
        const char* table;
        const char* function;
        const char* expected;
    };
    for (const auto& [table, function, expected] : std::initializer_list<Case>{
             {"M", "args", "M|integer:1"},
             {"", "M.args", "M|integer:1"},
             {"", "A.B.args", "AB|integer:1"},  // "A.B" is one key of the global table
             {"A.B", "args", "AB|integer:1"},
             {"A", "B.args", ""},  // a given table name is never split: no table A, no global "B.args"
             {"Missing", "args", "global|integer:1"},
             {"NotATable", "args", "global|integer:1"},
             {"", "args", "global|integer:1"},
         }) {
        EXPECT_EQ(LuaManager::CallLuaFunc<std::string>(table, function, 1), expected) << table << " / " << function;
    }
    // lua_gettop counts the values left on the Lua stack, so this fails if even one of the eight
    // calls above did not clean up after itself.
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

// Covers a missing function in a known table, in a missing table and under a dotted name.
// M.notAFunction holds the number 5 and counts as missing too. The result is the default of the
// requested type, and nothing is logged, so callers can't tell it from a function that returned
// that default.
TEST_F(CallBridge, AMissingFunctionGivesTheDefaultSilently) {
    LogCapture capture;
    EXPECT_EQ(LuaManager::CallLuaFunc<int>("M", "nothing", 1), 0);
    EXPECT_FALSE(LuaManager::CallLuaFunc<bool>("Missing", "nothing"));
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>("M", "notAFunction"), "");
    EXPECT_TRUE(LuaManager::CallLuaFunc<LuaTable>("", "X.Y.nothing").IsNil());
    EXPECT_EQ(LuaManager::CallLuaFunc<lua::LuaObject*>("M", "nothing"), nullptr);
    LuaManager::CallLuaFunc("M", "nothing", 1.5, "x");
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST_F(CallBridge, CallsWithATableObject) {
    const auto m = env.GetGlobal<LuaTable>("M");
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>(m, "args", 2, 3), "M|integer:2,integer:3");
    // A nil table object behaves like an unknown table name: the global args runs and gets no
    // self.
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>(LuaTable(), "args", 2), "global|integer:2");
    EXPECT_EQ(LuaManager::CallLuaFunc<int>(m, "nothing"), 0);
}

TEST_F(CallBridge, PushesArgumentsByType) {
    struct Widget {};
    static Widget widget;
    // The class is registered before its pointer is pushed further down, so the script sees a
    // userdata whose text starts with the registered name.
    lua::LuaClass<Widget>(env, "Widget");
    const auto m = env.GetGlobal<LuaTable>("M");
    // Takes its arguments by value, so a string literal arrives as const char* and picks the text
    // overload.
    const auto call = [](auto... a) { return LuaManager::CallLuaFunc<std::string>("M", "args", a...); };
    EXPECT_EQ(call(), "M|");
    EXPECT_EQ(call(1, 2, 3), "M|integer:1,integer:2,integer:3");
    // 2.0 has to stay a float on the script side. Turned into an integer it would be reported as
    // "integer:2".
    EXPECT_EQ(call(1.5, 2.0, -3.25), "M|float:1.5,float:2.0,float:-3.25");
    EXPECT_EQ(call("a", std::string("b"), std::string_view("c")), "M|string:a,string:b,string:c");
    EXPECT_EQ(call("key", 7), "M|string:key,integer:7");
    EXPECT_EQ(call(7, "key"), "M|integer:7,string:key");
    EXPECT_EQ(call(true, 2.5f), "M|boolean:true,float:2.5");
    // The vector is spread into separate arguments and not passed as one table. The null in the
    // middle keeps its place as nil, so the false after it is still the fifth argument.
    EXPECT_EQ(call(std::vector<LuaValue>{1, "two", 3.5, nullptr, false}),
              "M|integer:1,string:two,float:3.5,nil:nil,boolean:false");
    EXPECT_EQ(call(m).substr(0, 8), "M|table:");
    // The text of a table or userdata goes on with an address that changes from run to run, so
    // only the fixed start is compared: "M|userdata:Widget: " is 19 characters.
    EXPECT_EQ(call(&widget).substr(0, 19), "M|userdata:Widget: ");
    EXPECT_EQ(call(static_cast<const char*>(nullptr)), "M|nil:nil");
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

// Results are rounded to the nearest integer, halves to the even one, and the range is checked
// after rounding. So 2147483646.5 becomes 2147483646 and fits, while 2147483647.5 would become
// 2147483648 and throws. At the lower end -2147483648.5 rounds to -2147483648, which still fits.
TEST_F(CallBridge, ConvertsIntegerResults) {
    struct Case {
        const char* expression;
        int expected;
    };
    for (const auto& [expression, expected] : std::initializer_list<Case>{
             {"7", 7},
             {"nil", 0},
             {"2.5", 2},  // halves to even
             {"3.5", 4},
             {"-2.5", -2},
             {"-3.5", -4},
             {"2.4999", 2},
             {"2.5001", 3},
             {"1e3", 1000},
             {"2147483647", 2147483647},
             {"-2147483648", -2147483647 - 1},
             {"2147483646.5", 2147483646},
             {"-2147483648.5", -2147483647 - 1},
             {"'12'", 12},  // numeric text converts like its number
             {"'2.5'", 2},
         }) {
        EXPECT_EQ(ValueOf<int>(expression), expected) << expression;
    }
    // A function that returns no value at all is a different case from one that returns nil, but
    // both give 0.
    env.DoString("function M.none(self) end");
    EXPECT_EQ(LuaManager::CallLuaFunc<int>("M", "none"), 0);
    for (const char* overflow : {"2147483648", "-2147483649", "2147483647.5", "1e20", "0/0", "math.huge", "-math.huge"})
        EXPECT_THROW(ValueOf<int>(overflow), OverflowException) << overflow;
    // Values that are no number raise InvalidCastException, which keeps them apart from the
    // numbers above that are merely out of range.
    for (const char* invalid : {"'twelve'", "true", "{}", "print"})
        EXPECT_THROW(ValueOf<int>(invalid), InvalidCastException) << invalid;
    // The range depends on the requested type: the value that overflows int above is fine as
    // int64_t.
    EXPECT_EQ(ValueOf<int64_t>("2147483648"), 2147483648);
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST_F(CallBridge, ConvertsOtherResults) {
    EXPECT_TRUE(ValueOf<bool>("true"));
    EXPECT_FALSE(ValueOf<bool>("false"));
    EXPECT_FALSE(ValueOf<bool>("nil"));
    // Lua itself treats 1 as true in a condition, but the conversion accepts just booleans and
    // nil.
    EXPECT_THROW(ValueOf<bool>("1"), InvalidCastException);
    EXPECT_EQ(ValueOf<std::string>("'text'"), "text");
    EXPECT_EQ(ValueOf<std::string>("5"), "5");
    EXPECT_EQ(ValueOf<std::string>("nil"), "");
    // nil as a plain string reads as "", the same as an empty text. Asking for an optional keeps
    // the two apart.
    EXPECT_EQ(ValueOf<std::optional<std::string>>("nil"), std::nullopt);
    EXPECT_THROW(ValueOf<std::string>("{}"), InvalidCastException);
    EXPECT_EQ(ValueOf<double>("0.25"), 0.25);
    EXPECT_THROW(ValueOf<float>("'x'"), InvalidCastException);
    EXPECT_TRUE(ValueOf<LuaTable>("AB") == env.GetGlobal<LuaTable>("AB"));
    EXPECT_THROW(ValueOf<LuaTable>("1"), InvalidCastException);
    EXPECT_EQ(*ValueOf<LuaValue>("'any'").TryGet<std::string>(), "any");
}

// Derives from engine::Object, so a script can go on holding a Camera that C++ has destroyed and
// the binding can tell.
class Camera : public engine::Object {
public:
    const char* TypeName() const override { return "Camera"; }
    int Depth() const { return 3; }
};
class Canvas : public engine::Object {};

TEST_F(CallBridge, ConvertsNativeObjectResults) {
    lua::LuaClass<Camera>(env, "Camera").Method("Depth", &Camera::Depth);
    lua::LuaClass<Canvas>(env, "Canvas");
    auto camera = std::make_unique<Camera>();
    Canvas canvas;
    env.SetGlobal("camera", camera.get());
    env.SetGlobal("canvas", &canvas);
    EXPECT_EQ(ValueOf<Camera*>("camera"), camera.get());
    // The class is checked too: a Canvas is a live native object but no Camera, so it throws and
    // does not come back as null. Null is left for nil or destroyed objects.
    EXPECT_THROW(ValueOf<Camera*>("canvas"), InvalidCastException);
    EXPECT_THROW(ValueOf<Camera*>("{}"), InvalidCastException);
    camera.reset();
    EXPECT_EQ(ValueOf<Camera*>("camera"), nullptr);  // destroyed reads as null
}

TEST_F(CallBridge, ScriptErrorsRaiseAtTheCallSite) {
    try {
        LuaManager::CallLuaFunc("M", "fail");
        FAIL() << "expected a LuaException";
    } catch (const lua::LuaException& e) {
        EXPECT_EQ(e.Message(), "[string \"chunk\"]:14: script failure");
        EXPECT_NE(e.Traceback().find("[string \"chunk\"]:14:"), std::string::npos) << e.Traceback();
    }
    EXPECT_EQ(lua_gettop(env.State()), 0);
    // A strict-globals guard that raises on unknown names reaches the caller the same way.
    env.DoString("setmetatable(_G, { __index = function(_, k) error('undefined ' .. k) end })");
    // The error is raised while the table name is being looked up, before there is any function to
    // call, and it must still leave the stack empty.
    EXPECT_THROW(LuaManager::CallLuaFunc<int>("Nowhere", "f"), lua::LuaException);
    EXPECT_EQ(lua_gettop(env.State()), 0);
    // The guard stays installed, but M exists in the globals table itself, so __index is not asked
    // and the call works as before.
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>("M", "args", 1), "M|integer:1");
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>(std::string("M"), std::string("args"), 1), "M|integer:1");
}

TEST_F(CallBridge, LooksUpThroughMetatablesLikeTheScriptsDo) {
    // A module inheriting its functions, and a globals table that supplies tables lazily.
    env.DoString(R"(
        Base = { kind = function(self) return self == Derived and 'derived' or '?' end }
        Derived = setmetatable({}, { __index = Base })
        Lazy = { f = function(self) return 'lazy' end }
        local lazy = Lazy
        Lazy = nil
        setmetatable(_G, { __index = function(_, k) if k == 'Lazy' then return lazy end end })
    )");
    // Setting a metatable on _G from a script has to be noticed by the environment. A lookup that
    // ignored it would not find Lazy, which exists nowhere but behind __index.
    EXPECT_TRUE(env.GlobalsMayHaveMetatable());
    // kind is found in Base, yet self must be Derived, the table the caller named, or the script
    // would answer '?'.
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>("Derived", "kind"), "derived");
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>("Lazy", "f"), "lazy");
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>("", "Lazy.f"), "lazy");
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>("Missing", "args", 1), "global|integer:1");

    env.DoString("setmetatable(_G, nil)");
    EXPECT_FALSE(env.GlobalsMayHaveMetatable());
    // With the metatable gone Lazy can't be found any more, so a table remembered from the calls
    // above must not be used. Derived still inherits, because its metatable is its own.
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>("Lazy", "f"), "");
    EXPECT_EQ(LuaManager::CallLuaFunc<std::string>("Derived", "kind"), "derived");
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST_F(CallBridge, NativeErrorsInsideTheScriptComeBackAsLuaExceptions) {
    struct Native {};
    // The C++ exception starts below a running script. It has to pass through the interpreter as a
    // Lua error and come out of CallLuaFunc as a LuaException that still holds the original text.
    lua::LuaClass<Native>(env, "Native").StaticMethod("Explode", [] { throw std::runtime_error("native boom"); });
    env.DoString("function M.callsNative(self) Core.Native.Explode() end");
    try {
        LuaManager::CallLuaFunc("M", "callsNative");
        FAIL() << "expected a LuaException";
    } catch (const lua::LuaException& e) {
        EXPECT_NE(e.Message().find("native boom"), std::string::npos);
    }
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST_F(CallBridge, ADestroyedNativeObjectUsedFromAScriptIsAnError) {
    lua::LuaClass<Camera>(env, "Camera").Method("Depth", &Camera::Depth);
    auto camera = std::make_unique<Camera>();
    env.SetGlobal("camera", camera.get());
    env.DoString("function M.depth(self) return camera:Depth() end");
    EXPECT_EQ(LuaManager::CallLuaFunc<int>("M", "depth"), 3);
    // The script's global still refers to the destroyed object. Calling a method on it raises an
    // error that names the method and the class, whereas returning it to C++ gives a null pointer.
    camera.reset();
    try {
        LuaManager::CallLuaFunc<int>("M", "depth");
        FAIL() << "expected a LuaException";
    } catch (const lua::LuaException& e) {
        EXPECT_NE(e.Message().find("calling 'Depth' on bad self (Camera has been destroyed)"), std::string::npos);
    }
}

TEST_F(CallBridge, WithoutAnEnvironmentLogsAndReturnsTheDefault) {
    LuaManager::Instance().LuaEnv = nullptr;
    LogCapture capture;
    EXPECT_EQ(LuaManager::CallLuaFunc<int>("M", "args", 1), 0);
    EXPECT_EQ(capture.Count(kNoEnv), 2u);  // the table lookup and the call preparation
    capture.Clear();
    // The table is handed over as an object, so there is no lookup by name and the message appears
    // once instead of twice.
    LuaManager::CallLuaFunc(LuaTable(), "args");
    EXPECT_EQ(capture.Count(kNoEnv), 1u);
    EXPECT_EQ(LuaManager::Instance().GetLuaGarbage(), "lua_none");
}

TEST_F(CallBridge, LowerLevelCallSteps) {
    LuaTable table;
    std::string function;
    EXPECT_TRUE(LuaManager::GetTableObject("", "A.B.args", table, function));
    EXPECT_TRUE(table == env.GetGlobal<LuaTable>("AB"));
    EXPECT_EQ(function, "args");
    // A failed lookup also clears the output: table held AB from the call above and is nil
    // afterwards.
    EXPECT_FALSE(LuaManager::GetTableObject("NotATable", "args", table, function));
    EXPECT_TRUE(table.IsNil());

    CallContext context = LuaManager::PrepareCall(env.GetGlobal<LuaTable>("M"), "args");
    ASSERT_TRUE(context.hasFunction);
    // The table itself is already pushed as self, so the count is 1 before the first real
    // argument.
    EXPECT_EQ(context.paramCount, 1);
    LuaManager::PushInteger(context, 4);
    LuaManager::PushDouble(context, 0.5);
    LuaManager::PushAny(context, LuaValue("s"));
    EXPECT_EQ(LuaManager::EndCall<std::string>(context), "M|integer:4,float:0.5,string:s");
    EXPECT_EQ(lua_gettop(env.State()), 0);

    // Without a function the context ignores what is pushed, and EndCall returns the default.
    // Callers can therefore push and end a call without testing hasFunction.
    CallContext empty = LuaManager::PrepareCall(env.GetGlobal<LuaTable>("M"), "nothing");
    LuaManager::PushInteger(empty, 1);
    EXPECT_EQ(LuaManager::EndCall<int>(empty), 0);
    EXPECT_EQ(lua_gettop(env.State()), 0);

    // The stack grows with the arguments pushed one by one, however many there are.
    env.DoString("function M.count(self, ...) return select('#', ...) end");
    // The loop takes the three push functions in turn, so each of them has to make room on the
    // stack. count leaves out self, hence exactly 100000.
    CallContext many = LuaManager::PrepareCall(env.GetGlobal<LuaTable>("M"), "count");
    for (int i = 0; i < 100000; ++i) {
        if (i % 3 == 0) LuaManager::PushInteger(many, i);
        else if (i % 3 == 1) LuaManager::PushDouble(many, i);
        else LuaManager::PushAny(many, LuaValue(env.GetGlobal<LuaTable>("M")));
    }
    EXPECT_EQ(LuaManager::EndCall<int>(many), 100000);
    EXPECT_EQ(lua_gettop(env.State()), 0);

    // An argument that cannot be pushed abandons the call and leaves the stack as it was.
    LuaEnv other;
    // The table comes from another environment and can't be used in this one. By the time PushAny
    // throws, the function, self and the 4 bytes' worth of call state must not linger: the stack
    // is already empty, and ending the abandoned call is still allowed and gives the default.
    CallContext refused = LuaManager::PrepareCall(env.GetGlobal<LuaTable>("M"), "count");
    LuaManager::PushInteger(refused, 1);
    EXPECT_THROW(LuaManager::PushAny(refused, LuaValue(other.NewTable())), lua::LuaTypeError);
    EXPECT_EQ(lua_gettop(env.State()), 0);
    EXPECT_EQ(LuaManager::EndCall<int>(refused), 0);

    env.DoString("cfg = { count = 2.5, name = 'n' }");
    // Attributes go through the same conversion as call results, so 2.5 read as int is rounded to
    // the even 2.
    EXPECT_EQ(LuaManager::GetLuaAttr<int>(env.GetGlobal<LuaTable>("cfg"), "count"), 2);
    EXPECT_EQ(LuaManager::GetLuaAttr<std::string>(env.GetGlobal<LuaTable>("cfg"), "name"), "n");
}

TEST_F(CallBridge, SteadyTypedCallsAllocateNothingInTheInterpreter) {
    env.DoString("function M.less(self, a, b) return a < b and 1 or 0 end");
    const auto calls = [] {
        LuaManager::CallLuaFunc<int>("M", "less", 1.0, 2.0);
        LuaManager::CallLuaFunc<int>("M", "less", 3, 2);
        LuaManager::CallLuaFunc("M", "value", "less");  // a text the scripts already hold
    };
    // The first rounds may allocate, for example for strings or stack space that are then reused.
    // The count is taken after them, so the 1000 rounds below have to run without a single
    // allocation.
    for (int i = 0; i < 10; ++i) calls();
    const uint64_t before = env.Allocations();
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(LuaManager::CallLuaFunc<int>("M", "less", 1.0, 2.0), 1);
        ASSERT_EQ(LuaManager::CallLuaFunc<int>("M", "less", 3, 2), 0);
        LuaManager::CallLuaFunc("M", "value", "less");
    }
    EXPECT_EQ(env.Allocations(), before);
}

}  // namespace
}  // namespace horde::script
