// A paid order whose verification never completed survives the end of the process and is
// verified, granted and consumed exactly once at the next start.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "PayRig.h"

extern char** environ;

namespace horde::platform::testing {
namespace {

constexpr const char* kChildDirVar = "HORDE_PAY_CHILD_DIR";
constexpr const char* kChildFdVar = "HORDE_PAY_CHILD_FD";

std::filesystem::path FreshFolder(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("horde-pay-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The next start: the scripts ask for re-delivery and the replay; then until the order is done.
void Restart(PayRig& rig) {
    rig.env.DoString("Core.LuaPayHelper.InitHistoryPayment()");
    ASSERT_TRUE(rig.RunUntil([&] { return rig.Cache().empty() && rig.Store().Purchases().at(0).consumed; }));
    rig.Frames(5);  // the store's re-delivery of the purchase has long arrived
}

TEST(PayRestart, ALostVerificationReplyIsVerifiedAgainAndGrantedOnce) {
    auto dir = FreshFolder("lost-reply");
    auto key = device::PurchaseSigningKey::Generate();
    std::string orderId;
    {
        PayRig rig({dir, key});
        rig.env.DoString("deliverReplies = false");
        rig.Buy();
        ASSERT_TRUE(rig.RunUntil([&] { return rig.server->Grants().size() == 1; }));
        orderId = rig.Store().Purchases().at(0).orderId;
        EXPECT_EQ(PayOrderCache::Records(rig.Cache()).size(), 1u);
    }  // the process ends before the reply is read: every in-memory object is gone

    PayRig rig({dir, key});
    Restart(rig);
    EXPECT_EQ(rig.server->VerifyRequests(), 2u);  // the first run's and the replay's
    ASSERT_EQ(rig.server->Grants().size(), 1u);
    EXPECT_EQ(rig.server->Grants()[0].orderId, orderId);
    EXPECT_EQ(rig.VerifyCalls(), 1);
    EXPECT_EQ(rig.Calls("ConsumeCallback"), 1u);
    EXPECT_TRUE(rig.log.Contains("paydbg PayManagerBusinessLayer PaySuccess orderId: " + orderId));
    std::filesystem::remove_all(dir);
}

// Runs only as the child of the test below: pays, and once the store's answer is cached and the
// verification request is due, reports and waits to be killed.
TEST(PayCrashChild, PaysThenWaitsToBeKilled) {
    const char* dirText = std::getenv(kChildDirVar);
    const char* fdText = std::getenv(kChildFdVar);
    if (!dirText || !fdText) GTEST_SKIP() << "run by PayRestart.APaidOrderSurvivesACrash";
    const int fd = std::atoi(fdText);
    std::filesystem::path dir = dirText;
    std::ifstream keyFile(dir / "store.key");
    std::string seed;
    keyFile >> seed;
    auto key = device::PurchaseSigningKey::FromSeedHex(seed);
    bool ready = false;
    if (key) {
        PayRig rig({dir, *key});
        // The request for the server is never sent: the process dies first.
        rig.env.DoString("function CSCallLuaUtils:payGoogleReq(req) verifyCalls = verifyCalls + 1 end");
        rig.Buy();
        ready = rig.RunUntil([&] { return rig.VerifyCalls() == 1; }) && !rig.Cache().empty();
        if (ready) {
            [[maybe_unused]] ssize_t n = ::write(fd, "R", 1);
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    [[maybe_unused]] ssize_t n = ::write(fd, "F", 1);
    ::_exit(1);
}

TEST(PayRestart, APaidOrderSurvivesACrashAndIsVerifiedAfterTheRestart) {
    auto dir = FreshFolder("crash");
    auto key = device::PurchaseSigningKey::Generate();
    std::ofstream(dir / "store.key") << key.SeedHex();

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back(std::string(kChildDirVar) + "=" + dir.string());
    env.push_back(std::string(kChildFdVar) + "=" + std::to_string(fds[1]));
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=PayCrashChild.PaysThenWaitsToBeKilled";
    char* argv[] = {self.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);

    pollfd p{fds[0], POLLIN, 0};
    char answer = 0;
    const bool answered = ::poll(&p, 1, 120000) == 1 && ::read(fds[0], &answer, 1) == 1;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(fds[0]);
    ASSERT_TRUE(answered) << "the child never reported";
    ASSERT_EQ(answer, 'R') << "the child could not pay";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    PayRig rig({dir, key});
    // What the crash left: a paid, unconsumed purchase, its pending order, and a bill at the server.
    ASSERT_EQ(rig.Store().Purchases().size(), 1u);
    const device::Purchase paid = rig.Store().Purchases()[0];
    EXPECT_FALSE(paid.consumed);
    auto records = PayOrderCache::Records(rig.Cache());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0][1], paid.orderId);
    EXPECT_EQ(records[0][PayOrderCache::kSignatureField], paid.signature);
    EXPECT_EQ(rig.server->Bills().size(), 1u);
    EXPECT_EQ(rig.server->VerifyRequests(), 0u);

    Restart(rig);
    EXPECT_EQ(rig.server->VerifyRequests(), 1u);
    ASSERT_EQ(rig.server->Grants().size(), 1u);
    EXPECT_EQ(rig.server->Grants()[0].orderId, paid.orderId);
    EXPECT_EQ(rig.VerifyCalls(), 1);
    EXPECT_EQ(rig.Calls("ConsumeCallback"), 1u);
    EXPECT_EQ(rig.Cache(), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace horde::platform::testing
