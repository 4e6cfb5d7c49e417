/*
 * Runs the start-up path end to end: the load state machine, the launcher that owns it, the
 * loading screen that displays its progress, and the singleton base for behaviours. Tests replace
 * global hooks with recording lambdas, then step a world so that components advance as they would
 * in a frame loop. Hooks and the timer manager are process-wide state, so they are restored or
 * reset around the tests that change them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "shell/GameLauncher.h"
#include "shell/InitGameModule.h"
#include "shell/LaunchHooks.h"
#include "shell/LoadingComponent.h"
#include "shell/Singleton.h"
#include "shell/TimerManager.h"

using namespace horde;
using LoadStateType = GameStateMachine::LoadStateType;

namespace {
// Copies the global hooks on construction and puts them back on scope exit. Declared first in a
// test, it is destroyed last, so lambdas capturing the test's locals do not stay installed for the
// next test.
struct HooksGuard {
    LaunchHooks saved = Hooks();
    ~HooksGuard() { Hooks() = saved; }
};

struct Ticker : GameBaseModule {
    // Must be set right after the module is added, since the first Update dereferences it.
    std::vector<float>* reals;
    bool Updatable() const override { return true; }
    void Update(float, float real) override { reals->push_back(real); }
};
}  // namespace

TEST(GameStateMachine, ChangingToTheCurrentStateExitsAndReentersIt) {
    HooksGuard guard;
    std::vector<std::string> told;
    Hooks().gameStateMachineChange = [&](std::string_view t) { told.emplace_back(t); };
    engine::LogCapture log;
    GameStateMachine m;
    m.ChangeState(LoadStateType::None);  // nothing entered yet: stays empty
    EXPECT_EQ(m.CurrentState(), nullptr);
    m.ChangeState(LoadStateType::Login);
    m.ChangeState(LoadStateType::Login);
    // An unknown type does not clear the state. Login was entered once, re-entered by the repeated
    // request and re-entered again here, which gives three enter lines, two exit lines and three
    // "startGame" notices.
    m.ChangeState(99);  // unknown: exits and re-enters the current one
    EXPECT_EQ(m.CurrentType(), LoadStateType::Login);
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"EnterLoginState", "ExitLoginState", "EnterLoginState",
                                                     "ExitLoginState", "EnterLoginState"}));
    EXPECT_EQ(told, (std::vector<std::string>{"startGame", "startGame", "startGame"}));
}

TEST(GameLauncher, StartsTheChainRegistersModulesAndPassesRealTime) {
    HooksGuard guard;
    std::vector<float> reals;
    std::vector<std::string> order;
    // The hooks are filled in before the launcher is created, because its start-up is what calls
    // them.
    Hooks().registerModules = [&](GameModuleManager& m) {
        m.Add(TimerManager::Instance());
        m.Add<Ticker>().reals = &reals;
        m.Add<InitGameModule>();
    };
    Hooks().setMaxWebRequests = [&](int n) { order.push_back("web" + std::to_string(n)); };
    Hooks().initDataCenter = [&] { order.push_back("pools"); };
    TimerManager::Instance().ResetForTests();
    engine::World world;
    auto* launcher = world.CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
    EXPECT_EQ(GameLauncher::Instance(), launcher);
    // Three steps are enough for the chain to reach InitScript, and each one gives Ticker a single
    // update.
    for (int i = 0; i < 3; ++i) world.Step(0.1f);
    EXPECT_EQ(launcher->StateMachine()->CurrentType(), LoadStateType::InitScript);
    EXPECT_EQ(order, (std::vector<std::string>{"web3", "pools"}));
    ASSERT_EQ(reals.size(), 3u);
    // Three steps of 0.1 s bring the real clock to about 0.3, whereas a delta would still read
    // 0.1.
    EXPECT_NEAR(reals[2], 0.3f, 1e-5f);  // a clock reading, not the delta
    EXPECT_NEAR(launcher->DeltaTime(), 0.1f, 1e-6f);
    world.LoadScene("Other");
    world.Step(0.1f);
    EXPECT_EQ(GameLauncher::Instance(), launcher);  // kept across scene loads
    TimerManager::Instance().ResetForTests();
}

TEST(GameLauncher, LowMemoryLogsTheCountersAndCollects) {
    HooksGuard guard;
    engine::World world;
    int collected = 0;
    // Stands in for the collectors that the low-memory handler is expected to trigger, exactly
    // once per signal.
    world.AddGarbageCollector([&] { ++collected; });
    world.CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
    engine::LogCapture log;
    world.SendLowMemory();
    auto lines = log.Texts();
    // One heading followed by three counter lines. Only the " Bytes" ending is checked, because
    // the amounts vary from run to run.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "[OnLowMemory]");
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(lines[i].ends_with(" Bytes")) << lines[i];
    EXPECT_EQ(collected, 1);
}

TEST(LoadingComponent, ShowsChainProgressAndCreepsToNinetyNine) {
    HooksGuard guard;
    bool popped = false;
    Hooks().versionCode = [] { return std::string(); };
    Hooks().loginPopup = [&] { popped = true; };
    engine::World world;
    auto* launcher = world.CreateGameObject("GameLauncher")->AddComponent<GameLauncher>();
    engine::GameObject* root = world.CreateGameObject("LoadingRoot");
    auto* loading = root->AddComponent<LoadingComponent>();
    // The component hides whatever goRoot points to, so pointing it at its own object lets the
    // test check that object's active flag.
    loading->goRoot = root;
    world.Step(0.1f);
    EXPECT_EQ(loading->txtVersion, "1");
    EXPECT_EQ(loading->txtProgress, "25%");
    launcher->StateMachine()->ChangeState(LoadStateType::LoadAsset);
    // Calls the creep step directly instead of waiting for real time. After 25 calls the text must
    // have reached 99, and it may not pass 100.
    for (int i = 0; i < 25; ++i) loading->UpdateTemp();
    world.Step(0.1f);  // the per-frame pass leaves the asset phase's text alone
    int shown = std::stoi(loading->txtProgress);
    EXPECT_GE(shown, 99);
    EXPECT_LE(shown, 100);
    // Hiding does two things: it deactivates the root and calls the login popup hook.
    loading->HideLoading();
    EXPECT_FALSE(root->activeSelf());
    EXPECT_TRUE(popped);
}

namespace {
// Counts Release calls, so the test can tell that quitting releases the singleton once.
struct Service final : GameFramework::SingletonBehaviour<Service> {
    int released = 0;
    void Release() override { ++released; }
};
}  // namespace

TEST(SingletonBehaviour, LivesUnderTheParentAndIsNeverRecreatedAfterDestruction) {
    engine::World world;
    Service* s = Service::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Service::Instance(), s);
    EXPECT_TRUE(s->gameObject()->GetName().starts_with("(Singleton) "));
    ASSERT_NE(s->transform()->parent(), nullptr);
    EXPECT_NE(s->transform()->parent()->gameObject()->GetComponent<GameFramework::SingletonParent>(), nullptr);
    // Order matters here: quit releases the instance, then it is destroyed, and only then is
    // Instance asked again. The refusal must be a null return plus a log line, with no new object
    // appearing in the world.
    world.SendQuit();
    EXPECT_EQ(s->released, 1);
    Service::DestroySingleton();
    world.Step(0.1f);
    engine::LogCapture log;
    EXPECT_EQ(Service::Instance(), nullptr);
    EXPECT_TRUE(log.ContainsSubstring("already destroyed on application quit. Won't create again - returning null."));
    EXPECT_EQ(world.FindObjectOfType<Service>(true), nullptr);
}
