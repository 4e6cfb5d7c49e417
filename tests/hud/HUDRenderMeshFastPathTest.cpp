// The in-place rebuild against the plain one: two meshes driven through the same pushes, erases,
// quad edits and rebuilds, over twin quads, must hand over the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "hud/HUDRenderMesh.h"

using namespace horde::hud;

namespace {

template <typename T>
bool SameBytes(std::span<const T> a, std::span<const T> b) {
    // Comparing raw bytes makes 0.0 and -0.0 differ, and a NaN equal to the same NaN, where ==
    // would say the opposite in both cases. Empty spans are settled before memcmp, since their
    // data pointer may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size_bytes()) == 0);
}

// An ASSERT that fails here leaves this helper but not the test that called it, so the caller has
// to look at HasFatalFailure() afterwards. Sizes are compared before the loops, because the slot
// loop runs to the fast mesh's size and reads both meshes with it.
void ExpectSameMesh(const HUDRenderMesh& fast, const HUDRenderMesh& plain, const std::vector<HUDVertexInfo>& fastQuads,
                    const std::vector<HUDVertexInfo>& plainQuads, int step) {
    ASSERT_EQ(fast.MeshDirty(), plain.MeshDirty()) << step;
    ASSERT_EQ(fast.indexRebuilds(), plain.indexRebuilds()) << step;
    ASSERT_EQ(fast.Verts.capacity(), plain.Verts.capacity()) << step;
    ASSERT_EQ(fast.Indices.size(), plain.Indices.size()) << step;
    ASSERT_EQ(fast.SpriteVertex.size(), plain.SpriteVertex.size()) << step;
    for (int32_t i = 0; i < fast.SpriteVertex.size(); ++i) {
        const HUDVertexInfo* f = fast.SpriteVertex.Get(i);
        const HUDVertexInfo* p = plain.SpriteVertex.Get(i);
        ASSERT_EQ(f == nullptr, p == nullptr) << step;
        if (f) {
            // The two meshes point into different vectors, so raw addresses can't be compared. The
            // distance from the start of its own vector gives the quad's number: if slot 3 holds
            // quad 17 in one mesh, it must hold quad 17 in the other.
            ASSERT_EQ(f - fastQuads.data(), p - plainQuads.data()) << step << " slot " << i;
        }
    }
    for (size_t i = 0; i < fastQuads.size(); ++i) ASSERT_EQ(fastQuads[i].Index, plainQuads[i].Index) << step << " quad " << i;
    ASSERT_EQ(static_cast<bool>(fast.RealMesh), static_cast<bool>(plain.RealMesh)) << step;
    if (!fast.RealMesh) return;
    const horde::engine::Mesh& a = *fast.RealMesh;
    const horde::engine::Mesh& b = *plain.RealMesh;
    EXPECT_TRUE(SameBytes(a.vertices(), b.vertices())) << step;
    EXPECT_TRUE(SameBytes(a.uv(0), b.uv(0))) << step;
    EXPECT_TRUE(SameBytes(a.uv(1), b.uv(1))) << step;
    EXPECT_TRUE(SameBytes(a.colors(), b.colors())) << step;
    EXPECT_TRUE(SameBytes(a.triangles(), b.triangles())) << step;
}

// Values whose sums and products round, so a reordered expression would show in the bits.
void Scramble(HUDVertexInfo& q, std::mt19937& rng) {
    std::uniform_real_distribution<float> any(-1000.0f, 1000.0f);
    q.WorldPos = {any(rng) / 7, any(rng) / 3, any(rng) / 11};
    q.Move = {any(rng) / 13, any(rng) / 17};
    q.Offset = {any(rng) / 19, 2};
    q.Scale = any(rng) / 23;
    const float w = any(rng) / 29, h = any(rng) / 31;
    q.uv2RU = {w, 0};
    q.uv2RD = {w, h};
    q.uv2LD = {0, h};
    q.uv2LU = {0, 0};
    q.uvRU = {any(rng), any(rng)};
    q.uvRD = {any(rng), any(rng)};
    q.uvLD = {any(rng), any(rng)};
    q.uvLU = {any(rng), any(rng)};
    q.SetColor({static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
}

}  // namespace

TEST(HUDRenderMeshFastPath, AgreesWithThePlainRebuildThroughGrowthShrinkingAndEmptyFrames) {
    constexpr size_t kQuads = 300;
    std::vector<HUDVertexInfo> fastQuads(kQuads), plainQuads(kQuads);
    HUDRenderMesh fast, plain;
    std::mt19937 rng(7);
    int32_t peak = 0, smallest = 1 << 30;
    // 480 steps at 80 to a phase give phases 0 to 5. Both meshes get a single update per step, so
    // the comparison also sees them while they are still dirty after an update.
    for (int step = 0; step < 480; ++step) {
        // Phases: grow, churn, drain to a few (the storage is cut), drain to empty, stay empty, grow again.
        const int phase = step / 80;
        const int ops = static_cast<int>(rng() % 40);
        for (int op = 0; op < ops; ++op) {
            const size_t i = rng() % kQuads;
            // Nothing is pushed here in phases 2 to 4; phase 1 pushes half the time, phases 0 and
            // 5 three times in four. An erase may hit a quad that isn't in the mesh, and must then
            // leave both meshes alike.
            const bool push = phase >= 2 && phase <= 4 ? false : phase == 1 ? rng() % 2 == 0 : rng() % 4 != 0;
            if (push) {
                Scramble(fastQuads[i], rng);
                const int32_t index = fastQuads[i].Index;
                plainQuads[i] = fastQuads[i];
                plainQuads[i].Index = index;
                fast.PushHUDVertex(&fastQuads[i]);
                plain.PushHUDVertex(&plainQuads[i]);
            } else {
                fast.EraseHUDVertex(&fastQuads[i]);
                plain.EraseHUDVertex(&plainQuads[i]);
            }
        }
        if (phase == 2 || phase == 3)
            for (size_t i = 0; i < kQuads; ++i) {
                // The random erases above may have taken out one of the first five quads. Pushing
                // them again means phase 2 updates with exactly five shown, though perhaps in
                // another order; phase 3 updates with none.
                if (phase == 2 && i < 5) {
                    fast.PushHUDVertex(&fastQuads[i]);
                    plain.PushHUDVertex(&plainQuads[i]);
                } else {
                    fast.EraseHUDVertex(&fastQuads[i]);
                    plain.EraseHUDVertex(&plainQuads[i]);
                }
            }
        // A frame that moves what is shown without pushing or erasing anything.
        if (step % 5 == 0) {
            fast.SetMeshDirty();
            plain.SetMeshDirty();
        }
        fast.UpdateLogic();
        plain.UpdateLogicPlain();
        ExpectSameMesh(fast, plain, fastQuads, plainQuads, step);
        // A failed ASSERT in the helper doesn't end this loop, so without the check the later
        // steps would go on from meshes that already differ.
        if (HasFatalFailure()) return;
        peak = std::max(peak, fast.Verts.capacity());
        if (phase == 2) smallest = std::min(smallest, fast.Verts.capacity());
    }
    EXPECT_GT(fast.indexRebuilds(), 2);  // the storage grew more than once
    EXPECT_LT(smallest, peak / 4);       // and was cut after the drain
}

TEST(HUDRenderMeshFastPath, TheMeshSeesTheStorageTheRebuildWrote) {
    // The mesh reads the lists where they are: after a rebuild that grew them, it reads the new ones.
    HUDRenderMesh mesh;
    std::vector<HUDVertexInfo> quads(40);
    std::mt19937 rng(3);
    for (size_t n = 1; n <= quads.size(); n += 13) {
        for (size_t i = 0; i < n; ++i) {
            Scramble(quads[i], rng);
            mesh.PushHUDVertex(&quads[i]);
        }
        mesh.SetMeshDirty();
        while (mesh.MeshDirty()) mesh.UpdateLogic();
        // Addresses are compared and not contents: a mesh still looking at older storage could
        // hold plausible numbers and pass a comparison by value.
        ASSERT_EQ(mesh.RealMesh->vertices().data(), mesh.Verts.buffer().data());
        ASSERT_EQ(mesh.RealMesh->triangles().data(), mesh.Indices.buffer().data());
        EXPECT_EQ(std::bit_cast<uint32_t>(mesh.RealMesh->vertices()[4 * (n - 1)].x), std::bit_cast<uint32_t>(quads[n - 1].WorldPos.x));
    }
}

TEST(HUDRenderMeshFastPath, StorageLeftByABurstIsCutOnceTheQuadsFallToAQuarterAndNotWhileTheyWaver) {
    HUDRenderMesh mesh;
    std::vector<HUDVertexInfo> quads(64);
    std::mt19937 rng(5);
    for (HUDVertexInfo& q : quads) Scramble(q, rng);
    // Shows exactly the first n quads, then updates until the mesh settles. n must be at least 1:
    // an empty mesh stays dirty after an update, so the loop would not end.
    auto show = [&](size_t n) {
        for (size_t i = 0; i < quads.size(); ++i) {
            if (i < n) mesh.PushHUDVertex(&quads[i]);
            else mesh.EraseHUDVertex(&quads[i]);
        }
        mesh.SetMeshDirty();
        while (mesh.MeshDirty()) mesh.UpdateLogic();
    };
    show(64);
    EXPECT_EQ(mesh.RealMesh->vertexCount(), 256);
    show(17);  // above a quarter: kept
    EXPECT_EQ(mesh.RealMesh->vertexCount(), 256);
    show(16);  // a quarter: cut to twice the need
    // Twice 16 is room for 32 quads: 128 vertices at four each, and 192 indices at six each.
    EXPECT_EQ(mesh.Verts.capacity(), 128);
    ASSERT_EQ(mesh.RealMesh->vertexCount(), 128);
    ASSERT_EQ(mesh.RealMesh->triangles().size(), 192u);
    // These are views into the mesh's storage, so they are read before the next show(), which may
    // rewrite or replace it.
    const auto verts = mesh.RealMesh->vertices();
    const auto tris = mesh.RealMesh->triangles();
    for (size_t i = 64; i < 128; ++i) EXPECT_EQ(verts[i], verts[63]) << i;  // spare quads collapse
    for (size_t i = 96; i < 192; ++i) EXPECT_EQ(tris[i], 63) << i;
    EXPECT_EQ(tris[90], 60);
    const int32_t rebuilds = mesh.indexRebuilds();
    // With room for 32 quads a quarter is 8, so 9 stays just above the cut and 32 just fits.
    // Moving between them must leave both the capacity and the counter alone.
    for (size_t n : {9, 30, 12, 32, 9}) show(n);  // between half and double: no change
    EXPECT_EQ(mesh.indexRebuilds(), rebuilds);
    EXPECT_EQ(mesh.Verts.capacity(), 128);
}
