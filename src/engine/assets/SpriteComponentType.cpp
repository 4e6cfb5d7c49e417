/*
 * Turns a template's JSON props into a SpriteRenderer through a factory registered with
 * ComponentTypes. Small readers check each prop's kind, count and range and throw BadSprite on a
 * mismatch, while the accepted values collect in a local settings object. Only when all of them
 * have passed is that object handed to the owner as a component. Textures come from a cache owned
 * by the factory's closure, so templates built through the same registration share them.
 */
#include "engine/assets/SpriteComponentType.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentTypes.h"
#include "engine/render/Image.h"
#include "engine/render/SpriteRenderer.h"

namespace horde::engine {

namespace {

using Json = nlohmann::json;

struct BadSprite : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Finiteness is tested after narrowing to float: 1e39 is a finite double but becomes infinite as a
// float, so it is refused here.
float Number(const Json& v, const char* what) {
    if (!v.is_number()) throw BadSprite(std::string("'") + what + "' is not a number");
    const float f = static_cast<float>(v.get<double>());
    if (!std::isfinite(f)) throw BadSprite(std::string("'") + what + "' is not a finite number");
    return f;
}

// A missing key leaves out untouched, so callers fill it with the defaults first. A present key
// must hold exactly count numbers.
void Numbers(const Json& p, const char* key, float* out, size_t count) {
    auto it = p.find(key);
    if (it == p.end()) return;
    if (!it->is_array() || it->size() != count)
        throw BadSprite(std::string("'") + key + "' needs " + std::to_string(count) + " numbers");
    for (size_t i = 0; i < count; ++i) out[i] = Number((*it)[i], key);
}

// Only a missing key gives the fallback; an explicit null is not a bool and throws.
bool Flag(const Json& p, const char* key, bool fallback) {
    auto it = p.find(key);
    if (it == p.end()) return fallback;
    if (!it->is_boolean()) throw BadSprite(std::string("'") + key + "' is not a bool");
    return it->get<bool>();
}

// Clamping first keeps the cast within 0..255, and adding 0.5 rounds to nearest: 0.5 gives 127.5,
// then 128, while 1 gives 255.5, cut to 255.
uint8_t Byte(float v) {
    const float scaled = std::clamp(v, 0.0f, 1.0f) * 255.0f;
    return static_cast<uint8_t>(scaled + 0.5f);
}

// A content-relative file name that stays inside the content folder.
std::filesystem::path Inside(const std::string& root, const std::string& name) {
    const std::filesystem::path relative(name);
    if (name.empty() || relative.is_absolute() || relative.has_root_name())
        throw BadSprite("'" + name + "' is not a name inside the content folder");
    // Compares whole path parts, so "a..b.png" passes while "a/../b.png" is refused even though it
    // would end up inside.
    for (const auto& part : relative)
        if (part == "..") throw BadSprite("'" + name + "' leaves the content folder");
    return std::filesystem::path(root) / relative;
}

using TextureCache = std::map<std::pair<std::string, bool>, std::shared_ptr<const Texture>>;

std::shared_ptr<const Texture> LoadTexture(TextureCache& cache, const std::string& root, const std::string& name,
                                           bool repeat) {
    // The repeat flag is stored in the texture, so it belongs to the key: one file used both ways
    // is read twice and gives two textures. A failed read throws before the emplace, so the next
    // request tries the file again.
    auto key = std::make_pair(name, repeat);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    FrameImage image;
    std::string error;
    if (!ReadPng(Inside(root, name).string(), image, error)) throw BadSprite(name + ": " + error);
    auto texture = std::make_shared<Texture>();
    texture->name = name;
    texture->width = image.width;
    texture->height = image.height;
    texture->pixels = std::move(image.pixels);
    texture->repeat = repeat;
    cache.emplace(key, texture);
    return texture;
}

}  // namespace

void RegisterSpriteRendererComponentType(std::string contentRoot) {
    // Held by shared_ptr so that copies of the closure below still use one cache.
    auto cache = std::make_shared<TextureCache>();
    ComponentTypes::Register(
        "SpriteRenderer", [root = std::move(contentRoot), cache](GameObject& owner, const Json& p) -> Component* {
            // Read before the component exists, so a refused template leaves nothing half made.
            SpriteRenderer settings;
            const bool repeat = Flag(p, "repeat", false);
            if (auto it = p.find("texture"); it != p.end() && !it->is_null()) {
                if (!it->is_string()) throw BadSprite("'texture' is not a text");
                settings.texture = LoadTexture(*cache, root, it->get<std::string>(), repeat);
            }
            // Starts from SpriteRenderer's own default, which stays when "size" is absent. Zero is
            // accepted.
            float size[2] = {settings.size.x, settings.size.y};
            Numbers(p, "size", size, 2);
            if (size[0] < 0 || size[1] < 0) throw BadSprite("'size' must not be negative");
            settings.size = {size[0], size[1]};
            float color[4] = {1, 1, 1, 1};
            Numbers(p, "color", color, 4);
            settings.color = {Byte(color[0]), Byte(color[1]), Byte(color[2]), Byte(color[3])};
            float uvMin[2] = {0, 0}, uvMax[2] = {1, 1};
            Numbers(p, "uvMin", uvMin, 2);
            Numbers(p, "uvMax", uvMax, 2);
            settings.uvMin = {uvMin[0], uvMin[1]};
            settings.uvMax = {uvMax[0], uvMax[1]};
            if (auto it = p.find("sortingOrder"); it != p.end()) {
                if (!it->is_number_integer() || !std::in_range<int32_t>(it->get<int64_t>()))
                    throw BadSprite("'sortingOrder' is not a 32-bit whole number");
                settings.sortingOrder = static_cast<int32_t>(it->get<int64_t>());
            }
            settings.flipX = Flag(p, "flipX", false);
            settings.flipY = Flag(p, "flipY", false);
            return owner.AddComponent<SpriteRenderer>(settings);
        });
}

}  // namespace horde::engine
