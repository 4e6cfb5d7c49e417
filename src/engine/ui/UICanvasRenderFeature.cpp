/*
 * Turns the UI hierarchy of a world into one mesh of flat-coloured quads. AddRenderPasses enqueues
 * the pass for cameras whose name is in targetCameras. Execute then runs Collect, which walks the
 * objects from the roots down with a clip rectangle in hand and leaves sorted pixel boxes in
 * scratch_, and maps those boxes to world points through the camera being drawn. The work vectors
 * are members cleared before each use, so their capacity carries over between frames.
 */
#include "engine/ui/UICanvasRenderFeature.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/ScrollRect.h"

namespace horde::engine {

namespace {

// Clamps to 0..255 and rounds to nearest: 0.5 gives 127.5 + 0.5, so 128. The negated test also
// sends NaN to 0, where a cast to an integer would be undefined.
uint8_t Byte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255 + 0.5f);
}

Color32 ToColor32(const Color& c, float alpha) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a * alpha)}; }

struct ScreenRect {
    float x0, y0, x1, y1;
    // Boxes that do not overlap come out of Intersect with crossed edges, which count as empty
    // here. The negated comparisons make a NaN edge count as empty too.
    bool Empty() const { return !(x1 > x0) || !(y1 > y0); }
    ScreenRect Intersect(const ScreenRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

Vector2 ToScreen(const Canvas& canvas, Vector3 world) { return RectTransformUtility::WorldToScreenPoint(canvas.EventCamera(), world); }

// The screen box of a rectangle (its corners' bounds: rotation is not drawn).
ScreenRect Box(const RectTransform& rect, const Canvas& canvas) {
    Vector3 c[4];
    rect.GetWorldCorners(c);
    // Starting from inverted infinities lets the first corner set all four edges.
    ScreenRect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Vector3& w : c) {
        Vector2 s = ToScreen(canvas, w);
        r = {std::min(r.x0, s.x), std::min(r.y0, s.y), std::max(r.x1, s.x), std::max(r.y1, s.y)};
    }
    return r;
}

// Where the text's characters would be: about 0.55 of the font size per character, one size high.
ScreenRect TextBlock(const ScreenRect& box, const Text& text, float unitsToPixels) {
    // Four characters at size 20 and a scale of 1 give 4 * 20 * 0.55 = 44 pixels, or the box width
    // if that is smaller.
    const float w = std::min(box.x1 - box.x0, static_cast<float>(text.text.size()) * text.fontSize * 0.55f * unitsToPixels);
    const float h = std::min(box.y1 - box.y0, text.fontSize * unitsToPixels);
    const float cx = (box.x0 + box.x1) * 0.5f, cy = (box.y0 + box.y1) * 0.5f;
    return {cx - w * 0.5f, cy - h * 0.5f, cx + w * 0.5f, cy + h * 0.5f};
}

}  // namespace

UICanvasPass::UICanvasPass(World& world) : world_(world) { material_.name = "UICanvas"; }

void UICanvasPass::Collect() {
    scratch_.clear();
    struct Frame {
        Transform* t;
        ScreenRect clip;
    };
    const ScreenRect all{-INFINITY, -INFINITY, INFINITY, INFINITY};
    std::vector<Frame> stack;  // snapshots only: the frame path never draws
    const auto& roots = world_.roots();
    // Pushed in reverse because the stack pops the last entry first; the roots are then visited in
    // their listed order.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({(*it)->transform(), all});
    size_t draw = 0;
    while (!stack.empty()) {
        Frame f = stack.back();
        stack.pop_back();
        GameObject* go = f.t->gameObject();
        // Skipping the object here skips its whole subtree, since children are pushed only at the
        // end of the loop body.
        if (!go->activeSelf() || go->IsDestroying()) continue;
        ScreenRect clip = f.clip;
        RectTransform* rt = RectTransform::Of(go);
        Canvas* canvas = rt ? Canvas::Of(go) : nullptr;
        if (canvas) {
            if (Graphic* g = go->GetComponent<Graphic>(); g && g->enabled()) {
                ScreenRect box = Box(*rt, *canvas);
                float alpha = 1;
                // The alphas of enabled groups multiply along the whole parent chain, the object
                // itself included: 0.5 inside 0.5 leaves 0.25.
                for (Transform* t = f.t; t; t = t->parent())
                    if (CanvasGroup* cg = t->gameObject()->GetComponent<CanvasGroup>(); cg && cg->enabled()) alpha *= cg->alpha;
                const int order = canvas->EffectiveSortingOrder();
                ScreenRect parts[4];
                int count = 0;
                if (auto* text = dynamic_cast<Text*>(g)) {
                    if (!text->text.empty()) {
                        // A rectangle 200 units wide that covers 100 pixels gives 0.5 pixels per
                        // unit; one without width falls back to 1, which avoids a division by
                        // zero.
                        const float unitsToPixels = rt->size().x > 0 ? (box.x1 - box.x0) / rt->size().x : 1;
                        parts[count++] = TextBlock(box, *text, unitsToPixels);
                    }
                } else if (dynamic_cast<Image*>(g) || dynamic_cast<RawImage*>(g)) {
                    const Material& m = *g->material();
                    RectTransform* canvasRect = RectTransform::Of(canvas->rootCanvas()->gameObject());
                    if (m.HasFloat("_MaskType") && m.GetFloat("_MaskType") == 1 && canvasRect) {
                        // A rectangular hole: the four bands around it.
                        const Vector4 o = m.GetVector("_Origin");
                        const Vector2 lo = ToScreen(*canvas, canvasRect->transform()->TransformPoint({o.x, o.y, 0}));
                        const Vector2 hi = ToScreen(*canvas, canvasRect->transform()->TransformPoint({o.z, o.w, 0}));
                        // For a box of 0..100 on both axes and a hole of 40..60, the lower and
                        // upper bands cover y 0..40 and 60..100 at full width, and the side bands
                        // fill x 0..40 and 60..100 between them, so no pixel is covered twice.
                        parts[count++] = {box.x0, box.y0, box.x1, lo.y};
                        parts[count++] = {box.x0, hi.y, box.x1, box.y1};
                        parts[count++] = {box.x0, lo.y, lo.x, hi.y};
                        parts[count++] = {hi.x, lo.y, box.x1, hi.y};
                    } else {
                        parts[count++] = box;
                    }
                }
                const Color32 color = ToColor32(g->color, alpha);
                for (int i = 0; i < count; ++i) {
                    ScreenRect r = parts[i].Intersect(clip);
                    // Fully clipped or fully transparent parts are dropped here; when nothing
                    // remains, Execute returns before it touches the mesh.
                    if (!r.Empty() && color.a > 0) scratch_.push_back({order, draw++, r.x0, r.y0, r.x1, r.y1, color});
                }
            }
            // What lies below a scroll view shows only inside its viewport.
            if (ScrollRect* s = go->GetComponent<ScrollRect>(); s && s->enabled()) {
                // The clip narrows after the object's own graphic was added, so a scroll view's
                // own background still uses the outer clip. Without a viewport the view's own
                // rectangle is used, and nested views clip to the overlap of their boxes.
                RectTransform* view = s->viewport ? s->viewport.Get() : rt;
                clip = clip.Intersect(Box(*view, *canvas));
            }
        }
        const auto& ch = f.t->children();
        for (auto c = ch.rbegin(); c != ch.rend(); ++c) stack.push_back({*c, clip});
    }
    // The sort has to be stable: quads of equal order keep the order of the walk, which puts
    // parents before children and earlier siblings before later ones.
    std::stable_sort(scratch_.begin(), scratch_.end(), [](const Quad& a, const Quad& b) { return a.order < b.order; });
}

void UICanvasPass::Execute(ScriptableRenderContext& context, const RenderingData& renderingData) {
    Camera* camera = renderingData.cameraData.camera;
    if (!camera) return;
    Collect();
    if (scratch_.empty()) return;
    positions_.clear();
    colors_.clear();
    indices_.clear();
    // Each corner gets the same z, so the order of the triangles, not depth, layers the quads.
    auto world = [camera](float x, float y) { return camera->ScreenToWorldPoint({x, y, 10}); };
    for (const Quad& q : scratch_) {
        const auto base = static_cast<int32_t>(positions_.size());
        positions_.push_back(world(q.x0, q.y0));
        positions_.push_back(world(q.x0, q.y1));
        positions_.push_back(world(q.x1, q.y1));
        positions_.push_back(world(q.x1, q.y0));
        for (int i = 0; i < 4; ++i) colors_.push_back(q.color);
        // Corners run lower left, upper left, upper right, lower right. The second quad has base
        // 4, so its triangles are 4 5 6 and 6 7 4.
        for (int32_t i : {0, 1, 2, 2, 3, 0}) indices_.push_back(base + i);
    }
    // A running total over all calls, not a count for one frame.
    quads_ += static_cast<int64_t>(scratch_.size());
    mesh_.Clear();
    mesh_.SetVertices(positions_);
    mesh_.SetColors(colors_);
    mesh_.SetTriangles(indices_);
    auto buffer = CommandBufferPool::Get("UICanvas");
    buffer->DrawMesh(&mesh_, Matrix4x4::Identity(), &material_);
    context.ExecuteCommandBuffer(*buffer);
    CommandBufferPool::Release(std::move(buffer));
}

void UICanvasRenderFeature::AddRenderPasses(ScriptableRenderer& renderer, const RenderingData& renderingData) {
    const auto& names = targetCameras;
    if (std::find(names.begin(), names.end(), renderingData.cameraData.cameraName) != names.end()) renderer.EnqueuePass(&pass_);
}

}  // namespace horde::engine
