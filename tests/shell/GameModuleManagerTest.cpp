/*
 * Checks how modules are registered by type and then driven through initialisation, updates and
 * quit. Modules append to a shared call log, which tests that read it clear first, and the order
 * of that log shows the order of the passes. Registration order governs the passes, while priority
 * matters only to CompareTo. A module opts into an update pass through its predicate, and opting
 * in without overriding the hook makes the pass throw.
 */
#include "shell/GameModuleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace horde;

namespace {
std::vector<std::string> g_calls;

// N makes each instantiation a distinct type, which matters because the manager holds one module
// per type. It also tags the log entries, so Mod<3, ...> writes "init3" and "update3".
template <int N, bool U, bool L, bool F, int P = 0>
struct Mod : GameBaseModule {
    int Priority() const override { return P; }
    bool Updatable() const override { return U; }
    bool LateUpdatable() const override { return L; }
    bool FixedUpdatable() const override { return F; }
    void Initialize() override { g_calls.push_back("init" + std::to_string(N)); }
    void Update(float, float) override { g_calls.push_back("update" + std::to_string(N)); }
    void OnApplicationQuit() override { g_calls.push_back("quit" + std::to_string(N)); }
};

struct Lazy : GameBaseModule {  // asks for updates without overriding them
    bool Updatable() const override { return true; }
    bool LateUpdatable() const override { return true; }
};
}  // namespace

TEST(GameModuleManager, PassesRunInRegistrationOrderIgnoringPriority) {
    g_calls.clear();
    GameModuleManager m;
    m.Update(0.1f, 1);  // nothing registered: nothing happens
    Mod<1, true, false, false, 0> a;
    m.Add(a);
    m.Add<Mod<2, false, false, false, 5>>();  // not updatable: never updated
    m.Add<Mod<3, true, false, false, 9>>();
    m.Initialize();
    m.Update(0.1f, 1);
    m.OnApplicationQuit();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"init1", "init2", "init3", "update1", "update3", "quit1", "quit2", "quit3"}));
}

TEST(GameModuleManager, SecondAddOfATypeKeepsTheFirst) {
    GameModuleManager m;
    using M4 = Mod<4, true, false, false>;
    auto& first = m.Add<M4>();
    M4 other;
    // Adding a different object of a registered type is ignored, whether by reference or by the
    // creating overload. The update list must not grow either, or the module would be updated
    // twice per pass.
    m.Add(other);
    EXPECT_EQ(&m.Add<M4>(), &first);
    EXPECT_EQ(m.Count(), 1u);
    EXPECT_EQ(m.updateList().size(), 1u);
    EXPECT_EQ(m.Get<Lazy>(), nullptr);
}

TEST(GameModuleManager, HookNotOverriddenFailsWithItsMessageAndStopsThePass) {
    g_calls.clear();
    GameModuleManager m;
    m.Add<Lazy>();
    m.Add<Mod<5, true, false, false>>();
    try {
        // Lazy was added first, so its exception leaves the loop before module 5 is reached and
        // the log stays empty.
        m.Update(0.1f, 1);
        FAIL();
    } catch (const NotImplementedException& e) {
        EXPECT_STREQ(e.what(), "Module Updatable Trigger is Ture, But Update Function Not Override!");
    }
    EXPECT_TRUE(g_calls.empty());  // the module after it was skipped
    EXPECT_THROW(m.LateUpdate(), NotImplementedException);
}

TEST(GameModuleManager, CompareToSortsHigherPriorityFirst) {
    Mod<6, false, false, false, 5> high;
    Mod<7, false, false, false, 0> low;
    std::vector<IGameModule*> v{&low, &high};
    // A negative CompareTo means "comes before", so priority 5 against 0 gives -1 and the higher
    // priority sorts to the front.
    std::sort(v.begin(), v.end(), [](auto* a, auto* b) { return a->CompareTo(*b) < 0; });
    EXPECT_EQ(v.front(), &high);
    EXPECT_EQ(high.CompareTo(low), -1);
    EXPECT_EQ(low.CompareTo(high), 1);
    EXPECT_EQ(low.CompareTo(low), 0);
}
