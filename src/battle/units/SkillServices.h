#pragma once
// What skills need from the battle beyond its units: table rows, the game-over flag, sound, the
// experience and chest rewards, damage statistics and the random source. The battle answers
// through BattleSkillServices; tests answer with a small stand-in.
#include <cstdint>

#include "battle/ConfigRecords.h"

namespace horde::battle {

class SkillServices {
public:
    virtual ~SkillServices() = default;
    // Rows by id and by (group, level); null (and logged by the table) when missing.
    virtual ConfigRef<SkillConfigInfo> GetSkill(int32_t id) const = 0;
    virtual ConfigRef<SkillConfigInfo> GetSkillByGroupLevel(int32_t groupId, int32_t level) const = 0;
    // The last super-weapon drop row of the group in table order; null when there is none.
    virtual ConfigRef<DropSkillConfigInfo> LastSuperWeaponRow(int32_t groupId) const = 0;
    virtual ConfigRef<DropSkillConfigInfo> GetDropByGroup(int32_t groupId) const = 0;
    virtual const IntList& SoundSkillIds() const = 0;
    virtual float SoundSkillInterval() const = 0;
    // Uniform over [0, 100], both ends included.
    virtual float Random100() = 0;
    virtual bool IsGameOver() const { return false; }
    virtual void PlaySound(int32_t soundId) { (void)soundId; }
    virtual void AddExp(int32_t amount) { (void)amount; }
    virtual void BoxDropSkill(int32_t type, float value) {
        (void)type;
        (void)value;
    }
    virtual void SetDamageDic(int32_t groupId, int32_t damage) {
        (void)groupId;
        (void)damage;
    }
};

}  // namespace horde::battle
