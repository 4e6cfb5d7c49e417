/*
 * Keeps one list of all modules and a separate list per frame hook, so a frame pass touches just
 * the modules that asked for it. Focus, pause, quit and initialization go through the full list.
 * The lists hold plain pointers and nothing here removes an entry, so a module must live as long
 * as the manager calls it.
 */
#include "shell/GameModuleManager.h"

namespace horde {

void GameModuleManager::Add(IGameModule& instance) {
    // On a polymorphic reference typeid gives the concrete class, which matches the key the
    // template Add and Get compare with.
    std::type_index type(typeid(instance));
    for (const auto& e : modules_)
        if (e.type == type) return;
    Register(type, instance, nullptr);
}

void GameModuleManager::Register(std::type_index type, IGameModule& module, std::unique_ptr<IGameModule> owned) {
    // A module that answers false three times, the GameBaseModule default, gets no frame calls but
    // stays in modules_.
    if (module.Updatable()) updateList_.push_back(&module);
    if (module.LateUpdatable()) lateUpdateList_.push_back(&module);
    if (module.FixedUpdatable()) fixedUpdateList_.push_back(&module);
    modules_.push_back(Entry{type, &module, std::move(owned)});
}

void GameModuleManager::Initialize() {
    // The size is read again on each turn, so a module registered by another's Initialize is
    // initialized in this same loop.
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i].module->Initialize();
}

// The passes take the length once and read the list afresh at each index: a module registered
// during a pass is first called in the next one.
void GameModuleManager::Update(float elapsedTime, float realElapsedTime) {
    size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) updateList_[i]->Update(elapsedTime, realElapsedTime);
}

void GameModuleManager::LateUpdate() {
    size_t n = lateUpdateList_.size();
    for (size_t i = 0; i < n; ++i) lateUpdateList_[i]->LateUpdate();
}

void GameModuleManager::FixedUpdate() {
    size_t n = fixedUpdateList_.size();
    for (size_t i = 0; i < n; ++i) fixedUpdateList_[i]->FixedUpdate();
}

void GameModuleManager::OnApplicationFocus(bool focus) {
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i].module->OnApplicationFocus(focus);
}

void GameModuleManager::OnApplicationPause(bool paused) {
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i].module->OnApplicationPause(paused);
}

void GameModuleManager::OnApplicationQuit() {
    for (size_t i = 0; i < modules_.size(); ++i) modules_[i].module->OnApplicationQuit();
}

}  // namespace horde
