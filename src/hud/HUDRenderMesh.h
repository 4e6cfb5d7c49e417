#pragma once
// One batched mesh of the head-up display: every quad of one kind of content, drawn in one draw
// with one material over the HUD atlas.
//
// Quads are pushed (appended, remembering their slot) and erased (their slot set to null); null
// slots are compacted once, at the next rebuild. The vertex arrays grow to exactly four vertices
// per quad when they grow, and are handed to the mesh object whole, so the mesh always carries
// the storage's vertex count: spare quads collapse onto the last real vertex (they draw nothing).
// Indices are rebuilt only when the storage changes size.
//
// Every rebuild writes the whole storage, spare quads included, so storage left at the peak of a
// burst (a crowd hit at once) would make every later frame pay for the burst. When the quads
// shown fall to a quarter of the storage or less, it is cut to twice what they need: halving
// again or doubling is needed before the next change, so a count that wavers allocates nothing.
//
// The rebuild writes the arrays in place in one pass over the quads (the compaction's new slot
// numbers included) and the mesh object reads them where they are. UpdateLogicPlain is the same
// rebuild done the plain way, an element at a time, compaction apart and copied into the mesh:
// the reference the fast one is tested against.
#include <cstdint>
#include <memory>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "foundation/containers/BetterList.h"
#include "hud/HUDVertexInfo.h"
#include "hud/HudAssets.h"

namespace horde::hud {

class HUDRenderMesh {
public:
    std::unique_ptr<engine::Mesh> RealMesh;  // made at the first rebuild
    std::unique_ptr<engine::Material> RealMaterial;
    BetterList<Vector3> Verts;
    BetterList<Vector2> Offset;  // second texture coordinate: per-corner pixel offsets
    BetterList<Vector2> Uvs;
    BetterList<Color32> Cols;
    BetterList<int32_t> Indices;
    BetterList<HUDVertexInfo*> SpriteVertex;  // the quads, borrowed from their titles; null after an erase
    int32_t AtlasId = 0;

    // The material: the HUD shader with the atlas texture as "_MainTex".
    void Init(std::shared_ptr<const Texture> texture, std::shared_ptr<const Shader> shader);

    // Appends the quad unless it already sits in its slot. Inline: the contexts call it for every
    // quad shown, every frame.
    void PushHUDVertex(HUDVertexInfo* v) {
        if (v == nullptr || Holds(v)) return;
        if (!SpriteVertex.Add(v)) return;
        v->Index = SpriteVertex.size() - 1;
        m_dirty = true;
    }
    // Nulls the quad's slot when it is there; otherwise nothing.
    void EraseHUDVertex(HUDVertexInfo* v);
    // The rebuild, when dirty.
    void UpdateLogic();
    // The same result by the plain path (see above).
    void UpdateLogicPlain();
    void Release();

    bool MeshDirty() const { return m_dirty; }
    void SetMeshDirty() { m_dirty = true; }
    int32_t indexRebuilds() const { return indexRebuilds_; }  // for tests and benchmarks

private:
    // The slot must hold this very quad: a stale index must neither hide nor erase another one.
    bool Holds(const HUDVertexInfo* v) const {
        return v->Index >= 0 && v->Index < SpriteVertex.size() && SpriteVertex.Get(v->Index) == v;
    }

    static constexpr int32_t kShrinkBelow = 4;  // the storage is cut when at most 1/4 of it is used
    static constexpr int32_t kShrinkTo = 2;     // to twice the vertices needed

    void Compact();
    // Cuts storage that far outgrew the v4 vertices needed (see above).
    void FitStorage(int32_t v4);
    void Rebuild(bool compact);
    void RebuildPlain();
    // Gives the mesh object its storage, made at the first rebuild: true when made or cleared.
    bool PrepareRealMesh(int32_t before, int32_t capacity, int32_t n);

    bool m_dirty = false;
    bool m_haveNullVertex = false;
    int32_t indexRebuilds_ = 0;
};

}  // namespace horde::hud
