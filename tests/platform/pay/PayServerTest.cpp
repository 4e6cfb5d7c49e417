// The desktop store's signatures and the stand-in game server's verification.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "device/Billing.h"
#include "device/PayServer.h"

namespace horde::device {
namespace {

using Json = nlohmann::json;

// What a store payment leaves for verification. Verify sends only the first two values; the order
// id is there for comparing and consuming.
struct Paid {
    std::string signData, signature, orderId;
};

// Runs the store and the server directly, without scripts or a rig, passing JSON replies from one
// to the other.
class PayServerTest : public ::testing::Test {
protected:
    // The bill comes first because its selfOrderId must travel inside the signed purchase; the
    // server turns down a purchase whose id it never billed.
    Paid PayWithBill(const std::string& sku = "kzgp_1") {
        Json bill = Json::parse(server.RequestBill({"p1", "USD"}));
        Json r = Json::parse(store.Pay(Json{{"skuId", sku}, {"selfOrderId", bill["data"]["selfOrderId"]}}.dump()));
        return {r["signData"], r["signature"], r["orderId"]};
    }
    Json Verify(const Paid& p) { return Json::parse(server.VerifyGooglePurchase({p.signData, p.signature, "USD", "US$0.99"})); }

    Billing store;
    // Built from the store's public key, so store has to be declared before server: members are
    // initialised in that order.
    PayServer server{store.VerifyKey()};
};

TEST_F(PayServerTest, GrantsAPurchaseOnceAndAnswersARepeat) {
    Paid p = PayWithBill();
    Json first = Verify(p);
    EXPECT_EQ(first["status"], 0);
    EXPECT_EQ(first["data"]["payStatus"], 0);
    EXPECT_EQ(first["data"]["orderId"], p.orderId);
    EXPECT_EQ(first["data"]["pf"], "market_global");
    // A repeat is answered as a success with payStatus 2 instead of 0, so a client that lost the
    // first reply can still finish. Both requests are counted, but only one grant exists.
    Json again = Verify(p);
    EXPECT_EQ(again["status"], 0);
    EXPECT_EQ(again["data"]["payStatus"], 2);
    EXPECT_EQ(again["message"], "already granted");
    EXPECT_EQ(server.Grants().size(), 1u);
    EXPECT_EQ(server.VerifyRequests(), 2u);
}

TEST_F(PayServerTest, RefusesWhatTheStoreDidNotSignOrTheServerDidNotBill) {
    Paid p = PayWithBill();
    Paid tampered = p;
    // The data still parses and names another product, but the signature no longer covers it.
    tampered.signData.replace(tampered.signData.find("kzgp_1"), 6, "kzgp_3");
    Paid wrongSignature = p;
    // A well-formed signature over the right data, made with a different key.
    wrongSignature.signature = PurchaseSigningKey::Generate().Sign(p.signData);
    for (const Paid& bad : {tampered, wrongSignature, Paid{p.signData, "", p.orderId}, Paid{p.signData, "%%%", p.orderId}}) {
        Json r = Verify(bad);
        EXPECT_EQ(r["status"], 1);
        EXPECT_EQ(r["data"]["payStatus"], 1);
    }
    // The store signs this purchase properly, so the signature check passes and the unknown bill
    // id is what fails: payStatus 8, not 1.
    Json r = Json::parse(store.Pay(R"({"skuId":"kzgp_2","selfOrderId":"S-999999"})"));
    Json unbilled = Verify({r["signData"], r["signature"], r["orderId"]});
    EXPECT_EQ(unbilled["data"]["payStatus"], 8);
    EXPECT_TRUE(server.Grants().empty());
}

TEST_F(PayServerTest, BillsAndScriptedReplies) {
    // Queued replies are used up in order, one per request, before normal billing resumes. They
    // take no bill number and record no bill, so the third request gets S-000001 and is the only
    // entry.
    server.QueueBillFailure(3);
    server.QueueBillWithoutOrderId();
    EXPECT_EQ(Json::parse(server.RequestBill({"p1", "USD"}))["status"], 3);
    EXPECT_FALSE(Json::parse(server.RequestBill({"p1", "USD"}))["data"].contains("selfOrderId"));
    EXPECT_EQ(Json::parse(server.RequestBill({"p1", "USD"}))["data"]["selfOrderId"], "S-000001");
    EXPECT_EQ(server.Bills().size(), 1u);
}

TEST_F(PayServerTest, StoreAndServerKeepTheirStateAcrossInstances) {
    auto dir = std::filesystem::temp_directory_path() / ("horde-pay-state-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(store.KeepStateIn(dir / "store.json"));
    ASSERT_TRUE(server.KeepStateIn(dir / "server.json"));
    Paid p = PayWithBill();
    Verify(p);

    Billing store2;
    // Given the first store's key, because the purchase verified again below was signed with it.
    PayServer server2{store.VerifyKey()};
    ASSERT_TRUE(store2.KeepStateIn(dir / "store.json"));
    ASSERT_TRUE(server2.KeepStateIn(dir / "server.json"));
    ASSERT_EQ(store2.Purchases().size(), 1u);
    EXPECT_EQ(store2.Purchases()[0].orderId, p.orderId);
    // A grant by the server does not consume the purchase; the store goes on reporting it until
    // Consume is called.
    EXPECT_EQ(store2.UnconsumedResults().size(), 1u);
    EXPECT_EQ(server2.Grants().size(), 1u);
    EXPECT_EQ(Json::parse(server2.VerifyGooglePurchase({p.signData, p.signature, "", ""}))["data"]["payStatus"], 2);
    // A second purchase gets a new order id, not one the store already used.
    store2.Consume(p.orderId);
    Json next = Json::parse(store2.Pay(R"({"skuId":"kzgp_1","selfOrderId":"S-x"})"));
    EXPECT_NE(next["orderId"], p.orderId);

    std::ofstream(dir / "broken.json") << "not a state";
    Billing store3;
    EXPECT_FALSE(store3.KeepStateIn(dir / "broken.json"));
    // Fields of the wrong kind: refused, not thrown, and nothing of the file is taken.
    const size_t purchases = store2.Purchases().size(), grants = server2.Grants().size();
    for (const char* text : {R"({"purchases":[{"orderId":5}]})", R"({"purchases":[],"orderCounter":"x"})"}) {
        std::ofstream(dir / "typed.json") << text;
        EXPECT_FALSE(store2.KeepStateIn(dir / "typed.json")) << text;
        EXPECT_EQ(store2.Purchases().size(), purchases) << text;
    }
    for (const char* text : {R"({"bills":[7],"grants":[]})", R"({"bills":[],"grants":[{"orderId":[]}]})",
                             R"({"bills":[],"grants":[],"billCounter":"x"})"}) {
        std::ofstream(dir / "typed.json") << text;
        EXPECT_FALSE(server2.KeepStateIn(dir / "typed.json")) << text;
        EXPECT_EQ(server2.Grants().size(), grants) << text;
    }
    std::filesystem::remove_all(dir);
}

TEST_F(PayServerTest, StateFilesAreTheOwnersOnly) {
    // They hold purchase tokens and signatures, like the preference store.
    namespace fs = std::filesystem;
    auto dir = fs::temp_directory_path() / ("horde-pay-perms-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Fixes the mask so that the file made next really is readable by others, whatever mask the
    // test was started with.
    const mode_t oldMask = ::umask(022);
    std::ofstream(dir / "server.json") << R"({"bills":[],"grants":[]})";  // from an older run, world-readable
    ASSERT_TRUE(store.KeepStateIn(dir / "store.json"));
    ASSERT_TRUE(server.KeepStateIn(dir / "server.json"));
    // The permissions are tightened as soon as an existing file is taken over, before any purchase
    // is saved.
    EXPECT_EQ(fs::status(dir / "server.json").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Makes both sides save, so the loop below checks the files after they have been written with
    // real content.
    Verify(PayWithBill());
    ::umask(oldMask);
    for (const char* name : {"store.json", "server.json"})
        EXPECT_EQ(fs::status(dir / name).permissions(), fs::perms::owner_read | fs::perms::owner_write) << name;
    fs::remove_all(dir);
}

TEST(PurchaseSigning, SeedsRoundTrip) {
    auto key = PurchaseSigningKey::Generate();
    auto same = PurchaseSigningKey::FromSeedHex(key.SeedHex());
    ASSERT_TRUE(same);
    // The copy signs and the original's public key verifies, which shows that the seed alone
    // restores the key pair.
    EXPECT_TRUE(key.PublicKey().Verify("data", same->Sign("data")));
    EXPECT_FALSE(PurchaseSigningKey::FromSeedHex("abc"));
    // Long enough, but not hex digits; the case before it is too short.
    EXPECT_FALSE(PurchaseSigningKey::FromSeedHex(std::string(64, 'x')));
}

}  // namespace
}  // namespace horde::device
