#pragma once
// The battle's operations for the scripts, under the global table Core:
//
//   Core.BattleModule.EnterBattle(args [, onEnterBattle [, onEnterBattleEnd]])
//   Core.BattleModule.ResetGame(args)
//   Core.BattleModule.ExitBattle(isClearArchives)
//   Core.BattleModule.IsSkillEditor()  Core.BattleModule.InitFinish()
//   Core.BattleModule.tableMgr                       -- the TableManager (read and write)
//   Core.BattleModule.Instance:EnterBattle(args)     -- the same operations on the instance
//   tableMgr:UnInit()
//   tableMgr:GetTreasureProbability({{template, weight}, ...})   -> {[template] = weight}
//   tableMgr:GetRefreshInfo("10;1001,1002|20;1003")  -> {{refreshStartTime = 10, monsterIdList = {1001, 1002}}, ...}
#include "engine/lua/LuaEnv.h"

namespace horde::battle {

// Registers the classes above in `env`; call once per environment, before the scripts run.
void RegisterBattleBindings(lua::LuaEnv& env);

}  // namespace horde::battle
