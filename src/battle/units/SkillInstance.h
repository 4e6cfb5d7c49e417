#pragma once
// One skill of one unit (its caster): counts its life time and cool-down, winds up with a skill
// animation, casts its effect (spawning bursts of units, healing, shields, experience, rewards,
// granting skills, freezing or clearing the screen), rate-limits its sound and spawns the units
// of a burst one after another when the row asks for delays.
//
// Owned by the SkillManager; a destroyed instance is flagged (isDestroy) at once and freed only at
// the manager's safe point, so a pass that still holds it sees the flag and never calls it again.
#include <cstdint>
#include <vector>

#include "battle/ConfigRecords.h"
#include "battle/units/UnitTypes.h"
#include "engine/core/Math.h"

namespace horde::battle {

class SkillManager;
class UnitInstance;
class UnitManager;

class SkillInstance {
public:
    struct CreateUnitParam {
        float timeInterval = 0;
        int32_t paramIndex = 0;
        int32_t index = 0;
        int32_t flipFace = 0;
        engine::Vector2 parentPos{};
    };

    SkillInstance(SkillManager& mgr, ConfigRef<SkillConfigInfo> row, int32_t fromUnitGuid, int32_t guid,
                  int32_t originGroupId);

    void Tick(float t);
    void UseSkillByCondition(float t);
    // Casts now without a cool-down check; `target` is the unit of a trigger-8 cast (or null).
    void UseSkill(UnitInstance* target = nullptr);
    // Cool-down of the next cast; 9999 when the caster is gone. Never NaN or negative.
    float GetCdTime() const;
    void ResetCDTime() { curTime = GetCdTime(); }
    void SkillLevelUp() {
        UseSkill();
        ResetCDTime();
    }
    bool IsSkillMax() const { return skillConfigInfo && skillConfigInfo->level >= skillConfigInfo->maxLevel; }
    bool IsActiveSkill() const { return skillConfigInfo && skillConfigInfo->activeSkill == 1; }
    bool IsPassiveSkill() const { return skillConfigInfo && skillConfigInfo->activeSkill == 2; }
    int32_t TriggerType() const { return skillConfigInfo ? skillConfigInfo->triggerType : 0; }
    int32_t EffectType() const { return skillConfigInfo ? skillConfigInfo->effectType : 0; }
    int32_t GroupId() const { return skillConfigInfo ? skillConfigInfo->groupId : 0; }

    void CreateUnit(int32_t templateId, int32_t index, int32_t flipFace, engine::Vector2 origin);
    void TryCreateUnit(int32_t paramIndex, int32_t index, int32_t flipFace, engine::Vector2 origin);
    void CreateUnitByParam(const CreateUnitParam& p);
    void CreateUnitTimer(float t);
    void AddOneUnitHp(UnitInstance& unit);
    void CreateSkill(UnitInstance& caster, UnitInstance& target);

    int32_t Guid = 0;
    int32_t FromUnitGuid = 0;
    engine::Vector2 ParentPos{};
    ConfigRef<SkillConfigInfo> skillConfigInfo;
    int32_t fromOriginSkillGroupId = 0;
    float curTime = 0;
    float curLifeTime = 0;
    bool isRemove = false;
    bool isDestroy = false;
    bool isUsedOnce = false;
    bool isWait = false;
    bool isPlayPrepare = false;
    float animTime = 0;
    int32_t useCount = 0;
    int32_t beAttackCount = 0, killEnemyCount = 0, curLevelUpCount = 0;
    std::vector<CreateUnitParam> createUnitTimer;
    int32_t spawnCount = 0;  // units this instance has created (the demo's cast log)

private:
    void SpawnBursts();
    int32_t BurstStartFlip(const UnitInstance* caster) const;
    // The caster's skill animation: the hero's skeletal clip, a monster's Skill state.
    void PlaySkillAnimation(int32_t animationType);
    // The freeze tint on (or off) every monster.
    static void SetMonstersFrozen(UnitManager& units, bool frozen);
    // The screen clear's blow on every monster: the hero's attack times `multiplier`, through each
    // monster's defence, the hero's bonus skills and the monster's own damage rules.
    void ClearScreenDamage(UnitManager& units, UnitInstance& hero, int32_t multiplier);
    SkillManager& mgr_;
    std::vector<size_t> dueScratch_;
};

}  // namespace horde::battle
