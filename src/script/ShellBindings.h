#pragma once
// The shell's script-facing classes under Core: the launcher, the launch state machine, the
// loading screen and the event component.
namespace horde::lua {
class LuaEnv;
}

namespace horde {

void RegisterShellBindings(lua::LuaEnv& env);

}  // namespace horde
