/*
 * Drives the Google sign-in component against a scripted phone and checks what reaches the log,
 * the attribution events and the Lua callback. The phone's state or queued outcome has to be set
 * before the sign-in that uses it, and a silent attempt already begins when the component is
 * created. Results arrive over later frames, so each test steps frames before reading them. Script
 * callbacks show up as recorded events, and TakeEvents() empties that record, so each look covers
 * only what happened since the last one.
 */
#include "platform/login/GoogleLoginManager.h"

#include "PlatformFixture.h"
#include "platform/login/GoogleLoginInfo.h"

namespace horde::platform::testing {
namespace {

class SignInTest : public PlatformFixture {
protected:
    GoogleLoginManager* Create() {
        return world.CreateGameObject("GoogleLogin")->AddComponent<GoogleLoginManager>();
    }
    void SignInFromScript() {
        env.DoString("started = Core.SDKLuaHelper.LoginGoogleEmail(function(userId, idToken) record('login', userId, idToken) end)");
    }
    // The address is expected in its masked form, so a welcome line carrying the full address
    // would not be counted and the tests expecting 1 or 2 would fail.
    size_t WelcomeLines() { return log.Count("GOOGLE_LOGINWelcome: Desktop Player!p***@example.com   100000000000000000001"); }
};

TEST_F(SignInTest, ASilentSignInAtStartLogsTheEventAndTheWelcomeAndCallsNothing) {
    InitialisedSdk();
    phone->signIn.SetAuthorized(true);  // signed in to this app on an earlier run
    Create();
    EXPECT_TRUE(log.Contains("GOOGLE_LOGINLoginInSilently"));
    EXPECT_EQ(phone->signIn.Configuration().webClientId, "web-client-id.apps");
    EXPECT_TRUE(phone->signIn.Configuration().requestIdToken);
    Frames(10);
    EXPECT_EQ(WelcomeLines(), 1u);
    EXPECT_EQ(phone->attribution.EventNames(), std::vector<std::string>{"email_google"});
    // No script asked for this sign-in, so there is no callback to run even though it succeeded.
    EXPECT_EQ(TakeEvents(), "");
}

TEST_F(SignInTest, ACancelledSignInKeepsTheCallbackForTheNextSuccess) {
    InitialisedSdk();
    GoogleLoginManager* manager = Create();  // silent sign-in fails: never signed in before
    Frames(10);
    EXPECT_EQ(WelcomeLines(), 0u);

    phone->signIn.QueueOutcome(device::SignInService::Outcome::Cancel);
    SignInFromScript();
    EXPECT_TRUE(env.GetGlobal<bool>("started"));
    EXPECT_TRUE(log.Contains("GOOGLE_LOGINOnLoginIn"));
    Frames(10);
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_TRUE(manager->HasPendingCallback());

    SignInFromScript();
    Frames(10);
    // One token for two interactive attempts: the cancelled one issued none.
    ASSERT_EQ(phone->signIn.IssuedTokens().size(), 1u);
    EXPECT_EQ(TakeEvents(), "login,100000000000000000001," + phone->signIn.IssuedTokens()[0]);
    EXPECT_FALSE(manager->HasPendingCallback());
    EXPECT_EQ(WelcomeLines(), 1u);
    // Each interactive sign-in signs out first, so the account chooser shows every time.
    std::vector<std::string> methods = phone->signIn.calls().Methods();
    std::vector<std::string> interactive;
    for (auto& m : methods)
        if (m == "SignOut" || m == "SignIn") interactive.push_back(m);
    EXPECT_EQ(interactive, (std::vector<std::string>{"SignOut", "SignIn", "SignOut", "SignIn"}));

    // A later silent success finds no callback pending.
    manager->LoginInSilently();
    Frames(10);
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_EQ(WelcomeLines(), 2u);
}

TEST_F(SignInTest, APendingCallbackIsCalledByTheNextSilentSuccess) {
    InitialisedSdk();
    GoogleLoginManager* manager = Create();
    phone->signIn.QueueOutcome(device::SignInService::Outcome::Fail, "NETWORK_ERROR");
    SignInFromScript();
    Frames(10);
    EXPECT_EQ(TakeEvents(), "");
    phone->signIn.SetAuthorized(true);
    manager->LoginInSilently();
    Frames(10);
    // rfind with position 0 is a starts-with check; the token's tail is left open.
    EXPECT_EQ(TakeEvents().rfind("login,100000000000000000001,desktop-idtoken.", 0), 0u);
}

TEST_F(SignInTest, TheCallbackComesATenthOfASecondAfterTheSignIn) {
    InitialisedSdk();
    Create();
    Frames(3);
    SignInFromScript();
    Frame(0.02f);  // the sign-in's answer is handed over; the 0.1 s start counting
    // Three frames bring the wait to 0.06 s, still short of the delay; the two after them bring it
    // to 0.10 s and the callback runs.
    Frames(3, 0.02f);
    EXPECT_EQ(TakeEvents(), "");
    Frames(2, 0.02f);
    EXPECT_NE(TakeEvents(), "");
}

TEST_F(SignInTest, WithoutTheComponentNothingStartsAndAGoneComponentCallsNothing) {
    InitialisedSdk();
    SignInFromScript();
    EXPECT_FALSE(env.GetGlobal<bool>("started"));
    EXPECT_EQ(phone->signIn.calls().Count("SignIn"), 0u);

    GoogleLoginManager* manager = Create();
    SignInFromScript();
    ASSERT_TRUE(phone->WaitIdle());
    // This frame hands the answer over but is too short for the delay to end, so the component is
    // destroyed while its callback is still due. The ten frames afterwards cover 0.2 s, well past
    // the moment it would have run.
    Frame();
    world.DestroyImmediate(manager->gameObject());
    EXPECT_FALSE(GoogleLoginManager::IsInit());
    Frames(10);
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_EQ(WelcomeLines(), 0u);
}

TEST(MaskEmail, KeepsTheFirstLetterAndTheDomain) {
    struct Case {
        const char* email;
        const char* masked;
    };
    // An '@' in first place counts as the kept character and not as the start of a domain, so
    // "@x.org" becomes "@***". Without any '@' just the first letter and the stars remain, and an
    // empty address stays empty.
    for (auto [email, masked] : std::initializer_list<Case>{
             {"player@example.com", "p***@example.com"}, {"a@b", "a***@b"}, {"noatsign", "n***"}, {"@x.org", "@***"}, {"", ""}}) {
        EXPECT_EQ(MaskEmail(email), masked) << email;
    }
}

}  // namespace
}  // namespace horde::platform::testing
