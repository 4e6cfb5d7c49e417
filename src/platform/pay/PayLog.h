#pragma once
// What the payment lines may say about a purchase: its codes, its order ids and its product id,
// never its receipt, signature or signed data, and never the pending-order text as a whole.
#include <string>
#include <string_view>

namespace horde::platform::pay {

// "code 0 orderId GPA.1 productId kzgp_1 selfOrderId S-1" from a store result.
std::string DescribeStoreResult(std::string_view json);
// "status 0 payStatus 0 orderId GPA.1 productId kzgp_1" from a server verification reply.
std::string DescribeVerifyReply(std::string_view json);
// "2 order(s): GPA.2, GPA.1" from the pending-order text.
std::string DescribeOrderCache(std::string_view cacheText);

}  // namespace horde::platform::pay
