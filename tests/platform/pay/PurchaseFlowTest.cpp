// A purchase from the scripts' call through the bill, the store, the pending-order cache and the
// server's verification to consumption, with the scripts relaying to the stand-in server.
#include "PayRig.h"
#include "device/PhoneScript.h"
#include "shell/KZJsonUtils.h"

namespace horde::platform::testing {
namespace {

class PurchaseFlow : public ::testing::Test {
protected:
    PayRig rig;

    bool Purchased() { return !rig.Store().Purchases().empty() && rig.Store().Purchases().back().consumed; }
};

TEST_F(PurchaseFlow, ASuccessfulPurchaseRunsFromBillToConsumption) {
    rig.env.DoString("deliverReplies = false");
    rig.Buy();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.VerifyCalls() == 1; }));

    // The bill went to the server, its order id to the store, the store's answer to the cache.
    ASSERT_EQ(rig.server->Bills().size(), 1u);
    const std::string bill = rig.server->Bills()[0].selfOrderId;
    EXPECT_EQ(rig.server->Bills()[0].productId, "p1");
    EXPECT_EQ(rig.phone->activity.calls().Of("SDKPay").at(0).args,
              std::vector<std::string>{R"({"skuId":"kzgp_1","selfOrderId":")" + bill + R"("})"});
    EXPECT_EQ(engine::Prefs::Current()->GetString("kz_cache_item_id"), "p1");
    ASSERT_EQ(rig.Store().Purchases().size(), 1u);
    const device::Purchase paid = rig.Store().Purchases()[0];
    EXPECT_EQ(rig.Cache(), "googleplay|#|" + paid.orderId + "|#|" + paid.signData + "|#|kzgp_1|#||#||#||#|" +
                               paid.signature + "|#||#|");
    EXPECT_EQ(rig.TakeEvents(), "bill,p1,USD|verify,USD,US$0.99");
    EXPECT_FALSE(paid.consumed);

    rig.env.DoString("for _, r in ipairs(heldReplies) do Core.LuaPayHelper.OnVerifyRequestEnd(r) end");
    EXPECT_TRUE(Purchased());
    EXPECT_EQ(rig.Cache(), "");
    EXPECT_EQ(rig.TakeEvents(), "outcome,true");
    ASSERT_EQ(rig.server->Grants().size(), 1u);
    EXPECT_EQ(rig.server->Grants()[0].orderId, paid.orderId);
    EXPECT_EQ(rig.phone->activity.calls().Of("ConsumeCallback").at(0).args,
              (std::vector<std::string>{paid.orderId, "0"}));
    EXPECT_TRUE(rig.log.Contains("paydbg PayManagerBusinessLayer PaySuccess orderId: " + paid.orderId));
    EXPECT_TRUE(rig.log.Contains("paydbg ToPay orderId " + bill));
}

TEST_F(PurchaseFlow, TheBillsOrderIdAndTheSkuGoToTheStore) {
    rig.env.DoString("relay = false");
    rig.Buy(R"({"id":"p1","IAPForPay":"sku1","isFree":false})");
    EXPECT_EQ(rig.TakeEvents(), "bill,p1,USD");
    rig.env.DoString(R"(Core.LuaPayHelper.OnRequestBillCalBack('{"status":0,"data":{"selfOrderId":"o9"}}'))");
    EXPECT_EQ(rig.phone->activity.calls().Of("SDKPay").at(0).args,
              std::vector<std::string>{R"({"skuId":"sku1","selfOrderId":"o9"})"});
    // A second reply to the same bill starts no second payment.
    rig.env.DoString(R"(Core.LuaPayHelper.OnRequestBillCalBack('{"status":0,"data":{"selfOrderId":"o9"}}'))");
    EXPECT_EQ(rig.Calls("SDKPay"), 1u);
    // The store knows no sku1.
    rig.Frames(2);
    EXPECT_TRUE(rig.log.Contains("paydbg PayFail: Native pay fail by no sku code: 1003"));
    EXPECT_EQ(rig.TakeEvents(), "outcome,false");
}

TEST_F(PurchaseFlow, PurchaseJsonThatYieldsNothingKeepsThePackDefaults) {
    rig.env.DoString("relay = false");
    rig.Buy("not json");
    EXPECT_TRUE(rig.log.Contains("paydbg data is null!!!"));
    EXPECT_EQ(rig.TakeEvents(), "bill,,USD");
    rig.Buy(R"({"id":7,"dollar":"4.99","isFree":0})");  // numbers as text and text as numbers
    EXPECT_EQ(rig.TakeEvents(), "outcome,false|bill,7,USD");  // the first purchase was replaced
    EXPECT_FLOAT_EQ(PayManagerBusinessLayer::Instance()._curPayInfo.dollar, 4.99f);
}

TEST_F(PurchaseFlow, AFreePackIsBilledAndNeedsNoStore) {
    rig.Buy(R"({"id":"free1","isFree":true})");
    ASSERT_TRUE(rig.RunUntil([&] { return rig.TakeEvents() == "outcome,true"; }));
    EXPECT_EQ(rig.server->Bills().size(), 1u);
    EXPECT_EQ(rig.Calls("SDKPay"), 0u);
}

TEST(PurchaseFailures, EachEndsInItsCode) {
    struct Case {
        const char* name;
        std::function<void(PayRig&)> arrange;
        std::string line;  // the PayFail line
        bool paid;         // the store took the money
    };
    std::vector<Case> cases = {
        {"bill without order id", [](PayRig& r) { r.server->QueueBillWithoutOrderId(); }, "paydbg PayFail:  code: 1001", false},
        {"bill refused", [](PayRig& r) { r.server->QueueBillFailure(3); }, "paydbg PayFail: Get bill fail:  code: 1002", false},
        {"store cancelled", [](PayRig& r) { device::ApplyPhoneScript(*r.phone, "store.next cancel"); },
         "paydbg PayFail: Cancel native pay code: 1003", false},
        {"store failed", [](PayRig& r) { device::ApplyPhoneScript(*r.phone, "store.next fail BILLING_UNAVAILABLE"); },
         "paydbg PayFail: Native pay fail by: BILLING_UNAVAILABLE code: 1003", false},
        {"verification refused", [](PayRig& r) { r.server->QueueVerifyReply(2, 2); },
         "paydbg PayFail: Verify Failed PayStatus: 2 code: 1004", true},
        {"store call raised", [](PayRig& r) { r.phone->activity.FailOn("SDKPay", "java.lang.IllegalStateException: not connected"); },
         "paydbg PayFail: Pay money fail code: 1005", false},
        {"no store platform", [](PayRig& r) { r.Sdk().sdk->platformId = 0; }, "paydbg PayFail: Pay money fail code: 1005", false},
    };
    for (const auto& c : cases) {
        PayRig r;
        c.arrange(r);
        r.Buy();
        ASSERT_TRUE(r.RunUntil([&] { return r.log.Contains(c.line); })) << c.name;
        r.Frames(3);
        EXPECT_NE(r.TakeEvents().find("outcome,false"), std::string::npos) << c.name;
        EXPECT_EQ(r.phone->attribution.EventNames(), std::vector<std::string>{"purchase_failed"}) << c.name;
        // A paid order the server refused stays pending for the next start; nothing else is cached.
        EXPECT_EQ(!r.Cache().empty(), c.paid) << c.name;
        EXPECT_EQ(r.Calls("ConsumeCallback"), 0u) << c.name;
    }
}

TEST_F(PurchaseFlow, TheStoreWillNotSellAnUnconsumedProductAgain) {
    rig.env.DoString("deliverReplies = false");
    rig.Buy();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.VerifyCalls() == 1; }));
    rig.Buy();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.log.Contains("paydbg PayFail: Native pay fail by: ITEM_ALREADY_OWNED code: 1003"); }));
    EXPECT_EQ(rig.Store().Purchases().size(), 1u);
    EXPECT_EQ(PayOrderCache::Records(rig.Cache()).size(), 1u);
}

TEST_F(PurchaseFlow, OnlyTheCurrentPurchaseHearsItsOutcome) {
    // A purchase in flight is replaced by a new one: the first one's verification still completes
    // the order, but the callback belongs to the second.
    rig.env.DoString("deliverReplies = false");
    rig.Buy();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.VerifyCalls() == 1; }));
    rig.env.DoString("relay = false");
    rig.Buy(R"({"id":"p2","IAPForPay":"kzgp_2"})");
    rig.env.DoString("for _, r in ipairs(heldReplies) do Core.LuaPayHelper.OnVerifyRequestEnd(r) end");
    EXPECT_EQ(rig.Cache(), "");
    // The replaced purchase heard once, when it was replaced; its late verification adds nothing.
    EXPECT_EQ(rig.TakeEvents(), "bill,p1,USD|verify,USD,US$0.99|outcome,false|bill,p2,USD");
}

// The store's answer arrives by hand while the store call itself is held, so its shape is the
// test's: every purchase the scripts start hears exactly one outcome.
TEST(PurchaseOutcome, EveryPurchaseEndsInExactlyOneCallback) {
    struct Case {
        const char* name;
        const char* storeResult;
        const char* reply;  // the server's verification reply, none when null
        const char* outcome;
    };
    for (const Case& c : std::initializer_list<Case>{
             // The shape of a store result that names no server order: it answers the purchase in flight.
             {"success without selfOrderID",
              R"({"code":0,"orderId":"A1","signData":"d","productId":"kzgp_1","signature":"s"})",
              R"({"status":0,"data":{"payStatus":0,"orderId":"A1","pf":"market_global"}})", "outcome,true"},
             {"refused without selfOrderID", R"({"code":0,"orderId":"A2","signData":"d","signature":"s"})",
              R"({"status":2,"data":{"payStatus":2,"orderId":"A2"}})", "outcome,false"},
             {"success without orderId", R"({"code":0,"signData":"d","selfOrderID":"o9"})", nullptr, "outcome,false"},
             {"orderId of the wrong type", R"({"code":0,"orderId":{"x":1},"signData":"d"})", nullptr, "outcome,false"},
             {"cancelled without selfOrderID", R"({"code":1})", nullptr, "outcome,false"},
         }) {
        PayRig r;
        r.env.DoString("relay = false");
        device::ApplyPhoneScript(*r.phone, "activity.SDKPay held");
        r.Buy();
        r.env.DoString(R"(Core.LuaPayHelper.OnRequestBillCalBack('{"status":0,"data":{"selfOrderId":"o9"}}'))");
        r.Frames(1);
        PayController::Instance().OnSDKPayCallback(c.storeResult);
        if (c.reply) PayController::Instance().OnVerifyRequestEnd(c.reply);
        r.Frames(2);
        // Delivered again (the store re-delivering, the scripts replying twice): still one outcome.
        PayController::Instance().OnSDKPayCallback(c.storeResult);
        if (c.reply) PayController::Instance().OnVerifyRequestEnd(c.reply);
        // What the scripts heard, without the verification requests.
        std::string events;
        for (const std::string& e : Pay::SplitBy(r.TakeEvents(), "|"))
            if (!e.starts_with("verify,")) events += (events.empty() ? "" : "|") + e;
        EXPECT_EQ(events, std::string("bill,p1,USD|") + c.outcome) << c.name;
        if (!c.reply) {
            EXPECT_EQ(r.Cache(), "") << c.name;
        }
    }
}

TEST(PurchaseOutcome, APurchaseWhoseRequestsCannotGoOutFails) {
    for (const char* broken : {"payBeforeCheckReq", "payGoogleReq"}) {
        PayRig r;
        r.env.DoString(std::string("function CSCallLuaUtils:") + broken + "() error('offline') end");
        r.Buy();
        ASSERT_TRUE(r.RunUntil([&] { return r.TakeEvents() == "outcome,false"; })) << broken;
        EXPECT_TRUE(r.log.ContainsSubstring("offline")) << broken;
    }
}

}  // namespace
}  // namespace horde::platform::testing
