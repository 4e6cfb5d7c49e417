#pragma once
// The battle's templates through the game's asset manager (content/UResourceManager): the battle
// shares each load with every other requester of the address, and a failed load still answers,
// so the launch chain's count of answers always completes.
#include <memory>
#include <set>
#include <string>

#include "battle/BattleAssetLoader.h"

namespace horde::battle {

class ResourceBattleAssetLoader final : public BattleAssetLoader {
public:
    ResourceBattleAssetLoader() = default;
    ~ResourceBattleAssetLoader() override;  // releases its addresses; answers still due are dropped

    void LoadPrefabAsset(std::string_view address, Callback callback) override;
    std::shared_ptr<engine::TemplateAsset> LoadPrefabAssetSync(std::string_view address) override;
    void LoadTextureAsset(std::string_view address, TextureCallback callback) override;

private:
    std::set<std::string, std::less<>> loaded_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace horde::battle
