#pragma once
// One bill request: the pack being billed and where the server's reply goes. The reply completes
// the request once; a repeated reply is dropped, so one bill can never start two payments.
#include <functional>
#include <string_view>

#include "platform/pay/PayTypes.h"

namespace horde::platform::pay {

class RequestBillProcessor {
public:
    using Callback = std::function<void(const RequestBillResult&)>;
    RequestBillProcessor(GiftPackPayInfo payInfo, Callback callback)
        : payInfo_(std::move(payInfo)), callback_(std::move(callback)) {}

    // The server's reply: without "status" (or unreadable) nothing happens; a non-zero status is a
    // failed bill; status 0 a bill whose order id is "data"."selfOrderId".
    void OnRequestBillCallBack(std::string_view jsonData);

    const GiftPackPayInfo& PayInfo() const { return payInfo_; }
    bool Completed() const { return completed_; }

private:
    GiftPackPayInfo payInfo_;
    Callback callback_;
    bool completed_ = false;
};

}  // namespace horde::platform::pay
