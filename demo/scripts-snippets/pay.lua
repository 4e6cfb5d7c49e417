-- Purchases in the demo scripts: a gift pack bought through the store and verified by the game
-- server, and the replay of paid orders an earlier run could not finish. Everything native is
-- under Core; every reply arrives on the main thread during a later frame.
--
-- Where the pieces go:
--   * the CSCallLuaUtils functions below: into Utils/CSCallLuaUtils.lua.txt
--   * PayDemo: anywhere after Main's requires; call PayDemo.Start() from CSCallLuaUtils'
--     "prepareGame" branch (the bridge and the store connection are up by then, and the scripts
--     can reach the server), then PayDemo.Buy(...) from the shop.
--
-- The native side asks for two server requests and expects the replies back unchanged:
--   payBeforeCheckReq {ProductId, PayClosingCurrency}              -> Core.LuaPayHelper.OnRequestBillCalBack(reply)
--   payGoogleReq {signData, signature, pay_closingCurrency, pay_PriceOfClosingCurrency}
--                                                                   -> Core.LuaPayHelper.OnVerifyRequestEnd(reply)
-- The desktop build answers them with its stand-in server, Core.DesktopPayServer; the game sends
-- them to the game server over its connection. Never print signData or signature.

local function sendToServer(kind, request, onReply)
    if Core.DesktopPayServer then
        if kind == "bill" then
            Core.DesktopPayServer.RequestBill(request, onReply)
        else
            Core.DesktopPayServer.VerifyGoogle(request, onReply)
        end
    else
        -- The game: Net.send(kind == "bill" and "PayBill" or "PayVerifyGoogle", request, onReply)
        Log.info("no server for the " .. kind .. " request")
    end
end

function CSCallLuaUtils:payBeforeCheckReq(request)
    Log.info("bill for pack " .. request.ProductId .. " in " .. request.PayClosingCurrency)
    sendToServer("bill", request, function(reply) Core.LuaPayHelper.OnRequestBillCalBack(reply) end)
end

function CSCallLuaUtils:payGoogleReq(request)
    Log.info("verifying a purchase priced " .. request.pay_PriceOfClosingCurrency)
    sendToServer("verify", request, function(reply) Core.LuaPayHelper.OnVerifyRequestEnd(reply) end)
end

PayDemo = {}

-- Once per start: the store re-delivers purchases not yet consumed, and the orders paid but not
-- yet confirmed by the server (the app died first) are sent for verification again.
function PayDemo.Start()
    Core.LuaPayHelper.InitHistoryPayment()
end

-- pack: {id, product_id, IAPForPay, dollar, isFree}. onDone(ok) hears this purchase's outcome;
-- the rewards themselves come with the server's replies.
function PayDemo.Buy(pack, onDone)
    local json = string.format('{"id":"%s","product_id":"%s","IAPForPay":"%s","dollar":%s,"isFree":%s}',
        pack.id, pack.product_id, pack.IAPForPay, tostring(pack.dollar), tostring(pack.isFree or false))
    Log.info("buying " .. pack.id .. " for " .. Core.LuaPayHelper.GetPriceText(tostring(pack.dollar), pack.product_id))
    Core.LuaPayHelper.CallPayment(json, function(ok)
        Log.info("purchase of " .. pack.id .. (ok and " done" or " failed"))
        if onDone then onDone(ok) end
    end)
end

function PayDemo.Run()
    PayDemo.Start()
    PayDemo.Buy({id = "pack_starter", product_id = "kzgp_1", IAPForPay = "kzgp_1", dollar = 0.99})
end
