/*
 * Gives the scripts the payment helper, its failure codes and the crypto utilities, and through a
 * separate call a desktop game server with two request functions. A server request is handled at
 * once inside the script's call, while its JSON answer goes to a one-shot timer task that calls
 * the script's reply function.
 */
#include "platform/pay/lua/PayBindings.h"

#include <exception>

#include "device/PayServer.h"
#include "engine/lua/LuaClass.h"
#include "foundation/Log.h"
#include "platform/crypto/lua/CryptoBindings.h"
#include "platform/pay/LuaPayHelper.h"
#include "platform/pay/PayTypes.h"
#include "shell/TimerManager.h"

namespace horde::platform {

using platform::pay::LuaPayHelper;
namespace Codes = platform::pay::PayFailCode;

namespace {

// A nil table or a missing key gives an empty string, so the server still gets a request, with
// that field blank.
std::string Field(const lua::LuaTable& t, const char* key) {
    return t.IsNil() ? std::string() : t.Get<std::optional<std::string>>(key).value_or("");
}

// The server answers later, on the main thread, as a real one would.
void Answer(std::function<void(std::string)> reply, std::string json) {
    // Calling an empty std::function would throw. The server has handled the request by now, since
    // its answer is an argument of this call; only the delivery is skipped.
    if (!reply) return;
    TimerManager::Instance().AddOneShotTask(0, [reply = std::move(reply), json = std::move(json)] {
        // An error thrown by the script's reply function is logged here and does not escape into
        // the timer manager that runs the task.
        try {
            reply(json);
        } catch (const std::exception& e) {
            GameFramework::Log::Error(std::string("desktop pay server reply failed: ") + e.what());
        }
        return true;
    });
}

}  // namespace

void RegisterPayBindings(lua::LuaEnv& env) {
    lua::LuaClass<LuaPayHelper>(env, "LuaPayHelper")
        .StaticMethod("CallPayment", &LuaPayHelper::CallPayment)
        .StaticMethod("OnRequestBillCalBack", &LuaPayHelper::OnRequestBillCalBack)
        .StaticMethod("OnVerifyRequestEnd", &LuaPayHelper::OnVerifyRequestEnd)
        .StaticMethod("InitHistoryPayment", &LuaPayHelper::InitHistoryPayment)
        .StaticMethod("GetPriceText", &LuaPayHelper::GetPriceText)
        .StaticMethod("GetPriceTextWithOutCurrencyCode", &LuaPayHelper::GetPriceTextWithOutCurrencyCode);

    // Copied from the native constants, so scripts that compare by name follow a changed value.
    lua::LuaTable codes = lua::detail::OpenPath(env, "PayFailCode");
    codes.Set("BillWithoutOrderId", Codes::BillWithoutOrderId);
    codes.Set("BillFailed", Codes::BillFailed);
    codes.Set("StorePaymentFailed", Codes::StorePaymentFailed);
    codes.Set("VerifyFailed", Codes::VerifyFailed);
    codes.Set("PayMoneyFailed", Codes::PayMoneyFailed);

    RegisterCryptoBindings(env);
}

// Both functions capture the shared_ptr by value, which keeps the server alive as long as either
// is registered. They call through it unchecked, so it must not be null.
void RegisterDesktopPayServerBindings(lua::LuaEnv& env, std::shared_ptr<device::PayServer> server) {
    lua::LuaClass<device::PayServer>(env, "DesktopPayServer")
        .StaticMethod("RequestBill",
                      [server](lua::LuaTable request, std::function<void(std::string)> reply) {
                          // The texts fill the request by position, not by name, so their order
                          // must match the request type's members.
                          Answer(std::move(reply), server->RequestBill({Field(request, "ProductId"),
                                                                        Field(request, "PayClosingCurrency")}));
                      })
        .StaticMethod("VerifyGoogle", [server](lua::LuaTable request, std::function<void(std::string)> reply) {
            Answer(std::move(reply),
                   server->VerifyGooglePurchase({Field(request, "signData"), Field(request, "signature"),
                                                 Field(request, "pay_closingCurrency"),
                                                 Field(request, "pay_PriceOfClosingCurrency")}));
        });
}

}  // namespace horde::platform
