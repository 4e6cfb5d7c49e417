#pragma once
// Purchases as the scripts see them, under Core:
//   Core.LuaPayHelper      CallPayment(jsonData, callback(ok)), OnRequestBillCalBack(jsonData),
//                          OnVerifyRequestEnd(jsonData), InitHistoryPayment(),
//                          GetPriceText(dollar, productId), GetPriceTextWithOutCurrencyCode(dollar, productId)
//   Core.PayFailCode       the failure codes, e.g. Core.PayFailCode.VerifyFailed == "1004"
//   and the crypto utilities (platform/crypto/lua/CryptoBindings.h).
// Call once for each new script environment, before the scripts run.
//
// The desktop build and the tests also offer the scripts their stand-in game server:
//   Core.DesktopPayServer  RequestBill(table, reply), VerifyGoogle(table, reply): the request
//                          tables the payment front hands the scripts; reply(json) is called on
//                          the main thread at a later timer pass, as a server's answer arrives.
#include <memory>

namespace horde::device {
class PayServer;
}
namespace horde::lua {
class LuaEnv;
}

namespace horde::platform {

void RegisterPayBindings(lua::LuaEnv& env);
void RegisterDesktopPayServerBindings(lua::LuaEnv& env, std::shared_ptr<device::PayServer> server);

}  // namespace horde::platform
