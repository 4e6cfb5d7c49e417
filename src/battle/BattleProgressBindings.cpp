/*
 * Offers the battle manager's progression to the scripts, each operation in two call forms. The
 * static form looks up the running battle through LiveBattle on each call; when there is none it
 * does nothing, or answers 0, false or an empty list or table. The instance form works on the
 * object the script calls it on. Reward rows and damage shares are first copied into new Lua
 * tables by two helpers, so scripts changing those tables do not change the battle. No state is
 * kept here.
 */
#include "battle/BattleProgressBindings.h"

#include <map>
#include <vector>

#include "battle/BattleBindings.h"
#include "battle/BattleManager.h"
#include "engine/lua/LuaClass.h"
#include "foundation/Log.h"

namespace horde::battle {

namespace {

using B = BattleManager;


// Builds a list of {type, id, num} tables in the order of the rows. No rewards give an empty
// table, not nil.
lua::LuaTable RewardTable(lua::LuaEnv& env, const std::vector<B::RewardEntry>& rewards) {
    lua::LuaTable out = env.NewTable();
    // Lua lists begin at 1; starting at 0 would make ipairs and the length operator miss the first
    // row.
    lua_Integer i = 1;
    for (const B::RewardEntry& r : rewards) {
        lua::LuaTable entry = env.NewTable();
        entry.Set("type", r.type);
        entry.Set("id", r.id);
        entry.Set("num", r.num);
        out.Set(i++, entry);
    }
    return out;
}

// Keeps the map's keys as table keys: {101: 60, 205: 40} becomes {[101] = 60, [205] = 40}. Such a
// table has gaps, so scripts must walk it with pairs, and the map's sorted order is not kept.
lua::LuaTable MapTable(lua::LuaEnv& env, const std::map<int32_t, int32_t>& map) {
    lua::LuaTable out = env.NewTable();
    for (const auto& [key, value] : map) out.Set(key, value);
    return out;
}

using IntList = std::vector<int32_t>;

}  // namespace

// The functions that build tables hold env by reference, so it must outlive them. A new operation
// has to be added to both chains to be reachable in both call forms, and the name given to
// LiveBattle is repeated by hand.
void RegisterProgressBindings(lua::LuaEnv& env) {
    // The static functions capture no battle. A script may therefore keep one of them across
    // battles and still reach the one running at the time of the call.
    lua::LuaClass<B>(env, "BattleManager")
        // Core.BattleManager.Op(...)
        .StaticMethod("AddExp", [](int32_t exp) { if (B* b = LiveBattle("AddExp")) b->AddExp(exp); })
        .StaticMethod("GetLevelUpExpLimit", [] { B* b = LiveBattle("GetLevelUpExpLimit"); return b ? b->GetLevelUpExpLimit() : 0; })
        .StaticMethod("FreeRandomSkill", [] { if (B* b = LiveBattle("FreeRandomSkill")) b->FreeRandomSkill(); })
        .StaticMethod("ChooseSkill", [](int32_t index) { if (B* b = LiveBattle("ChooseSkill")) b->ChooseSkill(index); })
        .StaticMethod("ReRandomSkill", [] { if (B* b = LiveBattle("ReRandomSkill")) b->ReRandomSkill(); })
        .StaticMethod("IsReRandom", [] { B* b = LiveBattle("IsReRandom"); return b && b->IsReRandom(); })
        .StaticMethod("AddReRandomCount", [] { if (B* b = LiveBattle("AddReRandomCount")) b->AddReRandomCount(); })
        .StaticMethod("BoxDropSkill",
                      [](int32_t count, float rate) { if (B* b = LiveBattle("BoxDropSkill")) b->BoxDropSkill(count, rate); })
        .StaticMethod("AddReward",
                      [](int32_t type, int32_t id, int32_t num) { if (B* b = LiveBattle("AddReward")) b->AddReward(type, id, num); })
        .StaticMethod("SetDamageDic",
                      [](int32_t group, int32_t damage) { if (B* b = LiveBattle("SetDamageDic")) b->SetDamageDic(group, damage); })
        .StaticMethod("GetSkillDropList", [] { B* b = LiveBattle("GetSkillDropList"); return b ? b->GetSkillDropList() : IntList{}; })
        .StaticMethod("GetBoxDropList", [] { B* b = LiveBattle("GetBoxDropList"); return b ? b->GetBoxDropList() : IntList{}; })
        .StaticMethod("GetChestDropCoin", [] { B* b = LiveBattle("GetChestDropCoin"); return b ? b->GetChestDropCoin() : 0; })
        .StaticMethod("GetCoinNum", [] { B* b = LiveBattle("GetCoinNum"); return b ? b->GetCoinNum() : 0; })
        .StaticMethod("HasSkill", [](int32_t group) { B* b = LiveBattle("HasSkill"); return b && b->HasSkill(group); })
        .StaticMethod("GetSkillId", [](int32_t group) { B* b = LiveBattle("GetSkillId"); return b ? b->GetSkillId(group) : 0; })
        .StaticMethod("GetPlayerActiveSkill",
                      [] { B* b = LiveBattle("GetPlayerActiveSkill"); return b ? b->GetPlayerActiveSkill() : IntList{}; })
        .StaticMethod("GetPlayerPassiveSkill",
                      [] { B* b = LiveBattle("GetPlayerPassiveSkill"); return b ? b->GetPlayerPassiveSkill() : IntList{}; })
        .StaticMethod("GetPlayerCanLevelUpSkill",
                      [] { B* b = LiveBattle("GetPlayerCanLevelUpSkill"); return b ? b->GetPlayerCanLevelUpSkill() : IntList{}; })
        .StaticMethod("GetReward",
                      [&env] {
                          B* b = LiveBattle("GetReward");
                          // The empty vector stands in when no battle runs, so scripts can loop
                          // over the answer without testing for nil.
                          return RewardTable(env, b ? b->GetReward() : std::vector<B::RewardEntry>{});
                      })
        .StaticMethod("GetDamageRateDic",
                      [&env] {
                          B* b = LiveBattle("GetDamageRateDic");
                          // The shares are computed anew at each call, so a table the script has
                          // kept does not follow later damage. Without a battle the answer is an
                          // empty table.
                          return MapTable(env, b ? b->GetDamageRateDic() : std::map<int32_t, int32_t>{});
                      })
        .StaticMethod("RestoreRewardDic",
                      [](const lua::LuaTable& t) { if (B* b = LiveBattle("RestoreRewardDic")) b->RestoreRewardDic(t); })
        .StaticMethod("RestoreDamageDic",
                      [](const lua::LuaTable& t) { if (B* b = LiveBattle("RestoreDamageDic")) b->RestoreDamageDic(t); })
        .StaticMethod("GetSpurtSkillCd", [] { B* b = LiveBattle("GetSpurtSkillCd"); return b ? b->GetSpurtSkillCd() : 0.0f; })
        .StaticMethod("UseSpurtSkill", [] { if (B* b = LiveBattle("UseSpurtSkill")) b->UseSpurtSkill(); })
        // Core.BattleManager.Instance:Op(...)
        .Method("AddExp", &B::AddExp)
        .Method("GetLevelUpExpLimit", &B::GetLevelUpExpLimit)
        .Method("FreeRandomSkill", &B::FreeRandomSkill)
        .Method("ChooseSkill", &B::ChooseSkill)
        .Method("ReRandomSkill", &B::ReRandomSkill)
        .Method("IsReRandom", &B::IsReRandom)
        .Method("AddReRandomCount", &B::AddReRandomCount)
        .Method("BoxDropSkill", &B::BoxDropSkill)
        .Method("AddReward", &B::AddReward)
        .Method("SetDamageDic", &B::SetDamageDic)
        .Method("GetSkillDropList", [](B& b) { return b.GetSkillDropList(); })
        .Method("GetBoxDropList", [](B& b) { return b.GetBoxDropList(); })
        .Method("GetChestDropCoin", &B::GetChestDropCoin)
        .Method("GetCoinNum", &B::GetCoinNum)
        .Method("HasSkill", &B::HasSkill)
        .Method("GetSkillId", &B::GetSkillId)
        .Method("GetPlayerActiveSkill", &B::GetPlayerActiveSkill)
        .Method("GetPlayerPassiveSkill", &B::GetPlayerPassiveSkill)
        .Method("GetPlayerCanLevelUpSkill", &B::GetPlayerCanLevelUpSkill)
        .Method("GetReward", [&env](B& b) { return RewardTable(env, b.GetReward()); })
        .Method("GetDamageRateDic", [&env](B& b) { return MapTable(env, b.GetDamageRateDic()); })
        .Method("RestoreRewardDic", &B::RestoreRewardDic)
        .Method("RestoreDamageDic", &B::RestoreDamageDic)
        .Method("GetSpurtSkillCd", &B::GetSpurtSkillCd)
        .Method("UseSpurtSkill", &B::UseSpurtSkill);
}

}  // namespace horde::battle
