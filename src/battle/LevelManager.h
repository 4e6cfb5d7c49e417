#pragma once
// The level's timetable: the battle clock, the wave and boss schedules, chests, the level's
// background and bounds. Created and initialised by the battle at start-up and ticked only in state
// Doing, so the clock stands still in every other state.
//
// This is the part the battle manager relies on (clock, boss list, boss kills, camera bounds);
// the wave schedules fill in behind the same names.
#include <cstdint>
#include <string>
#include <vector>

#include "battle/ConfigRecords.h"
#include "battle/units/HeroMovement.h"
#include "engine/core/Math.h"

namespace horde::battle {

class BattleManager;

class LevelManager {
public:
    explicit LevelManager(BattleManager& battle) : battle_(battle) {}

    void Init();
    void UnInit() {}
    void Tick(float deltaTime);

    // killBossCount has reached the number of boss slots of the level.
    bool IsKillAllBoss() const { return killBossCount >= static_cast<int32_t>(bossTemplateIdList.size()); }
    // The level exists and is of type 1.
    bool IsChangeCameraSize() const { return levelBaseConfigInfo && levelBaseConfigInfo->levelType == 1; }
    // curTime as "mm:ss"; minutes above 99 print all their digits.
    std::string GetTimeStringFormat() const;
    static std::string FormatTime(float seconds);
    // Creates every template in curBossList at that position as a boss.
    void CreateBoss(float x, float y, float z);
    // A boss has died: it leaves curBossList and counts as killed.
    void BossDeath(int32_t unitTemplateId);

    bool isBossTime = false;
    bool isSkillEditorSwitchOpen = false;
    ConfigRef<LevelBaseConfigInfo> levelBaseConfigInfo;
    float curTime = 0;
    int32_t killBossCount = 0;
    std::vector<float> killBossTime;
    std::vector<int32_t> curBossList;
    std::vector<int32_t> bossTemplateIdList;
    // The hero's bounds: left, right, top, bottom; an axis is bounded only when its maximum is
    // above 0.000001.
    HeroMoveBounds heroMoveMax{};
    engine::Vector2 cameraTopLeft{};
    engine::Vector2 cameraBottomRight{};

private:
    BattleManager& battle_;
};

}  // namespace horde::battle
