#pragma once
// The store's local prices and the price texts shown in the shop.
//
// The native price list ("onCallPayInfo") is "[CODE|]id:price;id:price..." and is kept in the
// preference store: the currency code under "kz_currency_code", each product's price text under
// its product id, and from the reference product "kzgp_1" (0.99 US dollars) the exchange rate,
// the currency symbol and whether the symbol follows the number. An entry whose id is not shaped
// like a product id, or names a key the program keeps its own state in, is refused (logged): the
// list comes from outside and must not reach, say, the pending orders.
#include <string>
#include <string_view>

#include "platform/sdk/PlatformTypes.h"

namespace horde::platform::pay {

class PayUtils {
public:
    static constexpr const char* kCurrencyCodeKey = "kz_currency_code";
    static constexpr const char* kCacheItemIdKey = "kz_cache_item_id";
    static constexpr const char* kReferenceProduct = "kzgp_1";
    static constexpr const char* kExchangeRateKey = "KZ_PRICE_EXCHANGE_RATE";
    static constexpr const char* kSymbolKey = "KZ_PRICE_SYMBOL";
    static constexpr const char* kSymbolBackKey = "KZ_PRICE_SYMBOL_BACK";
    static constexpr float kReferenceDollars = 0.99f;

    // Asks the native side to re-deliver every purchase not yet consumed.
    static sdk::NativeResult QueryPurchaseOrder();
    static void SetSkuInfoFromNative(std::string_view text);

    // The price text of a pack; without the currency code every occurrence of the product's
    // currency code and every space is removed (nothing is when the code is empty).
    static std::string GetPriceText(std::string_view dollar, std::string_view productId, bool withCurrencyCode);
    static std::string Internal_GetPriceText(std::string_view dollar, std::string_view productId);
    // The stored price text of a product; empty when absent.
    static std::string GetLocalCurrencyFromNative(std::string_view productId);

    // A store product id: 1 to 100 of a-z, 0-9, '_' and '.', starting with a letter or digit,
    // and none of the keys the program owns.
    static bool IsProductIdKey(std::string_view key);
    // Two decimals with thousands separators: 1234.5 -> "1,234.50".
    static std::string FormatMoney(double value);
};

}  // namespace horde::platform::pay
