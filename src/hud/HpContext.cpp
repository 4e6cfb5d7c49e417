/*
 * Keeps a health bar as a title with two quads and changes it by id. CreateHpTitle puts the title
 * in m_titles for lookup and in m_titleStore for ownership; ShowHpTitle and SetHpRate then find it
 * there and do nothing for an unknown id. UpdateMesh runs the countdown before the base builds the
 * frame.
 */
#include "hud/HpContext.h"

#include <cmath>

#include "hud/AtlasContext.h"
#include "hud/UIBattleRenderPassFeature.h"

namespace horde::hud {

bool HpContext::CreateHpTitle(HUDHpType hpType, int32_t entityId, float offsetY, engine::Transform* target) {
    if (m_atlasContext == nullptr || m_atlasContext->atlasManager() == nullptr || m_titles.Contains(entityId)) {
        return false;
    }
    const AtlasManager& settings = *m_atlasContext->atlasManager();
    auto title = std::make_unique<HUDTitle>();
    title->HpRate = 1;
    title->TitleId = entityId;
    title->OffsetY = offsetY;
    title->FollowTarget = target;

    HUDVertexInfo* background = NewVertex();
    RefreshVertex(*background, settings.BloodBk.SpriteId, settings.BloodBk.Width, settings.BloodBk.Height);

    const SpriteConfig* fillConfig = hpType == HUDHpType::SmallRedHp    ? &settings.BloodRed
                                     : hpType == HUDHpType::SmallBlueHp ? &settings.BloodBlue
                                                                        : nullptr;
    HUDVertexInfo* fill = NewVertex();
    if (fillConfig != nullptr) {
        RefreshVertex(*fill, fillConfig->SpriteId, fillConfig->Width, fillConfig->Height);
        // SetHpRate reads the sprite back from the quad when it resizes the fill, so it has to be
        // recorded here.
        fill->SpriteId = fillConfig->SpriteId;
        title->Width = fillConfig->Width;
        title->Height = fillConfig->Height;
    } else {
        RefreshVertex(*fill, 0, 0, 0);  // draws nothing
    }
    title->VertexList.Add(background);
    title->VertexList.Add(fill);
    title->BloodVertex = fill;

    // The map borrows the pointer, so it is taken before the move below empties the unique_ptr.
    m_titles.Add(entityId, title.get());
    m_titleStore.push_back(std::move(title));
    return true;
}

void HpContext::Hide(HUDTitle& title) {
    title.Show = false;
    for (HUDVertexInfo* v : title.VertexList) m_mesh->EraseHUDVertex(v);
}

void HpContext::ShowHpTitle(int32_t titleId, bool show) {
    HUDTitle* title = m_titles.Find(titleId);
    if (title == nullptr) return;
    if (show) {
        title->Show = true;
        // Showing a bar that is already visible restarts its countdown.
        title->ShowTime = kShowSeconds;
    } else {
        Hide(*title);
    }
}

void HpContext::SetHpRate(int32_t titleId, float rate) {
    HUDTitle* title = m_titles.Find(titleId);
    if (title == nullptr || title->BloodVertex == nullptr) return;
    if (!(rate > 0)) rate = 0;  // also NaN
    if (rate > 1) rate = 1;
    title->HpRate = rate;
    // Within 0 ... 1 the width stays within 0 ... Width + 1, so the conversion is defined.
    const auto width = static_cast<int32_t>(static_cast<double>(title->Width) * static_cast<double>(rate) + 0.5);
    // With Width 64 and rate 0.3 the width is 19.2 + 0.5, cut to 19, and the offset is -32: the
    // fill spans -32 to -13 before scaling.
    HUDVertexInfo& fill = *title->BloodVertex;
    RefreshVertex(fill, fill.SpriteId, width, title->Height);
    // Centred on the full bar's width, so the fill keeps the bar's left edge and shrinks toward it.
    fill.Offset = {static_cast<float>(-(title->Width / 2)), 0};
}

void HpContext::UpdateMesh(const HudFrame& frame) {
    if (!m_mesh) return;
    for (const auto& [id, title] : m_titles) {
        if (!title->Show) continue;
        title->ShowTime -= frame.deltaTime;
        // Expired bars leave the mesh before the base cycle below runs.
        if (title->ShowTime < 0) Hide(*title);
    }
    BaseContext::UpdateMesh(frame);
    if (m_mesh->MeshDirty()) UIBattleHudPass::HpMesh = m_mesh.get();
}

void HpContext::Release() {
    // The base releases while the titles its map points at still exist; the store frees them
    // afterwards.
    BaseContext::Release();
    m_titleStore.clear();
}

}  // namespace horde::hud
