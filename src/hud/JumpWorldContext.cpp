/*
 * Turns a number, a text or a word kind into a row of sprite quads, moves the row along curves
 * while it lives and recycles it afterwards. Both ShowJumpWorld forms go through BeginTitle,
 * AddQuad for each sprite and FinishTitle, which lays out the row and registers the title.
 * UpdateMesh poses the live titles and gathers the expired ones while it walks the map, then
 * removes them after the walk. The pools hold bare pointers; m_titleStore owns the titles. Init
 * has to come first, as showing and updating do nothing without an atlas context.
 */
#include "hud/JumpWorldContext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "foundation/Log.h"
#include "hud/AtlasContext.h"
#include "hud/UIBattleRenderPassFeature.h"

namespace horde::hud {

namespace {

constexpr float kRowLift = 2;
constexpr float kReferenceScreenWidth = 1080.0f;

// The glyph's sprite id, 0 (no quad) for a slot out of range or an unresolved glyph.
int32_t GlyphSprite(const SpriteConfig& config, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(config.NumberSpriteId.size())) return 0;
    return config.NumberSpriteId[static_cast<size_t>(index)];
}

uint8_t AlphaOf(float curveValue) {
    // 0.5 gives 127.5 + 0.5 = 128. The bounds are tested before the cast because converting an
    // out-of-range floating value to an integer is undefined.
    const double scaled = static_cast<double>(curveValue) * 255.0 + 0.5;
    if (!(scaled > 0)) return 0;  // also NaN
    if (scaled >= 255) return 255;
    return static_cast<uint8_t>(scaled);
}

// The length of the UTF-8 sequence a lead byte starts (1 for anything malformed), so a character
// outside ASCII is reported whole.
size_t SequenceLength(unsigned char lead) {
    // Longest form first: 0xE2 gives 3, a stray continuation byte such as 0x80 falls through to 1,
    // and 0xF8 or above gets 1 from the second test.
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

bool JumpWorldContext::Init(AtlasContext* atlasContext) {
    if (!BaseContext::Init(atlasContext)) return false;
    const HUDAnimation* settings = atlasContext->hudSetting();
    // Missing settings, a time of 0.01 s or less and NaN all fall back to one second.
    ShowTime = settings != nullptr && settings->AnimationTime > 0.01f ? settings->AnimationTime : 1.0f;
    TitleId = 0;
    m_titlePool.reserve(kTitlesMadeAhead);
    m_vertexPool.reserve(kQuadsMadeAhead);
    for (int32_t i = 0; i < kTitlesMadeAhead; ++i) {
        m_titleStore.push_back(std::make_unique<HUDJumpWorldTitle>());
        m_titlePool.push_back(m_titleStore.back().get());
    }
    for (int32_t i = 0; i < kQuadsMadeAhead; ++i) m_vertexPool.push_back(NewVertex());
    m_invalidTitleId.reserve(kTitlesMadeAhead);
    m_invalidTitles.reserve(kTitlesMadeAhead);
    return true;
}

// Takes the title returned last, or makes one when the pool is empty, so the number of titles
// grows to the peak in use. Either way it gets a fresh id.
HUDJumpWorldTitle* JumpWorldContext::GetHUDTitle() {
    HUDJumpWorldTitle* title;
    if (m_titlePool.empty()) {
        m_titleStore.push_back(std::make_unique<HUDJumpWorldTitle>());
        title = m_titleStore.back().get();
    } else {
        title = m_titlePool.back();
        m_titlePool.pop_back();
    }
    // Ids are handed out upward from 1; after the last int32 they start again at 1 rather than
    // overflow (a title still alive under a reused id is refused when added).
    TitleId = TitleId == std::numeric_limits<int32_t>::max() ? 1 : TitleId + 1;
    title->TitleId = TitleId;
    return title;
}

// Pooled quads were cleared on their way in, so a reused one starts without a mesh slot or an old
// sprite.
HUDVertexInfo* JumpWorldContext::GetVertex() {
    if (m_vertexPool.empty()) return NewVertex();
    HUDVertexInfo* v = m_vertexPool.back();
    m_vertexPool.pop_back();
    return v;
}

void JumpWorldContext::BackHUDTitle(HUDJumpWorldTitle* t) {
    if (t == nullptr) return;
    t->Reset();
    m_titlePool.push_back(t);
}

// Clear also wipes Index, so a quad that is in the mesh must be erased from it before it comes
// here.
void JumpWorldContext::BackHUDVertex(HUDVertexInfo* v) {
    if (v == nullptr) return;
    v->Clear();
    m_vertexPool.push_back(v);
}

// The result is a position in a kind's NumberSpriteId list, not a sprite id. Matching is
// case-sensitive: 'k' gives -1.
int32_t JumpWorldContext::GetNumberSpriteId(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    switch (c) {
        case '+': return kGlyphPlus;
        case '-': return kGlyphMinus;
        case 'K': return kGlyphK;
        case 'M': return kGlyphM;
        case '.': return kGlyphDot;
        default: return -1;
    }
}

HUDJumpWorldTitle* JumpWorldContext::BeginTitle(JumpWorldType type, engine::Transform* target, float offsetY,
                                                float now) {
    HUDJumpWorldTitle* title = GetHUDTitle();
    title->FollowTarget = target;
    // Without a target the title follows the origin.
    title->FollowPos = target ? target->position() : Vector3{};
    title->WorldPos = {};
    title->ScreenPos = {};
    // Both the expiry test and the curve time are measured from this moment.
    title->BeginTime = now;
    title->OffsetY = offsetY;
    title->OffsetX = 0;
    title->Show = true;
    title->ShowTime = ShowTime;
    title->JPType = static_cast<int32_t>(type);
    title->BloodVertex = nullptr;
    return title;
}

// Gives the quad its sprite but not its place: FinishTitle sets Offset once the widths of the
// whole row are known.
void JumpWorldContext::AddQuad(HUDTitle& title, int32_t spriteId) {
    HUDVertexInfo* v = GetVertex();
    v->SpriteId = spriteId;
    RefreshVertex(*v, spriteId, -1, -1);
    title.VertexList.Add(v);
}

void JumpWorldContext::FinishTitle(HUDJumpWorldTitle* title) {
    int64_t total = 0;
    for (const HUDVertexInfo* v : title->VertexList) total += v->Width;
    // Widths 20, 20 and 15 total 55, so the row starts at -27 and the quads sit at -27, -7 and 13.
    // The sum is 64-bit so that many wide quads cannot overflow it.
    int64_t x = -(total / 2);
    for (HUDVertexInfo* v : title->VertexList) {
        v->Offset = {static_cast<float>(x), kRowLift};
        x += v->Width;
    }
    if (m_titles.Add(title->TitleId, title)) return;
    // The id was taken, so everything goes back to the pools. The quads go first, while the
    // title's list can still be walked.
    for (HUDVertexInfo* v : title->VertexList) BackHUDVertex(v);
    BackHUDTitle(title);
}

void JumpWorldContext::ShowJumpWorld(JumpWorldType type, engine::Transform* target, int32_t number, float offsetY,
                                     float now) {
    if (m_atlasContext == nullptr) return;
    bool exists = false;
    const SpriteConfig& config = m_atlasContext->GetSpriteConfig(type, exists);
    if (!exists) return;
    const int32_t kind = static_cast<int32_t>(type);
    const bool isNumber = kind >= 1 && kind <= 4;
    // Checked before BeginTitle takes a title from the pool; negating this value further down
    // would overflow.
    if (isNumber && number == std::numeric_limits<int32_t>::min()) {
        GameFramework::Log::Error("ShowJumpWorld: the most negative number has no magnitude");
        return;
    }
    HUDJumpWorldTitle* title = BeginTitle(type, target, offsetY, now);
    if (isNumber) {
        // Zero adds no quads, not even the heads, but its title is still registered and expires
        // like the others.
        if (number != 0) {
            for (int32_t head : config.HeadIDs) AddQuad(*title, head);
            m_tempNumb.Clear();
            // Digits come out lowest first: 305 is stored as 5, 0, 3 and the loop below reads it
            // backwards. The sign is dropped, so -25 and 25 give the same row.
            for (int32_t magnitude = number < 0 ? -number : number; magnitude > 0; magnitude /= 10) {
                m_tempNumb.Add(magnitude % 10);
            }
            for (int32_t i = m_tempNumb.size() - 1; i >= 0; --i) {
                const int32_t glyph = GlyphSprite(config, m_tempNumb.Get(i));
                if (glyph != 0) AddQuad(*title, glyph);
            }
        }
    } else {
        // A word ignores the number: its own sprite comes first, then the heads.
        AddQuad(*title, config.SpriteId);
        for (int32_t head : config.HeadIDs) AddQuad(*title, head);
    }
    FinishTitle(title);
}

void JumpWorldContext::ShowJumpWorld(JumpWorldType type, engine::Transform* target, std::string_view number,
                                     float offsetY, float now) {
    if (m_atlasContext == nullptr) return;
    bool exists = false;
    const SpriteConfig& config = m_atlasContext->GetSpriteConfig(type, exists);
    if (!exists) return;
    const int32_t kind = static_cast<int32_t>(type);
    HUDJumpWorldTitle* title = BeginTitle(type, target, offsetY, now);
    if (kind >= 1 && kind <= 4) {
        // Glyphs follow the text as written, sign included, and no heads are added: "-1.5K" looks
        // up positions 11, 1, 14, 5 and 12.
        for (size_t i = 0; i < number.size();) {
            const int32_t index = GetNumberSpriteId(number[i]);
            if (index < 0) {
                // The length is capped at what is left of the text, so a sequence cut off at the
                // end is not read or skipped past it.
                const size_t length = std::min(SequenceLength(static_cast<unsigned char>(number[i])), number.size() - i);
                GameFramework::Log::Error(std::string("spriteId ERROR Char is : ").append(number.substr(i, length)));
                i += length;
                continue;
            }
            ++i;
            // An unresolved glyph is dropped, as a digit of the whole-number form is.
            const int32_t glyph = GlyphSprite(config, index);
            if (glyph != 0) AddQuad(*title, glyph);
        }
    } else {
        AddQuad(*title, config.SpriteId);
        for (int32_t head : config.HeadIDs) AddQuad(*title, head);
    }
    FinishTitle(title);
}

JumpWorldContext::KindPose& JumpWorldContext::PoseOf(int32_t kind, KindPose (&poses)[kPosedKinds], KindPose& spare) {
    KindPose& pose = kind >= 0 && kind < kPosedKinds ? poses[kind] : spare;
    // Kinds outside 0 to 7 share the spare slot, which may hold another kind's data, so it is
    // rebuilt on each call.
    if (!pose.resolved || &pose == &spare) {
        pose = KindPose{};
        pose.resolved = true;
        const SpriteConfig& config = m_atlasContext->GetSpriteConfig(static_cast<JumpWorldType>(kind), pose.exists);
        if (pose.exists) pose.curves = &m_atlasContext->GetAnimation(config.AnimationName);
    }
    return pose;
}

bool JumpWorldContext::PlayAnimation(HUDJumpWorldTitle& title, const HudFrame& frame, KindPose& pose) {
    if (!pose.exists) return false;
    // The pose is reused only for a bit-identical start time. The frame time is the same for the
    // whole walk, so the result equals a fresh evaluation.
    if (!pose.posed || std::bit_cast<uint32_t>(pose.beginTime) != std::bit_cast<uint32_t>(title.BeginTime)) {
        const AnimationAttribute& curves = *pose.curves;
        const float t = frame.time - title.BeginTime;
        pose.alpha = AlphaOf(curves.AlphaCurve.Evaluate(t));
        // A curve value of 0.2 gives scale 1 on a screen 1080 wide and 2 on one 2160 wide.
        pose.scale = curves.ScaleCurve.Evaluate(t) * 5 * (static_cast<float>(frame.screenWidth) / kReferenceScreenWidth);
        // Drift is multiplied by the scale, so it grows with the glyphs: at scale 2 a curve value
        // of 30 moves the row 60 pixels.
        pose.move = {pose.scale * curves.MoveXCurve.Evaluate(t), pose.scale * curves.MoveYCurve.Evaluate(t)};
        pose.beginTime = title.BeginTime;
        pose.posed = true;
    }
    for (HUDVertexInfo* v : title.VertexList) {
        v->Move = pose.move;
        v->Scale = pose.scale;
        v->SetAlpha(pose.alpha);
    }
    return true;
}

void JumpWorldContext::UpdateMesh(const HudFrame& frame) {
    if (!m_mesh || m_atlasContext == nullptr) return;
    // Local to this call, because a pose holds for one frame time only.
    KindPose poses[kPosedKinds];
    KindPose spare;
    UpdateMeshWith(frame, [&](int32_t id, HUDTitle& title) {
        HUDJumpWorldTitle& jump = *Jump(&title);
        if (jump.Show) {
            // A title whose age equals ShowTime exactly is still drawn for this frame.
            if (frame.time - jump.BeginTime > jump.ShowTime) {
                jump.Show = false;
            } else if (PlayAnimation(jump, frame, PoseOf(jump.JPType, poses, spare))) {
                m_mesh->SetMeshDirty();
            }
        }
        if (!jump.Show) {
            // Only noted here, since removing the title now would change the map during the walk.
            m_invalidTitleId.push_back(id);
            m_invalidTitles.push_back(&title);
        }
    });
    if (m_mesh->MeshDirty()) UIBattleHudPass::JumpWorldMesh = m_mesh.get();

    if (m_invalidTitleId.empty()) return;
    for (HUDTitle* title : m_invalidTitles) {
        for (HUDVertexInfo* v : title->VertexList) {
            // The mesh lets go first; BackHUDVertex then resets the slot index.
            m_mesh->EraseHUDVertex(v);
            BackHUDVertex(v);
        }
        title->Show = false;
        title->TitleId = -1;
        BackHUDTitle(Jump(title));
    }
    // Collected in map order, so the removal matches them in one pass without reading the titles.
    m_titles.RemoveListed(m_invalidTitleId);
    // Clearing keeps the vectors' capacity, so later frames can reuse the storage.
    m_invalidTitleId.clear();
    m_invalidTitles.clear();
}

void JumpWorldContext::Release() {
    BaseContext::Release();
    m_titlePool.clear();
    m_vertexPool.clear();
    m_invalidTitleId.clear();
    m_invalidTitles.clear();
    // Freed last, after the pool and the expired list have dropped their pointers to these titles.
    m_titleStore.clear();
}

}  // namespace horde::hud
