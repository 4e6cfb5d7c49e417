/*
 * Builds assets from a catalog entry and the bytes of a file. The Parse functions read the bytes
 * as a JSON object, create the asset and then fill in its fields. The helpers throw on malformed
 * input and Parse turns that into a Failure with a readable reason, so a half-filled asset is
 * never handed out. Absent props and absent material properties both read as one shared empty
 * object.
 */
#include "engine/assets/Asset.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/assets/ContentCatalog.h"
#include "engine/assets/ContentJson.h"

namespace horde::engine {

namespace {

// A malformed field of a structured asset file; reported as the load's error.
struct BadField : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct KindName {
    AssetKind kind;
    const char* name;
};
// Read in both directions, by AssetKindName and ParseAssetKind. A new kind needs a row here and a
// larger array size; a size larger than the row count would leave a null name for ParseAssetKind
// to compare with.
constexpr std::array<KindName, 11> kKindNames{{
    {AssetKind::Text, "text"},
    {AssetKind::Template, "template"},
    {AssetKind::SpriteAtlas, "spriteatlas"},
    {AssetKind::Sprite, "sprite"},
    {AssetKind::Texture, "texture"},
    {AssetKind::Material, "material"},
    {AssetKind::Audio, "audio"},
    {AssetKind::Video, "video"},
    {AssetKind::Font, "font"},
    {AssetKind::FontSprite, "fontsprite"},
    {AssetKind::Shader, "shader"},
}};

// Both slash styles count as separators. Only the last extension goes, and a leading dot is not
// taken for one: "ui/icon.sprite.json" gives "icon.sprite", while "ui/.theme" stays ".theme".
std::string NameOfFile(std::string_view file) {
    size_t slash = file.find_last_of("/\\");
    std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return std::string(base);
}

// Reads [x, y] or [x, y, ...] into `out`; throws on a malformed value so the caller reports it.
template <size_t N>
void ReadFloats(const nlohmann::json& d, const char* key, std::array<float, N>& out) {
    // A missing key leaves `out` untouched, so the values the caller put there act as the
    // defaults.
    auto it = d.find(key);
    if (it == d.end()) return;
    // The length must match exactly: a "pivot" of three numbers is refused, not cut short. An
    // element that is not a number makes get throw nlohmann's own type error.
    if (!it->is_array() || it->size() != N)
        throw BadField(std::string("\"") + key + "\" needs " + std::to_string(N) + " numbers");
    for (size_t i = 0; i < N; ++i) out[i] = (*it)[i].template get<float>();
}

nlohmann::json ParseJsonObject(const std::string& bytes) {
    nlohmann::json j = ParseContentJson(bytes);
    if (j.is_discarded() || !j.is_object())
        throw BadField("the file is not a JSON object");
    return j;
}

}  // namespace

const char* AssetKindName(AssetKind kind) {
    for (const auto& k : kKindNames)
        if (k.kind == kind) return k.name;
    return "unknown";
}

std::optional<AssetKind> ParseAssetKind(std::string_view name) {
    for (const auto& k : kKindNames)
        if (name == k.name) return k.kind;
    // An accepted alias only: AssetKindName reports such an asset as "template".
    if (name == "prefab") return AssetKind::Template;
    return std::nullopt;
}

Asset::Asset(AssetKind kind, const CatalogEntry& entry, std::string bytes)
    : kind_(kind),
      name_(NameOfFile(entry.file)),
      address_(entry.address),
      labels_(entry.labels),
      props_(entry.props),
      bytes_(std::move(bytes)) {}

Asset::~Asset() = default;

// Built on first use and kept until the program exits, so callers may hold the returned reference.
static const nlohmann::json& EmptyJsonObject() {
    static const nlohmann::json kEmpty = nlohmann::json::object();
    return kEmpty;
}

const nlohmann::json& Asset::props() const { return props_ ? *props_ : EmptyJsonObject(); }

double Asset::PropNumber(std::string_view key, double fallback) const {
    const nlohmann::json& props = this->props();
    auto it = props.find(key);
    if (it == props.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

int Asset::PropInt(std::string_view key, int fallback) const {
    double v = PropNumber(key, fallback);
    // Converting a NaN or an out-of-range double to int is undefined behaviour, hence this test
    // and the clamp below. For example 3e9 becomes 2147483647, and 2.9 is cut to 2.
    if (!std::isfinite(v)) return fallback;
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    return static_cast<int>(v < lo ? lo : v > hi ? hi : v);
}

// --- sprites ----------------------------------------------------------------------------------

SpriteAsset::SpriteAsset(const CatalogEntry& entry, std::string bytes) : Asset(AssetKind::Sprite, entry, std::move(bytes)) {}

// The base constructor first names the sprite after the atlas file, and SetName then replaces
// that. Labels and props are the atlas entry's too, and bytes() is empty because the sprite has no
// file of its own.
SpriteAsset::SpriteAsset(const CatalogEntry& atlasEntry, const nlohmann::json& description)
    : Asset(AssetKind::Sprite, atlasEntry, std::string()) {
    Read(description);
    auto name = description.find("name");
    if (name == description.end() || !name->is_string() || name->get<std::string>().empty())
        throw BadField("an atlas sprite has no \"name\"");
    SetName(name->get<std::string>());
}

// A field that is absent keeps its default: an empty rectangle, a pivot of 0.5, 0.5 and 100 pixels
// per unit. A field of the wrong type throws.
void SpriteAsset::Read(const nlohmann::json& d) {
    if (auto it = d.find("texture"); it != d.end()) texture_ = it->get<std::string>();
    std::array<float, 4> rect{0, 0, 0, 0};
    ReadFloats(d, "rect", rect);
    rect_ = {rect[0], rect[1], rect[2], rect[3]};
    std::array<float, 2> pivot{0.5f, 0.5f};
    ReadFloats(d, "pivot", pivot);
    pivotX_ = pivot[0];
    pivotY_ = pivot[1];
    if (auto it = d.find("pixelsPerUnit"); it != d.end()) pixelsPerUnit_ = it->get<float>();
}

Outcome<std::shared_ptr<SpriteAsset>> SpriteAsset::Parse(const CatalogEntry& entry, std::string bytes) {
    try {
        // The parse has to come before the bytes are moved into the asset, which leaves this
        // string unspecified. The other Parse functions keep the same order.
        nlohmann::json d = ParseJsonObject(bytes);
        auto s = std::make_shared<SpriteAsset>(entry, std::move(bytes));
        s->Read(d);
        return s;
    } catch (const std::exception& e) {  // nlohmann's type errors and BadField
        return Failure{std::string("bad sprite: ") + e.what()};
    }
}

Outcome<std::shared_ptr<SpriteAtlasAsset>> SpriteAtlasAsset::Parse(const CatalogEntry& entry, std::string bytes) {
    try {
        nlohmann::json d = ParseJsonObject(bytes);
        auto atlas = std::make_shared<SpriteAtlasAsset>(AssetKind::SpriteAtlas, entry, std::move(bytes));
        if (auto it = d.find("texture"); it != d.end()) atlas->texture_ = it->get<std::string>();
        if (auto it = d.find("sprites"); it != d.end()) {
            if (!it->is_array()) return Failure{"bad sprite atlas: \"sprites\" is not a list"};
            for (const auto& s : *it) {
                if (!s.is_object()) return Failure{"bad sprite atlas: a sprite is not an object"};
                // The constructor throws for a sprite that is malformed or has no name, so one bad
                // sprite fails the whole atlas.
                atlas->sprites_.push_back(std::make_shared<SpriteAsset>(entry, s));
            }
        }
        return atlas;
    } catch (const std::exception& e) {  // nlohmann's type errors and BadField
        return Failure{std::string("bad sprite atlas: ") + e.what()};
    }
}

// A linear search in file order; if two sprites share a name, the first one is returned.
std::shared_ptr<SpriteAsset> SpriteAtlasAsset::GetSprite(std::string_view name) const {
    for (const auto& s : sprites_)
        if (s->name() == name) return s;
    return nullptr;
}

// --- materials --------------------------------------------------------------------------------

const nlohmann::json& MaterialAsset::properties() const {
    return properties_ ? *properties_ : EmptyJsonObject();
}

Outcome<std::shared_ptr<MaterialAsset>> MaterialAsset::Parse(const CatalogEntry& entry, std::string bytes) {
    try {
        nlohmann::json d = ParseJsonObject(bytes);
        auto m = std::make_shared<MaterialAsset>(AssetKind::Material, entry, std::move(bytes));
        if (auto it = d.find("shader"); it != d.end()) m->shader_ = it->get<std::string>();
        if (auto it = d.find("keywords"); it != d.end()) m->keywords_ = it->get<std::vector<std::string>>();
        if (auto it = d.find("properties"); it != d.end()) {
            if (!it->is_object()) return Failure{"bad material: \"properties\" is not an object"};
            // Copies the subtree, since `d` is gone once this function returns.
            m->properties_ = std::make_unique<const nlohmann::json>(*it);
        }
        return m;
    } catch (const std::exception& e) {  // nlohmann's type errors and BadField
        return Failure{std::string("bad material: ") + e.what()};
    }
}

}  // namespace horde::engine
