#pragma once
// The battle's progression for the scripts, under Core.BattleManager (each both as
// Core.BattleManager.Op(...), answered by the live battle or with the default and a warning when
// none runs, and as Core.BattleManager.Instance:Op(...)):
//
//   AddExp(exp)  GetLevelUpExpLimit()  FreeRandomSkill()
//   ChooseSkill(index)  ReRandomSkill()  IsReRandom()  AddReRandomCount()
//   BoxDropSkill(skillCount, coinRate)  AddReward(type, id, num)  SetDamageDic(group, damage)
//   GetSkillDropList()  GetBoxDropList()  GetChestDropCoin()  GetCoinNum()
//   HasSkill(group)  GetSkillId(group)  GetPlayerActiveSkill()  GetPlayerPassiveSkill()
//   GetPlayerCanLevelUpSkill()                    -- lists of Skill ids
//   GetReward()                                   -- {{type = 2, id = 1002, num = 150}, ...}
//   GetDamageRateDic()                            -- {[group] = percent, ...}
//   RestoreRewardDic({[type] = {[id] = num}})  RestoreDamageDic({[group] = damage})
//   GetSpurtSkillCd()  UseSpurtSkill()
#include "engine/lua/LuaEnv.h"

namespace horde::battle {

void RegisterProgressBindings(lua::LuaEnv& env);

}  // namespace horde::battle
