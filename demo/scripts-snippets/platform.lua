-- Platform services in the demo scripts: a rewarded ad, a Google sign-in and the post-login
-- pop-ups against the desktop phone. Everything native is under Core; every report arrives on the
-- main thread during a later frame.
--
-- Where the pieces go:
--   * the CSCallLuaUtils functions below: into Utils/CSCallLuaUtils.lua.txt
--   * GuideCSHelper, GiftPackCSHelper, ActivityHelper: a new Utils/PopupHelpers.lua.txt, required by Main
--   * the "LoginPopup" rows: DataTable/LoginPopup.lua.txt (LuaDataTableUtils requires it by name)
--   * PlatformDemo: anywhere after Main's requires; call PlatformDemo.Run() from CSCallLuaUtils'
--     "prepareGame" branch (the bridge and the ad SDK are up by then).

-- Rewarded ads: each report is (0, adTag); onAdResult adds the PlayAdResult code.
local AdResultName = {}
for name, code in pairs(Core.AdMobManager.PlayAdResult) do AdResultName[code] = name end

function CSCallLuaUtils:onAdFullScreenContentOpened(_, adTag) Log.info("ad opened " .. adTag) end
function CSCallLuaUtils:onAdFullScreenContentClosed(_, adTag) Log.info("ad closed " .. adTag) end
function CSCallLuaUtils:onAdFullScreenContentFailed(_, adTag) Log.info("ad failed to open " .. adTag) end
function CSCallLuaUtils:onAdOpenFail(_, adTag) Log.info("ad cannot open " .. adTag) end
function CSCallLuaUtils:onAdPaid(_, adTag) Log.info("ad paid " .. adTag) end
function CSCallLuaUtils:onAdImpressionRecorded(_, adTag) Log.info("ad impression " .. adTag) end
function CSCallLuaUtils:onAdClicked(_, adTag) Log.info("ad clicked " .. adTag) end
function CSCallLuaUtils:onAdResult(_, adTag, code)
    Log.info("ad result " .. adTag .. " " .. tostring(AdResultName[code] or code))
    if code == Core.AdMobManager.PlayAdResult.Complete then
        -- grant the reward here (the server should confirm it)
    end
end

-- Post-login pop-ups: each opens its UI and calls done() when the player closes it.
GuideCSHelper = GuideCSHelper or {}
function GuideCSHelper:isInAnyGuide() return false end
function GuideCSHelper:registGuidePoint(point) end
function GuideCSHelper:removeGuidePoint(point) end

GiftPackCSHelper = {}
function GiftPackCSHelper:tryOpenFirstPay(done)
    Log.info("pop-up: first purchase offer")
    done()
end
function GiftPackCSHelper:PopFirstChargeGift(done)
    Log.info("pop-up: first-charge gift")
    done()
end

ActivityHelper = {}
function ActivityHelper:PopActSavePot(done)
    Log.info("pop-up: piggy bank")
    done()
end

-- DataTable/LoginPopup.lua.txt:
--   return {
--       [1] = { type = "firstPay", priority = 5 },
--       [2] = { type = "piggybank", priority = 1 },
--       [3] = { type = "sevenDayLogin", priority = 3 },
--   }

PlatformDemo = {}

function PlatformDemo.ShowAd(tag)
    Log.info("showing a rewarded ad for " .. tag)
    Core.AdMobManager.ShowAd(tag, false)
end

function PlatformDemo.SignIn()
    local started = Core.SDKLuaHelper.LoginGoogleEmail(function(userId, idToken)
        -- Send both to the game server: it verifies the ID token and binds the account.
        -- Never print the token.
        Log.info("signed in as " .. userId .. " (ID token of " .. #idToken .. " bytes)")
    end)
    if not started then Log.info("sign-in is not available") end
end

function PlatformDemo.Run()
    local Utils = Core.PlatformUtils
    Log.info("platform key " .. Utils.GetPlatformKey() .. ", Google Pay market " .. tostring(Utils.IsGooglePayMarket()))
    Core.SDKLuaHelper.SetGameUid("demo-player-1")
    Core.SDKLuaHelper.LogEvent("demo_start", Core.AnalyticsChannel.All)
    local settings = Core.SettingProxy.Instance
    settings:SetPublicInt("demo_runs", settings:GetPublicInt("demo_runs", 0) + 1)
    Log.info("demo run number " .. settings:GetPublicInt("demo_runs"))
    PlatformDemo.SignIn()
    PlatformDemo.ShowAd("demo_reward")
end
