/*
 * Registers two static script functions that act on whichever hero is live at the moment of the
 * call, so scripts hold no hero pointer.
 */
#include "battle/units/PlayerBindings.h"

#include "battle/BattleManager.h"
#include "battle/units/PlayerInstance.h"
#include "battle/units/UnitManager.h"
#include "engine/lua/LuaClass.h"

namespace horde::battle {

namespace {

// Null until the battle is initialised and has a unit manager, so both script functions test the
// answer before use.
PlayerInstance* LiveHero() {
    BattleManager* battle = BattleManager::Instance();
    UnitManager* units = battle && battle->IsInitialised() ? battle->UnitMgr() : nullptr;
    return units ? units->Player() : nullptr;
}

}  // namespace

void RegisterPlayerBindings(lua::LuaEnv& env) {
    lua::LuaClass<PlayerInstance>(env, "PlayerInstance")
        .StaticMethod("SkillFinish", [] {
            if (PlayerInstance* p = LiveHero()) p->SkillFinish();
        })
        .StaticMethod("SetHitVisible", [](bool visible) {
            if (PlayerInstance* p = LiveHero()) p->SetHitVisible(visible);
        });
}

}  // namespace horde::battle
