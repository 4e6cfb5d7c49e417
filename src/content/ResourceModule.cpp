/*
 * Turns typed load calls into requests to UResourceManager and object calls into requests to
 * PoolHelper, keeping hardly any state of its own. Most asynchronous loaders go through LoadTyped,
 * which takes the asset type from the callback, logs an error or passes the result on; LoadSprite
 * and LoadTextAsset first wrap the caller's callback to pick out what was asked for. The
 * synchronous loaders return the manager's result directly. Between Initialize and
 * OnApplicationQuit the module is also subscribed to the sprite-atlas notices, and two tokens
 * record those subscriptions.
 */
#include "content/ResourceModule.h"

#include <fmt/format.h>

#include "content/PoolHelper.h"
#include "engine/core/World.h"
#include "foundation/Log.h"

namespace horde::content {

using engine::GameObject;
using engine::Transform;
using GameFramework::Log;

namespace {

// Not an owner: the constructor sets it and the destructor clears it, so it can be null before the
// first module exists and after the last one goes.
ResourceModule* g_current = nullptr;

// Shared by the prefab, sprite, atlas, texture, audio and list loads, so this prefix in the log
// does not by itself mean that a sprite was asked for.
constexpr const char* kSpriteError = "LoadSprite Error: ";

}  // namespace

// A later module simply replaces an earlier one here. When the later one is destroyed the pointer
// becomes null; it does not go back to the earlier module.
ResourceModule::ResourceModule() { g_current = this; }

ResourceModule::~ResourceModule() {
    // The notice handlers capture this, so they have to be unsubscribed before the object is gone.
    // After an earlier quit both tokens are 0 and the call does nothing.
    OnApplicationQuit();
    // A newer module may have taken the place already; its pointer must survive the destruction of
    // this one.
    if (g_current == this) g_current = nullptr;
}

ResourceModule* ResourceModule::Current() { return g_current; }

void ResourceModule::Initialize() {
    // A token of 0 means not subscribed. Thanks to these checks a second Initialize adds no second
    // handler, which would answer each atlas request twice.
    if (!registeredToken_)
        registeredToken_ = SpriteAtlasNotices::SubscribeRegistered(
            [this](const std::shared_ptr<engine::SpriteAtlasAsset>& atlas) { OnAtlasRegistered(atlas); });
    if (!requestedToken_)
        requestedToken_ = SpriteAtlasNotices::SubscribeRequested(
            [this](std::string_view tag, SpriteAtlasNotices::AtlasAction action) { OnAtlasRequested(tag, std::move(action)); });
}

void ResourceModule::OnApplicationQuit() {
    if (registeredToken_) SpriteAtlasNotices::UnsubscribeRegistered(registeredToken_);
    if (requestedToken_) SpriteAtlasNotices::UnsubscribeRequested(requestedToken_);
    // Zeroing the tokens makes a repeated quit harmless and lets a later Initialize subscribe
    // again.
    registeredToken_ = requestedToken_ = 0;
}

// T is deduced from the callback's type, so passing a Callback<TextureAsset> is what makes this a
// texture load. Callback, user data and prefix are moved into the closure because the caller's own
// copies may be gone when the load ends. The closure does not capture the module.
template <typename T>
void ResourceModule::LoadTyped(std::string_view path, Callback<T> callback, UserData userData, std::string errorPrefix) {
    UResourceManager::LoadAsset<T>(
        path, [callback = std::move(callback), userData = std::move(userData),
               errorPrefix = std::move(errorPrefix)](const AssetRequest& r) {
            // An asset of another kind is not an error here: it passes this check and reaches the
            // callback as null.
            if (r.error()) {
                Log::Info(errorPrefix + *r.error());
                return;
            }
            if (callback) callback(r.ResultAs<T>(), userData);
        });
}

// --- asynchronous loaders --------------------------------------------------------------------

void ResourceModule::LoadPrefabAsset(std::string_view path, Callback<engine::TemplateAsset> callback, UserData userData,
                                     NSPMemoryType) {
    LoadTyped(path, std::move(callback), std::move(userData), kSpriteError);
}

void ResourceModule::LoadVideoAsset(std::string_view path, Callback<engine::VideoAsset> callback, UserData userData,
                                    NSPMemoryType) {
    LoadTyped(path, std::move(callback), std::move(userData), "LoadVideoAsset Error: ");
}

void ResourceModule::LoadSprite(std::string_view atlasPath, std::string spriteName, Callback<engine::SpriteAsset> callback,
                                UserData userData, NSPMemoryType) {
    Callback<engine::SpriteAtlasAsset> pick;
    // Without a callback pick stays empty and LoadTyped's null check skips it, though the atlas is
    // still loaded. Wrapping a null callback would hide it from that check, and calling it would
    // throw.
    if (callback) {
        pick = [callback = std::move(callback), spriteName = std::move(spriteName)](
                   const std::shared_ptr<engine::SpriteAtlasAsset>& atlas, const UserData& ud) {
            // For spriteName "hero" the request is for the atlas, and the caller receives only
            // that atlas's "hero" sprite, or null if the address held no atlas.
            callback(atlas ? atlas->GetSprite(spriteName) : nullptr, ud);
        };
    }
    LoadTyped(atlasPath, std::move(pick), std::move(userData), kSpriteError);
}

void ResourceModule::LoadSpriteWithPath(std::string_view assetPath, Callback<engine::SpriteAsset> callback,
                                        UserData userData, NSPMemoryType) {
    LoadTyped(assetPath, std::move(callback), std::move(userData), kSpriteError);
}

void ResourceModule::LoadSpriteAtlas(std::string_view assetPath, Callback<engine::SpriteAtlasAsset> callback,
                                     UserData userData, NSPMemoryType) {
    LoadTyped(assetPath, std::move(callback), std::move(userData), kSpriteError);
}

void ResourceModule::LoadTexture(std::string_view assetPath, Callback<engine::TextureAsset> callback, UserData userData,
                                 NSPMemoryType) {
    LoadTyped(assetPath, std::move(callback), std::move(userData), kSpriteError);
}

void ResourceModule::LoadAudioClip(std::string_view assetPath, Callback<engine::AudioAsset> callback, UserData userData,
                                   NSPMemoryType) {
    LoadTyped(assetPath, std::move(callback), std::move(userData), kSpriteError);
}

void ResourceModule::LoadSdfFont(std::string_view assetPath, Callback<engine::FontAsset> callback, UserData userData,
                                 NSPMemoryType) {
    LoadTyped(assetPath, std::move(callback), std::move(userData), "Load FontAsset Error: ");
}

void ResourceModule::LoadSdfSprite(std::string_view assetPath, Callback<engine::FontSpriteAsset> callback,
                                   UserData userData, NSPMemoryType) {
    LoadTyped(assetPath, std::move(callback), std::move(userData), "Load FontSpriteAsset Error: ");
}

void ResourceModule::LoadTextAsset(std::string_view path, TextCallback callback, UserData userData, NSPMemoryType) {
    // Requested as a plain Asset, so the cast below decides whether it is text. As in LoadSprite,
    // a null callback is left unwrapped.
    Callback<engine::Asset> text;
    if (callback) {
        text = [callback = std::move(callback)](const std::shared_ptr<engine::Asset>& asset, const UserData& ud) {
            auto t = std::dynamic_pointer_cast<engine::TextAsset>(asset);
            // The text is passed as a view, to be relied on only during the call; a callback that
            // keeps it must copy it. An empty text asset gives an empty view, not nullopt.
            callback(t ? std::optional<std::string_view>(t->text()) : std::nullopt, ud);
        };
    }
    LoadTyped(path, std::move(text), std::move(userData), "LoadTextAsset Error: ");
}

void ResourceModule::LoadAssetList(const AssetList& addressList, ListCallback callback, UserData userData,
                                   NSPMemoryType) {
    UResourceManager::LoadAssetList(addressList, [callback = std::move(callback),
                                                  userData = std::move(userData)](const AssetRequest& r) {
        // The error belongs to the request as a whole: when it is set the callback gets no partial
        // list.
        if (r.error()) {
            Log::Info(kSpriteError + *r.error());
            return;
        }
        if (callback) callback(r.Results(), userData);
    });
}

// --- synchronous twins -------------------------------------------------------------------------

std::shared_ptr<engine::TemplateAsset> ResourceModule::LoadPrefabAssetSync(std::string_view path, NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::TemplateAsset>(path);
}
std::shared_ptr<engine::VideoAsset> ResourceModule::LoadVideoAssetSync(std::string_view path, NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::VideoAsset>(path);
}
std::shared_ptr<engine::SpriteAsset> ResourceModule::LoadSpriteSync(std::string_view atlasPath,
                                                                    std::string_view spriteName,
                                                                    Callback<engine::SpriteAsset>, UserData,
                                                                    NSPMemoryType) {
    auto atlas = UResourceManager::LoadAssetSync<engine::SpriteAtlasAsset>(atlasPath);
    // A missing atlas and a missing sprite both come back as null, so the caller cannot tell them
    // apart.
    return atlas ? atlas->GetSprite(spriteName) : nullptr;
}
std::shared_ptr<engine::SpriteAsset> ResourceModule::LoadSpriteWithPathSync(std::string_view assetPath, NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::SpriteAsset>(assetPath);
}
std::shared_ptr<engine::SpriteAtlasAsset> ResourceModule::LoadSpriteAtlasSync(std::string_view assetPath,
                                                                              NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::SpriteAtlasAsset>(assetPath);
}
// The synchronous overload, chosen by its second argument: a memory type returns the texture,
// while a callback there selects the asynchronous loader.
std::shared_ptr<engine::TextureAsset> ResourceModule::LoadTexture(std::string_view assetPath, NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::TextureAsset>(assetPath);
}
std::shared_ptr<engine::AudioAsset> ResourceModule::LoadAudioClipSync(std::string_view assetPath, NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::AudioAsset>(assetPath);
}
std::shared_ptr<engine::FontAsset> ResourceModule::LoadSdfFontSync(std::string_view assetPath, NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::FontAsset>(assetPath);
}
std::shared_ptr<engine::FontSpriteAsset> ResourceModule::LoadSdfSpriteSync(std::string_view assetPath, NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::FontSpriteAsset>(assetPath);
}
std::shared_ptr<engine::TextAsset> ResourceModule::LoadTextSync(std::string_view assetPath, NSPMemoryType) {
    return UResourceManager::LoadAssetSync<engine::TextAsset>(assetPath);
}

// --- pooled scene objects ----------------------------------------------------------------------

void ResourceModule::LoadPrefab(std::string_view path, ObjectCallback callBack, Transform* parent, UserData userData,
                                NSPMemoryType) {
    PoolHelper::LoadPrefabAsync(
        path,
        [callBack = std::move(callBack), userData = std::move(userData)](GameObject* go, const std::any&) {
            // The user data travels in this closure, so PoolHelper is given an empty value and the
            // one it hands back is ignored.
            if (callBack) callBack(go, userData);
        },
        parent, {}, false);
}

GameObject* ResourceModule::LoadPrefabSync(std::string_view path, Transform* parent, NSPMemoryType) {
    return PoolHelper::LoadPrefabSync(path, parent);
}

void ResourceModule::RecyclePrefab(GameObject* obj, bool immdiately, std::string_view path, Transform* recyleRoot) {
    // The path counts only for the delayed recycle; an immediate one, the default, ignores it.
    if (immdiately) PoolHelper::Recycle(obj, recyleRoot);
    else PoolHelper::RecycleDelay(obj, path, recyleRoot);
}

void ResourceModule::RecyclePrefabWithTime(GameObject* obj, float delay, std::string_view path) {
    PoolHelper::RecyleWithTime(obj, delay, path);
}

void ResourceModule::UnloadPrefab(std::string_view path) { PoolHelper::ClearPrefabPool(path); }
void ResourceModule::UnloadPrefab(GameObject* obj) { PoolHelper::ClearPrefabPool(obj); }

// --- others ------------------------------------------------------------------------------------

void ResourceModule::UnloadAssetWithKey(std::string_view path) { UResourceManager::ReleaseAsset(path); }

void ResourceModule::ForceGC() {
    // Assets go as their last holder releases them, so the collection is all that is left to do.
    if (engine::World* world = engine::World::Current()) world->CollectGarbage();
}

void ResourceModule::OnAtlasRegistered(const std::shared_ptr<engine::SpriteAtlasAsset>&) {}

void ResourceModule::OnAtlasRequested(std::string_view tag, SpriteAtlasNotices::AtlasAction action) {
    UResourceManager::LoadAsset<engine::SpriteAtlasAsset>(AtlasAddress(tag), [action = std::move(action)](const AssetRequest& r) {
        // Unlike the loaders above, a failed atlas load is not logged, and the action is not
        // called.
        if (r.error()) return;
        if (action) action(r.ResultAs<engine::SpriteAtlasAsset>());
    });
}

std::string ResourceModule::AtlasAddress(std::string_view tag) {
    // The tag "Hero" gives "Assets/GameAsset/Atlas/Hero.spriteatlas". With fmt::runtime the format
    // is checked when this runs, so a malformed pattern would throw here instead of failing the
    // build.
    return fmt::format(fmt::runtime(kAtlasAddressFormat), tag);
}

}  // namespace horde::content
