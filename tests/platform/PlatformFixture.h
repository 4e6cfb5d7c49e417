#pragma once
// A world, the timer pass, a desktop phone, the preference store in memory, and a script
// environment whose CSCallLuaUtils (and the other script tables the platform calls) record every
// call into the global `events`, as "name,arg,arg".
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ScriptRecorder.h"
#include "device/Phone.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/lua/LuaEnv.h"
#include "engine/prefs/Prefs.h"
#include "platform/PlatformSettings.h"
#include "platform/ads/AdMobManager.h"
#include "platform/lua/PlatformBindings.h"
#include "platform/popup/LoginPopupUtil.h"
#include "platform/sdk/SDKManager.h"
#include "script/LuaManager.h"
#include "shell/TimerManager.h"

namespace horde::platform::testing {

inline constexpr const char* kRecordingScripts = R"(

CSCallLuaUtils = {}
for _, name in ipairs({'onAdFullScreenContentOpened', 'onAdFullScreenContentClosed', 'onAdFullScreenContentFailed',
                       'onAdOpenFail', 'onAdPaid', 'onAdImpressionRecorded', 'onAdClicked', 'onAdResult'}) do
  CSCallLuaUtils[name] = function(self, ...)
    assert(self == CSCallLuaUtils)
    record(name, ...)
  end
end
hasSave = false
inGuide = false
function CSCallLuaUtils:getHasSave() return hasSave end
GuideCSHelper = {}
function GuideCSHelper:isInAnyGuide() return inGuide end

popupRows = {}
LuaDataTableUtils = {}
function LuaDataTableUtils:GetDataConfig(name)
  record('GetDataConfig', name)
  return popupRows
end
pending = {}
GiftPackCSHelper = {}
function GiftPackCSHelper:tryOpenFirstPay(done) record('tryOpenFirstPay') pending.firstPay = done end
function GiftPackCSHelper:PopFirstChargeGift(done) record('PopFirstChargeGift') pending.firstCharge = done end
ActivityHelper = {}
function ActivityHelper:PopActSavePot(done) record('PopActSavePot') pending.piggy = done end
)";

class PlatformFixture : public ::testing::Test {
protected:
    using SDKManager = platform::sdk::SDKManager;

    PlatformFixture() {
        timers.ResetForTests();
        engine::Prefs::Install(engine::PrefsStore::OpenInMemory());
        device::Phone::Install(phone);
        SDKManager::DestroyInstanceForTests();
        AdMobManager::ResetForTests();
        platform::popup::LoginPopupUtil::ResetForTests();
        Settings() = PlatformSettings{.webClientId = "web-client-id.apps"};
        script::LuaManager::Instance().Reset();
        script::LuaManager::Instance().LuaEnv = &env;
        RegisterPlatformBindings(env);
        env.DoString(kScriptRecorder);
        env.DoString(kRecordingScripts);
    }

    ~PlatformFixture() override {
        platform::popup::LoginPopupUtil::ResetForTests();
        AdMobManager::ResetForTests();
        SDKManager::DestroyInstanceForTests();
        phone->WaitIdle();
        timers.ResetForTests();
        script::LuaManager::Instance().Reset();
        device::Phone::Install(nullptr);
        engine::Prefs::Install(nullptr);
    }

    // One frame: the phone has sent what is due, then the world and the timer pass run.
    void Frame(float dt = 0.02f) {
        ASSERT_TRUE(phone->WaitIdle());
        world.Step(dt);
        timers.Update(dt, world.time().realtimeSinceStartup);
    }
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }

    // The script calls recorded since the last look, joined by '|'.
    std::string TakeEvents() { return script::LuaManager::CallLuaFunc<std::string>("", "takeEvents"); }

    SDKManager& Sdk() { return SDKManager::Instance(); }
    // The bridge built and told by the phone that it is initialised for Google Play.
    SDKManager& InitialisedSdk() {
        SDKManager& sdk = Sdk();
        Frame();
        EXPECT_TRUE(sdk.sdk->CheckIsInitSDK());
        return sdk;
    }

    engine::LogCapture log;
    engine::World world;
    TimerManager& timers = TimerManager::Instance();
    std::shared_ptr<device::Phone> phone = std::make_shared<device::Phone>();
    lua::LuaEnv env;
};

}  // namespace horde::platform::testing
