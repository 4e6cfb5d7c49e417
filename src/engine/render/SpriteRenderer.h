#pragma once
// A sprite on a scene object, as data: a texture (or none, drawn as a plain colour), the part of
// it the sprite shows, a tint, a draw order and a size in world units, centred on the object. Its
// renderer's material flashes, tints and fades it (RendererLook).
// The software rasteriser draws these through SceneSprites; other sprite sources (the battle's own
// presentation) can hand the same SpriteDraw records to the pipeline.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Renderer.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace horde::engine {

class Camera;
class World;

// Its draw order and material are those of every renderer (Renderer.h).
class SpriteRenderer final : public Cloneable<SpriteRenderer, Renderer> {
public:
    std::shared_ptr<const Texture> texture;
    Vector2 uvMin{0, 0};  // the sprite's area of the texture, texture coordinates
    Vector2 uvMax{1, 1};
    Color32 color;
    bool flipX = false;
    bool flipY = false;
    Vector2 size{1, 1};  // world units before the object's scale

    const char* TypeName() const override { return "SpriteRenderer"; }
};

// One sprite to draw: a world-space rectangle (corners in the order bottom-left, bottom-right,
// top-right, top-left) with the texture coordinates of those corners.
struct SpriteDraw {
    Vector3 corners[4];
    Vector2 uvs[4];
    Color32 color;
    uint8_t fill = 0;  // blend toward white (0..255) of what is drawn, after texturing
    const Texture* texture = nullptr;
    int32_t sortingOrder = 0;
    int32_t layer = 0;
};

// The draw's colour and flash: `base` under the renderer's look (Renderer.h).
void ShadeDraw(SpriteDraw& draw, Color base, const RendererLook& look);
Color ToColor(Color32 c);

// What the pipeline draws as scene geometry for a camera.
class SpriteSource {
public:
    virtual ~SpriteSource() = default;
    virtual void CollectSprites(const Camera& camera, std::vector<SpriteDraw>& out) = 0;
};

// Every enabled SpriteRenderer on an active object of the world, in hierarchy order.
class SceneSprites final : public SpriteSource {
public:
    explicit SceneSprites(World& world) : world_(world) {}
    void CollectSprites(const Camera& camera, std::vector<SpriteDraw>& out) override;

    static SpriteDraw ToDraw(const SpriteRenderer& renderer);

private:
    World& world_;
    std::vector<SpriteRenderer*> scratch_;
};

}  // namespace horde::engine
