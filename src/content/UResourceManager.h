#pragma once
// The asset manager: one shared load per address, label or list over the catalogued asset system
// (engine/assets), with a callback list per load.
//
//   UResourceManager::LoadAsset<TemplateAsset>("Assets/GameAsset/Prefabs/Hero.prefab",
//       [](const AssetRequest& r) { if (!r.error()) use(r.ResultAs<TemplateAsset>()); });
//   ...
//   UResourceManager::ReleaseAsset("Assets/GameAsset/Prefabs/Hero.prefab");
//
// Every requester of one key shares one load and one handle; there is no reference count, so one
// ReleaseAsset releases the key for all of them. A key already loaded calls back before the load
// call returns; a key loading adds the callback to its list; otherwise a new load starts, which
// completes on the main thread in a later frame. A failed load reaches its callbacks with error()
// set and is then forgotten (the next request loads again). A callback that throws is logged and
// the others still run.
//
// A completion only ever lands on the request it was made for: once a key was released or
// aborted, a late completion of its old load does nothing, even when a newer request for the same
// key is running.
//
// Loads go to engine::AssetSystem::Current(); with none, a load is refused with an error line.
// The state is static and lives for the whole run. Main thread only.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AsyncOperation.h"
#include "engine/assets/Outcome.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/GameObject.h"

namespace horde::content {

class AssetRequest;
class InstantiateRequest;

// ResultCast of an asset of another type.
class InvalidCastError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A callback with an identity, so the same callback can later be withdrawn (AbortLoadAsset).
// Copies are the same callback; two callbacks made separately are different even when their
// functions are alike, unless both carry the same non-null `identity` (a script function's).
class AssetCallback {
public:
    using Fn = std::function<void(const AssetRequest&)>;

    AssetCallback() = default;
    AssetCallback(std::nullptr_t) {}  // NOLINT: no callback
    AssetCallback(Fn fn, const void* identity = nullptr);  // NOLINT: implicit from any callable
    template <typename F>
        requires(std::is_invocable_v<F&, const AssetRequest&> && !std::is_same_v<std::decay_t<F>, AssetCallback> &&
                 !std::is_same_v<std::decay_t<F>, Fn>)
    AssetCallback(F f) : AssetCallback(Fn(std::move(f))) {}  // NOLINT

    explicit operator bool() const { return body_ && body_->fn; }
    void operator()(const AssetRequest& request) const { body_->fn(request); }
    bool operator==(const AssetCallback& other) const;

private:
    struct Body {
        Fn fn;
        const void* identity = nullptr;
    };
    std::shared_ptr<const Body> body_;
};

// A list of addresses loaded as one request. The list is one object however often it is copied:
// its copies share one key, and a list made separately (even with equal addresses) is another
// request.
class AssetList {
public:
    AssetList() : AssetList(std::vector<std::string>{}) {}
    explicit AssetList(std::vector<std::string> addresses);

    const std::vector<std::string>& addresses() const { return body_->addresses; }
    // The request key: unique per list for the whole run, and never an address or label.
    const std::string& Key() const { return body_->key; }

private:
    struct Body {
        std::vector<std::string> addresses;
        std::string key;
    };
    std::shared_ptr<const Body> body_;
};

namespace detail {
struct AssetRequestState {
    uint64_t serial = 0;
    std::string location;
    engine::AsyncOperationHandle handle;
    std::vector<AssetCallback> complete;
    std::optional<std::string> error;
};
struct InstantiateRequestState;
}  // namespace detail

// What every load callback receives. A shared view: copies see the same request.
class AssetRequest {
public:
    AssetRequest() = default;  // an empty request (what Notify passes)
    explicit AssetRequest(std::shared_ptr<detail::AssetRequestState> state) : state_(std::move(state)) {}

    explicit operator bool() const { return state_ != nullptr; }
    const std::string& location() const;
    const engine::AsyncOperationHandle& handle() const;
    const std::vector<AssetCallback>& complete() const;
    // Null on success; the load's error message on failure. Set just before the callbacks run.
    const std::optional<std::string>& error() const;

    // The asset of an address request; null while loading, on failure and once released.
    std::shared_ptr<engine::Asset> Result() const;
    // The assets of a label or list request.
    const std::vector<std::shared_ptr<engine::Asset>>& Results() const;
    // The result as T; null when there is none; InvalidCastError when it is of another type.
    template <typename T>
    std::shared_ptr<T> ResultCast() const {
        std::shared_ptr<engine::Asset> r = Result();
        if (!r) return nullptr;
        auto t = std::dynamic_pointer_cast<T>(r);
        if (!t) throw InvalidCastError("the asset at '" + location() + "' is not a " + typeid(T).name());
        return t;
    }
    // The result as T, or null (none, or of another type).
    template <typename T>
    std::shared_ptr<T> ResultAs() const {
        return std::dynamic_pointer_cast<T>(Result());
    }

    bool SameRequest(const AssetRequest& other) const { return state_ == other.state_; }
    const std::shared_ptr<detail::AssetRequestState>& state() const { return state_; }

private:
    std::shared_ptr<detail::AssetRequestState> state_;
};

using InstantiateCallback = std::function<void(const InstantiateRequest&)>;

namespace detail {
struct InstantiateRequestState {
    std::string location;
    std::vector<engine::AsyncOperationHandle> handles;
    int totalCount = 0;
    std::vector<engine::Handle<engine::GameObject>> results;
    InstantiateCallback complete;
    std::optional<std::string> error;
    bool finished = false;
};
}  // namespace detail

// The copies of one object template made by Instantiate. A shared view like AssetRequest.
class InstantiateRequest {
public:
    InstantiateRequest() = default;
    explicit InstantiateRequest(std::shared_ptr<detail::InstantiateRequestState> state) : state_(std::move(state)) {}

    explicit operator bool() const { return state_ != nullptr; }
    const std::string& location() const;
    // One per copy still held: after a failure only the copies that were made.
    const std::vector<engine::AsyncOperationHandle>& handles() const;
    int totalCount() const;
    // The copies made so far, in the order they arrived (null once destroyed).
    std::vector<engine::GameObject*> results() const;
    size_t resultCount() const;
    const std::optional<std::string>& error() const;
    bool SameRequest(const InstantiateRequest& other) const { return state_ == other.state_; }

private:
    std::shared_ptr<detail::InstantiateRequestState> state_;
};

// The engine asset kind behind T, or nullopt for Asset itself (any kind).
template <typename T>
constexpr std::optional<engine::AssetKind> AssetKindOf() {
    using engine::AssetKind;
    if constexpr (std::is_same_v<T, engine::TextAsset>) return AssetKind::Text;
    else if constexpr (std::is_same_v<T, engine::TemplateAsset>) return AssetKind::Template;
    else if constexpr (std::is_same_v<T, engine::SpriteAtlasAsset>) return AssetKind::SpriteAtlas;
    else if constexpr (std::is_same_v<T, engine::SpriteAsset>) return AssetKind::Sprite;
    else if constexpr (std::is_same_v<T, engine::TextureAsset>) return AssetKind::Texture;
    else if constexpr (std::is_same_v<T, engine::MaterialAsset>) return AssetKind::Material;
    else if constexpr (std::is_same_v<T, engine::AudioAsset>) return AssetKind::Audio;
    else if constexpr (std::is_same_v<T, engine::VideoAsset>) return AssetKind::Video;
    else if constexpr (std::is_same_v<T, engine::FontAsset>) return AssetKind::Font;
    else if constexpr (std::is_same_v<T, engine::FontSpriteAsset>) return AssetKind::FontSprite;
    else if constexpr (std::is_same_v<T, engine::ShaderAsset>) return AssetKind::Shader;
    else return std::nullopt;
}

class UResourceManager {
public:
    using AssetProgress = std::function<void(const std::shared_ptr<engine::Asset>&)>;
    template <typename T>
    using Progress = std::function<void(const std::shared_ptr<T>&)>;

    // One asset by address. The request is shared with every other requester of the address
    // whatever type they ask for; read the result with ResultAs<T>.
    template <typename T = engine::Asset>
    static void LoadAsset(std::string_view address, AssetCallback complete) {
        Load(Key::Address, address, {}, std::nullopt, std::move(complete), nullptr);
    }
    // The same with a run-time type: template, audio, texture, text, sprite atlas, sprite or
    // material. Any other kind logs "unknow asset type: <kind>" and does nothing.
    static void LoadAsset(engine::AssetKind type, std::string_view address, AssetCallback complete);

    // All assets with the label (of T's kind unless T is Asset). `progress` is called once per
    // asset, before the callbacks, for the request that started the load.
    template <typename T = engine::Asset>
    static void LoadAssetsByLabel(std::string_view label, AssetCallback complete, Progress<T> progress = nullptr) {
        Load(Key::Label, label, {}, AssetKindOf<T>(), std::move(complete), Narrow<T>(std::move(progress)));
    }
    // All listed addresses as one request keyed by the list (see AssetList).
    template <typename T = engine::Asset>
    static void LoadAssetList(const AssetList& list, AssetCallback complete, Progress<T> progress = nullptr) {
        Load(Key::List, list.Key(), list.addresses(), AssetKindOf<T>(), std::move(complete), Narrow<T>(std::move(progress)));
    }

    // Loads (or reuses) and waits. Callbacks already waiting for the address run before this
    // returns. The result as T, or null.
    template <typename T = engine::Asset>
    static std::shared_ptr<T> LoadAssetSync(std::string_view address) {
        return std::dynamic_pointer_cast<T>(LoadSync(address));
    }

    // Withdraws one callback from a load in progress; the load is cancelled when none is left.
    static void AbortLoadAsset(std::string_view addressOrLabel, const AssetCallback& complete);
    // Forgets the key and releases its load; callbacks still waiting are never called.
    static void ReleaseAsset(std::string_view addressOrLabel);
    static void ReleaseAssets(const AssetList& list);

    static int LoadingCount();
    static bool IsLoading(std::string_view key);
    static bool IsLoaded(std::string_view key);
    // 1 when loaded, the load's progress (0 to 1) while loading, otherwise 0.
    static float GetAssetLoadingPercentComplete(std::string_view address);

    // `count` copies of the object template at `address` under `parent` (null: a scene root),
    // placed by their own local placement. `complete` runs once: when every copy has arrived, or
    // at the first failure (the copies still pending are then cancelled). One request per
    // address until ReleaseInstanceAsset; a second request is refused with a log line.
    static void Instantiate(std::string_view address, int count, InstantiateCallback complete,
                            engine::Transform* parent = nullptr);
    static void Instantiate(std::string_view address, InstantiateCallback complete, engine::Transform* parent = nullptr) {
        Instantiate(address, 1, std::move(complete), parent);
    }
    // Destroys the copies of the address's instantiation request and forgets it.
    static void ReleaseInstanceAsset(std::string_view address);
    static InstantiateRequest GetInstantiateRequest(std::string_view address);

    // Records a failed address (once) and rewrites the error file, a JSON array of every address
    // recorded, atomically: it holds the old list or the new one, never part of either.
    static engine::Outcome<void> WriteErrorPath(std::string_view address);
    static const std::vector<std::string>& ErrorPaths();
    // The application's data folder ("." until set); the error file is
    // <data folder>/GameAsset/ErrorData.json.
    static void SetDataFolder(std::filesystem::path folder);
    static const std::filesystem::path& DataFolder();
    static std::filesystem::path ErrorFilePath();

    // Test hooks: LoadText keeps `complete`; Notify calls every kept callback with an empty
    // request and forgets them.
    static void LoadText(std::string_view address, AssetCallback complete);
    static void Notify();

    // Forgets all state without releasing anything (tests; a new asset system).
    static void ResetForTests();

private:
    enum class Key { Address, Label, List };

    static void Load(Key kind, std::string_view key, const std::vector<std::string>& addresses,
                     std::optional<engine::AssetKind> filter, AssetCallback complete, AssetProgress progress);
    static std::shared_ptr<engine::Asset> LoadSync(std::string_view address);

    template <typename T>
    static AssetProgress Narrow(Progress<T> progress) {
        if (!progress) return nullptr;
        if constexpr (std::is_same_v<T, engine::Asset>) {
            return progress;
        } else {
            return [p = std::move(progress)](const std::shared_ptr<engine::Asset>& a) { p(std::dynamic_pointer_cast<T>(a)); };
        }
    }
};

}  // namespace horde::content
