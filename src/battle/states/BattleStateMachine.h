#pragma once
// The battle's six states and the machine that walks them. One object per state lives for the
// whole battle; the current state's OnUpdate runs every frame.
//
//   machine.ChangeState(StateType::Init, true);   // start-up, forced
//   machine.ChangeState(StateType::Doing);        // ignored when already Doing or when Over
#include <array>
#include <cstdint>
#include <memory>

namespace horde::battle {

class BattleManager;
class BattleStateBase;

class BattleStateMachine {
public:
    enum class StateType : int32_t { None = 0, Init = 1, Doing = 2, Pause = 3, Pick = 4, Boss = 5, Over = 6 };

    explicit BattleStateMachine(BattleManager& battle);
    ~BattleStateMachine();
    BattleStateMachine(const BattleStateMachine&) = delete;
    BattleStateMachine& operator=(const BattleStateMachine&) = delete;

    // Unless forced, a request is ignored when the current state is Over (final) or is the one
    // requested. Otherwise the current state's OnExit runs, then the new state's OnEnter. A change
    // requested from inside OnEnter/OnExit is applied after the running change completes, so the
    // exit/enter pairs never interleave.
    void ChangeState(StateType type, bool isForce = false);
    void Update(float deltaTime);

    StateType CurrentType() const;
    BattleStateBase* CurrentState() const { return mCurrentState; }
    BattleStateBase* GetState(StateType type) const;
    BattleManager& Battle() const { return battle_; }

    static const char* Name(StateType type);

private:
    BattleManager& battle_;
    std::array<std::unique_ptr<BattleStateBase>, 7> states_;
    BattleStateBase* mCurrentState = nullptr;
    bool changing_ = false;
    bool hasQueued_ = false;
    StateType queued_ = StateType::None;
    bool queuedForce_ = false;
};

}  // namespace horde::battle
