#pragma once
// Every skill instance of one battle: the hero's weapons and passives, monsters' attacks and loop
// patterns, the skills of bullets and items, buffs and debuffs. Adds and upgrades them, ticks
// them, sequences loop skills, fires the event triggers and recomputes passive additions.
//
//   SkillInstance* s = skills.SetOrAddSkillInstance(unitGuid, 100101, 0);   // null on a missing row
//   skills.TriggerType6(unit);                                              // the unit took a hit
//
// Ids count from 2000001 and are never reused within a battle. The manager owns every instance in
// one id -> instance table (GetInstanceByGuid); the hero, ordinary and loop stores only list them.
// A destroyed instance leaves its stores at once and is freed at the end of the next Tick (or at
// UnInit), so a caller mid-pass never holds a freed instance.
//
// It also answers the hit model's skill queries and triggers (UnitSkillHooks), by unit id.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "battle/ConfigRecords.h"
#include "battle/units/SkillInstance.h"
#include "battle/units/SkillServices.h"

#include "battle/units/UnitSkillHooks.h"

namespace horde::battle {

class BattleManager;
class UnitManager;
class UnitInstance;

class SkillManager final : public UnitSkillHooks {
public:
    static constexpr int32_t kFirstGuid = 2000000;  // ids are pre-incremented: the first is 2000001

    // The battle's skills: units and services come from the battle at Init.
    explicit SkillManager(BattleManager& battle);
    // Skills over any unit manager and services (tests, tools); both must outlive the manager.
    SkillManager(UnitManager& units, SkillServices& services);
    ~SkillManager();
    SkillManager(const SkillManager&) = delete;
    SkillManager& operator=(const SkillManager&) = delete;

    void Init();
    void UnInit();
    void Tick(float deltaTime);
    // Gives the hero the skill with that Skill id; unknown ids are ignored.
    void AddSkillToPlayer(int32_t skillConfigId);

    SkillInstance* SetOrAddSkillInstance(int32_t unitGuid, int32_t skillId, int32_t originGroupId);
    SkillInstance* SetOrAddHeroSkill(int32_t groupId, int32_t level, int32_t originGroupId);
    SkillInstance* CreateInstance(const ConfigRef<SkillConfigInfo>& row, int32_t casterGuid, int32_t originGroupId);
    SkillInstance* CreateLoopSkill(int32_t skillId, int32_t unitGuid);
    void StartLoopSkill(int32_t unitGuid);
    void StartSkill(UnitInstance& unit);
    void DestroyInstance(SkillInstance& skill);
    void DestroyInstanceByUnitId(int32_t unitGuid);
    // The unit's skill animation finished: it may start its next loop skill.
    void SetLoopUseState(int32_t unitGuid, bool ready) override;

    // --- queries ----------------------------------------------------------------------------------------
    SkillInstance* GetInstanceByGuid(int32_t guid) const;
    void GetInstancesByUnitGuid(int32_t unitGuid, std::vector<SkillInstance*>& out) const;
    SkillInstance* GetInstanceByGroupAndUnitGuid(int32_t groupId, int32_t unitGuid) const;
    bool HasSkill(int32_t unitGuid, int32_t groupId) const;
    bool HasHeroSkill(int32_t groupId, int32_t* skillId = nullptr) const;
    bool IsSkillMax(int32_t groupId) const;
    bool IsSingleSkill(int32_t groupId) const;
    bool IsCombinationSuperSkill(int32_t groupId) const;
    SkillInstance* GetHeroSkillInstanceByGroupId(int32_t groupId) const;
    const std::vector<SkillInstance*>& GetPlayerSkillList() const { return allHeroSkillList; }
    const std::vector<SkillInstance*>& GetPlayerActiveAndPassiveSkillList();
    SkillInstance* GetPlayerSpurtSkill();
    void ClearPlayerSkill();
    // Whether the unit holds a skill of that effect type.
    bool HasSkillEffect(int32_t unitGuid, int32_t effectType) const;

    // --- triggers -----------------------------------------------------------------------------------------
    void TriggerType2(UnitInstance& unit, const UnitInstance& other);
    void TriggerType3(UnitInstance& unit);
    void TriggerType6(UnitInstance& unit);
    void TriggerType7(UnitInstance& attacker, UnitInstance& target);
    void TriggerType8(UnitInstance& attacker, UnitInstance& target);
    // True when a trigger-9 skill was used: the damage is cancelled.
    bool TriggerType9(UnitInstance& unit, int32_t amount);
    void TriggerType12(UnitInstance& unit);
    void TriggerType13(UnitInstance& unit, int32_t change);
    void TriggerType14And15(float& keepMovingTime, float& keepStandingTime);
    void TriggerType16();

    void CalculateAttribute(UnitInstance& unit);

    // --- the hit model's view (UnitSkillHooks), by unit id ------------------------------------------------
    void GetInstancesByUnitGuid(int32_t unitGuid, std::vector<HitSkill>& out) override;
    void MarkSkillRemoved(int32_t skillGuid) override;
    void RestartSkillCoolDown(int32_t skillGuid) override;
    void TriggerType2(int32_t unitGuid, UnitInstance& other) override;
    void TriggerType6(int32_t unitGuid) override;
    void TriggerType7(int32_t unitGuid, UnitInstance& target) override;
    void TriggerType8(int32_t unitGuid, UnitInstance& target) override;
    bool TriggerType9(int32_t unitGuid, int32_t amount) override;
    void TriggerType12(int32_t unitGuid) override;
    void TriggerType13(int32_t unitGuid, int32_t changeKind) override;

    // --- services --------------------------------------------------------------------------------------------
    UnitManager* Units() const { return units_; }
    SkillServices* Services() const { return services_; }
    int32_t HeroGuid() const;
    bool IsHero(int32_t unitGuid) const;
    // Seconds until the skill's sound may play again; <= 0 or absent: it may play.
    std::unordered_map<int32_t, float> skillSoundTimeDic;
    float loopCheckInterval = 1;
    int32_t CurrentGuid() const { return guid; }
    // Instances alive (not destroyed) in the manager's table.
    size_t InstanceCount() const;
    // Casts are logged once each when on (the demo shows them).
    bool logCasts = false;
    // A row whose parallel effect lists disagree in length: its missing entries are skipped, and
    // this says so once per skill id.
    void WarnShortLists(int32_t skillId);

private:
    void CheckLoopSkill();
    class TriggerScope;
    void KillUnitsOf(int32_t skillGuid, bool bulletsOnly);
    void ReleaseDestroyed();
    SkillInstance* Track(std::unique_ptr<SkillInstance> skill);

    BattleManager* battle_ = nullptr;
    std::unique_ptr<SkillServices> ownedServices_;
    UnitManager* units_ = nullptr;
    SkillServices* services_ = nullptr;

    int32_t guid = kFirstGuid;
    std::unordered_map<int32_t, std::unique_ptr<SkillInstance>> all_;
    std::vector<std::unique_ptr<SkillInstance>> graveyard_;
    std::vector<std::pair<int32_t, SkillInstance*>> heroSkillDic;  // group -> single skill, insertion order
    std::vector<SkillInstance*> allHeroSkillList;
    std::map<int32_t, SkillInstance*> skillInstDic;
    std::unordered_map<int32_t, std::vector<SkillInstance*>> skillByUnitGuidDic;
    std::map<int32_t, std::vector<SkillInstance*>> loopSkillDic;
    std::unordered_map<int32_t, int32_t> loopIndexDic;
    std::unordered_map<int32_t, bool> loopUseStateDic;

    std::vector<int32_t> keyScratch_;
    std::deque<std::vector<SkillInstance*>> triggerStack_;  // a deque: growing keeps outer scopes valid
    size_t triggerDepth_ = 0;
    std::vector<SkillInstance*> heroScratch_;
    std::vector<SkillInstance*> tickScratch_;
    std::vector<int32_t> warnedRows_;
    std::vector<SkillInstance*> singleScratch_;
};

}  // namespace horde::battle
