#pragma once
// The launcher: the one component of the first scene that builds the service modules and the
// launch state machine, and passes every engine callback on to them.
#include <memory>

#include "engine/core/Component.h"
#include "shell/GameModuleManager.h"
#include "shell/GameStateMachine.h"

namespace horde {

enum class ThreadPriority { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };

class GameLauncher final : public engine::Component {
public:
    static GameLauncher* Instance() { return instance_.Get(); }

    ThreadPriority BackgroundLoadingPriority = ThreadPriority::BelowNormal;

    GameModuleManager* ModuleManager() const { return moduleManager_.get(); }
    GameStateMachine* StateMachine() const { return stateMachine_.get(); }
    float DeltaTime() const { return deltaTime_; }
    float RealtimeSinceStartup() const { return realtimeSinceStartup_; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnApplicationFocus(bool focus) override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

    void OnLowMemoryCallback();
    const char* TypeName() const override { return "GameLauncher"; }

private:
    static inline engine::Handle<GameLauncher> instance_;
    std::unique_ptr<GameModuleManager> moduleManager_;
    std::unique_ptr<GameStateMachine> stateMachine_;
    float deltaTime_ = 0;
    float realtimeSinceStartup_ = 0;
    int lowMemoryToken_ = 0;
};

}  // namespace horde
