// What items ask of the live battle: the place a creating skill was cast from and the tutorial
// step of the scripts. (The on-death skills of every kind are answered in BattleUnitHost.cpp.)
#include "battle/BattleManager.h"
#include "battle/units/BattleUnitHost.h"
#include "battle/units/SkillManager.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

bool BattleUnitHost::CreatingSkillParentPos(int32_t skillGuid, engine::Vector2& out) const {
    SkillManager* skills = battle_.SkillMgr();
    SkillInstance* s = skills ? skills->GetInstanceByGuid(skillGuid) : nullptr;
    if (!s) return false;
    out = s->ParentPos;
    return true;
}

void BattleUnitHost::TriggerGuidePlot(int32_t plotId) {
    try {
        script::LuaManager::CallLuaFunc(script::CSCallLuaUtils::Table, script::CSCallLuaUtils::triggerGuidePlot, plotId);
    } catch (const std::exception& e) {
        GameFramework::Log::Exception("CSCallLuaUtils.triggerGuidePlot failed: {0}", e.what());
    }
}

}  // namespace horde::battle
