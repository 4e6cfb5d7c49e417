#pragma once
// What the hit model asks of the skills: the skill instances a unit holds (as a plain view the
// caller copies into its own scratch list, so a query allocates nothing), marking one removed,
// restarting a skill's cool-down, and the trigger points where skills react to contacts, hits,
// kills and shields. The battle's SkillManager answers; tests answer with a recorder. Every
// default is "no skill": nothing fires, nothing is held.
#include <cstdint>
#include <vector>

#include "battle/ConfigRecords.h"

namespace horde::battle {

class UnitInstance;

// One skill instance as the hit model reads it. `config` stays valid for the call.
struct HitSkill {
    int32_t guid = 0;
    const SkillConfigInfo* config = nullptr;
    bool isRemove = false;
};

class UnitSkillHooks {
public:
    virtual ~UnitSkillHooks() = default;

    // The skill instances of unit `unitGuid`, in the skill manager's order, appended to `out`.
    virtual void GetInstancesByUnitGuid(int32_t unitGuid, std::vector<HitSkill>& out) {
        (void)unitGuid;
        (void)out;
    }
    // Marks the skill instance removed (it ends at the skill manager's next update).
    virtual void MarkSkillRemoved(int32_t skillGuid) { (void)skillGuid; }
    // Puts the skill instance's clock at its full cool-down (curTime = GetCdTime()).
    virtual void RestartSkillCoolDown(int32_t skillGuid) { (void)skillGuid; }
    // The unit's skill animation finished: a unit with loop skills may start its next one.
    virtual void SetLoopUseState(int32_t unitGuid, bool ready) {
        (void)unitGuid;
        (void)ready;
    }

    // Contact with another unit began (type 2).
    virtual void TriggerType2(int32_t unitGuid, UnitInstance& other) {
        (void)unitGuid;
        (void)other;
    }
    // The unit was hit (type 6).
    virtual void TriggerType6(int32_t unitGuid) { (void)unitGuid; }
    // The unit struck a target; kill-count skills count a target already at 0 hit points (type 7).
    virtual void TriggerType7(int32_t unitGuid, UnitInstance& target) {
        (void)unitGuid;
        (void)target;
    }
    // On-hit skills of the attacker (type 8).
    virtual void TriggerType8(int32_t unitGuid, UnitInstance& target) {
        (void)unitGuid;
        (void)target;
    }
    // A blow of `amount` is about to land; when it is fatal (UnitInstance::IsFatalInjury) the
    // unit's type-9 skills fire. True when any fired: the blow is then ignored.
    virtual bool TriggerType9(int32_t unitGuid, int32_t amount) {
        (void)unitGuid;
        (void)amount;
        return false;
    }
    // The unit's shields are all gone (type 12).
    virtual void TriggerType12(int32_t unitGuid) { (void)unitGuid; }
    // The unit's shields changed: 1 granted, 2 reduced (type 13).
    virtual void TriggerType13(int32_t unitGuid, int32_t changeKind) {
        (void)unitGuid;
        (void)changeKind;
    }
};

}  // namespace horde::battle
