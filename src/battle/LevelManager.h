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

#include "battle/BattleTypes.h"
#include "battle/ConfigRecords.h"
#include "engine/core/Math.h"

namespace horde::engine {
class GameObject;
}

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
    // For the scripts (the battle never calls them): while a boss fight runs, open it again (non-
    // bosses die uncounted, the fence, the boss music); and create every boss of curBossList where
    // its own appear rule puts it (a resumed fight).
    void BossTiming();
    void CheckBattleArchivesBossTime();
    // A boss has died: it leaves curBossList and counts as killed.
    void BossDeath(int32_t unitTemplateId);

    // The level's monster hit points now: hp + curTime x hp / 60 x 0.5 + hero level x chapter.
    float GetGameLevelHp() const;
    float GetGameLevelAttack() const { return levelBaseConfigInfo ? static_cast<float>(levelBaseConfigInfo->attack) : 0.0f; }
    // The chest timer: every treasureRefreshInterval seconds, weighted draws up to the free room.
    void RefreshTreasure(float deltaTime);
    // The weighted pick of one draw r in 0..99: the first entry with S < r <= S + weight, in
    // insertion order; 0 when none qualifies (a non-positive weight never qualifies).
    static int32_t PickTreasure(const IntPairMap& probability, int32_t r);

    // Per-entity timers and spawn counts of one kind of wave, indexed [wave, slot, entity] up to
    // `dim` each; an index beyond it is a data error (logged, the entity skipped).
    struct RefreshTable {
        int32_t dim = 0;
        std::vector<float> time, count;
        void Reset(int32_t size);
        // Null beyond the table.
        float* Time(size_t w, size_t i, size_t j);
        float* Count(size_t w, size_t i, size_t j);
    };
    RefreshTable littleRefresh, eliteRefresh, bossRefresh;

    bool isBossTime = false;
    float curTreasureTime = 0;
    std::vector<float> bossWarning;
    engine::Vector4 heroMoveMax{};
    static constexpr float levelType3WidthHalfMax = 11.25f;
    static constexpr engine::Vector4 paddingLevelType3{1, 1, 3.5f, 1};
    bool isSkillEditorSwitchOpen = false;
    ConfigRef<LevelBaseConfigInfo> levelBaseConfigInfo;
    float curTime = 0;
    int32_t killBossCount = 0;
    std::vector<float> killBossTime;
    std::vector<int32_t> curBossList;
    std::vector<int32_t> bossTemplateIdList;
    engine::Vector2 cameraTopLeft{};
    engine::Vector2 cameraBottomRight{};

    // Where the level's ground picture is: the folder below followed by levelGround and ".png".
    static constexpr const char* kBackgroundFolder = "Assets/GameAsset/Sprite/Scene/Background/";
    static std::string BackgroundAddress(const std::string& levelGround) { return kBackgroundFolder + levelGround + ".png"; }

private:
    // Loads the level's ground picture; when it arrives it becomes the picture of the "LevelType{n}"
    // child's renderer, a repeating texture, so the ground tiles however far the hero walks.
    void LoadSceneBg(engine::GameObject& child);
    void RunSchedule(size_t wave, const MonsterRefreshConfigInfo& row, MonsterType kind, RefreshTable& table,
                     float deltaTime);
    void Spawn(int32_t templateId, MonsterType kind, int32_t count);
    void SetBounds();

    BattleManager& battle_;
};

}  // namespace horde::battle
