#pragma once
// The battle's templates straight from the engine's catalogued asset system. One load per
// address is kept for the loader's lifetime (the battle's assets stay loaded); a failed load is
// not kept, so the next request tries again. Answers always come in a later frame.
#include <map>
#include <memory>
#include <string>

#include "battle/BattleAssetLoader.h"
#include "engine/assets/AssetSystem.h"

namespace horde::battle {

class EngineBattleAssetLoader final : public BattleAssetLoader {
public:
    // `system` null: the asset system current at each request (engine::AssetSystem::Current());
    // a given system must outlive the loader.
    explicit EngineBattleAssetLoader(engine::AssetSystem* system = nullptr) : system_(system) {}
    ~EngineBattleAssetLoader() override;  // releases the loads; answers still due are dropped

    void LoadPrefabAsset(std::string_view address, Callback callback) override;

private:
    engine::AssetSystem* system_;
    std::map<std::string, engine::AsyncOperationHandle, std::less<>> loads_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace horde::battle
