/*
 * Passes the battle's template and texture loads on to the asset manager and turns an answer into
 * a callback with either the asset or an error text. The two asynchronous loads and the
 * synchronous one note their addresses in one shared set, which the destructor works through to
 * give the assets back.
 */
#include "battle/ResourceBattleAssetLoader.h"

#include "content/UResourceManager.h"
#include "engine/assets/AssetSystem.h"

namespace horde::battle {

ResourceBattleAssetLoader::~ResourceBattleAssetLoader() {
    *alive_ = false;
    // loaded_ is a set, so an address is released once here, however often it was requested.
    for (const std::string& address : loaded_) content::UResourceManager::ReleaseAsset(address);
}

void ResourceBattleAssetLoader::LoadPrefabAsset(std::string_view address, Callback callback) {
    // The asset manager only logs a load it cannot start; the battle counts answers, so answer.
    if (!engine::AssetSystem::Current()) {
        if (callback) callback(nullptr, "no asset system");
        return;
    }
    // Recorded before the request goes out, so an address whose load fails or is still running is
    // released as well.
    loaded_.emplace(address);
    std::weak_ptr<bool> alive = alive_;
    content::UResourceManager::LoadAsset<engine::TemplateAsset>(
        address, [alive, callback = std::move(callback)](const content::AssetRequest& request) {
            // Only the loader holds a strong reference to the flag, so once its members are gone
            // the weak one has expired and a late answer is dropped.
            if (alive.expired() || !callback) return;
            if (request.error()) {
                callback(nullptr, *request.error());
                return;
            }
            auto prefab = request.ResultAs<engine::TemplateAsset>();
            callback(prefab, prefab ? std::string() : "the asset at '" + request.location() + "' is no template");
        });
}

void ResourceBattleAssetLoader::LoadTextureAsset(std::string_view address, TextureCallback callback) {
    if (!engine::AssetSystem::Current()) {
        if (callback) callback(nullptr, "no asset system");
        return;
    }
    loaded_.emplace(address);
    std::weak_ptr<bool> alive = alive_;
    content::UResourceManager::LoadAsset<engine::TextureAsset>(
        address, [alive, callback = std::move(callback)](const content::AssetRequest& request) {
            if (alive.expired() || !callback) return;
            if (request.error()) {
                callback(nullptr, *request.error());
                return;
            }
            auto texture = request.ResultAs<engine::TextureAsset>();
            callback(texture, texture ? std::string() : "the asset at '" + request.location() + "' is no texture");
        });
}

std::shared_ptr<engine::TemplateAsset> ResourceBattleAssetLoader::LoadPrefabAssetSync(std::string_view address) {
    if (!engine::AssetSystem::Current()) return nullptr;
    auto prefab = content::UResourceManager::LoadAssetSync<engine::TemplateAsset>(address);
    // Unlike the asynchronous loads, this one records the address only after it has produced a
    // template.
    if (prefab) loaded_.emplace(address);
    return prefab;
}

}  // namespace horde::battle
