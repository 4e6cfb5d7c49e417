#pragma once
// The boss fight: opened once (non-bosses cleared, fence, sound, warning marker), then the
// marker counts down and the bosses appear at it. A pause in the fight does not open it again.
#include "battle/states/BattleStateBase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace horde::battle {

class BossBattleState final : public BattleStateBase {
public:
    explicit BossBattleState(BattleStateMachine& machine) : BattleStateBase(machine, StateType::Boss) {}
    static constexpr float kWarningSeconds = 1.0f;

    void OnEnter() override;
    void OnUpdate(float deltaTime) override;

    engine::Handle<engine::GameObject> appearWarningGo;
    engine::Handle<engine::Transform> appearWarningTrans;
    float warningShowTime = 2.0f;
    bool isWarning = false;

private:
    void PlaceWarning(engine::Vector3 position);
    void EndWarning();
    uint64_t warningRequest_ = 0;  // the marker load in flight, so a second request is not made
    // Drawn once when the fight opens: the marker, when it arrives late, and the bosses, when no
    // marker arrived, use the same point rather than a second random draw.
    engine::Vector3 appearPosition_{};
};

}  // namespace horde::battle
