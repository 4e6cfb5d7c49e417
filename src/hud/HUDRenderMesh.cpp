/*
 * Turns a list of quads into the vertex, texture coordinate, colour and index arrays of one mesh.
 * Pushing and erasing only change the slot list and set flags; the next update drops the empty
 * slots, fits the storage, writes four vertices per quad, pads to capacity and hands the arrays to
 * the mesh. After a rebuild the vertex lists' size equals their capacity, and the next rebuild
 * compares the two to notice that the storage changed.
 */
#include "hud/HUDRenderMesh.h"

#include <algorithm>

namespace horde::hud {

namespace {
// The value is taken by copy, so it stays intact even when it came from the list being appended
// to.
template <typename T>
void PadTo(BetterList<T>& list, int32_t size, T value) {
    while (list.size() < size) list.Add(value);
}
}  // namespace

void HUDRenderMesh::Init(std::shared_ptr<const Texture> texture, std::shared_ptr<const Shader> shader) {
    RealMaterial = std::make_unique<engine::Material>(std::move(shader));
    RealMaterial->SetTexture("_MainTex", std::move(texture));
}

void HUDRenderMesh::EraseHUDVertex(HUDVertexInfo* v) {
    if (v == nullptr || !Holds(v)) return;
    // The slot is nulled rather than removed, so the other quads keep their slot numbers until
    // compaction. Index -1 lets this quad be pushed again, at the end of the list.
    SpriteVertex.Set(v->Index, nullptr);
    v->Index = -1;
    m_dirty = true;
    m_haveNullVertex = true;
}

void HUDRenderMesh::UpdateLogic() {
    if (!m_dirty) return;
    // Cleared before the rebuild, because Rebuild sets it again when the mesh was made or cleared,
    // and that must last until the next update.
    m_dirty = false;
    const bool compact = m_haveNullVertex;
    m_haveNullVertex = false;
    Rebuild(compact);
}

void HUDRenderMesh::UpdateLogicPlain() {
    if (!m_dirty) return;
    m_dirty = false;
    if (m_haveNullVertex) {
        m_haveNullVertex = false;
        Compact();
    }
    RebuildPlain();
}

void HUDRenderMesh::Compact() {
    SpriteVertex.ClearNullItem();
    // RebuildPlain does not write Index, so it is set here; otherwise the next push would append a
    // moved quad a second time.
    for (int32_t i = 0; i < SpriteVertex.size(); ++i) SpriteVertex.Get(i)->Index = i;
}

bool HUDRenderMesh::PrepareRealMesh(int32_t before, int32_t capacity, int32_t n) {
    if (!RealMesh) {
        RealMesh = std::make_unique<engine::Mesh>();
        RealMesh->name = "hud_mesh";
        RealMesh->hideFlags = engine::HideFlags::DontSave;
        RealMesh->MarkDynamic();
        return true;
    }
    // An empty list clears the mesh here because the callers hand over nothing when n is 0, which
    // would leave the old quads in it.
    if (before != capacity || RealMesh->vertexCount() != capacity || n == 0) {
        RealMesh->Clear();
        return true;
    }
    return false;
}

namespace {
// The triangle list of v4 / 4 quads, two triangles each, with the storage's spare whole triangle
// pairs collapsed onto the last vertex.
void WriteIndices(BetterList<int32_t>& indices, int32_t v4) {
    indices.CleanPreWrite(v4 / 4 * 6);
    int32_t* out = indices.buffer().data();
    int32_t size = 0;
    for (int32_t v = 0; v < v4; v += 4, size += 6) {
        // Corners run RU, RD, LD, LU, so the two triangles share the RU-LD diagonal; the second
        // quad gets 4, 5, 6, 6, 7, 4.
        out[size] = v;
        out[size + 1] = v + 1;
        out[size + 2] = v + 2;
        out[size + 3] = v + 2;
        out[size + 4] = v + 3;
        out[size + 5] = v;
    }
    if (v4 > 0) {
        // Rounded down to whole triangle pairs: a capacity of 32 with 12 written leaves 20, so 18
        // are filled and 2 stay outside the count.
        const int32_t spare = (indices.capacity() - size) / 6 * 6;
        std::fill(out + size, out + size + spare, v4 - 1);
        size += spare;
    }
    indices.SetCount(size);
}

// The list's whole storage as contents: [from, capacity) filled with `value`.
template <typename T>
void FillTail(BetterList<T>& list, int32_t from, T value) {
    std::span<T> all = list.buffer();
    std::fill(all.begin() + from, all.end(), value);
    list.SetCount(list.capacity());
}
}  // namespace

void HUDRenderMesh::FitStorage(int32_t v4) {
    // With a capacity of 160 vertices, needing 40 cuts it to 80, while needing 44 leaves it alone.
    // Needing 0 keeps the storage.
    if (v4 <= 0 || v4 > Verts.capacity() / kShrinkBelow) return;
    const int32_t keep = kShrinkTo * v4;
    Verts.Release();
    Verts.PreAllocate(keep);
    Offset.Release();
    Offset.PreAllocate(keep);
    Uvs.Release();
    Uvs.PreAllocate(keep);
    Cols.Release();
    Cols.PreAllocate(keep);
    // The index storage keeps its six indices for every four vertices, so the spare ones still
    // collapse onto the last vertex.
    Indices.Release();
    Indices.PreAllocate(keep / 4 * 6);
}

void HUDRenderMesh::Rebuild(bool compact) {
    // Compaction moves only the pointers here; the quads learn their new slots in the pass below,
    // which reads each of them anyway.
    if (compact) SpriteVertex.ClearNullItem();
    // Read before FitStorage and CleanPreWrite touch the list: it is the capacity the previous
    // rebuild filled.
    const int32_t before = Verts.size();
    const int32_t n = SpriteVertex.size();
    const int32_t v4 = 4 * n;
    FitStorage(v4);

    Verts.CleanPreWrite(v4);
    Offset.CleanPreWrite(v4);
    Uvs.CleanPreWrite(v4);
    Cols.CleanPreWrite(v4);
    // Pointers are taken after the sizing above, which may move the storage; nothing from here to
    // the handover reallocates it.
    Vector3* verts = Verts.buffer().data();
    Vector2* offs = Offset.buffer().data();
    Vector2* uvs = Uvs.buffer().data();
    Color32* cols = Cols.buffer().data();
    HUDVertexInfo* const* quads = SpriteVertex.buffer().data();
    for (int32_t i = 0; i < n; ++i) {
        HUDVertexInfo& q = *quads[i];
        if (compact) q.Index = i;
        // Read before any write: the arrays' stores could otherwise make every field be read again.
        const Vector3 pos = q.WorldPos;
        const Vector2 move = q.Move, offset = q.Offset;
        const float scale = q.Scale;
        const Vector2 c0 = q.uv2RU, c1 = q.uv2RD, c2 = q.uv2LD, c3 = q.uv2LU;
        const Vector2 t0 = q.uvRU, t1 = q.uvRD, t2 = q.uvLD, t3 = q.uvLU;
        const Color32 k0 = q.clrRU, k1 = q.clrRD, k2 = q.clrLD, k3 = q.clrLU;
        const int32_t k = 4 * i;
        // The four corners share one position and are told apart by their offsets: on one axis,
        // Move 10, corner 4, Offset 1 and Scale 2 give 10 + (4 + 1) * 2 = 20.
        verts[k] = verts[k + 1] = verts[k + 2] = verts[k + 3] = pos;
        // Move + (corner + Offset) * Scale, as the plain path computes it.
        offs[k] = move + (c0 + offset) * scale;
        offs[k + 1] = move + (c1 + offset) * scale;
        offs[k + 2] = move + (c2 + offset) * scale;
        offs[k + 3] = move + (c3 + offset) * scale;
        uvs[k] = t0;
        uvs[k + 1] = t1;
        uvs[k + 2] = t2;
        uvs[k + 3] = t3;
        cols[k] = k0;
        cols[k + 1] = k1;
        cols[k + 2] = k2;
        cols[k + 3] = k3;
    }

    const int32_t capacity = Verts.capacity();
    if (v4 > 0) {
        // With 40 real vertices in storage for 80, entries 40 to 79 repeat vertex 39 and the size
        // becomes 80.
        FillTail(Verts, v4, verts[v4 - 1]);
        FillTail(Offset, v4, offs[v4 - 1]);
        FillTail(Uvs, v4, uvs[v4 - 1]);
        FillTail(Cols, v4, cols[v4 - 1]);
    } else {
        // Nothing is handed over while the mesh is empty; the lists keep their size so that the
        // next rebuild does not take the storage for grown.
        FillTail(Verts, 0, Vector3{});
        FillTail(Offset, 0, Vector2{});
        FillTail(Uvs, 0, Vector2{});
        FillTail(Cols, 0, Color32{});
    }

    if (before != capacity) {
        ++indexRebuilds_;
        WriteIndices(Indices, v4);
    }

    // Comes before the handover, since clearing afterwards would discard the new arrays.
    if (PrepareRealMesh(before, capacity, n)) m_dirty = true;
    if (n > 0) {
        RealMesh->ShareVertices(Verts.buffer());
        RealMesh->ShareUVs(0, Uvs.buffer());
        RealMesh->ShareUVs(1, Offset.buffer());
        RealMesh->ShareColors(Cols.buffer());
        RealMesh->ShareTriangles(Indices.buffer());
    }
}

void HUDRenderMesh::RebuildPlain() {
    const int32_t before = Verts.size();
    const int32_t n = SpriteVertex.size();
    const int32_t v4 = 4 * n;
    FitStorage(v4);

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
        // Padding stops at the capacity read above, so these additions do not grow the lists.
        PadTo(Verts, capacity, Verts.Get(v4 - 1));
        PadTo(Offset, capacity, Offset.Get(v4 - 1));
        PadTo(Uvs, capacity, Uvs.Get(v4 - 1));
        PadTo(Cols, capacity, Cols.Get(v4 - 1));
    } else {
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
            // Stops before a partial group of six, matching the rounding in WriteIndices.
            while (Indices.size() + 6 <= Indices.capacity()) {
                for (int k = 0; k < 6; ++k) Indices.Add(v4 - 1);
            }
        }
    }

    if (PrepareRealMesh(before, capacity, n)) m_dirty = true;
    if (n > 0) {
        RealMesh->SetVertices(Verts.buffer());
        RealMesh->SetUVs(0, Uvs.buffer());
        RealMesh->SetUVs(1, Offset.buffer());
        RealMesh->SetColors(Cols.buffer());
        RealMesh->SetTriangles(Indices.buffer());
    }
}

void HUDRenderMesh::Release() {
    // The mesh goes first, because after a Rebuild it still reads the arrays released below.
    RealMesh.reset();
    RealMaterial.reset();
    Verts.Release();
    Offset.Release();
    Uvs.Release();
    Cols.Release();
    Indices.Release();
    // The quads are borrowed and keep their old Index; Holds rejects it against the emptied list.
    SpriteVertex.Release();
    m_dirty = false;
    m_haveNullVertex = false;
}

}  // namespace horde::hud
