/*
 * Stores the native price list in the preferences and turns it into the price texts to show.
 * SetSkuInfoFromNative writes each product's price under its product id and derives an exchange
 * rate, symbol and symbol side from the reference product. GetPriceText reads these back through
 * Internal_GetPriceText, so it depends on what the last list left behind. With nothing usable
 * stored, the price falls back to US dollars.
 */
#include "platform/pay/PayUtils.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "engine/prefs/Prefs.h"
#include "foundation/Log.h"
#include "platform/pay/PayJson.h"
#include "platform/pay/PayOrderCache.h"
#include "platform/sdk/SDKManager.h"

namespace horde::platform::pay {

using GameFramework::Log;
using sdk::SDKManager;

namespace {

constexpr std::string_view kNumberChars = "0123456789,. ";

std::shared_ptr<engine::PrefsStore> Store() { return engine::Prefs::Current(); }

// Price list entries are written straight to preference keys, so an entry bearing one of these
// names would overwrite other saved data.
bool OwnedKey(std::string_view key) {
    static constexpr std::array<std::string_view, 7> kOwned{
        PayOrderCache::kKey,      PayUtils::kCurrencyCodeKey, PayUtils::kCacheItemIdKey, PayUtils::kExchangeRateKey,
        PayUtils::kSymbolKey,     PayUtils::kSymbolBackKey,   "DEVICE_ID_CS"};
    for (std::string_view k : kOwned)
        if (k == key) return true;
    return false;
}

// Each search starts again from the front, so a match formed by an erase goes too: removing "ab"
// from "aabb" leaves nothing. An empty `what` would be found forever, hence the early return.
void RemoveAll(std::string& text, std::string_view what) {
    if (what.empty()) return;
    for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
}

}  // namespace

sdk::NativeResult PayUtils::QueryPurchaseOrder() { return SDKManager::Instance().queryPurchaseOrder(); }

// Accepts 1 to 100 characters: "kz.pack_1" passes, while "_kz" fails on its first character and
// "Kz" on its capital.
bool PayUtils::IsProductIdKey(std::string_view key) {
    if (key.empty() || key.size() > 100 || OwnedKey(key)) return false;
    auto lowerOrDigit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!lowerOrDigit(key.front())) return false;
    for (char c : key)
        if (!lowerOrDigit(c) && c != '_' && c != '.') return false;
    return true;
}

void PayUtils::SetSkuInfoFromNative(std::string_view text) {
    auto store = Store();
    // An empty text clears the reference price, rate, symbol and currency code; other products'
    // prices are not touched.
    if (text.empty()) {
        store->SetString(kReferenceProduct, "");
        store->SetFloat(kExchangeRateKey, 0);
        store->SetString(kSymbolKey, "");
        store->SetString(kCurrencyCodeKey, "");
        return;
    }
    std::vector<std::string> halves = SplitBy(text, "|");
    std::string list(text);
    // Exactly one "|" means a currency code comes first, as in "USD|a:1;b:2". Otherwise the whole
    // text is taken as the list.
    if (halves.size() == 2) {
        store->SetString(kCurrencyCodeKey, halves[0]);
        list = halves[1];
    }

    std::optional<std::string> reference;
    for (const auto& entry : SplitBy(list, ";")) {
        std::vector<std::string> parts = SplitBy(entry, ":");
        // Also passes over the empty piece after a trailing ";".
        if (parts.size() < 2) continue;
        if (!IsProductIdKey(parts[0])) {
            Log::Warning("paydbg price list entry refused: '{0}' is no product id", parts[0]);
            continue;
        }
        store->SetString(parts[0], parts[1]);
        if (parts[0] == kReferenceProduct) reference = parts[1];
    }
    // Without a reference price the earlier rate, symbol and side stay in force.
    if (!reference) return;

    // The reference price is a number and a currency symbol, in either order.
    const std::string& p = *reference;
    const size_t runStart = p.find_first_of(kNumberChars);
    std::string number, symbol;
    int32_t back = 0;
    // "$4.99" has its first number character at 1, giving symbol "$" and number "4.99" with back
    // 0. "4.99€" starts at 0, giving number "4.99" and symbol "€" with back 1.
    if (runStart == std::string::npos) {
        symbol = p;
    } else if (runStart == 0) {
        size_t runEnd = p.find_first_not_of(kNumberChars);
        if (runEnd == std::string::npos) runEnd = p.size();
        number = p.substr(0, runEnd);
        symbol = p.substr(runEnd);
        back = 1;
    } else {
        symbol = p.substr(0, runStart);
        number = p.substr(runStart);
    }
    std::string digits;
    for (char c : number)
        if (c != ',' && c != ' ') digits += c;
    // Needed for the symbol-first form, whose number runs to the end of the text: "$4.99x" stops
    // here. The prices are stored by then, but the rate, symbol and side keep their old values.
    for (char c : digits)
        if ((c < '0' || c > '9') && c != '.') return;
    float amount = 0;
    // A price with no digits leaves the amount at 0, and a rate of 0 turns conversion off in
    // Internal_GetPriceText.
    if (!digits.empty()) {
        std::optional<float> parsed = ParseFloat(digits);
        if (!parsed) return;  // "1.2.3" and the like
        amount = *parsed;
    }
    store->SetFloat(kExchangeRateKey, amount / kReferenceDollars);
    store->SetString(kSymbolKey, symbol);
    store->SetInt(kSymbolBackKey, back);
}

std::string PayUtils::FormatMoney(double value) {
    std::string fixed = fmt::format("{:.2f}", value);
    if (!std::isfinite(value)) return fixed;  // "inf" or "nan": no digits to group, no decimal point
    // The sign is set aside before grouping, or "-123.00" would become "-,123.00".
    const bool negative = !fixed.empty() && fixed.front() == '-';
    std::string body = negative ? fixed.substr(1) : fixed;
    const size_t point = body.find('.');
    std::string whole = body.substr(0, point), out;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A comma goes in wherever a multiple of three digits remains: 1234567.891 becomes
        // "1234567.89", then "1,234,567.89".
        if (i && (whole.size() - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return (negative ? "-" : "") + out + body.substr(point);
}

std::string PayUtils::GetLocalCurrencyFromNative(std::string_view productId) {
    return Store()->GetString(productId);
}

std::string PayUtils::Internal_GetPriceText(std::string_view dollar, std::string_view productId) {
    auto store = Store();
    const float rate = store->GetFloat(kExchangeRateKey);
    const std::string symbol = store->GetString(kSymbolKey);
    const std::optional<float> dollars = ParseFloat(dollar);
    // Dollars in the local currency; none when the product runs out of range (a huge dollar text or
    // rate), so no "inf" price is shown.
    std::optional<double> converted;
    if (dollars && std::isfinite(rate * *dollars)) converted = static_cast<double>(rate * *dollars);

    std::string candidate;
    // Without a product id the dollars are converted: rate 7 and "4.99" give the symbol and
    // "34.93". With one, the stored store price is used, provided a dollar text was given.
    if (productId.empty()) {
        if (rate != 0 && converted) candidate = symbol + FormatMoney(*converted);
    } else if (!dollar.empty()) {
        candidate = GetLocalCurrencyFromNative(productId);
    }
    if (!candidate.empty()) return candidate;

    // On this channel a product still gets its stored price when the dollar text is empty, and a
    // converted one when no price is stored.
    if (SDKManager::Instance().GetChannel() == "market_global") {
        if (!productId.empty()) {
            std::string local = GetLocalCurrencyFromNative(productId);
            if (!local.empty()) return local;
        }
        if (rate > 0 && !symbol.empty() && converted) {
            std::string amount = FormatMoney(*converted);
            return store->GetInt(kSymbolBackKey) == 1 ? amount + symbol : symbol + amount;
        }
    }
    return "US $" + std::string(dollar);
}

std::string PayUtils::GetPriceText(std::string_view dollar, std::string_view productId, bool withCurrencyCode) {
    std::string text = Internal_GetPriceText(dollar, productId);
    if (withCurrencyCode) return text;
    const std::string code = SDKManager::Instance().GetPayCurrencyCode(productId);
    // Without a known code the text stays as it is, spaces included. With code "USD", "USD 4.99"
    // becomes "4.99" and "US $4.99" becomes "US$4.99".
    if (code.empty()) return text;
    RemoveAll(text, code);
    RemoveAll(text, " ");
    return text;
}

}  // namespace horde::platform::pay
