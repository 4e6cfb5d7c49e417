#pragma once
// A real script environment for the battle tests: the data tables come from a global `Tables`
// through LuaDataTableUtils.GetDataConfig, as the game's scripts provide them.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Debug.h"
#include "engine/lua/LuaEnv.h"
#include "script/LuaManager.h"

namespace horde::battle::test {

inline constexpr const char* kDataTableUtils = R"(
Tables = {}
LuaDataTableUtils = {}
function LuaDataTableUtils:GetDataConfig(name)
    local t = Tables[name]
    if type(t) == "function" then return t() end
    return t
end
)";

class ScriptTest : public testing::Test {
protected:
    void SetUp() override {
        script::LuaManager::Instance().Reset();
        script::LuaManager::Instance().LuaEnv = &env;
        env.DoString(kDataTableUtils, "LuaDataTableUtils");
    }
    void TearDown() override { script::LuaManager::Instance().Reset(); }

    void Run(const std::string& chunk) { env.DoString(chunk, "test"); }

    lua::LuaEnv env;
    engine::LogCapture log;
};

}  // namespace horde::battle::test
