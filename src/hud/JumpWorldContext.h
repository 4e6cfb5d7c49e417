#pragma once
// Floating numbers and words: each one a title laid out from glyph sprites in a centred row lifted
// by 2 pixels, animated by the named curves of its kind (alpha, scale, drift) and removed after
// the context's show time. Titles and quads are recycled through two pools.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "foundation/containers/BetterList.h"
#include "hud/BaseContext.h"
#include "hud/JumpWorldType.h"

namespace horde::hud {

struct SpriteConfig;
struct AnimationAttribute;

class JumpWorldContext final : public BaseContext {
public:
    static constexpr int32_t kTitlesMadeAhead = 10;
    static constexpr int32_t kQuadsMadeAhead = 20;

    bool Init(AtlasContext* atlasContext);

    // A floating number (kinds 1 to 4) or word, shown at the game clock `now`. A kind without
    // sprite settings shows nothing; so does the most negative int32, which has no magnitude.
    void ShowJumpWorld(JumpWorldType type, engine::Transform* target, int32_t number, float offsetY, float now);
    void ShowJumpWorld(JumpWorldType type, engine::Transform* target, std::string_view number, float offsetY, float now);

    // Expire and animate, cycle, hand the mesh to the render pass while it changes, then remove the
    // expired titles.
    void UpdateMesh(const HudFrame& frame);
    void Release() override;

    HUDJumpWorldTitle* GetHUDTitle();
    HUDVertexInfo* GetVertex();
    void BackHUDTitle(HUDJumpWorldTitle* t);
    void BackHUDVertex(HUDVertexInfo* v);
    // "0"-"9" -> 0-9, "+" 10, "-" 11, "K" 12, "M" 13, "." 14, else -1.
    static int32_t GetNumberSpriteId(char c);

    float ShowTime = 1.0f;
    int32_t TitleId = 0;
    size_t idleTitles() const { return m_titlePool.size(); }
    size_t idleQuads() const { return m_vertexPool.size(); }
    size_t titlesMade() const { return m_titleStore.size(); }
    size_t quadsMade() const { return m_vertexCount; }

private:
    HUDJumpWorldTitle* BeginTitle(JumpWorldType type, engine::Transform* target, float offsetY, float now);
    void AddQuad(HUDTitle& title, int32_t spriteId);
    void FinishTitle(HUDJumpWorldTitle* title);
    // One kind's settings, looked up once a frame, and the pose its curves gave for the last
    // start time asked: the words shown in one frame share their start, so a crowd of them
    // evaluates its curves once.
    struct KindPose {
        bool resolved = false;
        bool exists = false;
        const AnimationAttribute* curves = nullptr;
        bool posed = false;
        float beginTime = 0;
        uint8_t alpha = 0;
        float scale = 0;
        Vector2 move;
    };
    static constexpr int32_t kPosedKinds = 8;  // kinds below this are kept per frame
    // False when the title's kind has no settings (nothing animated).
    bool PlayAnimation(HUDJumpWorldTitle& title, const HudFrame& frame, KindPose& pose);
    KindPose& PoseOf(int32_t kind, KindPose (&poses)[kPosedKinds], KindPose& spare);
    HUDJumpWorldTitle* Jump(HUDTitle* t) const { return static_cast<HUDJumpWorldTitle*>(t); }  // every title here is one

    std::vector<std::unique_ptr<HUDJumpWorldTitle>> m_titleStore;
    std::vector<HUDJumpWorldTitle*> m_titlePool;
    std::vector<HUDVertexInfo*> m_vertexPool;
    BetterList<int32_t> m_tempNumb;
    // The titles that expired this frame, in map order, and their ids.
    std::vector<int32_t> m_invalidTitleId;
    std::vector<HUDTitle*> m_invalidTitles;
};

}  // namespace horde::hud
