#pragma once
// Loaded assets: what a load operation hands out. Every asset keeps the bytes of its file, its
// address, its labels and the free-form "props" of its catalog entry; the kinds whose file is a
// structured description (template, sprite atlas, sprite, material) also expose what they parsed.
//
// Assets are shared: every load of one address while it stays loaded yields the same object. The
// asset system drops its reference when the last operation holding it is released; a caller that
// keeps the shared pointer longer keeps a valid (if no longer catalogued) object.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/assets/Outcome.h"

namespace horde::engine {

struct CatalogEntry;

enum class AssetKind : uint8_t {
    Text,         // "text": a text asset; the bytes are the text (scripts, tables, binary configs)
    Template,     // "template" (or "prefab"): a scene-object tree, see TemplateAsset.h
    SpriteAtlas,  // "spriteatlas"
    Sprite,       // "sprite"
    Texture,      // "texture"
    Material,     // "material"
    Audio,        // "audio"
    Video,        // "video"
    Font,         // "font": a signed-distance-field font asset
    FontSprite,   // "fontsprite": a sprite asset of the text renderer
    Shader,       // "shader"
};

// The catalog's name of a kind ("text", "template", ...).
const char* AssetKindName(AssetKind kind);
// Accepts the catalog names above; nullopt for anything else.
std::optional<AssetKind> ParseAssetKind(std::string_view name);

class Asset {
public:
    Asset(AssetKind kind, const CatalogEntry& entry, std::string bytes);
    virtual ~Asset();
    Asset(const Asset&) = delete;
    Asset& operator=(const Asset&) = delete;

    AssetKind kind() const { return kind_; }
    // The file name without its last extension: "Lua/Battle/Main.lua.txt" is "Main.lua".
    const std::string& name() const { return name_; }
    const std::string& address() const { return address_; }
    const std::vector<std::string>& labels() const { return labels_; }
    // An empty object when the entry gives none.
    const nlohmann::json& props() const;

    std::span<const uint8_t> bytes() const {
        return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
    }
    std::string_view text() const { return bytes_; }
    size_t size() const { return bytes_.size(); }

protected:
    // Reads an optional number of the entry's props; a missing or non-numeric value is `fallback`.
    double PropNumber(std::string_view key, double fallback) const;
    int PropInt(std::string_view key, int fallback) const;
    // Overrides the name; sprites of an atlas are named by the atlas, not by a file.
    void SetName(std::string name) { name_ = std::move(name); }

private:
    AssetKind kind_;
    std::string name_;
    std::string address_;
    std::vector<std::string> labels_;
    // Held by pointer so that this header needs only the library's forward declarations: it is
    // included by most of the engine, and the full header is the costliest one to compile.
    std::shared_ptr<const nlohmann::json> props_;  // shared with the catalog entry
    std::string bytes_;
};

class TextAsset final : public Asset {
public:
    using Asset::Asset;
};

struct SpriteRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const SpriteRect&) const = default;
};

// A sprite: a rectangle of a texture. Its file is {"texture": address, "rect": [x, y, w, h],
// "pivot": [x, y], "pixelsPerUnit": n}, every field optional.
class SpriteAsset final : public Asset {
public:
    SpriteAsset(const CatalogEntry& entry, std::string bytes);
    // A sprite of an atlas, carrying the atlas's address; named by the description's "name".
    // Throws std::exception on a malformed description (SpriteAtlasAsset::Parse reports it).
    SpriteAsset(const CatalogEntry& atlasEntry, const nlohmann::json& description);

    static Outcome<std::shared_ptr<SpriteAsset>> Parse(const CatalogEntry& entry, std::string bytes);

    const std::string& texture() const { return texture_; }
    SpriteRect rect() const { return rect_; }
    float pivotX() const { return pivotX_; }
    float pivotY() const { return pivotY_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }

private:
    void Read(const nlohmann::json& d);  // throws nlohmann::json::exception on a malformed field

    std::string texture_;
    SpriteRect rect_;
    float pivotX_ = 0.5f, pivotY_ = 0.5f;
    float pixelsPerUnit_ = 100;
};

// Sprites packed in one texture. Its file is {"texture": address, "sprites": [sprite, ...]} where
// each sprite is a sprite description (see SpriteAsset) with a "name".
class SpriteAtlasAsset final : public Asset {
public:
    using Asset::Asset;
    static Outcome<std::shared_ptr<SpriteAtlasAsset>> Parse(const CatalogEntry& entry, std::string bytes);

    const std::string& texture() const { return texture_; }
    const std::vector<std::shared_ptr<SpriteAsset>>& sprites() const { return sprites_; }
    int spriteCount() const { return static_cast<int>(sprites_.size()); }
    // Null when the atlas has no sprite of that name.
    std::shared_ptr<SpriteAsset> GetSprite(std::string_view name) const;

private:
    std::string texture_;
    std::vector<std::shared_ptr<SpriteAsset>> sprites_;
};

// A texture: the image file's bytes; width and height come from the entry's props.
class TextureAsset final : public Asset {
public:
    using Asset::Asset;
    int width() const { return PropInt("width", 0); }
    int height() const { return PropInt("height", 0); }
};

// A material. Its file is {"shader": name, "keywords": [text, ...], "properties": {...}}.
class MaterialAsset final : public Asset {
public:
    using Asset::Asset;
    static Outcome<std::shared_ptr<MaterialAsset>> Parse(const CatalogEntry& entry, std::string bytes);

    const std::string& shader() const { return shader_; }
    const std::vector<std::string>& keywords() const { return keywords_; }
    // An empty object when the file gives none.
    const nlohmann::json& properties() const;

private:
    std::string shader_;
    std::vector<std::string> keywords_;
    std::unique_ptr<const nlohmann::json> properties_;
};

// Audio and video clips: the file's bytes; the length (seconds) and format come from the props.
class AudioAsset final : public Asset {
public:
    using Asset::Asset;
    float length() const { return static_cast<float>(PropNumber("length", 0)); }
    int frequency() const { return PropInt("frequency", 0); }
    int channels() const { return PropInt("channels", 0); }
};

class VideoAsset final : public Asset {
public:
    using Asset::Asset;
    float length() const { return static_cast<float>(PropNumber("length", 0)); }
};

class FontAsset final : public Asset {
public:
    using Asset::Asset;
};

class FontSpriteAsset final : public Asset {
public:
    using Asset::Asset;
};

class ShaderAsset final : public Asset {
public:
    using Asset::Asset;
    std::string_view source() const { return text(); }
};

}  // namespace horde::engine
