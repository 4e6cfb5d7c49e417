// The pending-order text: its record format, refusals, durability and the replay at start.
#include "PayRig.h"

namespace horde::platform::testing {
namespace {

// Spells out the stored layout by hand, so a change of format shows up as a failure. Nine
// separators make ten fields: platform, order id, signed data and product id come first, the
// signature is the eighth, and the others stay empty.
std::string Record(const std::string& orderId, const std::string& signature = "s") {
    return "googleplay|#|" + orderId + "|#|d" + orderId + "|#|kzgp_1|#||#||#||#|" + signature + "|#||#|";
}

// Tests the pending-order text directly in the preference store, with the rig supplying the log,
// the scripts and the store itself.
class OrderCache : public ::testing::Test {
protected:
    // With relaying off, verification requests are still recorded and counted but never reach the
    // server, so no reply can remove an order behind a test's back.
    OrderCache() { rig.env.DoString("relay = false"); }
    // Uses the same values as Record with its default signature, so the two can be compared as
    // text.
    bool Add(const std::string& orderId) {
        return PayOrderCache::Cache("googleplay", orderId, "d" + orderId, "kzgp_1", "", "", "", "s");
    }
    // Writes past the checks in Cache, which is how malformed and older records get into the
    // store.
    void SetCache(const std::string& text) { engine::Prefs::Current()->SetString(PayOrderCache::kKey, text); }

    PayRig rig;
};

TEST_F(OrderCache, TheNewestRecordComesFirstAndAnOrderIsCachedOnce) {
    ASSERT_TRUE(Add("A1"));
    ASSERT_TRUE(Add("B2"));
    EXPECT_EQ(rig.Cache(), Record("B2") + "|*|" + Record("A1"));
    // Adding a known order still returns true: the caller learns that the order is kept, not that
    // a record was written.
    ASSERT_TRUE(Add("A1"));
    EXPECT_TRUE(rig.log.Contains("info already exist"));
    EXPECT_EQ(PayOrderCache::Records(rig.Cache()).size(), 2u);
    // This line was logged while B2 was being added, when A1 was the only order held.
    EXPECT_TRUE(rig.log.Contains("------before add order 1 order(s): A1"));
}

TEST_F(OrderCache, RemoveDropsTheOrderAndEveryMalformedRecord) {
    // Removing A1 rewrites the text from the well-formed records that remain, so the short one
    // goes as well and nothing is left.
    SetCache(Record("A1") + "|*|googleplay|#|X|#|a|#|b|#|c|#|d|#|e|#|f");  // the second has eight fields
    ASSERT_TRUE(PayOrderCache::Remove("A1"));
    EXPECT_EQ(rig.Cache(), "");
    SetCache(Record("B2") + "|*|" + Record("A1") + "|*|" + Record("C3"));
    ASSERT_TRUE(PayOrderCache::Remove("A1"));
    EXPECT_EQ(rig.Cache(), Record("B2") + "|*|" + Record("C3"));
}

TEST_F(OrderCache, AFieldThatWouldBreakTheFormatIsRefused) {
    Add("A1");
    // A field can break the format together with the separator beside it. "x|#" followed by "|#|"
    // splits right after the x, and "*|x" after "|#|" completes a "|*|". "x|" gives "x||#|", where
    // the first separator found still leaves "x|" whole.
    for (const char* field : {"x|#|y", "x|*|y", "x|#", "*|x", "x|"}) {
        // Cleared for each field, so that a refusal logged for an earlier one cannot satisfy the
        // check below.
        rig.log.Clear();
        bool cached = PayOrderCache::Cache("googleplay", "B2", field, "kzgp_1", "", "", "", "s");
        if (std::string_view(field) == "x|") {
            // Reads back unambiguously: kept.
            EXPECT_TRUE(cached);
            EXPECT_EQ(PayOrderCache::Records(rig.Cache()).at(0).at(2), "x|");
            // The accepted order must go again, because the last check expects A1 alone.
            PayOrderCache::Remove("B2");
            continue;
        }
        EXPECT_FALSE(cached) << field;
        EXPECT_TRUE(rig.log.Contains("paydbg order not cached: a field holds a separator, orderId B2 productId kzgp_1"))
            << field;
        EXPECT_EQ(rig.Cache(), Record("A1")) << field;
    }
    EXPECT_FALSE(PayOrderCache::Cache("googleplay", "B|*|2", "d", "kzgp_1", "", "", ""));
    EXPECT_EQ(rig.Cache(), Record("A1"));
}

TEST_F(OrderCache, EveryChangeIsOnDiskAtOnce) {
    auto dir = std::filesystem::temp_directory_path() / ("horde-pay-cache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Replaces the rig's in-memory store with one backed by a file; Current() now points there.
    ASSERT_TRUE(engine::Prefs::OpenInFolder(dir));
    // Nothing in this test asks for a save, so what this second reader sees must have been written
    // by Cache or Remove themselves.
    auto readBack = [&] {
        auto other = engine::PrefsStore::OpenFile(engine::PrefsStore::FileIn(dir));  // a second reader of the file
        return other ? other.store->GetString(PayOrderCache::kKey) : std::string("<unreadable>");
    };
    Add("A1");
    EXPECT_EQ(readBack(), Record("A1"));
    PayOrderCache::Remove("A1");
    EXPECT_EQ(readBack(), "");
    // The store is released before its folder is deleted.
    engine::Prefs::Install(nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(OrderCache, TheReplaySendsEachCachedGooglePlayOrderOnce) {
    SetCache(Record("B2", "sig-b") + "|*|appstore|#|C3|#|r|#|p|#||#||#||#||#||#|" + "|*|" + Record("A1", "sig-a") +
             "|*|googleplay|#|D4|#|x|#|y|#|z");  // five fields: skipped
    PayOrderCache::CheckCacheOrders();
    EXPECT_EQ(rig.VerifyCalls(), 2);
    // The second pass sends nothing, since both ids are already in the history list. The count
    // stays at two: B2 and A1, without the appstore record and the short one.
    PayOrderCache::CheckCacheOrders();
    EXPECT_EQ(rig.VerifyCalls(), 2);
    EXPECT_EQ(PayOrderCache::HistoryPurchaseList(), (std::set<std::string>{"A1", "B2"}));
    EXPECT_TRUE(rig.log.Contains("paydbg SetPayVerify for B2"));
    EXPECT_TRUE(rig.log.Contains("paydbg SetPayVerify for A1"));
    EXPECT_FALSE(rig.log.ContainsSubstring("SetPayVerify for C3"));
}

TEST_F(OrderCache, TheReplaySendsTheKeptSignatureAndOldRecordsStillReplay) {
    SetCache(Record("A1", "sig-a"));
    PayOrderCache::CheckCacheOrders();
    EXPECT_EQ(rig.env.DoString("return lastVerify.signature").at(0), lua::LuaValue("sig-a"));
    EXPECT_EQ(rig.env.DoString("return lastVerify.signData").at(0), lua::LuaValue("dA1"));

    // A record whose eighth field is empty is still sent, with an empty signature and its signed
    // data intact.
    SetCache("googleplay|#|OLD|#|old-data|#|kzgp_1|#||#||#||#||#||#|");
    PayOrderCache::CheckCacheOrders();
    EXPECT_EQ(rig.VerifyCalls(), 2);
    EXPECT_EQ(rig.env.DoString("return lastVerify.signature").at(0), lua::LuaValue(""));
    EXPECT_EQ(rig.env.DoString("return lastVerify.signData").at(0), lua::LuaValue("old-data"));
}

TEST_F(OrderCache, AnOrderCountsAsReplayedOnlyOnceItsRequestWentOut) {
    SetCache(Record("B2") + "|*|" + Record("A1"));
    // Wraps the recorder's function so that B2 fails before it is counted. networkUp is unset at
    // first, which Lua treats as false.
    rig.env.DoString(R"(
        local relayTo = CSCallLuaUtils.payGoogleReq
        function CSCallLuaUtils:payGoogleReq(req)
            if req.signData == 'dB2' and not networkUp then error('no network') end
            relayTo(self, req)
        end)");
    PayOrderCache::CheckCacheOrders();
    EXPECT_TRUE(rig.log.ContainsSubstring("paydbg replay of orderId B2 failed: "));
    // The failure of B2, which comes first in the text, does not stop A1, and B2 stays out of the
    // history so that a later pass tries it again.
    EXPECT_EQ(PayOrderCache::HistoryPurchaseList(), std::set<std::string>{"A1"});
    rig.env.DoString("networkUp = true");
    PayOrderCache::CheckCacheOrders();
    EXPECT_EQ(PayOrderCache::HistoryPurchaseList(), (std::set<std::string>{"A1", "B2"}));
    // One request for A1 in the first pass and one for B2 in the second; A1 is not repeated.
    EXPECT_EQ(rig.VerifyCalls(), 2);
}

TEST_F(OrderCache, AppStoreRecordsOnlyOnTheAppStorePlatform) {
    JObject data = {{"orderId", "T1"}, {"signature", "receipt"}, {"productId", "p"}, {"itemId", "i"}};
    rig.Sdk().sdk->platformId = 0;
    EXPECT_FALSE(PayOrderCache::Cache(data));
    rig.Sdk().sdk->platformId = 1;
    EXPECT_FALSE(PayOrderCache::Cache(data));
    EXPECT_TRUE(rig.log.Contains("Unhandled situation"));
    rig.Sdk().sdk->platformId = 2;
    EXPECT_TRUE(PayOrderCache::Cache(data));
    // In this overload the "signature" value lands in the third field, where Google Play records
    // keep the signed data, and the item id takes the fifth. The eighth field stays empty.
    EXPECT_EQ(rig.Cache(), "AppStore|#|T1|#|receipt|#|p|#|i|#||#||#||#||#|");
}

}  // namespace
}  // namespace horde::platform::testing
