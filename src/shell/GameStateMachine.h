#pragma once
// The launch states: script start, login, asset loading. The machine decides nothing itself: each
// change is asked for from outside (the script environment, the scripts) and carried out as asked.
#include "engine/core/Object.h"

namespace horde {

class GameStateMachine;

class GameStateBase {
public:
    enum class LoadStateType { None = 0, InitScript = 1, Login = 2, LoadAsset = 3 };
    GameStateBase(LoadStateType type, GameStateMachine& machine) : StateType(type), mStateMachine(machine) {}
    virtual ~GameStateBase() = default;
    virtual void OnEnter() {}
    virtual void OnExit() {}
    virtual void OnUpdate() {}
    const LoadStateType StateType;

protected:
    GameStateMachine& mStateMachine;
};

class InitScriptState final : public GameStateBase {
public:
    explicit InitScriptState(GameStateMachine& m) : GameStateBase(LoadStateType::InitScript, m) {}
};

class LoginState final : public GameStateBase {
public:
    explicit LoginState(GameStateMachine& m) : GameStateBase(LoadStateType::Login, m) {}
    void OnEnter() override;
    void OnExit() override;
};

class LoadAssetState final : public GameStateBase {
public:
    explicit LoadAssetState(GameStateMachine& m) : GameStateBase(LoadStateType::LoadAsset, m) {}
    void OnEnter() override;
};

class GameStateMachine {
public:
    using LoadStateType = GameStateBase::LoadStateType;

    // Exits the current state, selects the asked one (an unknown value keeps the current state),
    // and enters it: changing to the current state exits and re-enters it.
    void ChangeState(LoadStateType stateType);
    void ChangeState(int stateType) { ChangeState(static_cast<LoadStateType>(stateType)); }
    void Update();

    GameStateBase* CurrentState() const { return mCurrentState; }
    LoadStateType CurrentType() const { return mCurrentState ? mCurrentState->StateType : LoadStateType::None; }

private:
    InitScriptState mInitScriptState{*this};
    LoadAssetState mLoadAssetState{*this};
    LoginState mLoginState{*this};
    GameStateBase* mCurrentState = nullptr;
};

}  // namespace horde
