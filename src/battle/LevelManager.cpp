#include "battle/LevelManager.h"

#include <algorithm>
#include <cmath>

#include "battle/BattleManager.h"
#include "battle/BattleModule.h"
#include "battle/units/UnitManager.h"
#include "engine/core/GameObject.h"
#include "foundation/Log.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::battle {

using GameFramework::Log;

void LevelManager::Init() {
    curTime = 0;
    killBossCount = 0;
    killBossTime.clear();
    curBossList.clear();
    isBossTime = false;
    const TableManager* tables = battle_.TableMgr();
    levelBaseConfigInfo = tables ? tables->GetLevelConfigInfo(battle_.curGameLevelId) : nullptr;
    bossTemplateIdList.clear();
    if (!levelBaseConfigInfo) return;
    for (int32_t refreshId : levelBaseConfigInfo->bossRefresh) {
        ConfigRef<MonsterRefreshConfigInfo> row = tables->GetMonsterRefreshConfigInfo(refreshId);
        if (!row) continue;
        for (const IntList& slot : row->entityId) bossTemplateIdList.insert(bossTemplateIdList.end(), slot.begin(), slot.end());
    }
    if (engine::Transform* bg = battle_.BgRoot()) {
        const std::string name = "LevelType" + std::to_string(levelBaseConfigInfo->levelType);
        for (engine::Transform* child : bg->children()) {
            if (child->gameObject()->GetName() == name) child->gameObject()->SetActive(true);
        }
    }
}

void LevelManager::Tick(float deltaTime) {
    if (BattleModule::Instance().IsSkillEditor() && !isSkillEditorSwitchOpen) return;
    if (std::isfinite(deltaTime)) curTime += deltaTime;
}

std::string LevelManager::FormatTime(float seconds) {
    if (!(seconds >= 0) || seconds > 2.0e9f) seconds = 0;  // NaN and absurd clocks read as 0
    const auto whole = static_cast<int64_t>(seconds);
    const int64_t minutes = whole / 60;
    const int64_t secs = whole % 60;
    auto two = [](int64_t v) { return (v <= 9 ? "0" : "") + std::to_string(v); };
    return two(minutes) + ":" + two(secs);
}

std::string LevelManager::GetTimeStringFormat() const { return FormatTime(curTime); }

void LevelManager::CreateBoss(float x, float y, float z) {
    (void)z;  // units stand in the plane
    Log::Info("LevelManager: {0} boss(es) appear", curBossList.size());
    UnitManager* units = battle_.UnitMgr();
    if (!units) return;
    if (!std::isfinite(x) || !std::isfinite(y)) {
        // A position that is not a place: the bosses enter at the origin rather than nowhere.
        Log::Error("LevelManager: boss position ({0}, {1}) is not finite; the bosses appear at the origin", x, y);
        x = y = 0;
    }
    // curBossList may change while the units are created (a boss that dies at once): walk a copy.
    const std::vector<int32_t> bosses = curBossList;
    for (int32_t templateId : bosses) {
        UnitInstanceParam param;
        param.templateId = templateId;
        param.skillGuid = -1;
        param.group = static_cast<int32_t>(UnitGroup::Other);
        param.monsterType = static_cast<int32_t>(MonsterType::Boss);
        param.appearPos = {x, y, 0};
        units->CreateInstance(param);
    }
}

void LevelManager::BossDeath(int32_t unitTemplateId) {
    auto it = std::find(curBossList.begin(), curBossList.end(), unitTemplateId);
    if (it != curBossList.end()) {
        curBossList.erase(it);
        ++killBossCount;
    }
    if (!curBossList.empty()) return;
    battle_.CheckTransition();
}

}  // namespace horde::battle
