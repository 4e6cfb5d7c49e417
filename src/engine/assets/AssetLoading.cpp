// The asset system's content side: choosing and reading the catalog, reading files, building
// assets of each kind and sharing them by address.
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/assets/AssetSystemImpl.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/core/Debug.h"
#include "engine/core/World.h"

namespace horde::engine {

using detail::CacheEntry;
using detail::OperationState;

namespace {

// An empty file is a success with an empty string; only a failed open or a read error is a
// Failure. Binary mode keeps line endings and sizes exactly as stored.
Outcome<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failure{"cannot open '" + path.string() + "'"};
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Failure{"cannot read '" + path.string() + "'"};
    return bytes;
}

std::string KindMismatch(const CatalogEntry& e, AssetKind wanted) {
    return "the asset at '" + e.address + "' is a " + AssetKindName(e.kind) + ", not a " + AssetKindName(wanted);
}

}  // namespace

// Runs at the first load and does its work once. The flag is set before anything can fail, so a
// failure is not retried; it stays in initError, and later lookups add it to their own message.
void AssetSystem::Impl::EnsureInitialized() {
    if (initialized) return;
    initialized = true;
    ContentLocation shipped{def.contentFolder / kCatalogFileName, {def.contentFolder}};
    ContentLocation use = shipped;
    if (provider && provider->provider) {
        std::lock_guard lock(provider->mutex);
        try {
            use = provider->provider->ActiveContent(shipped);
        } catch (const std::exception& e) {
            // `use` still holds the shipped location here, because the assignment never took
            // place.
            Debug::LogError(std::string("content: choosing the content failed: ") + e.what());
        }
    }
    Outcome<void> r = UseContent(use);
    // The fallback is tried only when it names a different catalog file; reading the same file
    // again would just repeat the error.
    if (!r && use.catalogFile != shipped.catalogFile) {
        Debug::LogError("content: " + r.error() + "; using the shipped content");
        r = UseContent(shipped);
    }
    if (!r) {
        initError = r.error();
        Debug::LogError("content: " + initError);
    }
}

// Reads and parses before changing anything, so a failure leaves the current catalog, roots and
// cache as they were. After a switch, an address is loaded anew even if an older operation still
// holds its previous asset.
Outcome<void> AssetSystem::Impl::UseContent(const ContentLocation& location) {
    Outcome<std::string> text = ReadWholeFile(location.catalogFile);
    if (!text) return Failure{"no content catalog: " + text.error()};
    Outcome<ContentCatalog> parsed = ContentCatalog::Parse(text.value());
    if (!parsed) return Failure{"bad content catalog '" + location.catalogFile.string() + "': " + parsed.error()};
    catalog = std::move(parsed).value();
    roots = location.roots;
    cache.clear();  // entries still held by operations live on with them
    return {};
}

Outcome<std::string> AssetSystem::Impl::ReadFile(const CatalogEntry& entry) const {
    // Roots are searched in order and the first one that has the file wins: with roots A and B
    // both holding it, A's copy is read. If that read fails, the error is returned and B is not
    // tried.
    for (const auto& root : roots) {
        std::filesystem::path p = root / entry.file;
        // With an error code, a path that cannot be examined counts as absent here instead of
        // throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec)) return ReadWholeFile(p);
    }
    return Failure{"the file '" + entry.file + "' of '" + entry.address + "' is missing"};
}

Outcome<std::shared_ptr<Asset>> AssetSystem::Impl::BuildAsset(const CatalogEntry& entry, std::string bytes) const {
    // Each Parse returns an Outcome of its own asset type; this rewraps it as an Outcome of the
    // base type, passing the error text through.
    auto up = [](auto outcome) -> Outcome<std::shared_ptr<Asset>> {
        if (!outcome) return Failure{outcome.error()};
        return std::shared_ptr<Asset>(std::move(outcome).value());
    };
    switch (entry.kind) {
        case AssetKind::Text: return std::shared_ptr<Asset>(std::make_shared<TextAsset>(entry.kind, entry, std::move(bytes)));
        case AssetKind::Template: {
            // Templates are the one kind that needs a live world, so the other kinds load without
            // one.
            World* world = World::Current();
            if (!world) return Failure{"no world to build the template '" + entry.address + "' in"};
            return up(TemplateAsset::Build(entry, std::move(bytes), *world));
        }
        case AssetKind::SpriteAtlas: return up(SpriteAtlasAsset::Parse(entry, std::move(bytes)));
        case AssetKind::Sprite: return up(SpriteAsset::Parse(entry, std::move(bytes)));
        case AssetKind::Material: return up(MaterialAsset::Parse(entry, std::move(bytes)));
        case AssetKind::Texture: return std::shared_ptr<Asset>(std::make_shared<TextureAsset>(entry.kind, entry, std::move(bytes)));
        case AssetKind::Audio: return std::shared_ptr<Asset>(std::make_shared<AudioAsset>(entry.kind, entry, std::move(bytes)));
        case AssetKind::Video: return std::shared_ptr<Asset>(std::make_shared<VideoAsset>(entry.kind, entry, std::move(bytes)));
        case AssetKind::Font: return std::shared_ptr<Asset>(std::make_shared<FontAsset>(entry.kind, entry, std::move(bytes)));
        case AssetKind::FontSprite:
            return std::shared_ptr<Asset>(std::make_shared<FontSpriteAsset>(entry.kind, entry, std::move(bytes)));
        case AssetKind::Shader: return std::shared_ptr<Asset>(std::make_shared<ShaderAsset>(entry.kind, entry, std::move(bytes)));
    }
    // Reached only if the kind holds a value outside the cases above.
    return Failure{"unknown asset kind"};
}

// Gives the caller one counted reference, which must end up in an operation's refs so that
// ReleaseRefs can return it. Two operations on one address share a single entry with refs at 2. A
// failed read or build puts nothing in the cache, so the next request tries again.
Outcome<std::shared_ptr<CacheEntry>> AssetSystem::Impl::Acquire(const CatalogEntry& entry) {
    if (auto it = cache.find(entry.address); it != cache.end()) {
        ++it->second->refs;
        return it->second;
    }
    Outcome<std::string> bytes = ReadFile(entry);
    if (!bytes) return Failure{bytes.error()};
    Outcome<std::shared_ptr<Asset>> asset = BuildAsset(entry, std::move(bytes).value());
    if (!asset) return Failure{"cannot load '" + entry.address + "': " + asset.error()};
    auto e = std::make_shared<CacheEntry>();
    e->address = entry.address;
    e->asset = std::move(asset).value();
    e->refs = 1;
    cache.emplace(entry.address, e);
    return e;
}

// Works in two passes: it first resolves every requested address or label to catalog entries, then
// acquires them. An unknown address or a wrong kind is therefore reported before any file of this
// request is read. The load is all or nothing.
Outcome<void> AssetSystem::Impl::RunLoad(OperationState& op) {
    EnsureInitialized();
    std::vector<const CatalogEntry*> entries;
    auto missing = [&](const std::string& address) -> Failure {
        if (!initError.empty()) return Failure{"no asset at address '" + address + "' (" + initError + ")"};
        return Failure{"no asset at address '" + address + "'"};
    };
    if (op.kind == OperationKind::LoadAsset) {
        const CatalogEntry* e = catalog.Find(op.key);
        if (!e) return missing(op.key);
        if (op.kindFilter && e->kind != *op.kindFilter) return Failure{KindMismatch(*e, *op.kindFilter)};
        entries.push_back(e);
    } else if (op.byLabel) {
        // In a label search the kind filter quietly skips other kinds, whereas an asset named by
        // address must match it or the load fails.
        for (const CatalogEntry* e : catalog.WithLabel(op.key))
            if (!op.kindFilter || e->kind == *op.kindFilter) entries.push_back(e);
        if (entries.empty()) {
            std::string of = op.kindFilter ? std::string(" of type ") + AssetKindName(*op.kindFilter) : "";
            return Failure{"no assets" + of + " with the label '" + op.key + "'"};
        }
    } else {
        // An empty address list succeeds with no results, unlike a label that matches nothing. An
        // address listed twice is acquired twice and appears twice in the results.
        for (const auto& address : op.addresses) {
            const CatalogEntry* e = catalog.Find(address);
            if (!e) return missing(address);
            if (op.kindFilter && e->kind != *op.kindFilter) return Failure{KindMismatch(*e, *op.kindFilter)};
            entries.push_back(e);
        }
    }

    std::vector<std::shared_ptr<CacheEntry>> acquired;
    for (const CatalogEntry* e : entries) {
        Outcome<std::shared_ptr<CacheEntry>> got = Acquire(*e);
        if (!got) {
            // Hands over the references taken so far, so that ReleaseRefs gives them back. With
            // three entries and a failure on the third, the first two are released.
            op.refs = std::move(acquired);
            ReleaseRefs(op);
            return Failure{got.error()};
        }
        acquired.push_back(std::move(got).value());
    }
    op.refs = std::move(acquired);
    if (op.kind == OperationKind::LoadAsset) {
        // A single load pushed exactly one entry above, so front() exists.
        op.result = op.refs.front()->asset;
    } else {
        op.results.reserve(op.refs.size());
        // Results follow the order of the resolved entries, which for an address list is the order
        // requested.
        for (const auto& r : op.refs) op.results.push_back(r->asset);
    }
    return {};
}

// Instantiates a template and records the operation under the new object's id. The checks that
// need no asset come first, so those failures have no reference to undo.
Outcome<void> AssetSystem::Impl::RunInstantiate(const OpPtr& op) {
    EnsureInitialized();
    const CatalogEntry* e = catalog.Find(op->key);
    if (!e) return Failure{"no asset at address '" + op->key + "'"};
    if (e->kind != AssetKind::Template) return Failure{KindMismatch(*e, AssetKind::Template)};
    Transform* parent = nullptr;
    // hasParent tells a request without a parent from one whose parent has since been destroyed;
    // the latter fails instead of placing the instance at the root.
    if (op->hasParent) {
        parent = op->parent.Get();
        if (!parent) return Failure{"the parent for an instance of '" + op->key + "' was destroyed"};
    }
    Outcome<std::shared_ptr<CacheEntry>> got = Acquire(*e);
    if (!got) return Failure{got.error()};
    // The operation takes the reference before the instance is made, so the failure path below can
    // return it through ReleaseRefs.
    op->refs.push_back(got.value());
    auto tpl = std::dynamic_pointer_cast<TemplateAsset>(got.value()->asset);
    GameObject* instance = tpl ? tpl->Instantiate(parent, op->worldPositionStays) : nullptr;
    if (!instance) {
        ReleaseRefs(*op);
        return Failure{"the world of the template '" + op->key + "' is gone"};
    }
    op->result = tpl;
    op->instance = instance;
    // Lets the operation, and with it the template reference it holds, be found again from the
    // instance's id.
    instances[instance->Id().Packed()] = op;
    return {};
}

}  // namespace horde::engine
