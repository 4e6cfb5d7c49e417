/*
 * Carries out launch state changes and turns two of them into hook calls: login announces
 * "startGame", asset loading starts the table set-up.
 */
#include "shell/GameStateMachine.h"

#include "foundation/Log.h"
#include "shell/LaunchHooks.h"

namespace horde {

void LoginState::OnEnter() {
    GameFramework::Log::Error("EnterLoginState");
    if (Hooks().gameStateMachineChange) Hooks().gameStateMachineChange("startGame");
}

void LoginState::OnExit() { GameFramework::Log::Error("ExitLoginState"); }

void LoadAssetState::OnEnter() {
    if (Hooks().initTableMgr) Hooks().initTableMgr();
}

void GameStateMachine::ChangeState(LoadStateType stateType) {
    // The exit runs before the value is looked at, so None or an unknown value still exits the
    // current state and then enters it again.
    if (mCurrentState) mCurrentState->OnExit();
    switch (stateType) {
        case LoadStateType::LoadAsset: mCurrentState = &mLoadAssetState; break;
        case LoadStateType::Login: mCurrentState = &mLoginState; break;
        case LoadStateType::InitScript: mCurrentState = &mInitScriptState; break;
        default: break;  // keeps the current state (none before the first change)
    }
    // The pointer is already switched, so a hook called from OnEnter sees the new state in
    // CurrentType.
    if (mCurrentState) mCurrentState->OnEnter();
}

void GameStateMachine::Update() {
    if (mCurrentState) mCurrentState->OnUpdate();
}

}  // namespace horde
