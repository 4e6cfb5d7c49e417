/*
 * Checks how pushed quads become a drawable mesh, and what happens to its storage as quads come
 * and go. A push gives a quad a slot in SpriteVertex and writes the slot number into the quad's
 * Index; UpdateLogic then turns the slots into four vertices and six indices each in RealMesh. The
 * update that creates the mesh leaves it dirty, so tests that need a settled mesh update twice or
 * loop until MeshDirty() is false. The quads belong to the test, and the mesh refers to them by
 * pointer.
 */
#include "hud/HUDRenderMesh.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace horde::hud;

namespace {

// A quad with every field distinct, so a corner or channel taken from the wrong place shows.
HUDVertexInfo Quad(float k) {
    HUDVertexInfo q;
    q.uv2RU = {10, 0};
    q.uv2RD = {10, 4};
    q.uv2LD = {0, 4};
    q.uv2LU = {0, 0};
    q.uvRU = {0.5f, 0.25f};
    q.uvRD = {0.5f, 0.75f};
    q.uvLD = {0.125f, 0.75f};
    q.uvLU = {0.125f, 0.25f};
    q.SetColor({255, 128, 64, static_cast<uint8_t>(k)});
    q.WorldPos = {k, 2 * k, 0};
    q.Move = {1, -1};
    // With these numbers the corner (10, 0) ends up at x = 1 + (10 - 5) * 2 = 11 and y = -1 + (0 +
    // 2) * 2 = 3, and the corner (0, 4) at (-9, 11). Changing Move, Offset or Scale means working
    // out the expected offsets again.
    q.Offset = {-5, 2};
    q.Scale = 2;
    return q;
}

// Each quad has its own allocation, so the pointers handed to a mesh stay valid when the vector
// grows.
struct Quads {
    std::vector<std::unique_ptr<HUDVertexInfo>> all;
    HUDVertexInfo* Make(float k) {
        all.push_back(std::make_unique<HUDVertexInfo>(Quad(k)));
        return all.back().get();
    }
};

}  // namespace

TEST(HUDRenderMesh, WritesFourCornersPerQuadInOrderRuRdLdLu) {
    HUDRenderMesh mesh;
    Quads q;
    mesh.PushHUDVertex(q.Make(1));
    mesh.PushHUDVertex(q.Make(3));
    mesh.UpdateLogic();

    ASSERT_TRUE(mesh.RealMesh);
    EXPECT_EQ(mesh.RealMesh->name, "hud_mesh");
    EXPECT_EQ(mesh.RealMesh->hideFlags, horde::engine::HideFlags::DontSave);
    EXPECT_TRUE(mesh.RealMesh->isDynamic());
    ASSERT_EQ(mesh.RealMesh->vertexCount(), 8);
    // second channel: Move + (corner + Offset) * Scale
    const std::vector<Vector2> offsets = {{11, 3}, {11, 11}, {-9, 11}, {-9, 3}};
    const std::vector<Vector2> uvs = {{0.5f, 0.25f}, {0.5f, 0.75f}, {0.125f, 0.75f}, {0.125f, 0.25f}};
    for (int quad = 0; quad < 2; ++quad) {
        const float k = quad == 0 ? 1 : 3;
        for (int c = 0; c < 4; ++c) {
            const size_t i = static_cast<size_t>(quad * 4 + c);
            // All four corners share the quad's world position; what spreads them apart is the
            // second uv channel.
            EXPECT_EQ(mesh.RealMesh->vertices()[i], (Vector3{k, 2 * k, 0})) << i;
            EXPECT_EQ(mesh.RealMesh->uv(1)[i], offsets[static_cast<size_t>(c)]) << i;
            EXPECT_EQ(mesh.RealMesh->uv(0)[i], uvs[static_cast<size_t>(c)]) << i;
            EXPECT_EQ(mesh.RealMesh->colors()[i], (Color32{255, 128, 64, static_cast<uint8_t>(k)})) << i;
        }
    }
    const std::vector<int32_t> indices(mesh.RealMesh->triangles().begin(), mesh.RealMesh->triangles().end());
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
}

TEST(HUDRenderMesh, PushIsIdempotentAndEraseOfAStrangerChangesNothing) {
    HUDRenderMesh mesh;
    Quads q;
    HUDVertexInfo* a = q.Make(1);
    mesh.PushHUDVertex(a);
    mesh.PushHUDVertex(a);
    EXPECT_EQ(mesh.SpriteVertex.size(), 1);
    EXPECT_EQ(a->Index, 0);
    mesh.UpdateLogic();
    mesh.UpdateLogic();  // the creation frame asked for one more rebuild
    ASSERT_FALSE(mesh.MeshDirty());

    HUDVertexInfo* stranger = q.Make(2);
    stranger->Index = 0;  // a stale slot number must not erase the quad that sits there
    // The stranger claims slot 0, which belongs to a. The erase has to compare the pointer in the
    // slot and not rely on the number. The mesh was settled beforehand, so a dirty flag now could
    // come only from this call.
    mesh.EraseHUDVertex(stranger);
    EXPECT_FALSE(mesh.MeshDirty());
    EXPECT_EQ(mesh.SpriteVertex.Get(0), a);
    mesh.PushHUDVertex(stranger);  // nor hide the stranger from being added
    EXPECT_EQ(mesh.SpriteVertex.size(), 2);
    EXPECT_EQ(stranger->Index, 1);
}

TEST(HUDRenderMesh, ShrinkingKeepsTheStorageAndCollapsesTheTailOntoTheLastVertex) {
    HUDRenderMesh mesh;
    Quads q;
    std::vector<HUDVertexInfo*> v;
    for (int i = 0; i < 5; ++i) {
        v.push_back(q.Make(static_cast<float>(i + 1)));
        mesh.PushHUDVertex(v.back());
    }
    mesh.UpdateLogic();
    mesh.UpdateLogic();
    mesh.EraseHUDVertex(v[1]);
    mesh.EraseHUDVertex(v[3]);
    mesh.UpdateLogic();

    EXPECT_EQ(mesh.SpriteVertex.size(), 3);
    EXPECT_EQ(v[0]->Index, 0);
    EXPECT_EQ(v[2]->Index, 1);
    EXPECT_EQ(v[4]->Index, 2);
    EXPECT_EQ(v[1]->Index, -1);
    // Three of five quads remain, which is too many for the storage to be cut: it stays at 5 * 4
    // vertices and 5 * 6 indices.
    ASSERT_EQ(mesh.RealMesh->vertexCount(), 20);
    EXPECT_EQ(mesh.RealMesh->triangles().size(), 30u);
    const auto verts = mesh.RealMesh->vertices();
    const auto offs = mesh.RealMesh->uv(1);
    EXPECT_EQ(verts[8], (Vector3{5, 10, 0}));  // the third quad is the old fifth
    // Vertices 12 to 19 belong to the two spare quads. Position and offset must both equal those
    // of vertex 11, since corners with one position but different offsets would still span an
    // area.
    for (size_t i = 12; i < 20; ++i) {
        EXPECT_EQ(verts[i], verts[11]) << i;
        EXPECT_EQ(offs[i], offs[11]) << i;
    }
}

TEST(HUDRenderMesh, IndicesAreRebuiltOnlyWhenTheStorageGrows) {
    HUDRenderMesh mesh;
    Quads q;
    std::vector<HUDVertexInfo*> v;
    // Needs at least one quad in the mesh, because an empty one never stops being dirty.
    auto settle = [&] {
        while (mesh.MeshDirty()) mesh.UpdateLogic();
    };
    for (int i = 0; i < 5; ++i) mesh.PushHUDVertex(v.emplace_back(q.Make(1)));
    settle();
    const int32_t afterFive = mesh.indexRebuilds();
    mesh.PushHUDVertex(v.emplace_back(q.Make(2)));
    settle();
    EXPECT_EQ(mesh.indexRebuilds(), afterFive + 1);
    // Six quads need 24 vertices, so the storage grew to just the need and was not doubled.
    EXPECT_EQ(mesh.Verts.capacity(), 24);
    EXPECT_EQ(mesh.RealMesh->triangles().size(), 36u);
    mesh.EraseHUDVertex(v.back());
    settle();
    EXPECT_EQ(mesh.indexRebuilds(), afterFive + 1);
    EXPECT_EQ(mesh.RealMesh->vertexCount(), 24);
}

TEST(HUDRenderMesh, AnEmptyMeshIsClearedOnEveryRebuildAndGivenNothing) {
    HUDRenderMesh mesh;
    Quads q;
    HUDVertexInfo* a = q.Make(1);
    mesh.PushHUDVertex(a);
    mesh.UpdateLogic();
    mesh.EraseHUDVertex(a);
    // The mesh is still dirty after each of these updates, so a loop that waits for it to settle
    // would hang here.
    for (int frame = 0; frame < 3; ++frame) {
        mesh.UpdateLogic();
        EXPECT_EQ(mesh.RealMesh->vertexCount(), 0) << frame;
        EXPECT_TRUE(mesh.MeshDirty()) << frame;
    }
}
