#pragma once
// The skills of the battle: the hero's skills and the skill instances that cast on their timers.
// Created at battle start and dropped at its end; ticked in the states that let skills run.
#include <cstdint>
#include <vector>

namespace horde::battle {

class BattleManager;

class SkillManager {
public:
    explicit SkillManager(BattleManager& battle) : battle_(battle) {}

    void Init() {}
    void UnInit() {}
    void Tick(float deltaTime) { (void)deltaTime; }
    // Gives the hero the skill with that Skill id; unknown ids are ignored.
    void AddSkillToPlayer(int32_t skillConfigId) { (void)skillConfigId; }

    // Until the skill instances arrive the manager keeps what each unit was given, in order, so
    // that the starting, chosen and revival skills are on record for them.
    struct GivenSkill {
        int32_t unitGuid = 0;
        int32_t skillId = 0;
        int32_t originGroup = 0;
    };
    void SetOrAddSkillInstance(int32_t unitGuid, int32_t skillId, int32_t originGroup) {
        given_.push_back({unitGuid, skillId, originGroup});
    }
    // The skills of a unit's row, in order.
    void StartSkill(int32_t unitGuid, const std::vector<int32_t>& rowSkills) {
        for (int32_t id : rowSkills) SetOrAddSkillInstance(unitGuid, id, 0);
    }
    const std::vector<GivenSkill>& GivenSkills() const { return given_; }

    BattleManager& Battle() const { return battle_; }

private:
    BattleManager& battle_;
    std::vector<GivenSkill> given_;
};

}  // namespace horde::battle
