// Whatever the platform services do, no log line at any level carries a credential of the
// player: the sign-in's ID token, the e-mail address, or a purchase's signed data and signature.
#include "PlatformFixture.h"
#include "platform/login/GoogleLoginManager.h"
#include "shell/KZJsonUtils.h"

namespace horde::platform::testing {
namespace {

using NoSecretsInLog = PlatformFixture;

TEST_F(NoSecretsInLog, SignInPurchasesAndAdsLogNoCredential) {
    SDKManager& sdk = InitialisedSdk();
    std::vector<std::string> payResults;
    sdk.SetPaymentHandlers({.onSDKPay = [&](const std::string& json) { payResults.push_back(json); }});
    sdk.FirebaseInit();
    phone->signIn.SetAuthorized(true);
    GoogleLoginManager* manager = world.CreateGameObject("GoogleLogin")->AddComponent<GoogleLoginManager>();
    Frames(10);
    env.DoString("Core.SDKLuaHelper.LoginGoogleEmail(function(userId, idToken) token = idToken end)");
    Frames(10);
    manager->LoginInSilently();
    Frames(10);

    ASSERT_TRUE(sdk.SDKPay(R"({"skuId":"kzgp_1","selfOrderId":"o1"})").ok);
    sdk.queryPurchaseOrder();
    AdMobManager::Init();
    Frames(3);
    env.DoString("Core.AdMobManager.ShowAd('t', false)");
    Frames(3);

    std::vector<std::string> secrets = phone->signIn.IssuedTokens();
    ASSERT_EQ(secrets.size(), 3u);
    EXPECT_EQ(env.GetGlobal<std::string>("token"), secrets[1]);  // the scripts got it
    secrets.push_back("player@example.com");
    ASSERT_EQ(payResults.size(), 2u);
    JObject result = KZJsonUtils::JStr2JObject(payResults[0]);
    secrets.push_back(result["signature"]);
    secrets.push_back(result["signData"]);
    secrets.push_back(KZJsonUtils::JStr2JObject(result["signData"].get<std::string>())["purchaseToken"]);

    ASSERT_GT(log.Lines().size(), 10u);
    for (const auto& line : log.Lines())
        for (const auto& secret : secrets)
            EXPECT_EQ(line.text.find(secret), std::string::npos) << "[" << engine::LogTypeTag(line.type) << "] " << line.text;
}

}  // namespace
}  // namespace horde::platform::testing
