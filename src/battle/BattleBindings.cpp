/*
 * Exposes the battle manager, the table manager and the battle module to the Lua scripts, and
 * registers the battle's component types with the engine. Static calls on the battle manager go
 * through LiveBattle, which yields an initialised battle or null, so each binding supplies its own
 * fallback for a script that calls outside a battle. Calls on a battle object go straight to that
 * object without this check. Rectangles arrive as Lua tables and positions leave as three floats,
 * converted by two small helpers that both forms of a call share.
 */
#include "battle/BattleBindings.h"

#include <optional>
#include <tuple>

#include "battle/BattleManager.h"
#include "battle/BattleModule.h"
#include "battle/BattleProgressBindings.h"
#include "battle/units/FramesAnimation.h"
#include "battle/units/HeroBlood.h"
#include "battle/units/PlayerBindings.h"
#include "engine/assets/ComponentTypes.h"
#include "engine/lua/LuaClass.h"
#include "foundation/Log.h"

namespace horde::battle {

namespace {

using State = BattleStateMachine::StateType;

// A rectangle from the scripts: a table with width and height (a missing one reads 0).
engine::Vector2 RectSize(const lua::LuaTable& rect) {
    // A nil table, or one not bound to a Lua state, counts as a zero size. This has to come before
    // the reads below, which need a real table to look into.
    if (rect.IsNil() || !rect.State()) return {};
    // Lua keeps whole and fractional numbers as different subtypes, so both are tried: a width of
    // 100.5 is found as a double and a width of 100 as an integer. Reading doubles alone could
    // turn a whole-number width into 0. A value that is neither, such as a missing key, gives 0.
    auto read = [&rect](const char* key) {
        const lua::LuaValue v = rect.Get<lua::LuaValue>(key);
        if (const double* d = v.TryGet<double>()) return static_cast<float>(*d);
        if (const lua_Integer* i = v.TryGet<lua_Integer>()) return static_cast<float>(*i);
        return 0.0f;
    };
    return {read("width"), read("height")};
}

using Vec3Tuple = std::tuple<float, float, float>;
// The form in which every position binding here returns its result, so the static and the object
// version of a call give a script the same three values in x, y, z order.
Vec3Tuple Tuple(engine::Vector3 v) { return {v.x, v.y, v.z}; }

// Most operations are listed twice, once as a static and once on the object, so a change to a
// signature or to its argument handling belongs in both lists. Without a battle the static actions
// do nothing, the yes/no questions answer false, counts and positions are 0, the clock reads
// "00:00" and the boss health rate is 1.0. Of the properties on the object only GameLevelId has a
// setter; CurLevel, CurExp, IsPass and State are given a getter alone.
void RegisterBattleManagerBindings(lua::LuaEnv& env) {
    using B = BattleManager;
    lua::LuaClass<B>(env, "BattleManager")
        .StaticProperty("Instance", [] { return BattleManager::Instance(); })
        .Enum<State>("StateType", {{"None", State::None}, {"Init", State::Init}, {"Doing", State::Doing},
                                   {"Pause", State::Pause}, {"Pick", State::Pick}, {"Boss", State::Boss},
                                   {"Over", State::Over}})
        // Core.BattleManager.Op(...): the live battle's answer, or the default with a warning.
        .StaticMethod("SetHV", [](float h, float v) { if (B* b = LiveBattle("SetHV")) b->SetHV(h, v); })
        .StaticMethod("CheckTransition", [] { if (B* b = LiveBattle("CheckTransition")) b->CheckTransition(); })
        .StaticMethod("HeroRebirth", [](bool isAd) { if (B* b = LiveBattle("HeroRebirth")) b->HeroRebirth(isAd); })
        // A revival the player declines ends the battle as lost.
        .StaticMethod("ChangeToOverState", [](bool pass) { if (B* b = LiveBattle("ChangeToOverState")) b->ChangeToOverState(pass); })
        .StaticMethod("IsPauseState", [] { B* b = LiveBattle("IsPauseState"); return b && b->IsPauseState(); })
        .StaticMethod("IsGameOver", [] { B* b = LiveBattle("IsGameOver"); return b && b->IsGameOver(); })
        .StaticMethod("GetIsBossTime", [] { B* b = LiveBattle("GetIsBossTime"); return b && b->GetIsBossTime(); })
        .StaticMethod("GetRebirthCount", [] { B* b = LiveBattle("GetRebirthCount"); return b ? b->GetRebirthCount() : 0; })
        .StaticMethod("GetAdRebirthCount", [] { B* b = LiveBattle("GetAdRebirthCount"); return b ? b->GetAdRebirthCount() : 0; })
        .StaticMethod("GetKillMonsterCount", [] { B* b = LiveBattle("GetKillMonsterCount"); return b ? b->GetKillMonsterCount() : 0; })
        .StaticMethod("GetKillBossCount", [] { B* b = LiveBattle("GetKillBossCount"); return b ? b->GetKillBossCount() : 0; })
        .StaticMethod("GetEnemyCount", [] { B* b = LiveBattle("GetEnemyCount"); return b ? b->GetEnemyCount() : 0; })
        .StaticMethod("GetCurGameLevel", [] { B* b = LiveBattle("GetCurGameLevel"); return b ? b->GetCurGameLevel() : 0; })
        .StaticMethod("GetCurLevel", [] { B* b = LiveBattle("GetCurLevel"); return b ? b->GetCurLevel() : 0; })
        .StaticMethod("GetCurTime", [] { B* b = LiveBattle("GetCurTime"); return b ? b->GetCurTime() : std::string("00:00"); })
        .StaticMethod("GetCurTimeInt", [] { B* b = LiveBattle("GetCurTimeInt"); return b ? b->GetCurTimeInt() : 0; })
        .StaticMethod("GetBossMaxHpSum", [] { B* b = LiveBattle("GetBossMaxHpSum"); return b ? b->GetBossMaxHpSum() : int64_t{0}; })
        .StaticMethod("GetBossCurHpSum", [] { B* b = LiveBattle("GetBossCurHpSum"); return b ? b->GetBossCurHpSum() : int64_t{0}; })
        .StaticMethod("GetBossHpRate", [] { B* b = LiveBattle("GetBossHpRate"); return b ? b->GetBossHpRate() : 1.0; })
        .StaticMethod("GetRectPos",
                      [](const lua::LuaTable& rect, float x, float y, std::optional<float> z) {
                          // A script may leave out z, which then counts as 0: x 2 and y 3 become
                          // the point (2, 3, 0). Without a battle the answer is the zero vector.
                          B* b = LiveBattle("GetRectPos");
                          return Tuple(b ? b->GetRectPos(RectSize(rect), {x, y, z.value_or(0)}) : engine::Vector3{});
                      })
        .StaticMethod("GetPlayerBloodPos",
                      [](const lua::LuaTable& rect) {
                          B* b = LiveBattle("GetPlayerBloodPos");
                          return Tuple(b ? b->GetPlayerBloodPos(RectSize(rect)) : engine::Vector3{});
                      })
        .StaticMethod("GetUnitUiPos",
                      [](const lua::LuaTable& rect, int32_t templateId) {
                          B* b = LiveBattle("GetUnitUiPos");
                          return Tuple(b ? b->GetUnitUiPos(RectSize(rect), templateId) : engine::Vector3{});
                      })
        .StaticMethod("CreateUnit", [](int32_t id) { if (B* b = LiveBattle("CreateUnit")) b->CreateUnit(id); })
        .StaticMethod("AddSkillToPlayer", [](int32_t id) { if (B* b = LiveBattle("AddSkillToPlayer")) b->AddSkillToPlayer(id); })
        .StaticMethod("GetGameLevelId", [] { B* b = LiveBattle("GameLevelId"); return b ? b->GameLevelId() : 0; })
        .StaticMethod("SetGameLevelId", [](int32_t id) { if (B* b = LiveBattle("GameLevelId")) b->SetGameLevelId(id); })
        // Core.BattleManager.Instance:Op(...): the same on the battle object itself.
        .Method("SetHV", &B::SetHV)
        .Method("CheckTransition", &B::CheckTransition)
        .Method("HeroRebirth", &B::HeroRebirth)
        .Method("ChangeToOverState", &B::ChangeToOverState)
        .Method("IsPauseState", &B::IsPauseState)
        .Method("IsGameOver", &B::IsGameOver)
        .Method("GetIsBossTime", &B::GetIsBossTime)
        .Method("GetRebirthCount", &B::GetRebirthCount)
        .Method("GetAdRebirthCount", &B::GetAdRebirthCount)
        .Method("GetKillMonsterCount", &B::GetKillMonsterCount)
        .Method("GetKillBossCount", &B::GetKillBossCount)
        .Method("GetEnemyCount", &B::GetEnemyCount)
        .Method("GetCurGameLevel", &B::GetCurGameLevel)
        .Method("GetCurLevel", &B::GetCurLevel)
        .Method("GetCurTime", &B::GetCurTime)
        .Method("GetCurTimeInt", &B::GetCurTimeInt)
        .Method("GetBossMaxHpSum", &B::GetBossMaxHpSum)
        .Method("GetBossCurHpSum", &B::GetBossCurHpSum)
        .Method("GetBossHpRate", &B::GetBossHpRate)
        .Method("GetRectPos",
                [](B& b, const lua::LuaTable& rect, float x, float y, std::optional<float> z) {
                    // The caller already holds the battle, so there is no null case and no warning
                    // here; the rectangle and the optional z are treated as in the static version.
                    return Tuple(b.GetRectPos(RectSize(rect), {x, y, z.value_or(0)}));
                })
        .Method("GetPlayerBloodPos", [](B& b, const lua::LuaTable& rect) { return Tuple(b.GetPlayerBloodPos(RectSize(rect))); })
        .Method("GetUnitUiPos",
                [](B& b, const lua::LuaTable& rect, int32_t templateId) { return Tuple(b.GetUnitUiPos(RectSize(rect), templateId)); })
        .Method("CreateUnit", &B::CreateUnit)
        .Method("AddSkillToPlayer", &B::AddSkillToPlayer)
        .Property("GameLevelId", [](B& b) { return b.GameLevelId(); }, [](B& b, int32_t id) { b.SetGameLevelId(id); })
        .Property("CurLevel", [](B& b) { return b.curLevel; })
        .Property("CurExp", [](B& b) { return b.curExp; })
        .Property("IsPass", [](B& b) { return b.IsPass; })
        .Property("State", [](B& b) { return b.CurrentState(); });
}

}  // namespace

// Gives null both when no battle object exists and when one exists but is not initialised yet, so
// a half-built battle is never handed to a script. Every such call logs one warning with the given
// operation name, so a script that polls outside a battle logs each time. Callers must test the
// result before using it.
BattleManager* LiveBattle(const char* operation) {
    BattleManager* battle = BattleManager::Instance();
    if (battle && battle->IsInitialised()) return battle;
    GameFramework::Log::Warning("BattleManager.{0}: no battle is running", operation);
    return nullptr;
}

// Ties component names to C++ types for the engine; it needs no Lua environment and is separate
// from the script bindings below.
void RegisterBattleComponentTypes() {
    engine::ComponentTypes::Register<BattleManager>("BattleManager");
    RegisterFramesComponentTypes();
    RegisterHeroBloodComponentType();
}

// Registers the battle manager first, then the progress and player bindings, then the two classes
// below. The table functions keep a reference to the environment to create their result tables, so
// the environment must outlive them.
void RegisterBattleBindings(lua::LuaEnv& env) {
    RegisterBattleManagerBindings(env);
    RegisterProgressBindings(env);
    RegisterPlayerBindings(env);
    using lua::LuaTable;
    using Callback = std::function<void()>;

    lua::LuaClass<TableManager>(env, "TableManager")
        .Method("UnInit", &TableManager::UnInit)
        .Method("GetTreasureProbability",
                [&env](TableManager&, const LuaTable& pairs) {
                    // The result is a fresh table from each key to its weight, filled from the
                    // pairs the script passed in. The computation is a static function, so the
                    // table manager it is called on plays no part.
                    LuaTable out = env.NewTable();
                    for (const auto& [key, weight] : TableManager::GetTreasureProbability(pairs)) out.Set(key, weight);
                    return out;
                })
        .Method("GetRefreshInfo", [&env](TableManager&, const std::string& text) {
            LuaTable out = env.NewTable();
            // Lua sequences start at 1, so the first refresh entry is stored under 1 and two
            // entries fill 1 and 2. Starting at 0 would make ipairs and the length operator miss
            // the first one. A text that yields no entries gives an empty table, not nil.
            lua_Integer i = 1;
            for (const RefreshInfo& info : TableManager::GetRefreshInfo(text)) {
                LuaTable entry = env.NewTable();
                entry.Set("refreshStartTime", info.refreshStartTime);
                entry.Set("monsterIdList", info.monsterIdList);
                out.Set(i++, entry);
            }
            return out;
        });

    // Hands out the address of the one module instance, not a copy. The static functions below
    // look the instance up again on every call, so a script can use either form and reach the same
    // module.
    auto module = [] { return &BattleModule::Instance(); };
    lua::LuaClass<BattleModule>(env, "BattleModule")
        .StaticProperty("Instance", module)
        .StaticMethod("EnterBattle",
                      [](const LuaTable& args, Callback enter, Callback ready) {
                          // Both callbacks arrive by value and are moved on, so the module
                          // receives them without a further copy.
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
