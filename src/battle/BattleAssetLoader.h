#pragma once
// Where the battle gets its scene-object templates. The battle module preloads its assets and
// loads the battle scene through this, so the source of assets is one seam: the game's asset
// manager (ResourceBattleAssetLoader) in the program, a stand-in in tests.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Asset.h"
#include "engine/assets/TemplateAsset.h"

namespace horde::battle {

class BattleAssetLoader {
public:
    // Called once per request on the main thread: the template, or null and the reason. A loader
    // must answer every request it accepts, failures included (the launch chain counts answers),
    // unless the loader itself is destroyed first; it may answer within the call.
    using Callback = std::function<void(std::shared_ptr<engine::TemplateAsset> prefab, const std::string& error)>;

    virtual ~BattleAssetLoader() = default;
    // Loads the scene-object template at `address`. Loaded templates stay loaded for the loader's
    // lifetime, so later requests of the same address are cheap.
    virtual void LoadPrefabAsset(std::string_view address, Callback callback) = 0;
    // The template at once, or null. By default: a request that answers within the call; a loader
    // that cannot answer at once gives null.
    // Loads the texture (a picture file's bytes) at `address`, answering as LoadPrefabAsset does. By
    // default a loader offers no textures and answers every request with a failure.
    using TextureCallback = std::function<void(std::shared_ptr<engine::TextureAsset> texture, const std::string& error)>;
    virtual void LoadTextureAsset(std::string_view address, TextureCallback callback) {
        (void)address;
        if (callback) callback(nullptr, "this loader offers no textures");
    }
    virtual std::shared_ptr<engine::TemplateAsset> LoadPrefabAssetSync(std::string_view address) {
        std::shared_ptr<engine::TemplateAsset> result;
        LoadPrefabAsset(address, [&result](std::shared_ptr<engine::TemplateAsset> prefab, const std::string&) {
            result = std::move(prefab);
        });
        return result;
    }
};

}  // namespace horde::battle
