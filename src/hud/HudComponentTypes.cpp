/*
 * Fills the display's components from the JSON properties of a content template. Small typed
 * readers fetch one property each: a missing key gives a default or an empty value, while a value
 * of the wrong type throws BadProperty. RegisterHudComponentTypes combines them in callbacks that
 * the engine's registry holds under each component's type name. File names pass through Inside
 * before anything is opened.
 */
#include "hud/HudComponentTypes.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentTypes.h"
#include "engine/render/Image.h"
#include "hud/AtlasManager.h"
#include "hud/HUDAnimation.h"
#include "hud/HUDBehaviour.h"

namespace horde::hud {

namespace {

using Json = nlohmann::json;

// Carries the message for a property that cannot be used. The readers throw it and nothing here
// catches it, so it leaves the registered callback.
struct BadProperty : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A null counts as absent here and gives an empty text; in Int, Float and the list readers a null
// is an error.
std::string Text(const Json& p, const char* key) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return {};
    if (!it->is_string()) throw BadProperty(std::string("'") + key + "' is not a text");
    return it->get<std::string>();
}

int32_t Int(const Json& p, const char* key, int32_t fallback) {
    auto it = p.find(key);
    if (it == p.end()) return fallback;
    // The value is read as 64 bits and range-checked before narrowing, so 3000000000 is refused
    // instead of wrapping. A number written as 1.0 is refused too, because JSON stores it as
    // floating point.
    if (!it->is_number_integer() || !std::in_range<int32_t>(it->get<int64_t>()))
        throw BadProperty(std::string("'") + key + "' is not a 32-bit whole number");
    return static_cast<int32_t>(it->get<int64_t>());
}

float Float(const Json& v, const char* what) {
    // Whole numbers pass as well, so a curve key may be written [0, 1].
    if (!v.is_number() || !std::isfinite(v.get<double>())) throw BadProperty(std::string(what) + " is not a finite number");
    return static_cast<float>(v.get<double>());
}

std::vector<std::string> Texts(const Json& p, const char* key) {
    std::vector<std::string> out;
    auto it = p.find(key);
    if (it == p.end()) return out;
    if (!it->is_array()) throw BadProperty(std::string("'") + key + "' is not a list");
    for (const Json& v : *it) {
        if (!v.is_string()) throw BadProperty(std::string("'") + key + "' holds something other than texts");
        out.push_back(v.get<std::string>());
    }
    return out;
}

// One bad entry rejects the whole list; nothing is skipped, so positions in the result match those
// in the content.
std::vector<int32_t> Ints(const Json& p, const char* key) {
    std::vector<int32_t> out;
    auto it = p.find(key);
    if (it == p.end()) return out;
    if (!it->is_array()) throw BadProperty(std::string("'") + key + "' is not a list");
    for (const Json& v : *it) {
        if (!v.is_number_integer() || !std::in_range<int32_t>(v.get<int64_t>()))
            throw BadProperty(std::string("'") + key + "' holds something other than 32-bit whole numbers");
        out.push_back(static_cast<int32_t>(v.get<int64_t>()));
    }
    return out;
}

// A content-relative file name that stays inside the content folder.
std::filesystem::path Inside(const std::string& root, const std::string& name) {
    const std::filesystem::path relative(name);
    // On Windows a name such as "C:atlas.png" is not absolute, yet joining it would replace the
    // root; has_root_name catches that.
    if (name.empty() || relative.is_absolute() || relative.has_root_name())
        throw BadProperty("'" + name + "' is not a name inside the content folder");
    // Whole path parts are compared, so "a..b.png" passes while "x/../b.png" is refused even
    // though it would end up inside the folder.
    for (const auto& part : relative) {
        if (part == "..") throw BadProperty("'" + name + "' leaves the content folder");
    }
    return std::filesystem::path(root) / relative;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BadProperty("cannot read '" + path.string() + "'");
    // The stream-buffer iterators copy raw bytes without skipping white space, which formatted
    // reading would do. An empty file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the sprite name and size of one bar part. SpriteId is not set here; only the name comes
// from the content.
SpriteConfig Bar(const Json& p, const char* key) {
    SpriteConfig c;
    auto it = p.find(key);
    if (it == p.end()) return c;
    if (!it->is_object()) throw BadProperty(std::string("'") + key + "' is not an object");
    c.SpriteName = Text(*it, "sprite");
    c.Width = Int(*it, "width", 0);
    c.Height = Int(*it, "height", 0);
    return c;
}

// A missing curve comes back without keys. Keys are added in the order the content lists them.
AnimationCurve Curve(const Json& p, const char* key) {
    AnimationCurve curve;
    auto it = p.find(key);
    if (it == p.end()) return curve;
    if (!it->is_array()) throw BadProperty(std::string("'") + key + "' is not a list of [time, value] keys");
    for (const Json& k : *it) {
        if (!k.is_array() || k.size() != 2) throw BadProperty(std::string("a key of '") + key + "' is not [time, value]");
        curve.AddKey({Float(k[0], "a key time"), Float(k[1], "a key value")});
    }
    return curve;
}

AnimationAttribute Attribute(const Json& p) {
    if (!p.is_object()) throw BadProperty("an animation is not an object");
    // C++20 requires designated initialisers in declaration order, so a curve added here must
    // follow the field order of AnimationAttribute.
    return {.name = Text(p, "name"),
            .AlphaCurve = Curve(p, "alpha"),
            .ScaleCurve = Curve(p, "scale"),
            .MoveXCurve = Curve(p, "moveX"),
            .MoveYCurve = Curve(p, "moveY")};
}

}  // namespace

// The callback keeps its own copy of contentRoot, because it can run long after this call has
// returned.
void RegisterHudComponentTypes(std::string contentRoot) {
    engine::ComponentTypes::Register<AtlasManager>(
        "AtlasManager", [root = contentRoot](AtlasManager& m, const Json& p) {
            // Fields are assigned as they are read, so a later bad property leaves the earlier
            // ones already set on the component.
            if (const std::string config = Text(p, "config"); !config.empty()) m.AtlasConfig = ReadBytes(Inside(root, config));
            if (const std::string texture = Text(p, "texture"); !texture.empty()) {
                engine::FrameImage image;
                std::string error;
                if (!engine::ReadPng(Inside(root, texture).string(), image, error)) throw BadProperty(texture + ": " + error);
                auto tex = std::make_shared<Texture>();
                tex->name = texture;
                tex->width = image.width;
                tex->height = image.height;
                // The decoded pixels are moved, not copied; image is not used after this.
                tex->pixels = std::move(image.pixels);
                // Assigned only once decoding has succeeded, so a failed read leaves AtlasPng as
                // it was.
                m.AtlasPng = std::move(tex);
            }
            // The HUD shader places corners by screen-pixel offsets from their anchor.
            m.HudSprite = std::make_shared<Shader>(
                Shader{.name = p.contains("shader") ? Text(p, "shader") : "HUD/Sprite", .vertexMode = engine::ShaderVertexMode::ScreenOffset});
            m.BloodBk = Bar(p, "bloodBk");
            m.BloodRed = Bar(p, "bloodRed");
            m.BloodBlue = Bar(p, "bloodBlue");
            if (auto words = p.find("words"); words != p.end()) {
                if (!words->is_array()) throw BadProperty("'words' is not a list");
                for (const Json& w : *words) {
                    if (!w.is_object()) throw BadProperty("a word setting is not an object");
                    SpriteConfig c;
                    // Both enums have int32_t as their underlying type, so any number that Int
                    // accepts is a valid value even without a named enumerator. A missing kind
                    // becomes 0, NONE.
                    c.JPType = static_cast<JumpWorldType>(Int(w, "kind", 0));
                    c.JPSpriteType = static_cast<JumpWorldSpriteType>(Int(w, "spriteType", 0));
                    c.SpriteName = Text(w, "sprite");
                    c.HeadSpriteNames = Texts(w, "heads");
                    c.HeadIDs = Ints(w, "headIds");
                    c.AnimationName = Text(w, "animation");
                    // Word settings are appended in content order to whatever the list already
                    // holds.
                    m.JumpWord.push_back(std::move(c));
                }
            }
        });
    engine::ComponentTypes::Register<HUDAnimation>("HUDAnimation", [](HUDAnimation& a, const Json& p) {
        // Without a "time" key the component keeps the AnimationTime it was built with; the same
        // goes for DefaultAnimation below.
        if (auto t = p.find("time"); t != p.end()) a.AnimationTime = Float(*t, "'time'");
        if (auto d = p.find("default"); d != p.end()) a.DefaultAnimation = Attribute(*d);
        if (auto list = p.find("animations"); list != p.end()) {
            if (!list->is_array()) throw BadProperty("'animations' is not a list");
            for (const Json& e : *list) a.AnimationAttributes.push_back(Attribute(e));
        }
    });
    // This component has no properties to read, so it is registered without a callback.
    engine::ComponentTypes::Register<HUDBehaviour>("HUDBehaviour");
}

}  // namespace horde::hud
