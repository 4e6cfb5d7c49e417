/*
 * Builds the state objects up front and switches between them by moving a plain pointer into that
 * array. A request passes the lookup, the check for a change already running and the Over and
 * same-state rule before exit, switch and enter happen. Requests made inside a hook wait in one
 * slot and are replayed afterwards.
 */
#include "battle/states/BattleStateMachine.h"

#include "battle/BattleManager.h"
#include "battle/states/BossBattleState.h"
#include "battle/states/DoingBattleState.h"
#include "battle/states/InitBattleState.h"
#include "battle/states/OverBattleState.h"
#include "battle/states/PauseBattleState.h"
#include "battle/states/PickBattleState.h"
#include "foundation/Log.h"

namespace horde::battle {

using GameFramework::Log;

namespace {

// Values outside 0 to 6 map to slot 0, which the constructor leaves empty, so a stray 9 finds no
// state and ChangeState refuses it. A negative value becomes a huge size_t and ends there too.
size_t Slot(BattleStateMachine::StateType type) {
    const auto i = static_cast<size_t>(type);
    return i < 7 ? i : 0;
}

constexpr const char* kNames[7] = {"None", "Init", "Doing", "Pause", "Pick", "Boss", "Over"};
constexpr const char* kEnterTraces[7] = {"enter None", "enter Init", "enter Doing", "enter Pause",
                                         "enter Pick", "enter Boss", "enter Over"};

}  // namespace

BattleStateMachine::BattleStateMachine(BattleManager& battle) : battle_(battle) {
    states_[Slot(StateType::Init)] = std::make_unique<InitBattleState>(*this);
    states_[Slot(StateType::Doing)] = std::make_unique<DoingBattleState>(*this);
    states_[Slot(StateType::Pause)] = std::make_unique<PauseBattleState>(*this);
    states_[Slot(StateType::Pick)] = std::make_unique<PickBattleState>(*this);
    states_[Slot(StateType::Boss)] = std::make_unique<BossBattleState>(*this);
    states_[Slot(StateType::Over)] = std::make_unique<OverBattleState>(*this);
}

// Defined here because the header only forward-declares BattleStateBase, and unique_ptr needs the
// complete type to delete it.
BattleStateMachine::~BattleStateMachine() = default;

const char* BattleStateMachine::Name(StateType type) { return kNames[Slot(type)]; }

BattleStateMachine::StateType BattleStateMachine::CurrentType() const {
    return mCurrentState ? mCurrentState->Type() : StateType::None;
}

BattleStateBase* BattleStateMachine::GetState(StateType type) const { return states_[Slot(type)].get(); }

void BattleStateMachine::ChangeState(StateType type, bool isForce) {
    BattleStateBase* next = GetState(type);
    if (!next) {
        Log::Warning("BattleStateMachine: no state {0}", static_cast<int>(type));
        return;
    }
    if (changing_) {
        // Asked from inside an OnEnter/OnExit: run it once the running change is complete.
        hasQueued_ = true;
        // There is a single slot, so a second request during the same change replaces the first.
        queued_ = type;
        queuedForce_ = isForce;
        return;
    }
    if (!isForce) {
        const StateType current = CurrentType();
        if (current == StateType::Over || current == type) return;
    }
    changing_ = true;
    if (mCurrentState) mCurrentState->OnExit();
    // Switched before OnEnter, so code called from that hook already sees the new state as
    // current.
    mCurrentState = next;
    Log::Info("BattleManager: state {0}", kNames[Slot(type)]);
    BattleManager::Trace(kEnterTraces[Slot(type)]);
    mCurrentState->OnEnter();
    changing_ = false;
    if (hasQueued_) {
        // Cleared before the replay, which may queue again; an unforced replay is judged against
        // the state just entered.
        hasQueued_ = false;
        ChangeState(queued_, queuedForce_);
    }
}

void BattleStateMachine::Update(float deltaTime) {
    if (mCurrentState) mCurrentState->OnUpdate(deltaTime);
}

}  // namespace horde::battle
