/*
 * Turns the server's bill reply into one RequestBillResult and passes it to the stored callback.
 */
#include "platform/pay/RequestBillProcessor.h"

#include "foundation/Log.h"
#include "platform/pay/PayJson.h"

namespace horde::platform::pay {

using GameFramework::Log;

void RequestBillProcessor::OnRequestBillCallBack(std::string_view jsonData) {
    std::optional<JObject> reply = ParseObject(jsonData);
    if (!reply || !reply->contains("status")) return;
    if (completed_) {
        Log::Warning("paydbg bill reply for a bill already answered is dropped, pack {0}", payInfo_.ID);
        return;
    }
    // Set before the callback runs, so a reply arriving from inside it is dropped. An unreadable
    // reply has returned earlier and leaves the request open.
    completed_ = true;
    RequestBillResult result;
    result.PayInfo = payInfo_;
    std::optional<int32_t> status = IntAt(*reply, "status");
    // A status IntAt cannot read counts as a failed bill. Status 0 without a selfOrderId is still
    // a success, only with no order id filled in.
    if (status && *status == 0) {
        result.Success = true;
        if (const JObject* data = ObjectAt(*reply, "data"))
            if (auto id = TextAt(*data, "selfOrderId")) result.OrderID = *id;
    }
    if (callback_) callback_(result);
}

}  // namespace horde::platform::pay
