// The native price list in the preference store, and the price texts made from it.
#include <cmath>

#include "PayRig.h"
#include "device/PhoneScript.h"
#include "platform/pay/PayUtils.h"

namespace horde::platform::testing {
namespace {

using Pay::PayUtils;

// Feeds native price lists to PayUtils and reads the results back from the preference store, which
// the rig renews for each test.
class Prices : public ::testing::Test {
protected:
    // The preference store, unlike rig.Store(), which is the phone's billing store.
    std::shared_ptr<engine::PrefsStore> Store() { return engine::Prefs::Current(); }
    // The channel decides whether a price text uses the store market's local price or plain
    // dollars.
    void Channel(const char* channel) { device::ApplyPhoneScript(*rig.phone, std::string("device.channel ") + channel); }
    PayRig rig;
};

TEST_F(Prices, AListWithACommaDecimalAndASymbolBehind) {
    // The list is an optional currency code and "|", then id:price entries separated by ";". Each
    // price is stored under its product id.
    PayUtils::SetSkuInfoFromNative("EUR|kzgp_1:1,09 €;gp_002:5,49 €");
    EXPECT_EQ(Store()->GetString("kz_currency_code"), "EUR");
    EXPECT_EQ(Store()->GetString("kzgp_1"), "1,09 €");
    EXPECT_EQ(Store()->GetString("gp_002"), "5,49 €");
    EXPECT_EQ(Store()->GetString("KZ_PRICE_SYMBOL"), "€");
    EXPECT_EQ(Store()->GetInt("KZ_PRICE_SYMBOL_BACK"), 1);
    // kzgp_1 is the reference product at 0.99 dollars. The comma is dropped when the number is
    // read, so "1,09" counts as 109 and the rate is 109 / 0.99, about 110.10.
    EXPECT_NEAR(Store()->GetFloat("KZ_PRICE_EXCHANGE_RATE"), 109 / 0.99, 1e-3);
}

TEST_F(Prices, AListWithTheSymbolInFront) {
    PayUtils::SetSkuInfoFromNative("kzgp_1:US$0.99");
    EXPECT_EQ(Store()->GetString("KZ_PRICE_SYMBOL"), "US$");
    EXPECT_EQ(Store()->GetInt("KZ_PRICE_SYMBOL_BACK"), 0);
    EXPECT_NEAR(Store()->GetFloat("KZ_PRICE_EXCHANGE_RATE"), 1.0, 1e-6);
    EXPECT_EQ(Store()->GetString("kz_currency_code"), "USD");  // from the store connection; no code here
}

TEST_F(Prices, AnEmptyListClearsTheReferenceAndAnUnreadableNumberChangesNoRate) {
    PayUtils::SetSkuInfoFromNative("");
    EXPECT_EQ(Store()->GetString("kzgp_1"), "");
    EXPECT_EQ(Store()->GetFloat("KZ_PRICE_EXCHANGE_RATE"), 0);
    EXPECT_EQ(Store()->GetString("kz_currency_code"), "");
    // A planted value that none of these lists could produce, so a rate left alone can be told
    // from one worked out again.
    Store()->SetFloat("KZ_PRICE_EXCHANGE_RATE", 7);
    for (const char* list : {"kzgp_1:1.2.3 €", "kzgp_1:US$0.99 USD", "kzgp_1:."}) {
        PayUtils::SetSkuInfoFromNative(list);
        EXPECT_EQ(Store()->GetFloat("KZ_PRICE_EXCHANGE_RATE"), 7) << list;
    }
    // Unlike an unreadable number, a price without digits does reset the rate, and the whole text
    // becomes the symbol.
    PayUtils::SetSkuInfoFromNative("kzgp_1:Gratis");  // no number at all: the rate is 0
    EXPECT_EQ(Store()->GetFloat("KZ_PRICE_EXCHANGE_RATE"), 0);
    EXPECT_EQ(Store()->GetString("KZ_PRICE_SYMBOL"), "Gratis");
}

TEST_F(Prices, AnEntryMayOnlyWriteAProductId) {
    // Puts a real pending order under the key that the list below tries to overwrite.
    PayOrderCache::Cache("googleplay", "A1", "d", "kzgp_1", "", "", "", "s");
    const std::string pending = rig.Cache();
    Store()->SetString("DEVICE_ID_CS", "dev-1");
    // Entry ids become preference keys, so a list could otherwise replace pending orders, the
    // device id or the price settings. A refused entry does not stop the rest: kzgp_7, the last
    // one, is still stored.
    PayUtils::SetSkuInfoFromNative(
        "USD|KZ_PURCHASE_KEY:;kz_currency_code:XXX;kz_cache_item_id:x;DEVICE_ID_CS:y;KZ_PRICE_SYMBOL:z;"
        "../etc:1;Kzgp_9:1;kzgp_7:US$6.99");
    EXPECT_EQ(rig.Cache(), pending);
    EXPECT_EQ(Store()->GetString("kz_currency_code"), "USD");
    EXPECT_EQ(Store()->GetString("DEVICE_ID_CS"), "dev-1");
    EXPECT_FALSE(Store()->HasKey("../etc"));
    EXPECT_FALSE(Store()->HasKey("Kzgp_9"));
    EXPECT_EQ(Store()->GetString("kzgp_7"), "US$6.99");
    EXPECT_TRUE(rig.log.Contains("paydbg price list entry refused: 'KZ_PURCHASE_KEY' is no product id"));
    for (const char* id : {"kzgp_1", "gp_002", "com.horde.pack_10", "9lives"}) EXPECT_TRUE(PayUtils::IsProductIdKey(id)) << id;
    // kz_cache_item_id has the same shape as an accepted id and is refused all the same, so the
    // check is more than a matter of allowed characters.
    for (const char* id : {"", "_x", "A", "a b", "a:b", "kz_cache_item_id"}) EXPECT_FALSE(PayUtils::IsProductIdKey(id)) << id;
}

TEST_F(Prices, PriceTexts) {
    struct Case {
        const char* list;     // "" leaves the store's own list
        const char* channel;
        const char* dollar;
        const char* productId;
        const char* withCode;
        const char* withoutCode;
    };
    // With the euro list, 4.99 dollars at a rate of about 110.10 gives 549.40. The form without a
    // code also loses the space, or the letters EUR where they stand in for a symbol. 3e38 times
    // that rate exceeds the largest float, about 3.4e38, so the text falls back to dollars.
    for (auto c : std::initializer_list<Case>{
             {"", "market_global", "0.99", "kzgp_1", "US$0.99", "US$0.99"},       // the stored price
             {"", "market_global", "", "kzgp_1", "US$0.99", "US$0.99"},           // the store market's own price
             {"", "market_global", "1999.99", "", "US$1,999.99", "US$1,999.99"},  // the rate, thousands
             {"EUR|kzgp_1:1,09 €", "market_global", "4.99", "", "€549.40", "€549.40"},
             {"EUR|kzgp_1:1,09 €", "market_global", "0.99", "kzgp_1", "1,09 €", "1,09€"},
             {"EUR|kzgp_1:1,09 €", "market_global", "4.99", "kzgp_404", "549.40€", "549.40€"},  // symbol behind
             {"EUR|kzgp_1:1,09 EUR", "market_global", "0.99", "kzgp_1", "1,09 EUR", "1,09"},
             {"", "other_channel", "4.99", "kzgp_404", "US $4.99", "US$4.99"},
             {"", "other_channel", "abc", "", "US $abc", "US$abc"},
             // rate x dollars out of float range: no local price
             {"EUR|kzgp_1:1,09 €", "other_channel", "3e38", "", "US $3e38", "US$3e38"},
             {"EUR|kzgp_1:1,09 €", "market_global", "3e38", "kzgp_404", "US $3e38", "US$3e38"}}) {
        // The list is applied anew for every case, because the stored prices, symbol and rate
        // would otherwise carry over from the case before.
        PayUtils::SetSkuInfoFromNative(*c.list ? c.list : rig.Store().PriceListText().c_str());
        Channel(c.channel);
        EXPECT_EQ(PayUtils::GetPriceText(c.dollar, c.productId, true), c.withCode) << c.list << " " << c.dollar;
        EXPECT_EQ(PayUtils::GetPriceText(c.dollar, c.productId, false), c.withoutCode) << c.list << " " << c.dollar;
    }
    // No rate stored, not the store market: dollars as given.
    PayUtils::SetSkuInfoFromNative("");
    Channel("other_channel");
    EXPECT_EQ(PayUtils::GetPriceText("4.99", "", true), "US $4.99");
    // The script passes a number and no third argument, and gets the same text as the coded form
    // above.
    EXPECT_EQ(rig.env.DoString("return Core.LuaPayHelper.GetPriceText(4.99, '')").at(0), lua::LuaValue("US $4.99"));
}

TEST(PriceFormat, TwoDecimalsWithThousandsSeparators) {
    // Rounding comes before grouping: 999.999 becomes 1000.00 and only then gains its comma. The
    // sign stays outside the groups, and infinities get neither decimals nor separators.
    for (auto [value, text] : std::initializer_list<std::pair<double, const char*>>{
             {0, "0.00"}, {0.994, "0.99"}, {999.999, "1,000.00"}, {1234567.891, "1,234,567.89"}, {-1234.5, "-1,234.50"},
             {HUGE_VAL, "inf"}, {-HUGE_VAL, "-inf"}}) {
        EXPECT_EQ(PayUtils::FormatMoney(value), text) << value;
    }
}

}  // namespace
}  // namespace horde::platform::testing
