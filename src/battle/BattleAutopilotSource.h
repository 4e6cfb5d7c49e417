#pragma once
// The live battle as the auto-pilot sees it: the hero's position, the monsters alive and the
// monsters' bullets (threats, in list order: monsters first), the items on the ground and, while its fence stands, the boss arena's reach. Reads only; outside a battle (or
// before its hero has arrived) the view has no hero.
#include "engine/input/Autopilot.h"

namespace horde::battle {

class BattleManager;

class BattleAutopilotSource final : public engine::AutopilotSource {
public:
    // Follows BattleManager::Instance(), whichever battle runs.
    BattleAutopilotSource() = default;
    // One battle only (tests).
    explicit BattleAutopilotSource(const BattleManager& battle) : battle_(&battle) {}
    void Read(engine::AutopilotView& view) const override;

private:
    const BattleManager* battle_ = nullptr;
};

}  // namespace horde::battle
