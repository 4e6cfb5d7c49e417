#pragma once
// One run of the game as far as purchases reach: the timer pass, a desktop phone with its store,
// the stand-in game server, the preference store, and real scripts that relay the payment
// front's requests to the server the way the game's scripts relay them to the real one.
//
// Given a folder, the preference store, the store's purchases and the server's state live in
// files there, so a second rig on the same folder is the next start of the app (the store and
// the server, being outside the app, keep what they had).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ScriptRecorder.h"
#include "device/PayServer.h"
#include "device/Phone.h"
#include "device/PurchaseSigning.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/lua/LuaEnv.h"
#include "engine/prefs/Prefs.h"
#include "platform/lua/PlatformBindings.h"
#include "platform/pay/PayController.h"
#include "platform/pay/PayManagerBusinessLayer.h"
#include "platform/pay/PayOrderCache.h"
#include "platform/pay/lua/PayBindings.h"
#include "platform/sdk/SDKManager.h"
#include "script/LuaManager.h"
#include "shell/TimerManager.h"

namespace horde::platform::testing {

namespace Pay = platform::pay;
using Pay::PayController;
using Pay::PayManagerBusinessLayer;
using Pay::PayOrderCache;

// `relay`: the scripts pass bill and verification requests on to the server; `deliverReplies`:
// they hand the server's verification replies back. `verifyCalls` counts "payGoogleReq".
inline constexpr const char* kPayScripts = R"(

relay = true
deliverReplies = true
verifyCalls = 0
heldReplies = {}

CSCallLuaUtils = {}
function CSCallLuaUtils:payBeforeCheckReq(req)
  assert(self == CSCallLuaUtils)
  record('bill', req.ProductId, req.PayClosingCurrency)
  if relay then
    Core.DesktopPayServer.RequestBill(req, function(reply) Core.LuaPayHelper.OnRequestBillCalBack(reply) end)
  end
end
function CSCallLuaUtils:payGoogleReq(req)
  assert(self == CSCallLuaUtils)
  verifyCalls = verifyCalls + 1
  lastVerify = req
  record('verify', req.pay_closingCurrency, req.pay_PriceOfClosingCurrency)
  if relay then
    Core.DesktopPayServer.VerifyGoogle(req, function(reply)
      if deliverReplies then Core.LuaPayHelper.OnVerifyRequestEnd(reply) else heldReplies[#heldReplies + 1] = reply end
    end)
  end
end

function buy(json)
  Core.LuaPayHelper.CallPayment(json, function(ok) record('outcome', ok) end)
end
)";

inline constexpr const char* kPackP1 =
    R"({"id":"p1","product_id":"kzgp_1","IAPForPay":"kzgp_1","dollar":0.99,"isFree":false})";

struct PayRigOptions {
    std::filesystem::path folder;                  // empty: everything in memory
    std::optional<device::PurchaseSigningKey> key;  // the store's; a fresh one when unset
};

class PayRig {
public:
    using SDKManager = platform::sdk::SDKManager;

    explicit PayRig(PayRigOptions options = {}) {
        timers.ResetForTests();
        if (options.folder.empty()) {
            engine::Prefs::Install(engine::PrefsStore::OpenInMemory());
        } else {
            EXPECT_TRUE(engine::Prefs::OpenInFolder(options.folder));
        }
        phone = std::make_shared<device::Phone>();
        if (options.key) phone->activity.billing().SetSigningKey(*options.key);
        server = std::make_shared<device::PayServer>(phone->activity.billing().VerifyKey());
        if (!options.folder.empty()) {
            EXPECT_TRUE(phone->activity.billing().KeepStateIn(options.folder / "store.json"));
            EXPECT_TRUE(server->KeepStateIn(options.folder / "server.json"));
        }
        device::Phone::Install(phone);
        ResetPayState();
        script::LuaManager::Instance().Reset();
        script::LuaManager::Instance().LuaEnv = &env;
        RegisterPlatformBindings(env);
        RegisterPayBindings(env);
        RegisterDesktopPayServerBindings(env, server);
        env.DoString(kScriptRecorder);
        env.DoString(kPayScripts);
        // As the SDK host starts it: the bridge, then the store connection with its price list.
        PayController::Instance().InitPay();
        Frames(2);
    }

    ~PayRig() {
        ResetPayState();
        phone->WaitIdle();
        timers.ResetForTests();
        script::LuaManager::Instance().Reset();
        device::Phone::Install(nullptr);
        engine::Prefs::Install(nullptr);
    }

    static void ResetPayState() {
        SDKManager::DestroyInstanceForTests();
        PayController::DestroyInstanceForTests();
        PayManagerBusinessLayer::DestroyInstanceForTests();
        PayOrderCache::ResetForTests();
    }

    void Frame(float dt = 0.02f) {
        ASSERT_TRUE(phone->WaitIdle());
        world.Step(dt);
        timers.Update(dt, world.time().realtimeSinceStartup);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Frames until `done` holds; false when it never did.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 50) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    std::string TakeEvents() { return script::LuaManager::CallLuaFunc<std::string>("", "takeEvents"); }
    void Buy(const std::string& json = kPackP1) { script::LuaManager::CallLuaFunc("", "buy", json); }
    int VerifyCalls() { return env.GetGlobal<int>("verifyCalls"); }
    std::string Cache() const { return engine::Prefs::Current()->GetString(PayOrderCache::kKey); }
    device::Billing& Store() { return phone->activity.billing(); }
    size_t Calls(std::string_view method) const { return phone->activity.calls().Count(method); }
    SDKManager& Sdk() { return SDKManager::Instance(); }

    engine::LogCapture log;
    engine::World world;
    TimerManager& timers = TimerManager::Instance();
    std::shared_ptr<device::Phone> phone;
    std::shared_ptr<device::PayServer> server;
    lua::LuaEnv env;
};

}  // namespace horde::platform::testing
