// What units and pick-ups add to the live battle's progress: rewards, experience, chests and the
// damage statistics.
#include "battle/BattleManager.h"
#include "battle/units/BattleUnitHost.h"

namespace horde::battle {

void BattleUnitHost::AddReward(int32_t type, int32_t id, int32_t amount) { battle_.AddReward(type, id, amount); }
void BattleUnitHost::AddExp(int32_t amount) { battle_.AddExp(amount); }
void BattleUnitHost::BoxDropSkill(int32_t type, float value) { battle_.BoxDropSkill(type, value); }
void BattleUnitHost::SetDamageDic(int32_t skillGroupId, int32_t damage) { battle_.SetDamageDic(skillGroupId, damage); }

}  // namespace horde::battle
