#include "battle/BattleBindings.h"

#include "battle/BattleModule.h"
#include "engine/lua/LuaClass.h"

namespace horde::battle {

void RegisterBattleBindings(lua::LuaEnv& env) {
    using lua::LuaTable;
    using Callback = std::function<void()>;

    lua::LuaClass<TableManager>(env, "TableManager")
        .Method("UnInit", &TableManager::UnInit)
        .Method("GetTreasureProbability",
                [&env](TableManager&, const LuaTable& pairs) {
                    LuaTable out = env.NewTable();
                    for (const auto& [key, weight] : TableManager::GetTreasureProbability(pairs)) out.Set(key, weight);
                    return out;
                })
        .Method("GetRefreshInfo", [&env](TableManager&, const std::string& text) {
            LuaTable out = env.NewTable();
            lua_Integer i = 1;
            for (const RefreshInfo& info : TableManager::GetRefreshInfo(text)) {
                LuaTable entry = env.NewTable();
                entry.Set("refreshStartTime", info.refreshStartTime);
                entry.Set("monsterIdList", info.monsterIdList);
                out.Set(i++, entry);
            }
            return out;
        });

    auto module = [] { return &BattleModule::Instance(); };
    lua::LuaClass<BattleModule>(env, "BattleModule")
        .StaticProperty("Instance", module)
        .StaticMethod("EnterBattle",
                      [](const LuaTable& args, Callback enter, Callback ready) {
                          BattleModule::Instance().EnterBattle(args, std::move(enter), std::move(ready));
                      })
        .StaticMethod("ResetGame", [](const LuaTable& args) { BattleModule::Instance().ResetGame(args); })
        .StaticMethod("ExitBattle", [](bool isClearArchives) { BattleModule::Instance().ExitBattle(isClearArchives); })
        .StaticMethod("IsSkillEditor", [] { return BattleModule::Instance().IsSkillEditor(); })
        .StaticMethod("InitFinish", [] { BattleModule::Instance().InitFinish(); })
        .StaticProperty("tableMgr", [] { return BattleModule::Instance().tableMgr(); },
                        [](std::shared_ptr<TableManager> tables) { BattleModule::Instance().SetTableMgr(std::move(tables)); })
        .Method("EnterBattle", &BattleModule::EnterBattle)
        .Method("ResetGame", &BattleModule::ResetGame)
        .Method("ExitBattle", &BattleModule::ExitBattle)
        .Method("IsSkillEditor", &BattleModule::IsSkillEditor)
        .Method("InitFinish", &BattleModule::InitFinish)
        .Property("tableMgr", [](BattleModule& m) { return m.tableMgr(); },
                  [](BattleModule& m, std::shared_ptr<TableManager> tables) { m.SetTableMgr(std::move(tables)); });
}

}  // namespace horde::battle
