#pragma once
// The battle's operations for the scripts, under the global table Core:
//
//   Core.BattleModule.EnterBattle(args [, onEnterBattle [, onEnterBattleEnd]])
//   Core.BattleModule.ResetGame(args)
//   Core.BattleModule.ExitBattle(isClearArchives)
//   Core.BattleModule.IsSkillEditor()  Core.BattleModule.InitFinish()
//   Core.BattleModule.tableMgr                       -- the TableManager (read and write)
//   Core.BattleModule.Instance:EnterBattle(args)     -- the same operations on the instance
//   Core.BattleManager.Instance                      -- the live battle, or nil
//   Core.BattleManager.GetKillMonsterCount()         -- the live battle's answer; with none running,
//                                                       the default (0, false, "00:00", rate 1)
//   Core.BattleManager.Instance:SetHV(h, v)          -- the same operations on the battle object
//   Core.BattleManager.GetRectPos({width = w, height = h}, x, y [, z])  -> x, y, z
//   Core.BattleManager.StateType.Doing == 2
//   tableMgr:UnInit()
//   tableMgr:GetTreasureProbability({{template, weight}, ...})   -> {[template] = weight}
//   tableMgr:GetRefreshInfo("10;1001,1002|20;1003")  -> {{refreshStartTime = 10, monsterIdList = {1001, 1002}}, ...}
#include "engine/lua/LuaEnv.h"

namespace horde::battle {

class BattleManager;

// Registers the classes above in `env`; call once per environment, before the scripts run.
void RegisterBattleBindings(lua::LuaEnv& env);
// Lets templates carry the battle's scene components ("BattleManager"); once per process, before
// the battle scene's template is built.
void RegisterBattleComponentTypes();
// The live battle for a script call, or null with a warning naming `operation`: a script that asks
// with no battle running gets the default answer instead of an error.
BattleManager* LiveBattle(const char* operation);

}  // namespace horde::battle
