#include "app/LevelOverride.h"

#include <string>

#include "engine/lua/LuaEnv.h"
#include "script/LuaModule.h"

namespace horde::app {

void InstallLevelOverride(int32_t level) {
    LuaModule::AddBindingInstaller([level](lua::LuaEnv& env) {
        // rawset: the class table's own entries stand before whatever its metatable answers.
        env.DoString("local level = " + std::to_string(level) + R"(
local module = Core.BattleModule
for _, name in ipairs({"EnterBattle", "ResetGame"}) do
    local original = module[name]
    rawset(module, name, function(args, ...)
        if type(args) == "table" then args.gameLevelId = level end
        return original(args, ...)
    end)
end)",
                     "level override");
    });
}

}  // namespace horde::app
