#pragma once
// The resource module: typed loaders over the asset manager, their synchronous twins, pooled scene
// objects by address (PoolHelper) and the answers to the engine's sprite-atlas requests. The
// launcher registers it last; the battle and the scripts load through it.
//
//   resource.LoadPrefabAsset(address, [](const std::shared_ptr<TemplateAsset>& t, const std::any&) {...});
//   GameObject* hero = resource.LoadPrefabSync(address, battleRoot);
//   resource.RecyclePrefab(hero);
//
// Each asynchronous loader calls back once the asset has loaded, with the asset if it is of the
// expected kind and null otherwise, and the caller's user data. A load error logs an information
// line (prefix + error) and the callback is not called; a null callback is not called either. The
// NSPMemoryType parameter is accepted and not used. Main thread only.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/ResourceModuleAtlas.h"
#include "content/UResourceManager.h"
#include "engine/assets/Asset.h"
#include "engine/assets/TemplateAsset.h"
#include "shell/GameModule.h"

namespace horde::content {

enum class NSPMemoryType { Scene = 0, Normal = 1, Always = 2 };

class ResourceModule final : public GameBaseModule {
public:
    using UserData = std::any;
    template <typename T>
    using Callback = std::function<void(const std::shared_ptr<T>&, const UserData&)>;
    using TextCallback = std::function<void(std::optional<std::string_view> text, const UserData&)>;
    using ListCallback = std::function<void(const std::vector<std::shared_ptr<engine::Asset>>&, const UserData&)>;
    using ObjectCallback = std::function<void(engine::GameObject*, const UserData&)>;

    static constexpr const char* kAtlasAddressFormat = "Assets/GameAsset/Atlas/{0}.spriteatlas";

    ResourceModule();
    ~ResourceModule() override;
    // The module constructed last and still alive (the launcher's).
    static ResourceModule* Current();

    bool Updatable() const override { return true; }
    void Update(float, float) override {}
    // Answers the engine's sprite-atlas notices from now until OnApplicationQuit.
    void Initialize() override;
    void OnApplicationQuit() override;

    // --- asynchronous loaders ------------------------------------------------------------------
    void LoadPrefabAsset(std::string_view path, Callback<engine::TemplateAsset> callback, UserData userData = {},
                         NSPMemoryType type = NSPMemoryType::Normal);
    void LoadVideoAsset(std::string_view path, Callback<engine::VideoAsset> callback, UserData userData = {},
                        NSPMemoryType type = NSPMemoryType::Normal);
    // The atlas's sprite named spriteName (null when the atlas has none of that name).
    void LoadSprite(std::string_view atlasPath, std::string spriteName, Callback<engine::SpriteAsset> callback,
                    UserData userData = {}, NSPMemoryType type = NSPMemoryType::Normal);
    void LoadSpriteWithPath(std::string_view assetPath, Callback<engine::SpriteAsset> callback, UserData userData = {},
                            NSPMemoryType type = NSPMemoryType::Normal);
    void LoadSpriteAtlas(std::string_view assetPath, Callback<engine::SpriteAtlasAsset> callback,
                         UserData userData = {}, NSPMemoryType type = NSPMemoryType::Normal);
    void LoadTexture(std::string_view assetPath, Callback<engine::TextureAsset> callback, UserData userData = {},
                     NSPMemoryType type = NSPMemoryType::Normal);
    void LoadAudioClip(std::string_view assetPath, Callback<engine::AudioAsset> callback, UserData userData = {},
                       NSPMemoryType type = NSPMemoryType::Normal);
    void LoadSdfFont(std::string_view assetPath, Callback<engine::FontAsset> callback, UserData userData = {},
                     NSPMemoryType type = NSPMemoryType::Normal);
    void LoadSdfSprite(std::string_view assetPath, Callback<engine::FontSpriteAsset> callback, UserData userData = {},
                       NSPMemoryType type = NSPMemoryType::Normal);
    // The asset's text; nullopt when the address holds another kind of asset.
    void LoadTextAsset(std::string_view path, TextCallback callback, UserData userData = {},
                       NSPMemoryType type = NSPMemoryType::Normal);
    // Every listed address as one request; the callback gets the assets in list order.
    void LoadAssetList(const AssetList& addressList, ListCallback callback, UserData userData = {},
                       NSPMemoryType type = NSPMemoryType::Normal);

    // --- synchronous twins: wait, then the asset or null -----------------------------------------
    std::shared_ptr<engine::TemplateAsset> LoadPrefabAssetSync(std::string_view path, NSPMemoryType type = NSPMemoryType::Normal);
    std::shared_ptr<engine::VideoAsset> LoadVideoAssetSync(std::string_view path, NSPMemoryType type = NSPMemoryType::Normal);
    // The callback and user data are not used.
    std::shared_ptr<engine::SpriteAsset> LoadSpriteSync(std::string_view atlasPath, std::string_view spriteName,
                                                        Callback<engine::SpriteAsset> callback = nullptr,
                                                        UserData userData = {}, NSPMemoryType type = NSPMemoryType::Normal);
    std::shared_ptr<engine::SpriteAsset> LoadSpriteWithPathSync(std::string_view assetPath,
                                                                NSPMemoryType type = NSPMemoryType::Normal);
    std::shared_ptr<engine::SpriteAtlasAsset> LoadSpriteAtlasSync(std::string_view assetPath,
                                                                  NSPMemoryType type = NSPMemoryType::Normal);
    std::shared_ptr<engine::TextureAsset> LoadTexture(std::string_view assetPath, NSPMemoryType type);
    std::shared_ptr<engine::TextureAsset> LoadTextureSync(std::string_view assetPath, NSPMemoryType type = NSPMemoryType::Normal) {
        return LoadTexture(assetPath, type);
    }
    std::shared_ptr<engine::AudioAsset> LoadAudioClipSync(std::string_view assetPath, NSPMemoryType type = NSPMemoryType::Normal);
    std::shared_ptr<engine::FontAsset> LoadSdfFontSync(std::string_view assetPath, NSPMemoryType type = NSPMemoryType::Normal);
    std::shared_ptr<engine::FontSpriteAsset> LoadSdfSpriteSync(std::string_view assetPath,
                                                               NSPMemoryType type = NSPMemoryType::Normal);
    std::shared_ptr<engine::TextAsset> LoadTextSync(std::string_view assetPath, NSPMemoryType type = NSPMemoryType::Normal);

    // --- pooled scene objects ----------------------------------------------------------------------
    // A parked object of the address, or a new copy once the template has loaded (null when it
    // does not load); callBack(object, userData).
    void LoadPrefab(std::string_view path, ObjectCallback callBack, engine::Transform* parent = nullptr,
                    UserData userData = {}, NSPMemoryType type = NSPMemoryType::Normal);
    engine::GameObject* LoadPrefabSync(std::string_view path, engine::Transform* parent = nullptr,
                                       NSPMemoryType type = NSPMemoryType::Normal);
    void RecyclePrefab(engine::GameObject* obj, bool immdiately = true, std::string_view path = {},
                       engine::Transform* recyleRoot = nullptr);
    void RecyclePrefabWithTime(engine::GameObject* obj, float delay, std::string_view path = {});
    void UnloadPrefab(std::string_view path);
    void UnloadPrefab(engine::GameObject* obj);

    // --- others --------------------------------------------------------------------------------------
    void UnloadAssetWithKey(std::string_view path);
    // A full garbage collection of the engine (every registered collector, the scripts' too).
    void ForceGC();
    void OnAtlasRegistered(const std::shared_ptr<engine::SpriteAtlasAsset>& atlas);
    // Loads the atlas of the tag; the action gets it when it loaded without error.
    void OnAtlasRequested(std::string_view tag, SpriteAtlasNotices::AtlasAction action);
    static std::string AtlasAddress(std::string_view tag);

private:
    template <typename T>
    void LoadTyped(std::string_view path, Callback<T> callback, UserData userData, std::string errorPrefix);

    int registeredToken_ = 0;
    int requestedToken_ = 0;
};

// Installs what the launch chain asks of the content layer (shell/LaunchHooks.h):
// setMaxWebRequests (the web request manager's limit; creates that singleton), initDataCenter
// (PoolHelper::InitPoolHelper) and versionCode (MediaUtils::GetVersionCode).
void InstallContentLaunchHooks();

}  // namespace horde::content
