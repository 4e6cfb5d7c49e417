#pragma once
// The skills of the battle: the hero's skills and the skill instances that cast on their timers.
// Created at battle start and dropped at its end; ticked in the states that let skills run.
// It answers the hit model's skill queries and triggers (UnitSkillHooks); until the skill
// instances exist it holds no skill, so every query is empty and no trigger fires.
#include <cstdint>

#include "battle/units/UnitSkillHooks.h"

namespace horde::battle {

class BattleManager;

class SkillManager final : public UnitSkillHooks {
public:
    explicit SkillManager(BattleManager& battle) : battle_(battle) {}

    void Init() {}
    void UnInit() {}
    void Tick(float deltaTime) { (void)deltaTime; }
    // Gives the hero the skill with that Skill id; unknown ids are ignored.
    void AddSkillToPlayer(int32_t skillConfigId) { (void)skillConfigId; }

    BattleManager& Battle() const { return battle_; }

private:
    BattleManager& battle_;
};

}  // namespace horde::battle
