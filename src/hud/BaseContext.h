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
    HUDVertexInfo* NewVertex();
    void SyncPosition(HUDTitle& title, const engine::Camera& battle, const engine::Camera& ui);
    // Drops every reference the render pass holds to this context's mesh.
    void ForgetMeshInPass();

    AtlasContext* m_atlasContext = nullptr;
    std::unique_ptr<HUDRenderMesh> m_mesh;
    TitleMap<HUDTitle> m_titles;
    std::vector<std::unique_ptr<HUDVertexInfo>> m_vertexStore;
};

}  // namespace horde::hud
