// The hit model reaches the skills by unit id (UnitSkillHooks); these forward to the triggers,
// which work on units. A unit that is gone by the time its hit is reported has no skills to fire.
#include "battle/units/SkillManager.h"
#include "battle/units/UnitManager.h"

namespace horde::battle {

namespace {
UnitInstance* UnitOf(UnitManager* units, int32_t guid) { return units ? units->GetUnitByGuid(guid) : nullptr; }
}  // namespace

void SkillManager::GetInstancesByUnitGuid(int32_t unitGuid, std::vector<HitSkill>& out) {
    // The same instances, in the same order, as the instance query: the hero's live in the hero
    // list, a monster's loop skills after its ordinary ones.
    auto append = [&out](const std::vector<SkillInstance*>& list) {
        for (SkillInstance* s : list)
            if (s && !s->isDestroy) out.push_back({s->Guid, s->skillConfigInfo.get(), s->isRemove});
    };
    if (IsHero(unitGuid)) {
        append(allHeroSkillList);
        return;
    }
    if (auto it = skillByUnitGuidDic.find(unitGuid); it != skillByUnitGuidDic.end()) append(it->second);
    if (auto it = loopSkillDic.find(unitGuid); it != loopSkillDic.end()) append(it->second);
}

void SkillManager::MarkSkillRemoved(int32_t skillGuid) {
    if (SkillInstance* s = GetInstanceByGuid(skillGuid)) s->isRemove = true;
}

void SkillManager::RestartSkillCoolDown(int32_t skillGuid) {
    if (SkillInstance* s = GetInstanceByGuid(skillGuid)) s->ResetCDTime();
}

void SkillManager::TriggerType2(int32_t unitGuid, UnitInstance& other) {
    if (UnitInstance* u = UnitOf(units_, unitGuid)) TriggerType2(*u, other);
}

void SkillManager::TriggerType6(int32_t unitGuid) {
    if (UnitInstance* u = UnitOf(units_, unitGuid)) TriggerType6(*u);
}

void SkillManager::TriggerType7(int32_t unitGuid, UnitInstance& target) {
    if (UnitInstance* u = UnitOf(units_, unitGuid)) TriggerType7(*u, target);
}

void SkillManager::TriggerType8(int32_t unitGuid, UnitInstance& target) {
    if (UnitInstance* u = UnitOf(units_, unitGuid)) TriggerType8(*u, target);
}

bool SkillManager::TriggerType9(int32_t unitGuid, int32_t amount) {
    UnitInstance* u = UnitOf(units_, unitGuid);
    return u && TriggerType9(*u, amount);
}

void SkillManager::TriggerType12(int32_t unitGuid) {
    if (UnitInstance* u = UnitOf(units_, unitGuid)) TriggerType12(*u);
}

void SkillManager::TriggerType13(int32_t unitGuid, int32_t changeKind) {
    if (UnitInstance* u = UnitOf(units_, unitGuid)) TriggerType13(*u, changeKind);
}

}  // namespace horde::battle
