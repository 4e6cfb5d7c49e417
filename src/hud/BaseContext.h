#pragma once
// The part the two kinds of display content share: a map of titles, one batched mesh, and the
// per-frame cycle that pushes the shown titles' quads, moves them to where their objects are and
// rebuilds the mesh.
//
// A context owns its titles and quads (the stores below); the title map, the mesh and the pools of
// the floating words only refer to them, for as long as the context lives.
#include <cstdint>
#include <memory>
#include <vector>

#include "hud/HUDRenderMesh.h"
#include "hud/HUDTitle.h"
#include "hud/HudFrame.h"
#include "hud/TitleMap.h"

namespace horde::hud {

class AtlasContext;

class BaseContext {
public:
    BaseContext() = default;
    virtual ~BaseContext();
    BaseContext(const BaseContext&) = delete;
    BaseContext& operator=(const BaseContext&) = delete;

    // False without an atlas context.
    bool Init(AtlasContext* atlasContext);

    // Fits a quad to a sprite; a negative size takes the sprite's own. An id that names no sprite
    // leaves the quad as it is.
    void RefreshVertex(HUDVertexInfo& v, int32_t spriteId, int32_t width, int32_t height) const;
    static void AlignCenter(HUDVertexInfo& v) { v.Offset = {static_cast<float>(-(v.Width / 2)), 0}; }

    // Push the shown titles' quads, reproject the shown titles, rebuild. Without a UI camera the
    // titles keep last frame's positions (the camera lookup has logged why).
    void UpdateMesh(const HudFrame& frame);
    const TitleMap<HUDTitle>& GetTitles() const { return m_titles; }
    HUDRenderMesh* mesh() { return m_mesh.get(); }
    bool AnyShown() const;

    virtual void Release();

protected:
    // The cycle with a context's own per-title step fused in: `step(id, title)` runs on every
    // title in map order and may hide it; a title still shown then has its quads pushed and is
    // reprojected. Each title only touches its own quads, so this leaves what running the step
    // over all titles and then the cycle would, in one pass over the quads instead of three.
    template <typename Step>
    void UpdateMeshWith(const HudFrame& frame, Step&& step) {
        if (!m_mesh) return;
        const bool project = BeginProjection(frame);
        bool anyShown = false;
        for (const auto& [id, title] : m_titles) {
            step(id, *title);
            if (!title->Show) continue;
            anyShown = true;
            for (HUDVertexInfo* v : title->VertexList) m_mesh->PushHUDVertex(v);
            if (project) SyncPosition(*title, *frame.battleCamera, *frame.uiCamera);
        }
        if (anyShown) m_mesh->SetMeshDirty();
        m_mesh->UpdateLogic();
    }
    // Opens the frame's projection cache; false without both cameras (titles keep their places).
    bool BeginProjection(const HudFrame& frame);
    HUDVertexInfo* NewVertex();
    void SyncPosition(HUDTitle& title, const engine::Camera& battle, const engine::Camera& ui);
    // Drops every reference the render pass holds to this context's mesh.
    void ForgetMeshInPass();

    // Where one followed object was found this frame and where its last anchor projected to.
    // Many titles follow one object (every number a monster takes floats over it), and within a
    // frame neither the object nor the cameras move, so each object is resolved and each anchor
    // projected once; the results are the very values the direct path computes.
    struct Projection {
        engine::ObjectId target{};
        uint32_t stamp = 0;  // the frame it was filled in
        bool alive = false;
        Vector3 position;  // the target's, when alive
        bool projected = false;
        Vector3 world, screen, anchor;
    };
    static constexpr size_t kProjectionCells = 1024;  // direct-mapped by the target's slot

    AtlasContext* m_atlasContext = nullptr;
    std::unique_ptr<HUDRenderMesh> m_mesh;
    std::vector<Projection> m_projection;
    uint32_t m_projectionStamp = 0;
    TitleMap<HUDTitle> m_titles;
    // Quads are made in blocks, so the ones made together sit together: the rebuild and the
    // per-frame walk read tens of thousands of them a frame, and scattered ones cost a cache miss
    // each. A block never moves, so the pointers handed out stay valid.
    static constexpr size_t kVertexBlock = 256;
    std::vector<std::unique_ptr<HUDVertexInfo[]>> m_vertexBlocks;
    size_t m_vertexCount = 0;
};

}  // namespace horde::hud
