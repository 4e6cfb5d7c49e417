/*
 * Builds short log texts from payment JSON and from the pending-order text by picking out named
 * fields, so nothing else in the input reaches the log. JSON that cannot be read is described by
 * its byte count alone.
 */
#include "platform/pay/PayLog.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/pay/PayJson.h"
#include "platform/pay/PayOrderCache.h"

namespace horde::platform::pay {

namespace {
// A missing field shows as "-", so the line keeps its shape.
std::string Field(const JObject& o, std::string_view key) { return TextAt(o, key).value_or("-"); }
// The second key counts only when the first yields no text; an empty string under the first is
// still taken. {"code":0,"transactionIdentifier":"T1"} gives "code 0 orderId T1 productId -
// selfOrderId -".
std::string FirstOf(const JObject& o, std::string_view a, std::string_view b) {
    if (auto v = TextAt(o, a)) return *v;
    return Field(o, b);
}
}  // namespace

std::string DescribeStoreResult(std::string_view json) {
    std::optional<JObject> o = ParseObject(json);
    if (!o) return fmt::format("unreadable result of {0} bytes", json.size());
    return fmt::format("code {0} orderId {1} productId {2} selfOrderId {3}", Field(*o, "code"),
                       FirstOf(*o, "orderId", "transactionIdentifier"), FirstOf(*o, "productId", "productIdentifier"),
                       FirstOf(*o, "selfOrderID", "serverOrderId"));
}

std::string DescribeVerifyReply(std::string_view json) {
    std::optional<JObject> o = ParseObject(json);
    if (!o) return fmt::format("unreadable reply of {0} bytes", json.size());
    const JObject* data = ObjectAt(*o, "data");
    // A named object, because `d` refers to it until the return when the reply has no "data".
    JObject none = JObject::object();
    const JObject& d = data ? *data : none;
    return fmt::format("status {0} payStatus {1} orderId {2} productId {3}", Field(*o, "status"), Field(d, "payStatus"),
                       Field(d, "orderId"), Field(d, "productId"));
}

std::string DescribeOrderCache(std::string_view cacheText) {
    std::vector<std::string> ids;
    for (const auto& record : PayOrderCache::Records(cacheText))
        ids.push_back(record.size() > 1 ? record[1] : std::string("?"));
    return fmt::format("{0} order(s): {1}", ids.size(), fmt::join(ids, ", "));
}

}  // namespace horde::platform::pay
