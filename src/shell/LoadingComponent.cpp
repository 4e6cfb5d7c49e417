/*
 * Fills the loading screen's text and bar by polling the launcher's state machine every frame.
 * Outside script start and login the polling leaves both values alone, so those set by UpdateTemp
 * stay.
 */
#include "shell/LoadingComponent.h"

#include <fmt/format.h>

#include "shell/GameLauncher.h"
#include "shell/LaunchHooks.h"

namespace horde {

void LoadingComponent::Start() {
    std::string code = Hooks().versionCode ? Hooks().versionCode() : std::string();
    txtVersion = code.empty() ? "1" : code;
}

void LoadingComponent::Update() {
    GameLauncher* launcher = GameLauncher::Instance();
    // The launcher creates its state machine in Start, so it can exist here without one.
    if (!launcher || !launcher->StateMachine()) return;
    switch (launcher->StateMachine()->CurrentType()) {
        case GameStateMachine::LoadStateType::InitScript:
            txtProgress = "25%";
            imgProgressFill = 0.25f;
            break;
        case GameStateMachine::LoadStateType::Login:
            txtProgress = "50%";
            imgProgressFill = 0.5f;
            break;
        default: break;
    }
}

void LoadingComponent::UpdateTemp() {
    // Starting from 0.8, a call adds 0.01 until temp reaches 0.99, about 19 calls; the cast below
    // cuts off the fraction.
    if (temp < 0.99f) temp += 0.01f;
    txtProgress = fmt::format("{0}%", static_cast<int>(temp * 100));
    imgProgressFill = temp;
}

void LoadingComponent::ShowLoading() {
    if (auto* root = goRoot.Get()) root->SetActive(true);
}

void LoadingComponent::HideLoading() {
    if (auto* root = goRoot.Get()) root->SetActive(false);
    // Runs even when the root object is gone.
    if (Hooks().loginPopup) Hooks().loginPopup();
}

}  // namespace horde
