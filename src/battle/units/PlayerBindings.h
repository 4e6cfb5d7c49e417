#pragma once
// Script access to the live battle's hero: Core.PlayerInstance.SkillFinish() (ready for the next
// loop skill) and Core.PlayerInstance.SetHitVisible(visible). Without a hero they do nothing.
namespace horde::lua {
class LuaEnv;
}

namespace horde::battle {

void RegisterPlayerBindings(lua::LuaEnv& env);

}  // namespace horde::battle
