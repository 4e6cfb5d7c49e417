#pragma once
// The shell's script-facing classes under Core: the launcher (with its cached Lua module), the
// launch state machine, the loading screen and the event component; with them the foundation's
// and the shell's conveniences (RegisterFoundationBindings): StringUtls, EngineExtension,
// YieldUtils, TimerManager and EventId.
namespace horde::lua {
class LuaEnv;
}

namespace horde {

void RegisterShellBindings(lua::LuaEnv& env);  // calls RegisterFoundationBindings too
void RegisterFoundationBindings(lua::LuaEnv& env);

}  // namespace horde
