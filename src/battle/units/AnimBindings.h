#pragma once
// Script access to skeletons and animator reports: Core.SkeletalAnimUtils (track entries are
// handed to the scripts as their id numbers, 0 for none, since an entry dies with its playback),
// Core.AnimPlayOverEventLuaHelper.
namespace horde::lua {
class LuaEnv;
}

namespace horde::battle {

void RegisterAnimBindings(lua::LuaEnv& env);

}  // namespace horde::battle
