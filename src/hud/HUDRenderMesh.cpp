#include "hud/HUDRenderMesh.h"

namespace horde::hud {

namespace {
bool Holds(const BetterList<HUDVertexInfo*>& list, const HUDVertexInfo* v) {
    // The slot must hold this very quad: a stale index must neither hide nor erase another one.
    return v->Index >= 0 && v->Index < list.size() && list.Get(v->Index) == v;
}

template <typename T>
void PadTo(BetterList<T>& list, int32_t size, T value) {
    while (list.size() < size) list.Add(value);
}
}  // namespace

void HUDRenderMesh::Init(std::shared_ptr<const Texture> texture, std::shared_ptr<const Shader> shader) {
    RealMaterial = std::make_unique<engine::Material>(std::move(shader));
    RealMaterial->SetTexture("_MainTex", std::move(texture));
}

void HUDRenderMesh::PushHUDVertex(HUDVertexInfo* v) {
    if (v == nullptr || Holds(SpriteVertex, v)) return;
    if (!SpriteVertex.Add(v)) return;
    v->Index = SpriteVertex.size() - 1;
    m_dirty = true;
}

void HUDRenderMesh::EraseHUDVertex(HUDVertexInfo* v) {
    if (v == nullptr || !Holds(SpriteVertex, v)) return;
    SpriteVertex.Set(v->Index, nullptr);
    v->Index = -1;
    m_dirty = true;
    m_haveNullVertex = true;
}

void HUDRenderMesh::UpdateLogic() {
    if (!m_dirty) return;
    m_dirty = false;
    if (m_haveNullVertex) {
        m_haveNullVertex = false;
        Compact();
    }
    Rebuild();
}

void HUDRenderMesh::Compact() {
    SpriteVertex.ClearNullItem();
    for (int32_t i = 0; i < SpriteVertex.size(); ++i) SpriteVertex.Get(i)->Index = i;
}

void HUDRenderMesh::Rebuild() {
    const int32_t before = Verts.size();
    const int32_t n = SpriteVertex.size();
    const int32_t v4 = 4 * n;

    Verts.CleanPreWrite(v4);
    Offset.CleanPreWrite(v4);
    Uvs.CleanPreWrite(v4);
    Cols.CleanPreWrite(v4);
    for (int32_t i = 0; i < n; ++i) {
        const HUDVertexInfo& q = *SpriteVertex.Get(i);
        const Vector2 corners[4] = {q.uv2RU, q.uv2RD, q.uv2LD, q.uv2LU};
        const Vector2 uvs[4] = {q.uvRU, q.uvRD, q.uvLD, q.uvLU};
        const Color32 cols[4] = {q.clrRU, q.clrRD, q.clrLD, q.clrLU};
        for (int c = 0; c < 4; ++c) {
            Verts.Add(q.WorldPos);
            Offset.Add(q.Move + (corners[c] + q.Offset) * q.Scale);
            Uvs.Add(uvs[c]);
            Cols.Add(cols[c]);
        }
    }

    const int32_t capacity = Verts.capacity();
    if (v4 > 0) {
        PadTo(Verts, capacity, Verts.Get(v4 - 1));
        PadTo(Offset, capacity, Offset.Get(v4 - 1));
        PadTo(Uvs, capacity, Uvs.Get(v4 - 1));
        PadTo(Cols, capacity, Cols.Get(v4 - 1));
    } else {
        // Nothing is handed over while the mesh is empty; the lists keep their size so that the
        // next rebuild does not take the storage for grown.
        PadTo(Verts, capacity, Vector3{});
        PadTo(Offset, capacity, Vector2{});
        PadTo(Uvs, capacity, Vector2{});
        PadTo(Cols, capacity, Color32{});
    }

    if (before != capacity) {
        ++indexRebuilds_;
        Indices.CleanPreWrite(v4 / 4 * 6);
        for (int32_t v = 0; v < v4; v += 4) {
            for (int32_t k : {v, v + 1, v + 2, v + 2, v + 3, v}) Indices.Add(k);
        }
        if (v4 > 0) {
            while (Indices.size() + 6 <= Indices.capacity()) {
                for (int k = 0; k < 6; ++k) Indices.Add(v4 - 1);
            }
        }
    }

    if (!RealMesh) {
        RealMesh = std::make_unique<engine::Mesh>();
        RealMesh->name = "hud_mesh";
        RealMesh->hideFlags = engine::HideFlags::DontSave;
        RealMesh->MarkDynamic();
        m_dirty = true;
    } else if (before != capacity || RealMesh->vertexCount() != capacity || n == 0) {
        RealMesh->Clear();
        m_dirty = true;
    }
    if (RealMesh && n > 0) {
        RealMesh->SetVertices(Verts.buffer());
        RealMesh->SetUVs(0, Uvs.buffer());
        RealMesh->SetUVs(1, Offset.buffer());
        RealMesh->SetColors(Cols.buffer());
        RealMesh->SetTriangles(Indices.buffer());
    }
}

void HUDRenderMesh::Release() {
    RealMesh.reset();
    RealMaterial.reset();
    Verts.Release();
    Offset.Release();
    Uvs.Release();
    Cols.Release();
    Indices.Release();
    SpriteVertex.Release();
    m_dirty = false;
    m_haveNullVertex = false;
}

}  // namespace horde::hud
