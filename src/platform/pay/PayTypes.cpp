/*
 * Fills a pack from the purchase JSON key by key, so a missing or unusable value leaves that
 * field's default and does not reject the pack.
 */
#include "platform/pay/PayTypes.h"

#include "platform/pay/PayJson.h"

namespace horde::platform::pay {

std::optional<GiftPackPayInfo> GiftPackPayInfo::FromJson(std::string_view json) {
    std::optional<JObject> o = ParseObject(json);
    if (!o) return std::nullopt;
    GiftPackPayInfo info;
    if (auto v = TextAt(*o, "id")) info.ID = *v;
    if (auto v = TextAt(*o, "product_id")) info.ProductID = *v;
    if (auto v = TextAt(*o, "IAPForPay")) info.IAP = *v;
    // Going through text lets 4.99 and "4.99" give the same price; unreadable text leaves 0.
    if (auto v = TextAt(*o, "dollar")) {
        if (auto f = ParseFloat(*v)) info.dollar = *f;
    }
    if (auto it = o->find("isFree"); it != o->end()) {
        if (it->is_boolean()) info.IsFree = it->get<bool>();
        else if (it->is_number()) info.IsFree = it->get<double>() != 0;
        else if (it->is_string()) info.IsFree = it->get<std::string>() == "true" || it->get<std::string>() == "True";
    }
    return info;
}

}  // namespace horde::platform::pay
