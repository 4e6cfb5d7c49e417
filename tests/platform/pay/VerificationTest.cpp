// Store results and server replies as the payment front reads them, fed in directly.
#include "PayRig.h"

namespace horde::platform::testing {
namespace {

// Feeds store results and verification replies straight into PayController and checks what each
// leaves in the order cache, the log, the scripts' request counter and the phone's recorded calls.
// A store success is cached and handed to the scripts for verification; a reply with status 0 for
// that order takes it out of the cache, and payStatus and pf decide whether the store is told to
// consume it. The store result has to come before the reply, which is matched to a known order.
// The script relay is off, so the replies come from the tests.
class Verification : public ::testing::Test {
protected:
    Verification() { rig.env.DoString("relay = false"); }

    void StoreResult(const std::string& json) { PayController::Instance().OnSDKPayCallback(json); }
    void Reply(const std::string& json) { PayController::Instance().OnVerifyRequestEnd(json); }
    std::string Last(const char* key) {
        lua::LuaValue v = rig.env.DoString(std::string("return lastVerify.") + key).at(0);
        return v.TryGet<std::string>() ? *v.TryGet<std::string>() : "<none>";
    }

    // A1 is the id that the cache record and the server's replies are keyed by; selfOrderID S1 is
    // a separate id for the bill.
    static constexpr const char* kA1 =
        R"({"code":0,"orderId":"A1","signData":"d","productId":"kzgp_1","signature":"s","selfOrderID":"S1"})";
    PayRig rig;
};

TEST_F(Verification, AStorePaymentIsCachedThenSentForVerification) {
    StoreResult(kA1);
    // Split at |#|, the record holds googleplay at 0, the order id at 1, the signed data at 2, the
    // product at 3 and the signature at 7. Empty fields keep their separators, because readers
    // find a field by its position.
    EXPECT_EQ(rig.Cache(), "googleplay|#|A1|#|d|#|kzgp_1|#||#||#||#|s|#||#|");
    EXPECT_EQ(rig.VerifyCalls(), 1);
    EXPECT_EQ(Last("signData"), "d");
    EXPECT_EQ(Last("signature"), "s");
    // The store result names no currency or price, so both are filled in on the way to the
    // scripts.
    EXPECT_EQ(Last("pay_closingCurrency"), "USD");
    EXPECT_EQ(Last("pay_PriceOfClosingCurrency"), "US$0.99");
    EXPECT_TRUE(rig.log.Contains("paydbg SetPayVerify for A1"));
    EXPECT_TRUE(rig.log.Contains("paydbg SDK Pay result: code 0 orderId A1 productId kzgp_1 selfOrderId S1"));
}

TEST_F(Verification, StoreResultsThatAreNoSuccessFailWith1003AndCacheNothing) {
    struct Case { const char* json; const char* reason; };
    // The code is judged before the order fields: a cancel with an orderId is still a cancel. Text
    // that holds a number counts, so "2" is read as 2, but 0.5 is not rounded to a neighbouring
    // code. Code 0 passes only with an orderId that is non-empty text.
    for (auto [json, reason] : std::initializer_list<Case>{
             {R"({"code":1,"orderId":"A1"})", "Cancel native pay"},
             {R"({"code":"2","message":"ITEM_UNAVAILABLE"})", "Native pay fail by: ITEM_UNAVAILABLE"},
             {R"({"code":3})", "Native pay fail by no sku"},
             {R"({"code":9,"orderId":"A1","signData":"d"})", "Native pay result Unhandled"},
             {R"({"orderId":"A1","signData":"d"})", "Native pay result Unhandled"},            // no code
             {R"({"code":"ok","orderId":"A1","signData":"d"})", "Native pay result Unhandled"},  // not a number
             {R"({"code":0.5,"orderId":"A1"})", "Native pay result Unhandled"},
             {R"({"code":null,"orderId":"A1"})", "Native pay result Unhandled"},
             // A success the cache and the server cannot key: unhandled, not cached with no order id.
             {R"({"code":0,"signData":"d","productId":"kzgp_1","signature":"s"})", "Native pay result Unhandled"},
             {R"({"code":0,"orderId":{"id":"A1"},"signData":"d"})", "Native pay result Unhandled"},
             {R"({"code":0,"orderId":7,"signData":"d"})", "Native pay result Unhandled"},
             {R"({"code":0,"orderId":null,"signData":"d"})", "Native pay result Unhandled"},
             {R"({"code":0,"orderId":"","signData":"d"})", "Native pay result Unhandled"},
             {"", "SDK Pay fail due to result null"},
             {"{not json", "On SDK Pay Call back fail: To json fail"},
             {"[1,2]", "On SDK Pay Call back fail: To json fail"}}) {
        // Several cases share the same reason, so a line left by the previous one would satisfy
        // the check. The cache and the call count are not reset: a leak from one case also shows
        // in those after it.
        rig.log.Clear();
        StoreResult(json);
        EXPECT_TRUE(rig.log.Contains(std::string("paydbg PayFail: ") + reason + " code: 1003")) << json;
        EXPECT_EQ(rig.Cache(), "") << json;
        EXPECT_EQ(rig.VerifyCalls(), 0) << json;
    }
}

TEST_F(Verification, ASuccessfulReplyRemovesTheOrderAndConsumesIt) {
    StoreResult(kA1);
    Reply(R"({"status":0,"data":{"payStatus":0,"orderId":"A1","pf":"market_global"}})");
    EXPECT_EQ(rig.Cache(), "");
    EXPECT_TRUE(rig.log.Contains("paydbg begin PayParseData"));
    EXPECT_TRUE(rig.log.Contains("paydbg PayManagerBusinessLayer PaySuccess orderId: A1"));
    // Consumption names the store's order id, not the bill's S1.
    EXPECT_EQ(rig.phone->activity.calls().Of("ConsumeCallback").at(0).args, (std::vector<std::string>{"A1", "0"}));
}

TEST_F(Verification, RepliesByStatusAndPayStatus) {
    struct Case {
        const char* reply;
        bool removed;
        bool consumed;
        const char* line;
    };
    // The outer status decides success: payStatus 2 fails under status 2 and succeeds under status
    // 0. After a success the order leaves the cache in each case, but it is consumed only when
    // payStatus is 0, 1 or 2 and pf is a known store; payStatus 3 or pf "other" removes it without
    // consuming. After a refusal the record stays for a later try.
    for (auto [reply, removed, consumed, line] : std::initializer_list<Case>{
             {R"({"status":2,"data":{"payStatus":2,"orderId":"A1","pf":"market_global"}})", false, false,
              "paydbg PayFail: Verify Failed PayStatus: 2 code: 1004"},
             {R"({"status":"1","data":{"payStatus":"1","orderId":"A1","pf":"market_global"}})", false, false,
              "paydbg PayFail: Verify Failed PayStatus: 1 code: 1004"},
             // Already granted earlier: success, and consumed so the store stops re-delivering it.
             {R"({"status":0,"data":{"payStatus":2,"orderId":"A1","pf":"market_global"}})", true, true,
              "paydbg PayManagerBusinessLayer PaySuccess orderId: A1"},
             {R"({"status":0,"data":{"payStatus":1,"orderId":"A1","pf":"AppStore"}})", true, true,
              "paydbg PayManagerBusinessLayer PaySuccess orderId: A1"},
             {R"({"status":0,"data":{"payStatus":3,"orderId":"A1","pf":"market_global"}})", true, false,
              "paydbg PayManagerBusinessLayer PaySuccess orderId: A1"},
             {R"({"status":0,"data":{"payStatus":0,"orderId":"A1","pf":"other"}})", true, false,
              "paydbg PayManagerBusinessLayer PaySuccess orderId: A1"}}) {
        // An order is verified once per process and every case reuses A1, so each needs fresh
        // payment state before its store result.
        PayRig::ResetPayState();
        PayController::Instance();
        rig.Frames(1);
        rig.phone->activity.calls().Clear();
        // The refused cases leave A1 in the stored text, which would otherwise carry over into the
        // next case.
        engine::Prefs::Current()->SetString(PayOrderCache::kKey, "");
        rig.log.Clear();
        StoreResult(kA1);
        Reply(reply);
        EXPECT_TRUE(rig.log.Contains(line)) << reply;
        EXPECT_EQ(rig.Cache().empty(), removed) << reply;
        EXPECT_EQ(rig.Calls("ConsumeCallback"), consumed ? 1u : 0u) << reply;
    }
}

TEST_F(Verification, RepliesThatCannotBeMatchedAreDropped) {
    StoreResult(kA1);
    Reply(R"({"data":{"payStatus":0,"orderId":"A1"}})");  // no status: ignored
    // B2 was never sent for verification, so its success must not touch A1, the only order
    // pending.
    Reply(R"({"status":0,"data":{"payStatus":0,"orderId":"B2","pf":"market_global"}})");
    EXPECT_TRUE(rig.log.Contains("paydbg verify is null"));
    for (const char* bad : {R"({"status":0})", R"({"status":0,"data":{"orderId":"A1"}})",
                            R"({"status":"x","data":{"payStatus":0,"orderId":"A1"}})", "{oops"}) {
        rig.log.Clear();
        // Malformed replies must not throw into the caller. They name no usable result, so they
        // count neither as success nor as a reason to drop the order.
        EXPECT_NO_THROW(Reply(bad)) << bad;
        EXPECT_FALSE(rig.log.ContainsSubstring("PaySuccess")) << bad;
    }
    // Covers all the replies above: had one of them been accepted for A1, the record would be
    // gone.
    EXPECT_NE(rig.Cache(), "");
    EXPECT_EQ(rig.Calls("ConsumeCallback"), 0u);
}

TEST_F(Verification, AnOrderIsVerifiedOncePerProcess) {
    StoreResult(kA1);
    StoreResult(kA1);  // the store re-delivers while the request is in flight
    EXPECT_EQ(rig.VerifyCalls(), 1);
    Reply(R"({"status":0,"data":{"payStatus":0,"orderId":"A1","pf":"market_global"}})");
    // The order is remembered after it has left the cache. Without that, this delivery would cache
    // it again and ask for a second verification.
    StoreResult(kA1);  // a re-delivery queued before the consumption arrives after it
    EXPECT_EQ(rig.VerifyCalls(), 1);
    EXPECT_EQ(rig.Cache(), "");
    EXPECT_EQ(rig.Calls("ConsumeCallback"), 1u);
}

TEST_F(Verification, AFailedConsumptionIsRetriedWhenTheStoreRedelivers) {
    StoreResult(kA1);
    // The server has already accepted the order when this call raises, so only the consumption is
    // still owed.
    rig.phone->activity.FailOn("ConsumeCallback", "android.os.DeadObjectException");
    Reply(R"({"status":0,"data":{"payStatus":0,"orderId":"A1","pf":"market_global"}})");
    EXPECT_TRUE(rig.log.Contains("paydbg consume failed, orderId A1: android.os.DeadObjectException"));
    rig.phone->activity.ClearFailure("ConsumeCallback");
    StoreResult(kA1);
    // The failed attempt is counted too: one that raised and one retry. The redelivery goes
    // straight to consumption, with no new request and no new cache record.
    EXPECT_EQ(rig.Calls("ConsumeCallback"), 2u);
    EXPECT_EQ(rig.VerifyCalls(), 1);
    EXPECT_EQ(rig.Cache(), "");
}

TEST_F(Verification, WithoutTheScriptFunctionTheOrderStaysForTheNextTry) {
    rig.env.DoString("CSCallLuaUtils.payGoogleReq = nil");
    StoreResult(kA1);
    EXPECT_TRUE(rig.log.Contains("paydbg the scripts define no CSCallLuaUtils.payGoogleReq"));
    // The order is cached even though the request cannot be made, so the payment is not lost. It
    // must not be marked as sent either, or the next delivery would be skipped as a duplicate.
    EXPECT_NE(rig.Cache(), "");
    // Nothing went out, so a later delivery is verified.
    rig.env.DoString(R"(function CSCallLuaUtils:payGoogleReq(req) verifyCalls = verifyCalls + 1 end)");
    StoreResult(kA1);
    EXPECT_EQ(rig.VerifyCalls(), 1);
}

TEST_F(Verification, AppStoreResultsAreParsedButNotVerifiedNatively) {
    // platformId selects how a store result is parsed. This one reads serverOrderId and the
    // receipt fields instead of orderId and signData, and its success stops after the log line.
    rig.Sdk().sdk->platformId = 2;
    StoreResult(R"({"code":0,"serverOrderId":"S1","encodedReceipt":"r","transactionIdentifier":"T1","productIdentifier":"p"})");
    EXPECT_TRUE(rig.log.Contains("Pay success ~"));
    EXPECT_EQ(rig.Cache(), "");
    EXPECT_EQ(rig.VerifyCalls(), 0);
    StoreResult(R"({"code":1,"serverOrderId":"S1"})");
    EXPECT_TRUE(rig.log.Contains("Pay cancel ~ orderID: S1"));
    EXPECT_TRUE(rig.log.Contains("paydbg PayFail: Cancel native pay code: 1003"));
    StoreResult(R"({"code":7})");
    EXPECT_TRUE(rig.log.Contains("Unhandled situation"));
    // No parser belongs to this platformId, so even kA1, a success in the other tests, ends as a
    // failure.
    rig.Sdk().sdk->platformId = 0;
    StoreResult(kA1);
    EXPECT_TRUE(rig.log.Contains("paydbg PayFail: Invalid sdk pay result parser code: 1003"));
}

}  // namespace
}  // namespace horde::platform::testing
