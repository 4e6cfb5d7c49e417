#pragma once
// The catalog of a content folder: which file, kind and labels stand behind each address.
//
//   {
//     "version": "1",
//     "assets": [
//       {"address": "Assets/GameAsset/Lua/Main.lua.txt", "file": "Lua/Main.lua.txt",
//        "type": "text", "labels": ["kz-lua"]},
//       {"address": "Assets/GameAsset/Prefabs/Hero.prefab", "file": "Prefabs/Hero.json",
//        "type": "template", "props": {}}
//     ]
//   }
//
// "file" is a path relative to the content folder and must stay inside it: absolute paths and
// any ".." segment are refused, so a catalog can never make the loader read elsewhere. "sha256"
// (64 hex digits) and "size" (bytes) are optional here and required in a remote catalog, where
// they let every downloaded file be checked. "props" is free data kept on the asset.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/Asset.h"
#include "engine/assets/Outcome.h"

namespace horde::engine {

inline constexpr const char* kCatalogFileName = "catalog.json";

struct CatalogEntry {
    std::string address;
    std::string file;
    AssetKind kind = AssetKind::Text;
    std::vector<std::string> labels;
    std::string sha256;  // lower-case hex, empty when the catalog gives none
    int64_t size = -1;   // -1 when the catalog gives none
    // The entry's free-form "props" object; null when it gives none. Shared, since every asset
    // loaded from the entry keeps it.
    std::shared_ptr<const nlohmann::json> props;
};

// True for a non-empty relative path that cannot leave its folder: no leading '/', no ".."
// segment (split on '/' and '\\'), no NUL.
bool IsSafeContentPath(std::string_view path);

class ContentCatalog {
public:
    ContentCatalog() = default;
    // Refuses a malformed catalog as a whole: one bad entry means a broken content build.
    static Outcome<ContentCatalog> Parse(std::string_view text);

    const std::string& version() const { return version_; }
    const std::vector<CatalogEntry>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }

    const CatalogEntry* Find(std::string_view address) const;
    // Entries carrying the label, in catalog order.
    std::vector<const CatalogEntry*> WithLabel(std::string_view label) const;
    // Entries whose address is `key` or which carry `key` as a label, in catalog order.
    std::vector<const CatalogEntry*> Match(std::string_view key) const;

private:
    std::string version_;
    std::vector<CatalogEntry> entries_;
    std::map<std::string, size_t, std::less<>> byAddress_;
    std::map<std::string, std::vector<size_t>, std::less<>> byLabel_;
};

}  // namespace horde::engine
