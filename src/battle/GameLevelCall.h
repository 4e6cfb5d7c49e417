#pragma once
// Calls from the battle into the scripts' GameLevelUtils table: a failing script is logged and the
// battle goes on, with the answer's default value when one is expected.
//
//   CallScript(GL::refreshExp, 0.5);                         // GameLevelUtils.refreshExp(0.5)
//   bool passed = CallScript<bool>(GL::getIsPassGuideStage); // false when the script fails
#include <exception>
#include <type_traits>

#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

template <typename R = void, typename... A>
R CallScript(const char* function, const A&... args) {
    try {
        return script::LuaManager::CallLuaFunc<R>(script::GameLevelUtils::Table, function, args...);
    } catch (const std::exception& e) {
        GameFramework::Log::Exception("GameLevelUtils.{0} failed: {1}", function, e.what());
        if constexpr (!std::is_void_v<R>) return R{};
    }
}

}  // namespace horde::battle
