// No payment log line carries a receipt, a signature or the pending-order text.
#include "PayRig.h"
#include "shell/KZJsonUtils.h"

namespace horde::platform::testing {
namespace {

TEST(PayLog, NoLineCarriesAReceiptSignatureOrThePendingOrders) {
    PayRig rig;
    rig.env.DoString("deliverReplies = false");
    rig.Buy();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.VerifyCalls() == 1; }));
    const std::string pending = rig.Cache();
    // Replays and re-deliveries while the verification is in flight, a duplicate cache entry.
    rig.env.DoString("Core.LuaPayHelper.InitHistoryPayment()");
    rig.Frames(3);
    const device::Purchase paid = rig.Store().Purchases().at(0);
    PayOrderCache::Cache("googleplay", paid.orderId, paid.signData, paid.productId, "", "", "", paid.signature);
    rig.env.DoString("for _, r in ipairs(heldReplies) do Core.LuaPayHelper.OnVerifyRequestEnd(r) end");
    ASSERT_EQ(rig.Cache(), "");

    std::vector<std::string> secrets = {paid.signData, paid.signature, pending,
                                        KZJsonUtils::JStr2JObject(paid.signData)["purchaseToken"]};
    ASSERT_GT(rig.log.Lines().size(), 10u);
    bool sawOrderId = false;
    for (const auto& line : rig.log.Lines()) {
        for (const auto& secret : secrets) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
        sawOrderId = sawOrderId || line.text.find("paydbg SDK Pay result: code 0 orderId " + paid.orderId) == 0;
    }
    EXPECT_TRUE(sawOrderId);
}

}  // namespace
}  // namespace horde::platform::testing
