/*
 * Checks the chain of pop-ups shown after login, from the script's configuration rows to the tasks
 * that open them one after another. Rows are read and sorted by Popup(), which opens the first
 * pop-up at once; the driver then advances on a frame after the script calls the done function of
 * the open one. The chain gets one chance per launch, so a test that needs another has to call
 * ResetForTests(). The last test feeds the task driver directly, without rows or scripts.
 */
#include "platform/popup/LoginPopupUtil.h"

#include "PlatformFixture.h"
#include "platform/popup/LoginPopupTask.h"
#include "shell/LaunchHooks.h"
#include "platform/PlatformHooks.h"

namespace horde::platform::testing {
namespace {

using platform::popup::LoginPopupUtil;
namespace Task = platform::popup;

class PopupTest : public PlatformFixture {
protected:
    // Replaces the table that the recording GetDataConfig returns, so it has to run before Popup()
    // reads the rows.
    void Rows(const std::string& rows) { env.DoString("popupRows = " + rows); }
    // Calls the done function the recording scripts stored when the pop-up opened. The keys are
    // firstPay, firstCharge and piggy, not the row types, and closing one that has never opened is
    // a script error because the entry is nil.
    void Close(const char* which) { env.DoString(std::string("pending.") + which + "()"); }
};

TEST_F(PopupTest, PopUpsRunByPriorityEachWaitingForItsDone) {
    Rows(R"({[1] = {type = 'piggybank', priority = 1}, [2] = {type = 'firstPay', priority = 5},
             [3] = {type = 'sevenDayLogin', priority = 3}, [4] = {type = 'bogus', priority = 4}})");
    LoginPopupUtil::Popup();
    EXPECT_EQ(TakeEvents(), "GetDataConfig,LoginPopup|tryOpenFirstPay");
    // Highest priority comes first: 5, then 4 (bogus), 3 (sevenDayLogin) and 1 (piggybank),
    // whatever the row ids are.
    EXPECT_EQ(LoginPopupUtil::Items().front(), (LoginPopupUtil::PopupConfigItem{"firstPay", 5}));
    Frames(5);
    EXPECT_EQ(TakeEvents(), "");  // waits for the first pop-up to close

    Close("firstPay");
    // Done by itself opens nothing; the driver moves on when a frame runs.
    Frame();
    // The invalid row and the seven-day row finish at once: the piggy bank opens in the same frame.
    EXPECT_EQ(TakeEvents(), "PopActSavePot");
    EXPECT_TRUE(log.Contains("Un fix popup task type: bogus"));
    EXPECT_TRUE(log.Contains("Execute a invalid task type: bogus"));
    for (const char* type : {"FirstPayPopupTask", "InvalidPopupTask", "SevenDayLoginPopupTask", "SavePotPopupTask"})
        EXPECT_TRUE(log.Contains(std::string("<color=cyan>### Task System ### --- Execute task: ") + type + "</color>")) << type;
    ASSERT_TRUE(LoginPopupUtil::CurrentDriver()->IsRunning());

    Close("piggy");
    Frame();
    EXPECT_FALSE(LoginPopupUtil::CurrentDriver()->IsRunning());
    Close("firstPay");  // a late or repeated done is harmless
    Frame();
}

TEST_F(PopupTest, PrioritiesWrittenAsWholeFloatsCountAsWholeNumbers) {
    Rows(R"({[1] = {type = 'piggybank', priority = 2}, [2] = {type = 'firstPay', priority = 5.0},
             [3] = {type = 'sevenDayLogin', priority = 2.5}, [4] = {type = 'bogus', priority = 1e300}})");
    LoginPopupUtil::Popup();
    // 5.0 is read as 5, and 1e300 is held at the largest 32-bit value, which puts that row in
    // front. The fraction counts as 0 and goes last, but its row is kept.
    std::vector<LoginPopupUtil::PopupConfigItem> expected = {
        {"bogus", INT32_MAX}, {"firstPay", 5}, {"piggybank", 2}, {"sevenDayLogin", 0}};  // 2.5 is no priority
    EXPECT_EQ(LoginPopupUtil::Items(), expected);
}

TEST_F(PopupTest, TheChainRunsOnlyOnceAndNotWithASavedBattleOrAGuide) {
    Rows(R"({[1] = {type = 'firstchargegift', priority = 1}})");
    for (const char* setup : {"hasSave = true", "inGuide = true"}) {
        // Each setup needs a new chance, because the first Popup() uses it up even when it shows
        // nothing.
        LoginPopupUtil::ResetForTests();
        env.DoString(std::string("hasSave = false inGuide = false ") + setup);
        LoginPopupUtil::Popup();
        env.DoString("hasSave = false inGuide = false");
        LoginPopupUtil::Popup();  // the save is gone, but this launch's chance has passed
        Frames(2);
        // An empty record also shows that the configuration was not read, since GetDataConfig
        // would have been recorded.
        EXPECT_EQ(TakeEvents(), "") << setup;
    }
    LoginPopupUtil::ResetForTests();
    LoginPopupUtil::Popup();
    EXPECT_EQ(TakeEvents(), "GetDataConfig,LoginPopup|PopFirstChargeGift");
    Close("firstCharge");
    Frame();
    LoginPopupUtil::Popup();
    Frames(2);
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(PopupTest, TheLoadingScreenHookStartsTheChain) {
    // Just row 7 counts. The row under the key x has the higher priority, so it would have opened
    // first had it been accepted.
    Rows(R"({[7] = {type = 'firstPay', priority = 2}, [3] = 'not a row', x = {type = 'piggybank', priority = 9}})");
    // The hooks are global: clearing them first proves that InstallLaunchHooks() set the one
    // tested, and clearing them at the end keeps them from later tests.
    Hooks() = LaunchHooks{};
    InstallLaunchHooks();
    ASSERT_TRUE(Hooks().loginPopup);
    Hooks().loginPopup();
    EXPECT_EQ(TakeEvents(), "GetDataConfig,LoginPopup|tryOpenFirstPay");
    EXPECT_EQ(LoginPopupUtil::Items().size(), 1u);  // rows are keyed by integer ids and are tables
    phone->info.SetVersionCode("88");
    InitialisedSdk();
    EXPECT_EQ(Hooks().versionCode(), "88");
    Hooks() = LaunchHooks{};
}

// A task that stops everything after it.
struct StopTask final : Task::ITask {
    void Execute() override {}
    // The task neither blocks nor stays unfinished, so the interrupt flag alone is what ends the
    // sequence.
    bool IsBlock() override { return false; }
    bool IsFinish() override { return true; }
    bool InterruptSubsequent() override { return true; }
    const char* TypeName() const override { return "StopTask"; }
};

TEST_F(PopupTest, TheDriverSkipsNullTasksAndStopsWhereATaskInterrupts) {
    int ran = 0;
    struct Count final : Task::InvalidTask {
        int& n;
        explicit Count(int& n) : n(n) {}
        // Overriding the error report turns it into a counter of how often such a task was run.
        void LogError() override { ++n; }
    };
    // An empty optional tells a finish callback that never came from one that came with false.
    std::optional<bool> interrupted;
    Task::TaskSequence tasks;
    tasks.push_back([] { return std::unique_ptr<Task::ITask>(); });
    tasks.push_back([&] { return std::make_unique<Count>(ran); });
    tasks.push_back([] { return std::make_unique<StopTask>(); });
    tasks.push_back([&] { return std::make_unique<Count>(ran); });
    auto driver = Task::TaskUtils::CreateDriver(std::move(tasks), [&](bool i) { interrupted = i; });
    driver->Execute();
    // The null task is passed over, the first Count runs, StopTask ends the sequence and the
    // second Count is not reached, so the count is 1. All of this happens within Execute(), with
    // no frame stepped.
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(interrupted, true);
    EXPECT_TRUE(log.Contains("Input a null task, ignore"));
    EXPECT_TRUE(log.Contains("<color=red>### Task System ### --- Interrupt by task: StopTask</color>"));
}

}  // namespace
}  // namespace horde::platform::testing
