#pragma once
// The names the native side calls in the game's scripts. Module functions are called through
// LuaManager::CallLuaFunc(<Module>::Table, <Module>::<function>, ...), which passes the module
// table as first argument; only the first result counts.
namespace horde::script {

// Globals read once after the main script has run; all but Start may be absent.
namespace ScriptGlobals {
inline constexpr const char* MainChunk = "require 'Main'";
inline constexpr const char* ChunkName = "chunk";
inline constexpr const char* Start = "Start";
inline constexpr const char* Update = "Update";                  // (delta, realtimeSinceStartup)
inline constexpr const char* LateUpdate = "LateUpdate";
inline constexpr const char* FixedUpdate = "FixedUpdate";        // (fixedDelta)
inline constexpr const char* OnApplicationFocus = "OnApplicationFocus";  // (focus)
inline constexpr const char* OnApplicationQuit = "OnApplicationQuit";
inline constexpr const char* OnNetHandleMessage = "OnNetHandleMessage";  // (table)
inline constexpr const char* OnNetReset = "OnNetReset";
inline constexpr const char* OnWebSocketHandleMessage = "OnWebSocketHandleMessage";  // (text)
inline constexpr const char* OnLaunchStateEnter = "OnLaunchStateEnter";
inline constexpr const char* OnLaunchStateUpdate = "OnLaunchStateUpdate";
inline constexpr const char* OnLaunchStateExit = "OnLaunchStateExit";
inline constexpr const char* Game = "Game";                      // a table
inline constexpr const char* OnReceiveMsg = "OnReceiveMsg";      // (bytes), one call per server frame
}  // namespace ScriptGlobals

// Globals bound by LuaManager::RegisterLuaFunction when the scripts call Init.
namespace ScriptEntryPoints {
inline constexpr const char* Init = "Init";
inline constexpr const char* CallLuaFunctionEntry = "CallLuaFunctionEntry";
inline constexpr const char* CallStaticLuaFunctionEntry = "CallStaticLuaFunctionEntry";
inline constexpr const char* OpenGameUI = "OpenGameUI";
inline constexpr const char* OnCloseGameUI = "OnCloseGameUI";
inline constexpr const char* LoadUIFormOK = "LoadUIFormOK";
inline constexpr const char* OnNetProcessErrorMessage = "OnNetProcessErrorMessage";
inline constexpr const char* OnNetPushMessage = "OnNetPushMessage";
inline constexpr const char* CheckPushMessageLuaNeed = "CheckPushMessageLuaNeed";
inline constexpr const char* NativeFireLuaEvent = "NativeFireLuaEvent";
}  // namespace ScriptEntryPoints

namespace CSCallLuaUtils {
inline constexpr const char* Table = "CSCallLuaUtils";
inline constexpr const char* gameStateMachineChange = "gameStateMachineChange";  // (text)
inline constexpr const char* startGame = "startGame";      // gameStateMachineChange's argument on Login
inline constexpr const char* prepareGame = "prepareGame";  // ... once the battle assets are loaded
inline constexpr const char* onExitBattle = "onExitBattle";
inline constexpr const char* getCurrentStageBg = "getCurrentStageBg";  // -> asset address
inline constexpr const char* getUiCanvas = "getUiCanvas";              // -> canvas
inline constexpr const char* getCamera = "getCamera";                  // -> camera
inline constexpr const char* getHasSave = "getHasSave";                // -> bool
inline constexpr const char* triggerGuidePlot = "triggerGuidePlot";    // (id)
// Rewarded ads, each (0, adTag); onAdResult (0, adTag, code).
inline constexpr const char* onAdFullScreenContentOpened = "onAdFullScreenContentOpened";
inline constexpr const char* onAdFullScreenContentClosed = "onAdFullScreenContentClosed";
inline constexpr const char* onAdFullScreenContentFailed = "onAdFullScreenContentFailed";
inline constexpr const char* onAdOpenFail = "onAdOpenFail";
inline constexpr const char* onAdPaid = "onAdPaid";
inline constexpr const char* onAdImpressionRecorded = "onAdImpressionRecorded";
inline constexpr const char* onAdClicked = "onAdClicked";
inline constexpr const char* onAdResult = "onAdResult";
// Payments, each (table).
inline constexpr const char* payBeforeCheckReq = "payBeforeCheckReq";
inline constexpr const char* payGoogleReq = "payGoogleReq";
}  // namespace CSCallLuaUtils

namespace GameLevelUtils {
inline constexpr const char* Table = "GameLevelUtils";
inline constexpr const char* playSound = "playSound";                  // (id)
inline constexpr const char* refreshLevel = "refreshLevel";            // (level)
inline constexpr const char* refreshExp = "refreshExp";                // (fraction)
inline constexpr const char* refreshCoin = "refreshCoin";
inline constexpr const char* refreshMonster = "refreshMonster";
inline constexpr const char* refreshBossHp = "refreshBossHp";
inline constexpr const char* openSelectSkillView = "openSelectSkillView";
inline constexpr const char* openTurntableView = "openTurntableView";
inline constexpr const char* openResurrectionView = "openResurrectionView";
inline constexpr const char* openBossWarning = "openBossWarning";
inline constexpr const char* refreshNextBossInfo = "refreshNextBossInfo";
inline constexpr const char* setTargetInfoVisible = "setTargetInfoVisible";  // (bool)
inline constexpr const char* setCheckNetworkSwitch = "setCheckNetworkSwitch";  // (bool)
inline constexpr const char* gameOver = "gameOver";                    // (won)
inline constexpr const char* recordArchivesData = "recordArchivesData";  // (text)
inline constexpr const char* getIsPassGuideStage = "getIsPassGuideStage";  // -> bool
inline constexpr const char* getLastStageId = "getLastStageId";        // -> int
}  // namespace GameLevelUtils

namespace StorageUtils {
inline constexpr const char* Table = "StorageUtils";
inline constexpr const char* getString = "getString";  // (key) -> text
inline constexpr const char* setString = "setString";  // (key, text)
inline constexpr const char* BattleArchivesKey = "BattleArchives";
}  // namespace StorageUtils

namespace UIUtils {
inline constexpr const char* Table = "UIUtils";
inline constexpr const char* getLocalizationString = "getLocalizationString";  // (key) -> text
inline constexpr const char* getLanguage = "getLanguage";                      // -> "ChineseSimplified", ...
inline constexpr const char* getFontAsset = "getFontAsset";                    // (name) -> font
inline constexpr const char* ChineseSimplified = "ChineseSimplified";
}  // namespace UIUtils

namespace GuideCSHelper {
inline constexpr const char* Table = "GuideCSHelper";
inline constexpr const char* registGuidePoint = "registGuidePoint";  // (point)
inline constexpr const char* removeGuidePoint = "removeGuidePoint";  // (point)
inline constexpr const char* isInAnyGuide = "isInAnyGuide";          // -> bool
}  // namespace GuideCSHelper

// Login pop-ups: each takes a callback the script calls when its pop-up ends.
namespace GiftPackCSHelper {
inline constexpr const char* Table = "GiftPackCSHelper";
inline constexpr const char* PopFirstChargeGift = "PopFirstChargeGift";
inline constexpr const char* tryOpenFirstPay = "tryOpenFirstPay";
}  // namespace GiftPackCSHelper

namespace ActivityHelper {
inline constexpr const char* Table = "ActivityHelper";
inline constexpr const char* PopActSavePot = "PopActSavePot";
}  // namespace ActivityHelper

namespace LuaDataTableUtils {
inline constexpr const char* Table = "LuaDataTableUtils";
inline constexpr const char* GetDataConfig = "GetDataConfig";  // (name) -> rows keyed by id
inline constexpr const char* ConstConfig = "ConstConfig";
inline constexpr const char* DropSkill = "DropSkill";
inline constexpr const char* Entity = "Entity";
inline constexpr const char* EntityBase = "EntityBase";
inline constexpr const char* GameLevel = "GameLevel";
inline constexpr const char* Hero = "Hero";
inline constexpr const char* MonsterRefresh = "MonsterRefresh";
inline constexpr const char* Skill = "Skill";
inline constexpr const char* LoginPopup = "LoginPopup";
}  // namespace LuaDataTableUtils

}  // namespace horde::script
