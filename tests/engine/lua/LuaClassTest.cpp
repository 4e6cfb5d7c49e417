/*
 * Exercises the binding of native classes to Lua: small sample classes are registered under the
 * script table Core, script chunks use them, and the results are checked from both sides. The
 * samples cover the ways an object can be held: plain pointers to singletons, engine objects that
 * may die first, and shared pointers co-owned by scripts. The fixture registers everything anew in
 * a fresh environment for each test, but the singletons outlive it. Later tests cover exact error
 * texts and scripts that call finalizers or the debug library themselves.
 */
#include "engine/lua/LuaClass.h"

#include <gtest/gtest.h>

#include "LuaTestUtil.h"

namespace horde::lua {
namespace {

using test::ErrorOf;
using test::Eval;

// A service singleton: lives for the run, bound by pointer.
class SocketManager {
public:
    static SocketManager* Instance() {
        static SocketManager instance;
        return &instance;
    }
    // Opens no connection: it stores both arguments, even when a port of zero or less makes it
    // return false.
    bool Connect(const std::string& host, int port) {
        host_ = host;
        port_ = port;
        return port > 0;
    }
    bool IsConnected() const { return port_ > 0; }
    std::string host_;
    int port_ = 0;
    // Being const, it must come out as a read-only property without the registration saying so.
    const int maxFrame = 1 << 20;
};

class GameStateMachine {
public:
    // Scripts see the enumerators as plain integers, and the tests count on these exact values.
    enum class LoadStateType { None = 0, InitScript = 1, Login = 2, LoadAsset = 3 };
    void ChangeState(LoadStateType state) { state_ = state; }
    LoadStateType Current() const { return state_; }

private:
    LoadStateType state_ = LoadStateType::None;
};

// Reaches its state machine by reference, which lets the tests check that scripts act on the
// nested object itself and not on a copy.
class GameLauncher {
public:
    static GameLauncher* Instance() {
        static GameLauncher launcher;
        return &launcher;
    }
    GameStateMachine& StateMachine() { return machine_; }
    float DeltaTime() const { return delta_; }
    void SetDeltaTime(float v) { delta_ = v; }

private:
    GameStateMachine machine_;
    float delta_ = 0;
};

// An engine object: held by id, may be destroyed while the scripts still hold it.
class Unit : public engine::Object {
public:
    explicit Unit(int hp) : hp_(hp) {}
    const char* TypeName() const override { return "Unit"; }
    int Hp() const { return hp_; }
    void Damage(int amount) {
        // Thrown before hp_ is touched, so a refused call leaves the unit unchanged.
        if (amount < 0) throw std::invalid_argument("negative damage");
        hp_ -= amount;
    }

private:
    int hp_;
};

class Hero : public Unit {
public:
    Hero() : Unit(100) {}
    std::string Shout() const { return "for glory"; }
};

struct Vec2 {
    float x = 0, y = 0;
};

// Registers the sample classes for each test. The captures and global handles refer to members of
// this fixture, so scripts must not run after it is gone.
class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        // The singleton survives from test to test, so host and port left by an earlier one must
        // be wiped here.
        SocketManager::Instance()->host_.clear();
        SocketManager::Instance()->port_ = 0;
        using LoadStateType = GameStateMachine::LoadStateType;
        LuaClass<SocketManager>(env, "SocketManager")
            .StaticProperty("Instance", &SocketManager::Instance)
            .Method("Connect", &SocketManager::Connect)
            .Property("IsConnected", &SocketManager::IsConnected)
            .Property("Port", &SocketManager::port_)
            .Property("MaxFrame", &SocketManager::maxFrame)
            .Property("Host", [](const SocketManager& s) { return s.host_; },
                      [](SocketManager& s, std::string h) { s.host_ = std::move(h); });
        LuaClass<GameStateMachine>(env, "GameStateMachine")
            .Method("ChangeState", &GameStateMachine::ChangeState)
            .Property("Current", &GameStateMachine::Current)
            .Enum<LoadStateType>("LoadStateType", {{"None", LoadStateType::None},
                                                   {"InitScript", LoadStateType::InitScript},
                                                   {"Login", LoadStateType::Login},
                                                   {"LoadAsset", LoadStateType::LoadAsset}});
        LuaClass<GameLauncher>(env, "GameLauncher")
            .StaticProperty("Instance", &GameLauncher::Instance)
            .Property("StateMachine", &GameLauncher::StateMachine)
            .Property("DeltaTime", &GameLauncher::DeltaTime, &GameLauncher::SetDeltaTime);
        // New hands the script a bare pointer while the fixture keeps ownership in units. That is
        // what lets a test destroy the object under a script that still holds it. HpAfterHeal and
        // HpOf show that lambdas can serve as methods, with the object as their first parameter.
        LuaClass<Unit>(env, "Unit")
            .StaticMethod("New", [this](int hp) { return Keep(std::make_unique<Unit>(hp)); })
            .Method("Damage", &Unit::Damage)
            .Method("HpAfterHeal", [](const Unit& u, int amount) { return u.Hp() + amount; })
            .StaticMethod("HpOf", [](Unit& u) { return u.Hp(); })
            .Property("Hp", &Unit::Hp);
        // Hero names Unit as its base, so Unit is registered first.
        LuaClass<Hero>(env, "Battle.Hero").Base<Unit>().Method("Shout", &Hero::Shout);
        // New returns a shared pointer here, so the script becomes a co-owner and garbage
        // collection decides when the object dies.
        LuaClass<Vec2>(env, "Vec2")
            .StaticMethod("New", [](float x, float y) { return std::make_shared<Vec2>(Vec2{x, y}); })
            .Property("x", &Vec2::x)
            .Property("y", &Vec2::y);
        // Must follow the registration of Hero, since pushing a pointer to an unregistered type
        // throws.
        env.SetGlobal("hero", &hero);
    }

    // The returned pointer stays valid when the vector grows, because only the unique_ptr moves
    // and not the Unit. It ends when units is cleared.
    Unit* Keep(std::unique_ptr<Unit> unit) {
        units.push_back(std::move(unit));
        return units.back().get();
    }

    // Members are destroyed in reverse order, so units and hero are gone before the environment
    // closes, while scripts may still hold handles to them.
    LuaEnv env;
    Hero hero;
    std::vector<std::unique_ptr<Unit>> units;
};

TEST_F(Registration, InstanceMembersThroughAStaticProperty) {
    EXPECT_TRUE(Eval<bool>(env, "Core.SocketManager.Instance:Connect('example.org', 8080)"));
    EXPECT_EQ(SocketManager::Instance()->host_, "example.org");
    EXPECT_TRUE(Eval<bool>(env, "Core.SocketManager.Instance.IsConnected"));
    EXPECT_TRUE(Eval<bool>(env, "Core.SocketManager.Instance == Core.SocketManager.Instance"));
    // Plain == could be satisfied by an __eq metamethod; rawequal passes only if both reads return
    // the same userdata.
    EXPECT_TRUE(Eval<bool>(env, "rawequal(Core.SocketManager.Instance, Core.SocketManager.Instance)"))
        << "one userdata per object, so objects can key script tables";
}

TEST_F(Registration, PropertiesReadAndWriteAsFields) {
    // Port is written straight into the member, Host through the setter lambda.
    env.DoString("local s = Core.SocketManager.Instance s.Port = 7 s.Host = 'h'");
    EXPECT_EQ(SocketManager::Instance()->port_, 7);
    EXPECT_EQ(SocketManager::Instance()->host_, "h");
    EXPECT_EQ(Eval<int>(env, "Core.SocketManager.Instance.MaxFrame"), 1 << 20);
    env.DoString("Core.GameLauncher.Instance.DeltaTime = 0.25");
    // 0.25 has an exact float form, so comparing for equality is sound after the trip through
    // Lua's numbers.
    EXPECT_EQ(GameLauncher::Instance()->DeltaTime(), 0.25f);

    struct Case {
        const char* chunk;
        const char* error;
    };
    for (const auto& [chunk, error] : std::initializer_list<Case>{
             {"Core.SocketManager.Instance.IsConnected = true", "property 'IsConnected' of SocketManager is read-only"},
             {"Core.SocketManager.Instance.MaxFrame = 1", "property 'MaxFrame' of SocketManager is read-only"},
             {"Core.SocketManager.Instance.Nope = 1", "SocketManager has no property 'Nope'"},
             {"Core.SocketManager.Instance = 1", "static property 'Instance' is read-only"},
             {"Core.SocketManager.Instance.Port = 'x'", "bad argument #1 to 'Port' (number expected, got string)"},
         }) {
        // Looks for the message as a part of the error, since the script position stands in front
        // of it. The chunk may be run again for the failure text, which is harmless because it is
        // expected to fail.
        EXPECT_NE(ErrorOf(env, chunk).find(error), std::string::npos) << chunk << " -> " << ErrorOf(env, chunk);
    }
    // Reading an unknown member gives nil, as with a table, whereas writing one is an error.
    EXPECT_TRUE(Eval<bool>(env, "Core.SocketManager.Instance.Unknown == nil"));
}

TEST_F(Registration, NestedObjectsAndEnumerations) {
    EXPECT_EQ(Eval<int>(env, "Core.GameStateMachine.LoadStateType.LoadAsset"), 3);
    EXPECT_EQ(Eval<int>(env, "Core.GameStateMachine.LoadStateType.None"), 0);
    env.DoString("Core.GameLauncher.Instance.StateMachine:ChangeState(Core.GameStateMachine.LoadStateType.Login)");
    // Read from the native singleton, so the script must have changed the real nested machine.
    EXPECT_EQ(GameLauncher::Instance()->StateMachine().Current(), GameStateMachine::LoadStateType::Login);
    env.DoString("Core.GameLauncher.Instance.StateMachine:ChangeState(3)");  // a plain integer will do
    EXPECT_EQ(Eval<int>(env, "Core.GameLauncher.Instance.StateMachine.Current"), 3);
}

TEST_F(Registration, DottedNamesNestUnderCore) {
    EXPECT_EQ(Eval<std::string>(env, "hero:Shout()"), "for glory");
    // The dot in the registered name "Battle.Hero" creates a table Battle inside Core that holds
    // the class.
    EXPECT_TRUE(Eval<bool>(env, "type(Core.Battle.Hero) == 'table'"));
    EXPECT_EQ(Eval<std::string>(env, "tostring(hero):match('^Battle.Hero')"), "Battle.Hero");
}

TEST_F(Registration, DerivedObjectsCarryTheirBaseMembers) {
    // Damage and Hp are registered on Unit alone and reached through the base: 100 - 30 leaves 70,
    // and HpAfterHeal(5) returns 75 without changing it.
    env.DoString("hero:Damage(30)");
    EXPECT_EQ(hero.Hp(), 70);
    EXPECT_EQ(Eval<int>(env, "hero.Hp"), 70);
    EXPECT_EQ(Eval<int>(env, "hero:HpAfterHeal(5)"), 75);
    // A Hero is accepted where a Unit is expected, a Unit is not a Hero.
    EXPECT_EQ(Eval<int>(env, "Core.Unit.HpOf(hero)"), 70);
    // Fetching the method with a dot allows a foreign self to be passed, here a Unit where a Hero
    // is needed.
    EXPECT_EQ(ErrorOf(env, "hero.Shout(Core.Unit.New(5))"),
              "[string \"chunk\"]:1: calling 'Shout' on bad self (Battle.Hero expected, got Unit)");
}

TEST_F(Registration, ADestroyedEngineObjectIsAScriptErrorNotAUseAfterFree) {
    env.DoString("u = Core.Unit.New(50) u:Damage(10)");
    // Fatal on failure, because the next line indexes units[0].
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0]->Hp(), 40);
    units.clear();  // the object goes away while the script still holds it
    // The script's variable is still a userdata, but the object behind it is looked up at each
    // use. Method call, property read and argument passing must therefore all report the loss.
    EXPECT_EQ(ErrorOf(env, "u:Damage(1)"),
              "[string \"chunk\"]:1: calling 'Damage' on bad self (Unit has been destroyed)");
    EXPECT_NE(ErrorOf(env, "return u.Hp").find("Unit has been destroyed"), std::string::npos);
    EXPECT_EQ(ErrorOf(env, "Core.Unit.HpOf(u)"),
              "[string \"chunk\"]:1: bad argument #1 to 'HpOf' (Unit has been destroyed)");
    // Printing a dead handle must still work, so that scripts can log it.
    EXPECT_NE(Eval<std::string>(env, "tostring(u)").find("(destroyed)"), std::string::npos);
    // Native code receiving the handle sees it as gone.
    EXPECT_EQ(env.GetGlobal<Unit*>("u"), nullptr);
    EXPECT_FALSE(env.GetGlobal<LuaObject>("u").IsAlive());
}

TEST_F(Registration, PropertyErrorsCarryTheScriptsPositionAsMethodErrorsDo) {
    env.DoString("u = Core.Unit.New(50)");
    units.clear();
    // The first chunk puts the faulty read on its second line, so the expected position is 2; a
    // position fixed at 1 would fail.
    for (const auto& [chunk, error] : std::initializer_list<std::pair<const char*, const char*>>{
             {"local x = 1\nreturn u.Hp", "[string \"chunk\"]:2: calling 'Hp' on bad self (Unit has been destroyed)"},
             {"Core.SocketManager.Instance.Port = 'x'",
              "[string \"chunk\"]:1: bad argument #1 to 'Port' (number expected, got string)"},
             {"Core.GameLauncher.Instance.DeltaTime = {}",
              "[string \"chunk\"]:1: bad argument #1 to 'DeltaTime' (number expected, got table)"},
         }) {
        EXPECT_EQ(ErrorOf(env, chunk), error) << chunk;
    }
}

TEST_F(Registration, AWrongSelfMessageNamesWhatItGot) {
    // The finalizer is fetched while the box is still full and then called by hand to empty it.
    env.DoString("sm = Core.GameLauncher.Instance.StateMachine gc = getmetatable(sm).__gc");
    EXPECT_EQ(ErrorOf(env, "sm.ChangeState(Core.GameLauncher.Instance, 1)"),
              "[string \"chunk\"]:1: calling 'ChangeState' on bad self (GameStateMachine expected, got GameLauncher)");
    env.DoString("gc(sm)");  // the scripts emptied the box themselves
    EXPECT_EQ(ErrorOf(env, "sm:ChangeState(1)"),
              "[string \"chunk\"]:1: calling 'ChangeState' on bad self (GameStateMachine expected, got released "
              "GameStateMachine)");
}

// Covers overwriting a value, adding one and stripping the metatable that guards the table. The
// sum over pairs is 0 + 1 + 2 + 3 = 6, so iteration must reach the real values although writes are
// blocked.
TEST_F(Registration, EnumerationsAreReadOnly) {
    for (const char* chunk : {"Core.GameStateMachine.LoadStateType.Login = 7",
                              "Core.GameStateMachine.LoadStateType.Extra = 9",
                              "setmetatable(Core.GameStateMachine.LoadStateType, nil)"}) {
        EXPECT_NE(ErrorOf(env, chunk), "") << chunk;
    }
    EXPECT_NE(ErrorOf(env, "Core.GameStateMachine.LoadStateType.Login = 7").find("read-only"), std::string::npos);
    EXPECT_EQ(Eval<int>(env, "Core.GameStateMachine.LoadStateType.Login"), 2);
    // The refused assignment of 9 must leave no trace, or the name would already be taken when
    // native code adds it below.
    EXPECT_TRUE(Eval<bool>(env, "Core.GameStateMachine.LoadStateType.Extra == nil"));
    // Still an ordinary table to read: pairs, and native reads.
    EXPECT_EQ(Eval<int>(env, "(function() local n = 0 for k, v in pairs(Core.GameStateMachine.LoadStateType) do n = n + v end return n end)()"), 6);
    EXPECT_EQ(env.Core().Get<LuaTable>("GameStateMachine").Get<LuaTable>("LoadStateType").Get<int>("LoadAsset"), 3);
    // Values added later join the same sealed table.
    LuaEnum<int>(env, "GameStateMachine.LoadStateType", {{"Extra", 4}});
    // The new value appears beside the old ones, so the second registration extended the table
    // instead of replacing it.
    EXPECT_EQ(Eval<int>(env, "Core.GameStateMachine.LoadStateType.Extra"), 4);
    EXPECT_EQ(Eval<int>(env, "Core.GameStateMachine.LoadStateType.Login"), 2);
}

TEST_F(Registration, NativeExceptionsAndArgumentErrorsBecomeScriptErrors) {
    // The text of the C++ exception becomes the Lua error, with the script position in front.
    EXPECT_EQ(ErrorOf(env, "hero:Damage(-1)"), "[string \"chunk\"]:1: negative damage");
    EXPECT_EQ(ErrorOf(env, "hero:Damage('lots')"),
              "[string \"chunk\"]:1: bad argument #1 to 'Damage' (number expected, got string)");
    // Called with a dot, the number 1 lands in the place of self, so the complaint is about self
    // and not about argument 1.
    EXPECT_EQ(ErrorOf(env, "hero.Damage(1)"),
              "[string \"chunk\"]:1: calling 'Damage' on bad self (Unit expected, got number)");
    EXPECT_EQ(ErrorOf(env, "Core.SocketManager.Instance:Connect({}, 1)"),
              "[string \"chunk\"]:1: bad argument #1 to 'Connect' (string expected, got table)");
    EXPECT_TRUE(Eval<bool>(env, "not pcall(hero.Damage, hero, -1)"));
    // None of the failed calls above may have reached the subtraction, so the hero still has its
    // starting 100.
    EXPECT_EQ(hero.Hp(), 100);
}

TEST_F(Registration, SharedObjectsLiveWhileTheScriptsHoldThem) {
    std::weak_ptr<Vec2> watched;
    // Adds one more function to the class from SetUp. The lambda refers to a local of this test,
    // so Watch may be called only while the test body runs. It stores a weak pointer, which
    // observes the object without keeping it alive.
    LuaClass<Vec2>(env, "Vec2").StaticMethod("Watch", [&](std::shared_ptr<Vec2> v) { watched = v; });
    // x becomes 1 + 2 = 3, written to the same object that Watch receives.
    env.DoString("v = Core.Vec2.New(1, 2) v.x = v.x + v.y Core.Vec2.Watch(v)");
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(watched.lock()->x, 3.0f);
    // Two collections, because Lua frees a userdata with a finalizer in a later cycle than the one
    // that finalizes it.
    env.DoString("v = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(watched.expired());
}

TEST_F(Registration, ASharedPushIsNeverServedByAPlainPointersBox) {
    auto v = std::make_shared<Vec2>(Vec2{5, 6});
    std::weak_ptr<Vec2> watched = v;
    // Both globals point to the same address, but this first push owns nothing. If the second push
    // reused its box, the reset below would destroy the object while "shared" still refers to it.
    env.SetGlobal("plain", v.get());  // by pointer first
    env.SetGlobal("shared", v);       // then co-owned
    v.reset();
    EXPECT_FALSE(watched.expired()) << "the scripts hold a share";
    EXPECT_EQ(Eval<float>(env, "shared.y"), 6.0f);
    env.DoString("plain = nil shared = nil collectgarbage() collectgarbage()");
    EXPECT_TRUE(watched.expired());
}

TEST_F(Registration, AScriptCallingTheFinalizerItselfCannotFreeTheObjectTwice) {
    std::weak_ptr<Vec2> watched;
    LuaClass<Vec2>(env, "Vec2").StaticMethod("Watch", [&](std::shared_ptr<Vec2> v) { watched = v; });
    // Keeps the finalizer in a global, so it can be called directly with the wrong values and then
    // with v itself.
    env.DoString("v = Core.Vec2.New(1, 2) Core.Vec2.Watch(v) gc = getmetatable(v).__gc");
    // Hostile arguments to the metamethods reachable through getmetatable.
    for (const char* chunk : {"gc({})", "gc(nil)", "gc(io.stdout)", "gc(5)", "getmetatable(v).__tostring({})",
                              "getmetatable(v).__eq({}, v)"})
        ErrorOf(env, chunk);
    // An empty string means the chunk ran without error: the second call finds the box already
    // emptied and does nothing.
    EXPECT_EQ(ErrorOf(env, "gc(v) gc(v)"), "");
    EXPECT_TRUE(watched.expired()) << "the finalizer let the share go";
    EXPECT_NE(ErrorOf(env, "return v.x").find("Vec2 expected"), std::string::npos) << ErrorOf(env, "return v.x");
    env.DoString("v = nil collectgarbage() collectgarbage()");  // the real finalizer runs on an emptied box
}

TEST_F(Registration, ANativeFunctionsBoxReachedThroughTheDebugLibraryCannotBeFreedOrSwapped) {
    // The callable behind a bound function sits in a userdata box held as its first upvalue.
    // getupvalue returns the name and then the value, hence select(2, ...).
    env.DoString("f = Core.Unit.HpOf box = select(2, debug.getupvalue(f, 1)) gc = getmetatable(box).__gc");
    for (const char* chunk : {"gc({})", "gc(nil)", "gc(io.stdout)", "gc(v)"}) EXPECT_EQ(ErrorOf(env, chunk), "") << chunk;
    EXPECT_EQ(Eval<int>(env, "f(hero)"), 100) << "a stranger passed to __gc frees nothing";
    env.DoString("gc(box) gc(box)");
    // With its box emptied, the function must report an error instead of calling what was freed.
    EXPECT_NE(ErrorOf(env, "f(hero)").find("native function has been released"), std::string::npos);
    // Now the upvalue is no box at all but a plain table, so the function has to check what it
    // finds there before using it.
    env.DoString("g = Core.Unit.HpOf debug.setupvalue(g, 1, {})");
    EXPECT_NE(ErrorOf(env, "g(hero)").find("native function has been released"), std::string::npos);
    // Assigns nil to all four names, then lets the collector run the real finalizer on the box
    // emptied above.
    env.DoString("f, g, box, gc = nil collectgarbage() collectgarbage()");
}

TEST_F(Registration, UnregisteredNativeTypesAreRefused) {
    struct Stranger {};
    Stranger s;
    EXPECT_THROW(env.SetGlobal("s", &s), LuaTypeError);
    // The throw must not leave a half-finished push on the Lua stack.
    EXPECT_EQ(lua_gettop(env.State()), 0);
}

TEST_F(Registration, RegisteringAgainAddsToTheSameClass) {
    // Registering under a known name extends that class: 9000 + 2 * 1 gives 9002, and Connect from
    // SetUp still works afterwards.
    LuaClass<SocketManager>(env, "SocketManager").Constant("DefaultPort", 9000).StaticMethod("Twice", [](int x) {
        return 2 * x;
    });
    EXPECT_EQ(Eval<int>(env, "Core.SocketManager.DefaultPort + Core.SocketManager.Twice(1)"), 9002);
    EXPECT_TRUE(Eval<bool>(env, "Core.SocketManager.Instance:Connect('h', 1)"));
}

}  // namespace
}  // namespace horde::lua
