/*
 * Loads templates by address through the asset system and answers through callbacks. Requests for
 * one address share a single handle in loads_, each adding its own completion callback to it.
 */
#include "battle/EngineBattleAssetLoader.h"

namespace horde::battle {

EngineBattleAssetLoader::~EngineBattleAssetLoader() {
    for (auto& [address, handle] : loads_)
        if (handle.IsValid()) handle.Release();
}

void EngineBattleAssetLoader::LoadPrefabAsset(std::string_view address, Callback callback) {
    engine::AssetSystem* system = system_ ? system_ : engine::AssetSystem::Current();
    if (!system) {
        if (callback) callback(nullptr, "no asset system");
        return;
    }
    auto it = loads_.find(address);
    // IsDone is tested first so that a load still running is joined, not restarted.
    if (it != loads_.end() && it->second.IsDone() && it->second.Status() != engine::AsyncOperationStatus::Succeeded) {
        it->second.Release();  // a failure is not kept: ask again
        loads_.erase(it);
        it = loads_.end();
    }
    if (it == loads_.end())
        it = loads_.emplace(std::string(address), system->LoadAssetAsync(address, engine::AssetKind::Template)).first;
    // The lambda holds a weak reference and never touches `this`; once the loader and its alive_
    // are gone, a late answer is dropped.
    it->second.OnCompleted([alive = std::weak_ptr<bool>(alive_), callback = std::move(callback)](
                               const engine::AsyncOperationHandle& op) {
        if (alive.expired() || !callback) return;
        if (op.Status() == engine::AsyncOperationStatus::Succeeded) {
            if (auto prefab = op.ResultAs<engine::TemplateAsset>()) {
                callback(std::move(prefab), std::string());
                return;
            }
            // The load itself succeeded, so its handle stays in loads_ and later requests do not
            // load the address again.
            callback(nullptr, "not a template");
            return;
        }
        callback(nullptr, op.Error().empty() ? std::string("load failed") : op.Error());
    });
}

}  // namespace horde::battle
