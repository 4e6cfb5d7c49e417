// Core.UResourceManager, Core.ResourceModule, the pools and the engine types they hand out.
#include "content/ContentBindings.h"

#include <any>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "content/ContentBindingsSupport.h"
#include "content/ResourceModule.h"
#include "content/UResourceManager.h"
#include "content/UsedObjectPool.h"
#include "engine/lua/LuaClass.h"
#include "shell/GameLauncher.h"

namespace horde::content {

using engine::GameObject;
using engine::Transform;
using lua::LuaFunction;
using lua::LuaObject;
using lua::LuaValue;

namespace {

using namespace bindings;

// An AssetCallback calling the script function; the function's identity lets the same function
// be withdrawn with AbortLoadAsset.
AssetCallback ScriptAssetCallback(const LuaFunction& fn) {
    // A nil function gives an empty callback instead of one that would try to call nil when the
    // load ends.
    if (fn.IsNil()) return {};
    // The lambda keeps its own copy of fn for the time the load takes. The identity comes from the
    // Lua function itself and not from this wrapper, so wrapping the same function again, as
    // AbortLoadAsset does below, gives a matching callback. A script that may withdraw a load has
    // to keep the function it passed, since a closure written out again may be a different
    // function object.
    return AssetCallback([fn](const AssetRequest& r) { fn.Call(r); }, IdentityOf(fn));
}

// Wraps the script function that follows a batch load. It is called with one asset at a time,
// converted by AssetObject, and a nil function turns progress reports off.
template <typename T>
UResourceManager::Progress<T> ScriptProgress(const LuaFunction& fn) {
    if (fn.IsNil()) return nullptr;
    return [fn](const std::shared_ptr<T>& asset) { fn.Call(AssetObject(asset)); };
}

// Builds the completion callback of the typed loaders. The script receives (result, userData): the
// asset converted by AssetObject, then the LuaValue that the binding packed into the std::any,
// taken out again by UserOf. A null asset reaches the script as an empty object.
template <typename T>
ResourceModule::Callback<T> ScriptLoaded(const LuaFunction& fn) {
    if (fn.IsNil()) return nullptr;
    return [fn](const std::shared_ptr<T>& asset, const std::any& ud) { fn.Call(AssetObject(asset), UserOf(ud)); };
}

// The same (result, userData) shape for loads that end in a scene object. The GameObject pointer
// is passed on directly, because AssetObject is only for shared assets.
ResourceModule::ObjectCallback ScriptObject(const LuaFunction& fn) {
    if (fn.IsNil()) return nullptr;
    return [fn](GameObject* go, const std::any& ud) { fn.Call(go, UserOf(ud)); };
}

// Finds the asset kind for a type name given by a script. The table is tried first, so "Texture2D"
// gives Texture and "GameObject" gives Template; other names are left to ParseAssetKind. LoadAsset
// treats an empty result as an unknown type.
std::optional<engine::AssetKind> KindByName(std::string_view name) {
    // The engine's type names as well as the catalog's.
    static const std::pair<const char*, engine::AssetKind> kNames[] = {
        {"GameObject", engine::AssetKind::Template},  {"AudioClip", engine::AssetKind::Audio},
        {"Texture2D", engine::AssetKind::Texture},    {"TextAsset", engine::AssetKind::Text},
        {"SpriteAtlas", engine::AssetKind::SpriteAtlas}, {"Sprite", engine::AssetKind::Sprite},
        {"Material", engine::AssetKind::Material},    {"VideoClip", engine::AssetKind::Video},
    };
    // The comparison is exact and case-sensitive: "texture2d" does not match "Texture2D" and falls
    // through to the parser below.
    for (const auto& [n, k] : kNames)
        if (name == n) return k;
    return engine::ParseAssetKind(name);
}

// Registers the scene and asset types that the managers and pools exchange with scripts. Each
// asset kind names Asset as its base and adds only what is particular to it. A kind added to
// AssetObject needs a class here as well, since that function wraps an asset under its concrete
// type.
void RegisterEngineTypes(lua::LuaEnv& env) {
    lua::LuaClass<GameObject>(env, "GameObject")
        .Property("name", [](GameObject& g) { return g.GetName(); }, [](GameObject& g, std::string n) { g.SetName(n); })
        .Property("activeSelf", [](GameObject& g) { return g.activeSelf(); })
        .Property("activeInHierarchy", [](GameObject& g) { return g.activeInHierarchy(); })
        .Property("transform", [](GameObject& g) { return g.transform(); })
        .Method("SetActive", [](GameObject& g, bool active) { g.SetActive(active); });
    // Parents go out as Transform, but SetParent takes a LuaValue so that a script can pass either
    // a Transform or a GameObject.
    lua::LuaClass<Transform>(env, "Transform")
        .Property("gameObject", [](Transform& t) { return t.gameObject(); })
        .Property("parent", [](Transform& t) { return t.parent(); })
        .Property("childCount", [](Transform& t) { return t.childCount(); })
        .Method("GetChild", [](Transform& t, int i) { return t.GetChild(i); })
        .Method("SetParent", [](Transform& t, LuaValue parent, std::optional<bool> worldPositionStays) {
            // A nil parent becomes a null pointer through ParentOf. Leaving out worldPositionStays
            // means true, so a script that wants the other behaviour must pass false explicitly.
            t.SetParent(ParentOf(parent), worldPositionStays.value_or(true));
        })
        .Method("GetLocalPosition", [](Transform& t) {
            // The position goes out as three floats, the same form SetLocalPosition takes, so no
            // vector type has to be registered for scripts.
            engine::Vector3 p = t.localPosition();
            return std::tuple<float, float, float>(p.x, p.y, p.z);
        })
        .Method("SetLocalPosition", [](Transform& t, float x, float y, std::optional<float> z) {
            // An omitted z is written as 0 and does not keep the old value: from (1, 2, 5), a call
            // with 3 and 4 gives (3, 4, 0).
            t.SetLocalPosition({x, y, z.value_or(0)});
        });

    // The members shared by all asset kinds. The kind goes out as its name, so scripts compare
    // text and need no enum, and the size is widened to a signed 64-bit integer.
    lua::LuaClass<engine::Asset>(env, "Asset")
        .Property("name", [](engine::Asset& a) { return a.name(); })
        .Property("address", [](engine::Asset& a) { return a.address(); })
        .Property("kind", [](engine::Asset& a) { return std::string(engine::AssetKindName(a.kind())); })
        .Property("labels", [](engine::Asset& a) { return a.labels(); })
        .Property("size", [](engine::Asset& a) { return static_cast<int64_t>(a.size()); });
    lua::LuaClass<engine::TextAsset>(env, "TextAsset")
        .Base<engine::Asset>()
        .Property("text", [](engine::TextAsset& a) { return std::string(a.text()); });
    // Instantiate resolves its parent with ParentOf, so nil, a Transform and a GameObject are all
    // accepted.
    lua::LuaClass<engine::TemplateAsset>(env, "TemplateAsset")
        .Base<engine::Asset>()
        .Property("root", [](engine::TemplateAsset& a) { return a.root(); })
        .Method("Instantiate", [](engine::TemplateAsset& a, LuaValue parent) { return a.Instantiate(ParentOf(parent)); });
    lua::LuaClass<engine::SpriteAsset>(env, "SpriteAsset")
        .Base<engine::Asset>()
        .Property("texture", [](engine::SpriteAsset& a) { return a.texture(); });
    lua::LuaClass<engine::SpriteAtlasAsset>(env, "SpriteAtlasAsset")
        .Base<engine::Asset>()
        .Property("texture", [](engine::SpriteAtlasAsset& a) { return a.texture(); })
        .Property("spriteCount", [](engine::SpriteAtlasAsset& a) { return a.spriteCount(); })
        .Method("GetSprite", [](engine::SpriteAtlasAsset& a, std::string name) { return a.GetSprite(name); });
    lua::LuaClass<engine::TextureAsset>(env, "TextureAsset")
        .Base<engine::Asset>()
        .Property("width", [](engine::TextureAsset& a) { return a.width(); })
        .Property("height", [](engine::TextureAsset& a) { return a.height(); });
    lua::LuaClass<engine::AudioAsset>(env, "AudioAsset")
        .Base<engine::Asset>()
        .Property("length", [](engine::AudioAsset& a) { return a.length(); });
    lua::LuaClass<engine::VideoAsset>(env, "VideoAsset")
        .Base<engine::Asset>()
        .Property("length", [](engine::VideoAsset& a) { return a.length(); });
    lua::LuaClass<engine::MaterialAsset>(env, "MaterialAsset")
        .Base<engine::Asset>()
        .Property("shader", [](engine::MaterialAsset& a) { return a.shader(); });
    // These three kinds add no members of their own, but AssetObject still hands them out under
    // their own types, so they are registered too.
    lua::LuaClass<engine::FontAsset>(env, "FontAsset").Base<engine::Asset>();
    lua::LuaClass<engine::FontSpriteAsset>(env, "FontSpriteAsset").Base<engine::Asset>();
    lua::LuaClass<engine::ShaderAsset>(env, "ShaderAsset").Base<engine::Asset>();
}

// Registers the request objects that load callbacks receive, then the static loading functions.
// Requests are read-only for scripts: they are filled by the load, and the properties just read
// the current state.
void RegisterResourceManager(lua::LuaEnv& env) {
    lua::LuaClass<AssetRequest>(env, "AssetRequest")
        .Property("location", [](AssetRequest& r) { return r.location(); })
        .Property("error", [](AssetRequest& r) { return r.error(); })
        .Property("Result", [](AssetRequest& r) { return AssetObject(r.Result()); })
        .Property("Results", [](AssetRequest& r) {
            // Each result is converted separately, so one request can return several kinds. A null
            // result becomes an empty object and is not skipped, which keeps the remaining results
            // at their positions.
            std::vector<LuaObject> out;
            for (const auto& a : r.Results()) out.push_back(AssetObject(a));
            return out;
        })
        .Property("PercentComplete", [](AssetRequest& r) { return r.handle().PercentComplete(); });
    lua::LuaClass<InstantiateRequest>(env, "InstantiateRequest")
        .Property("location", [](InstantiateRequest& r) { return r.location(); })
        .Property("totalCount", [](InstantiateRequest& r) { return r.totalCount(); })
        .Property("results", [](InstantiateRequest& r) { return r.results(); })
        .Property("error", [](InstantiateRequest& r) { return r.error(); });
    // New returns shared ownership of the list, so the script can hold the object after
    // LoadAssetList and pass the same list to ReleaseAssets later.
    lua::LuaClass<AssetList>(env, "AssetList")
        .StaticMethod("New", [](std::vector<std::string> addresses) { return std::make_shared<AssetList>(std::move(addresses)); })
        .Property("addresses", [](AssetList& l) { return l.addresses(); })
        .Property("Key", [](AssetList& l) { return l.Key(); });

    using M = UResourceManager;
    // Everything here is static, so scripts call it on the class without an instance. Functions
    // with several call forms take LuaValue arguments and choose the form by the types they find.
    lua::LuaClass<M>(env, "UResourceManager")
        .StaticMethod("LoadAsset", [](LuaValue a, LuaValue b, LuaValue c) {
            // (address, fn) or (typeName, address, fn)
            if (const auto* typeName = a.TryGet<std::string>(); typeName && b.Is<std::string>()) {
                // Two leading strings can only be the typed form, because the second argument of
                // the short form is a function.
                std::optional<engine::AssetKind> kind = KindByName(*typeName);
                if (!kind) {
                    // An unknown type name is logged and the call ends before a load starts, so
                    // the script function is not called.
                    GameFramework::Log::Info("unknow asset type: " + *typeName);
                    return;
                }
                // The condition above has already established that b holds a string, which is what
                // makes dereferencing TryGet valid.
                M::LoadAsset(*kind, *b.TryGet<std::string>(), ScriptAssetCallback(FunctionOf(c)));
                return;
            }
            // In the short form the third argument is not read. TextOf also accepts an integer
            // address, so 1001 is loaded as "1001".
            M::LoadAsset(TextOf(a), ScriptAssetCallback(FunctionOf(b)));
        })
        .StaticMethod("LoadAssetsByLabel", [](std::string label, LuaFunction fn, LuaFunction progress) {
            // A label can cover assets of different kinds, so the load asks for the base type and
            // AssetObject finds the concrete type of each one.
            M::LoadAssetsByLabel<engine::Asset>(label, ScriptAssetCallback(fn), ScriptProgress<engine::Asset>(progress));
        })
        .StaticMethod("LoadAssetList", [](const AssetList& list, LuaFunction fn, LuaFunction progress) {
            // Uses the base type for the same reason as the label load: the addresses of a list
            // need not share one kind.
            M::LoadAssetList<engine::Asset>(list, ScriptAssetCallback(fn), ScriptProgress<engine::Asset>(progress));
        })
        .StaticMethod("LoadAssetSync", [](std::string address) { return AssetObject(M::LoadAssetSync(address)); })
        .StaticMethod("AbortLoadAsset", [](std::string key, LuaFunction fn) { M::AbortLoadAsset(key, ScriptAssetCallback(fn)); })
        .StaticMethod("ReleaseAsset", [](std::string key) { M::ReleaseAsset(key); })
        .StaticMethod("ReleaseAssets", [](const AssetList& list) { M::ReleaseAssets(list); })
        .StaticProperty("LoadingCount", [] { return M::LoadingCount(); })
        .StaticMethod("GetAssetLoadingPercentComplete", [](std::string a) { return M::GetAssetLoadingPercentComplete(a); })
        .StaticMethod("Instantiate", [](std::string address, LuaValue b, LuaValue c, LuaValue d) {
            // (address, count, fn, parent) or (address, fn, parent)
            int count = 1;
            // fn and parent start out empty because their positions depend on whether a count was
            // given.
            LuaFunction fn;
            Transform* parent = nullptr;
            if (const auto* n = b.TryGet<lua_Integer>()) {
                // The clamp is done in lua_Integer before the cast, so a huge number cannot
                // overflow int. The count ends up between 0 and 65536: -3 becomes 0 and 100000
                // becomes 65536.
                count = static_cast<int>(std::clamp<lua_Integer>(*n, 0, 1 << 16));
                fn = FunctionOf(c);
                parent = ParentOf(d);
            } else {
                // Without an integer count, the function and the parent each sit one place earlier
                // and count keeps its default of 1.
                fn = FunctionOf(b);
                parent = ParentOf(c);
            }
            // Stays empty when the script gave no function, so the instances are still created but
            // nothing is called back.
            InstantiateCallback cb;
            if (!fn.IsNil()) cb = [fn](const InstantiateRequest& r) { fn.Call(r); };
            M::Instantiate(address, count, std::move(cb), parent);
        })
        .StaticMethod("ReleaseInstanceAsset", [](std::string address) { M::ReleaseInstanceAsset(address); })
        .StaticMethod("WriteErrorPath", [](std::string address) {
            // Scripts have no Outcome type, so a failure is turned into an exception that carries
            // its error text.
            engine::Outcome<void> written = M::WriteErrorPath(address);
            if (!written) throw std::runtime_error(written.error());
        })
        .StaticMethod("LoadText", [](std::string address, LuaFunction fn) { M::LoadText(address, ScriptAssetCallback(fn)); })
        .StaticMethod("Notify", [] { M::Notify(); });
}

// Defines one background loader. Name serves as both the script name and the ResourceModule
// member, so the two must be spelled the same, and T must be the asset type that this member
// delivers. The user data travels as a LuaValue inside std::any, the type UserOf looks for. The
// macro starts at Method without a dot, so that it can be used as a link in the registration
// chain.
#define HORDE_ASYNC_LOADER(Name, T)                                                                 \
    Method(#Name, [](ResourceModule& m, std::string path, LuaFunction fn, LuaValue ud, std::optional<int>) { \
        m.Name(path, ScriptLoaded<T>(fn), std::any(std::move(ud)));                                  \
    })
// The waiting counterpart: it returns the asset itself, so it needs neither a callback nor user
// data. No asset type is given, because AssetObject works out the concrete type.
#define HORDE_SYNC_LOADER(Name)                                                                          \
    Method(#Name, [](ResourceModule& m, std::string path, std::optional<int>) { return AssetObject(m.Name(path)); })

// Registers the module's typed loaders and its prefab functions. Loaders with the common (path,
// fn, userData, type) arguments come from the macros; those with other arguments or several call
// forms are written out.
void RegisterResourceModule(lua::LuaEnv& env) {
    lua::LuaEnum<NSPMemoryType>(env, "NSPMemoryType", {{"Scene", NSPMemoryType::Scene},
                                                       {"Normal", NSPMemoryType::Normal},
                                                       {"Always", NSPMemoryType::Always}});
    // Instance is looked up on each read, so scripts get whatever module is current at that
    // moment.
    lua::LuaClass<ResourceModule>(env, "ResourceModule")
        .StaticProperty("Instance", [] { return ResourceModule::Current(); })
        .HORDE_ASYNC_LOADER(LoadPrefabAsset, engine::TemplateAsset)
        .HORDE_ASYNC_LOADER(LoadVideoAsset, engine::VideoAsset)
        .HORDE_ASYNC_LOADER(LoadSpriteWithPath, engine::SpriteAsset)
        .HORDE_ASYNC_LOADER(LoadSpriteAtlas, engine::SpriteAtlasAsset)
        .HORDE_ASYNC_LOADER(LoadAudioClip, engine::AudioAsset)
        .HORDE_ASYNC_LOADER(LoadSdfFont, engine::FontAsset)
        .HORDE_ASYNC_LOADER(LoadSdfSprite, engine::FontSpriteAsset)
        .Method("LoadSprite", [](ResourceModule& m, std::string atlas, std::string sprite, LuaFunction fn, LuaValue ud,
                                 std::optional<int>) {
            // This loader takes two names, the atlas and the sprite in it, so it does not fit the
            // macro, but it delivers its result the same way.
            m.LoadSprite(atlas, std::move(sprite), ScriptLoaded<engine::SpriteAsset>(fn), std::any(std::move(ud)));
        })
        .Method("LoadTexture", [](ResourceModule& m, std::string path, LuaValue fnOrType, LuaValue ud,
                                  std::optional<int>) -> LuaObject {
            // (path, fn, userData, type) loads in the background; (path[, type]) waits
            if (const auto* fn = fnOrType.TryGet<LuaFunction>()) {
                // Having a function as the second argument selects the background form. The result
                // then arrives through the callback and the call itself returns an empty object.
                m.LoadTexture(path, ScriptLoaded<engine::TextureAsset>(*fn), std::any(std::move(ud)));
                return {};
            }
            // Anything other than a function, including nil or a memory type, selects the waiting
            // form, which always loads with Normal.
            return AssetObject(m.LoadTexture(path, NSPMemoryType::Normal));
        })
        .Method("LoadTextAsset", [](ResourceModule& m, std::string path, LuaFunction fn, LuaValue ud, std::optional<int>) {
            // Text arrives as an optional view and not as an asset, so ScriptLoaded cannot be used
            // here.
            ResourceModule::TextCallback cb;
            if (!fn.IsNil())
                cb = [fn](std::optional<std::string_view> text, const std::any& userData) {
                    // A missing text becomes nil while an empty text stays an empty string, so
                    // scripts can tell the two apart.
                    fn.Call(text ? LuaValue(*text) : LuaValue(), UserOf(userData));
                };
            m.LoadTextAsset(path, std::move(cb), std::any(std::move(ud)));
        })
        .Method("LoadAssetList", [](ResourceModule& m, const AssetList& list, LuaFunction fn, LuaValue ud,
                                    std::optional<int>) {
            // The list callback gets all assets in one call, so the whole vector is converted
            // before the script function runs.
            ResourceModule::ListCallback cb;
            if (!fn.IsNil())
                cb = [fn](const std::vector<std::shared_ptr<engine::Asset>>& assets, const std::any& userData) {
                    std::vector<LuaObject> out;
                    // Null assets stay in place as empty objects, so results still line up with
                    // the order in which they were delivered.
                    for (const auto& a : assets) out.push_back(AssetObject(a));
                    fn.Call(out, UserOf(userData));
                };
            m.LoadAssetList(list, std::move(cb), std::any(std::move(ud)));
        })
        .HORDE_SYNC_LOADER(LoadPrefabAssetSync)
        .HORDE_SYNC_LOADER(LoadVideoAssetSync)
        .HORDE_SYNC_LOADER(LoadSpriteWithPathSync)
        .HORDE_SYNC_LOADER(LoadSpriteAtlasSync)
        .HORDE_SYNC_LOADER(LoadAudioClipSync)
        .HORDE_SYNC_LOADER(LoadSdfFontSync)
        .HORDE_SYNC_LOADER(LoadSdfSpriteSync)
        .HORDE_SYNC_LOADER(LoadTextSync)
        .Method("LoadSpriteSync", [](ResourceModule& m, std::string atlas, std::string sprite) {
            return AssetObject(m.LoadSpriteSync(atlas, sprite));
        })
        .Method("LoadPrefab", [](ResourceModule& m, std::string path, LuaFunction fn, LuaValue parent, LuaValue ud,
                                 std::optional<int>) {
            // A prefab load delivers a GameObject and not an asset, hence ScriptObject in place of
            // ScriptLoaded.
            m.LoadPrefab(path, ScriptObject(fn), ParentOf(parent), std::any(std::move(ud)));
        })
        .Method("LoadPrefabSync", [](ResourceModule& m, std::string path, LuaValue parent, std::optional<int>) {
            return m.LoadPrefabSync(path, ParentOf(parent));
        })
        .Method("RecyclePrefab", [](ResourceModule& m, GameObject* obj, std::optional<bool> immdiately,
                                    std::optional<std::string> path, LuaValue root) {
            // With only the object given, the call recycles it immediately, with an empty path and
            // no root.
            m.RecyclePrefab(obj, immdiately.value_or(true), path.value_or(""), ParentOf(root));
        })
        .Method("RecyclePrefabWithTime", [](ResourceModule& m, GameObject* obj, float delay, std::optional<std::string> path) {
            m.RecyclePrefabWithTime(obj, delay, path.value_or(""));
        })
        .Method("UnloadPrefab", [](ResourceModule& m, LuaValue pathOrObject) {
            // A string is taken as a path and anything else as an object. The explicit string_view
            // selects the path overload, and ObjectOf gives null for a value that holds no
            // GameObject.
            if (const auto* path = pathOrObject.TryGet<std::string>()) m.UnloadPrefab(std::string_view(*path));
            else m.UnloadPrefab(ObjectOf(pathOrObject));
        })
        .Method("UnloadAssetWithKey", [](ResourceModule& m, std::string path) { m.UnloadAssetWithKey(path); })
        .Method("ForceGC", [](ResourceModule& m) { m.ForceGC(); });
}

#undef HORDE_ASYNC_LOADER
#undef HORDE_SYNC_LOADER

// Adds the operations that both pool classes offer. Whichever class C is, the calls go to
// UsedObjectPool, so an object spawned through one name can be recycled through the other.
template <typename C>
void RegisterPoolOperations(lua::LuaClass<C>& c) {
    using P = UsedObjectPool;
    // Without a size the pool is created with 0.
    c.StaticMethod("CreatePool", [](GameObject* prefab, std::optional<int> size) { P::CreatePool(prefab, size.value_or(0)); })
        .StaticMethod("Spawn", [](GameObject* prefab, LuaValue parent, std::optional<float> x, std::optional<float> y,
                                  std::optional<float> z) {
            // Each missing coordinate counts as 0 on its own, so giving only x = 5 spawns at (5,
            // 0, 0).
            return P::Spawn(prefab, ParentOf(parent), engine::Vector3{x.value_or(0), y.value_or(0), z.value_or(0)});
        })
        .StaticMethod("Recycle", [](GameObject* obj) { P::Recycle(obj); })
        .StaticMethod("RecycleAll", [](GameObject* prefab) { P::RecycleAll(prefab); })
        .StaticMethod("CountPooled", [](GameObject* prefab) { return P::CountPooled(prefab); })
        .StaticMethod("CountSpawned", [](GameObject* prefab) { return P::CountSpawned(prefab); })
        .StaticMethod("DestroyPooled", [](GameObject* prefab) { P::DestroyPooled(prefab); });
}

// Registers the pool under its two script names. An operation meant for both belongs in
// RegisterPoolOperations; one added here appears only on UsedObjectPool.
void RegisterPools(lua::LuaEnv& env) {
    using P = UsedObjectPool;
    // Kept as a named variable because RegisterPoolOperations takes the class by reference and the
    // chain below continues on it.
    lua::LuaClass<P> pool(env, "UsedObjectPool");
    RegisterPoolOperations(pool);
    pool.StaticMethod("CreateStartupPools", [] { P::CreateStartupPools(); })
        .StaticMethod("IsSpawned", [](GameObject* obj) { return P::IsSpawned(obj); })
        .StaticMethod("CountAllPooled", [] { return P::CountAllPooled(); })
        .StaticMethod("GetPooled", [](GameObject* prefab) { return P::GetPooled(prefab); })
        .StaticMethod("GetSpawned", [](GameObject* prefab) { return P::GetSpawned(prefab); })
        .StaticMethod("GetPrefab", [](GameObject* obj) { return P::GetPrefab(obj); });
    // Gets the shared operations only; the startup, lookup and overall count functions stay on
    // UsedObjectPool.
    lua::LuaClass<UsedObjectPoolExtensions> extensions(env, "UsedObjectPoolExtensions");
    RegisterPoolOperations(extensions);
}

}  // namespace

// Runs the four groups on one environment, then adds the launcher's property. That property is nil
// for scripts while the launcher has no module manager, so code that runs early has to check it.
void RegisterContentBindings(lua::LuaEnv& env) {
    RegisterEngineTypes(env);
    RegisterResourceManager(env);
    RegisterResourceModule(env);
    RegisterPools(env);
    // The launcher's cached resource module (the launcher's class itself is the shell's).
    lua::LuaClass<GameLauncher>(env, "GameLauncher").Property("Resource", [](GameLauncher& l) {
        return l.ModuleManager() ? l.ModuleManager()->Get<ResourceModule>() : nullptr;
    });
}

}  // namespace horde::content
