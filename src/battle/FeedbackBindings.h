#pragma once
// Script access to the battle's feedback pieces: Core.JumpNumberManager (number texts, showing a
// change of hit points in the live battle), Core.FragmentManager (the live battle's fragment pool)
// and Core.FramesAnimation (flip-book animations on scene objects).
namespace horde::lua {
class LuaEnv;
}

namespace horde::battle {

void RegisterFeedbackBindings(lua::LuaEnv& env);

}  // namespace horde::battle
