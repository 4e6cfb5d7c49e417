/*
 * Keeps a set of followed titles on screen as quads of one batched mesh. Init must come first,
 * since it creates the mesh and sets the source of sprite lookups. Each frame BeginProjection
 * opens a new cache stamp, then SyncPosition turns a shown title's world position into a screen
 * point and a UI anchor and copies both into its quads. Release undoes this and detaches the mesh
 * from the render pass's static pointers.
 */
#include "hud/BaseContext.h"

#include <bit>
#include <cmath>
#include <limits>

#include "engine/render/Camera.h"
#include "hud/AtlasContext.h"
#include "hud/UIBattleRenderPassFeature.h"

namespace horde::hud {

namespace {
// A sprite's own size in whole pixels; a size from the file that is not a usable number gives 0.
int32_t OwnSize(float size) {
    // Adding a half rounds to the nearest pixel, so 12.5 gives 13. The negated test also catches
    // NaN, and the upper bound is tested before the cast because converting an out-of-range double
    // to int32_t is undefined.
    const double rounded = static_cast<double>(size) + 0.5;
    if (!(rounded >= 0)) return 0;
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}
}  // namespace

BaseContext::~BaseContext() { ForgetMeshInPass(); }

bool BaseContext::Init(AtlasContext* atlasContext) {
    if (atlasContext == nullptr) return false;
    m_atlasContext = atlasContext;
    m_titles.clear();
    m_titles.reserve(10);
    m_mesh = std::make_unique<HUDRenderMesh>();
    m_mesh->Init(atlasContext->AtlasTex(), atlasContext->AtlasShader());
    return true;
}

HUDVertexInfo* BaseContext::NewVertex() {
    // With 256 quads handed out the count is a multiple of the block size, so a second block is
    // added and its slot 0 returned.
    if (m_vertexCount % kVertexBlock == 0) m_vertexBlocks.push_back(std::make_unique<HUDVertexInfo[]>(kVertexBlock));
    return &m_vertexBlocks.back()[m_vertexCount++ % kVertexBlock];
}

void BaseContext::RefreshVertex(HUDVertexInfo& v, int32_t spriteId, int32_t width, int32_t height) const {
    const HUDSpriteInfo* sprite = m_atlasContext ? m_atlasContext->GetSpriteByID(spriteId) : nullptr;
    if (sprite == nullptr) return;
    v.WorldPos = {};
    v.ScreenPos = {};
    if (width < 0) width = OwnSize(sprite->outer.width());
    if (height < 0) height = OwnSize(sprite->outer.height());
    v.Width = width;
    v.Height = height;

    Rect rect = sprite->outer;
    if (const HUDTexAtlas* atlas = m_atlasContext->GetAtlasByID(sprite->m_nAtlasID)) {
        rect = AtlasContext::ConvertToTexCoords(rect, atlas->texWidth(), atlas->texHeight());
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    v.uv2RU = {w, 0};
    v.uv2RD = {w, h};
    v.uv2LD = {0, h};
    v.uv2LU = {0, 0};
    v.uvRU = {rect.xMax, rect.yMin};
    v.uvRD = {rect.xMax, rect.yMax};
    v.uvLD = {rect.xMin, rect.yMax};
    v.uvLU = {rect.xMin, rect.yMin};
    v.SetColor({255, 255, 255, 255});
    AlignCenter(v);
}

bool BaseContext::AnyShown() const {
    for (const auto& [id, title] : m_titles) {
        if (title->Show) return true;
    }
    return false;
}

void BaseContext::UpdateMesh(const HudFrame& frame) {
    UpdateMeshWith(frame, [](int32_t, HUDTitle&) {});
}

bool BaseContext::BeginProjection(const HudFrame& frame) {
    if (frame.battleCamera == nullptr || frame.uiCamera == nullptr) return false;
    if (m_projection.empty()) m_projection.resize(kProjectionCells);
    // Stamp 0 marks a cell that was not filled yet, so when the counter wraps to 0 the old stamps
    // are wiped and counting restarts at 1.
    if (++m_projectionStamp == 0) {
        for (Projection& p : m_projection) p.stamp = 0;
        m_projectionStamp = 1;
    }
    return true;
}

namespace {
// Compares bits so that 0 and -0 differ and a NaN matches itself, unlike ==.
bool SameBits(const Vector3& a, const Vector3& b) {
    return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
           std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y) &&
           std::bit_cast<uint32_t>(a.z) == std::bit_cast<uint32_t>(b.z);
}
}  // namespace

void BaseContext::SyncPosition(HUDTitle& title, const engine::Camera& battle, const engine::Camera& ui) {
    const engine::ObjectId id = title.FollowTarget.Id();
    Projection* cell = nullptr;
    if (id && !m_projection.empty()) {
        // Slots 5 and 1029 share cell 5, since 1029 & 1023 is 5; comparing the full id refills the
        // cell instead of mixing the two targets up.
        cell = &m_projection[id.index & (kProjectionCells - 1)];
        if (cell->stamp != m_projectionStamp || !(cell->target == id)) {
            const engine::Transform* target = title.FollowTarget.Get();
            cell->target = id;
            cell->stamp = m_projectionStamp;
            cell->alive = target != nullptr;
            if (target) cell->position = target->position();
            cell->projected = false;
        }
        // A target that is gone leaves the title at its last known position.
        if (cell->alive) title.FollowPos = cell->position;
    } else if (const engine::Transform* target = title.FollowTarget.Get()) {
        title.FollowPos = target->position();
    }
    const Vector3 world = title.FollowPos + Vector3{title.OffsetX, title.OffsetY, 0};
    Vector3 screen, anchor;
    // Titles on one target with different offsets have different anchors, so only an identical
    // world position may reuse the projection.
    if (cell && cell->projected && SameBits(cell->world, world)) {
        screen = cell->screen;
        anchor = cell->anchor;
    } else {
        screen = battle.WorldToScreenPoint(world);
        anchor = ui.ScreenToWorldPoint(screen);
        if (cell) {
            cell->projected = true;
            cell->world = world;
            cell->screen = screen;
            cell->anchor = anchor;
        }
    }
    title.WorldPos = anchor;
    title.ScreenPos = screen;
    for (HUDVertexInfo* v : title.VertexList) {
        v->WorldPos = anchor;
        v->ScreenPos = {screen.x, screen.y};
    }
}

void BaseContext::ForgetMeshInPass() {
    if (!m_mesh) return;
    if (UIBattleHudPass::HpMesh == m_mesh.get()) UIBattleHudPass::HpMesh = nullptr;
    if (UIBattleHudPass::JumpWorldMesh == m_mesh.get()) UIBattleHudPass::JumpWorldMesh = nullptr;
}

void BaseContext::Release() {
    ForgetMeshInPass();
    m_atlasContext = nullptr;
    if (m_mesh) m_mesh->Release();
    m_titles.clear();
    m_vertexBlocks.clear();
    // Must return to 0 with the blocks gone, or NewVertex would index into an empty block list.
    m_vertexCount = 0;
    m_projection.clear();
}

}  // namespace horde::hud
