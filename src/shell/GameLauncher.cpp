/*
 * Ties the engine's callbacks to the module manager and the launch state machine. Awake builds the
 * manager and Start the state machine, and the frame callbacks use both without a null check, so
 * they rely on that order. Each Update stores the clock readings first, then runs the modules,
 * then the current launch state.
 */
#include "shell/GameLauncher.h"

#include "engine/core/World.h"
#include "foundation/Log.h"
#include "shell/LaunchHooks.h"

namespace horde {

using GameFramework::Log;

void GameLauncher::Awake() {
    world()->DontDestroyOnLoad(gameObject());
    // Background loading priority: the asset substitute loads on the main thread, nothing to apply.
    lowMemoryToken_ = world()->SubscribeLowMemory([this] { OnLowMemoryCallback(); });
    moduleManager_ = std::make_unique<GameModuleManager>();
    instance_ = this;
}

void GameLauncher::Start() {
    stateMachine_ = std::make_unique<GameStateMachine>();
    // Entered before the modules register, so registration and module start-up already see
    // InitScript as the current type.
    stateMachine_->ChangeState(GameStateMachine::LoadStateType::InitScript);
    world()->tweens().Init();
    if (Hooks().registerModules) Hooks().registerModules(*moduleManager_);
    // Must follow registration: it walks the manager's list, and a module added later gets no
    // Initialize call from here.
    moduleManager_->Initialize();
}

void GameLauncher::Update() {
    deltaTime_ = world()->time().deltaTime;
    realtimeSinceStartup_ = world()->time().realtimeSinceStartup;
    moduleManager_->Update(deltaTime_, realtimeSinceStartup_);
    stateMachine_->Update();
}

void GameLauncher::LateUpdate() { moduleManager_->LateUpdate(); }
void GameLauncher::FixedUpdate() { moduleManager_->FixedUpdate(); }
void GameLauncher::OnApplicationFocus(bool focus) { moduleManager_->OnApplicationFocus(focus); }
void GameLauncher::OnApplicationPause(bool) {}  // modules do not hear of pauses from here

void GameLauncher::OnApplicationQuit() {
    if (lowMemoryToken_) world()->UnsubscribeLowMemory(lowMemoryToken_);
    lowMemoryToken_ = 0;
    moduleManager_->OnApplicationQuit();
}

void GameLauncher::OnDestroy() {
    // After a quit the token is already 0, so the subscription is dropped only once; this covers
    // destruction without a quit.
    if (lowMemoryToken_ && world()) world()->UnsubscribeLowMemory(lowMemoryToken_);
    lowMemoryToken_ = 0;
}

void GameLauncher::OnLowMemoryCallback() {
    Log::Info("[OnLowMemory]");
    engine::MemoryCounters m = world()->Memory();
    Log::Info("TotalReservedMemory: {0} Bytes", m.totalReserved);
    Log::Info("TotalAllocatedMemory: {0} Bytes", m.allocated);
    Log::Info("TotalUnusedReservedMemory: {0} Bytes", m.reservedUnused);
    world()->CollectGarbage();
}

}  // namespace horde
