/*
 * Supports a tutorial in three separate ways. Guide points announce themselves to the scripts
 * through optional hooks. The mask converts a target's world corners to canvas coordinates, writes
 * the hole's shape into its own material, and remembers the target so that a later click on it can
 * be reported. The lift raises a target's canvas above others and puts the sorting back
 * afterwards, so its two calls belong in pairs.
 */
#include "ui/guide/GuidePoint.h"

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"
#include "ui/common/UiScripts.h"

namespace horde::ui {

using engine::Vector2;
using engine::Vector3;

void GuidePoint::RegistGuidePoint() {
    if (auto& f = UiScripts().registGuidePoint) f(this);
}

void GuidePoint::RemoveGuidePoint() {
    // The hook runs before the list is cleared, so it can still read the items.
    if (auto& f = UiScripts().removeGuidePoint) f(this);
    guideItemList.clear();
}

GuideItem* GuidePoint::GetItemByGuideId(int guideId) {
    // With duplicate ids the first entry wins. The returned pointer leads into guideItemList and
    // is invalid once RemoveGuidePoint has cleared it.
    for (GuideItem& item : guideItemList)
        if (item.guideId == guideId) return &item;
    return nullptr;
}

// --- mask -------------------------------------------------------------------------------------

void UIGuideMask::Awake() {
    // A hook that is not set leaves the canvas or camera already assigned.
    if (auto& f = UiScripts().getUiCanvas) _canvas = f();
    if (auto& f = UiScripts().getCamera) _camera = f();
    if (engine::Image* img = gameObject()->GetComponent<engine::Image>()) {
        // A mask of its own: the hole must not be drawn into every image sharing the default.
        if (!img->HasCustomMaterial()) img->SetMaterial(std::make_shared<engine::Material>(*img->material()));
        material = img->material();
    }
}

void UIGuideMask::OnDisable() {
    targetRect.Reset();
    OnClickTargetRect = nullptr;
}

Vector2 UIGuideMask::WorldToCanvasPos(Vector3 world) const {
    engine::Canvas* canvas = _canvas.Get();
    if (!canvas) canvas = gameObject()->GetComponent<engine::Canvas>();
    engine::RectTransform* rect = canvas ? engine::RectTransform::Of(canvas->gameObject()) : nullptr;
    if (!rect) return {};
    const engine::UICamera* cam = _camera.Get();
    // Going through screen space lets a target on another canvas be mapped onto this one.
    Vector2 screen = engine::RectTransformUtility::WorldToScreenPoint(cam, world);
    Vector2 local;
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, screen, cam, local);
    return local;
}

Vector2 UIGuideMask::GetTargetCenter(engine::RectTransform* rect) const {
    if (!rect) return {};
    Vector3 c[4];
    rect->GetWorldCorners(c);
    // The bottom edge gives the middle x and the left edge the middle y, for an upright target:
    // corners (100, 200) and (300, 260) give (200, 230).
    return WorldToCanvasPos({c[0].x + (c[3].x - c[0].x) * 0.5f, c[0].y + (c[1].y - c[0].y) * 0.5f, c[0].z});
}

float UIGuideMask::GetTargetRad(engine::RectTransform* rect) const {
    if (!rect) return 0;
    Vector3 c[4];
    rect->GetWorldCorners(c);
    // Half the diagonal, so the circle reaches the corners: a target of 60 x 80 canvas units gives
    // 100 / 2 = 50.
    return (WorldToCanvasPos(c[2]) - WorldToCanvasPos(c[0])).Magnitude() * 0.5f;
}

void UIGuideMask::CreateCircleMask(engine::RectTransform* target) {
    if (!target || !material) return;
    targetRect = target;
    Vector2 centre = GetTargetCenter(target);
    material->SetFloat("_MaskType", 0);
    material->SetVector("_Origin", {centre.x, centre.y, GetTargetRad(target), 20});
}

void UIGuideMask::CreateRectangleMaskRect(engine::RectTransform* target) {
    if (!target || !material) return;
    targetRect = target;
    Vector3 c[4];
    target->GetWorldCorners(c);
    Vector2 a = WorldToCanvasPos(c[0]), b = WorldToCanvasPos(c[2]);
    material->SetFloat("_MaskType", 1);
    // Here _Origin holds two opposite corners instead of a centre and radius, so it has to change
    // together with _MaskType.
    material->SetVector("_Origin", {a.x, a.y, b.x, b.y});
}

void UIGuideMask::ResetTarget() {
    if (!material) return;
    material->SetFloat("_MaskType", 0);
    material->SetVector("_Origin", {0, 0, 0, 20});
}

void UIGuideMask::OnPointerClick(engine::PointerEventData& e) {
    engine::RectTransform* t = targetRect.Get();
    if (!t || !OnClickTargetRect) return;
    // The target's own canvas supplies the camera, as it need not be the mask's canvas. The test
    // uses the target's rectangle even when the hole is a circle.
    engine::Canvas* canvas = engine::Canvas::Of(t->gameObject());
    if (engine::RectTransformUtility::RectangleContainsScreenPoint(*t, e.position, canvas ? canvas->EventCamera() : nullptr))
        OnClickTargetRect();
}

// --- lift -------------------------------------------------------------------------------------

void GuideInteractive::Trigger() {
    engine::GameObject* go = target.Get();
    if (!go) return;
    engine::Canvas* c = go->GetComponent<engine::Canvas>();
    if (!c) {
        c = go->AddComponent<engine::Canvas>();
        prevOverride_ = false;
        prevOrder_ = 0;
    } else if (!triggered_) {
        // Saved only while not lifted: a canvas of order 5 triggered twice still returns to 5,
        // whereas saving again would record 100.
        prevOverride_ = c->overrideSorting;
        prevOrder_ = c->sortingOrder;
    }
    // A nested canvas takes pointer events through a raycaster of its own, so without one the
    // lifted target could not be clicked.
    if (!go->GetComponent<engine::GraphicRaycaster>()) go->AddComponent<engine::GraphicRaycaster>();
    c->overrideSorting = true;
    c->sortingOrder = 100;
    _canvas = c;
    triggered_ = true;
}

void GuideInteractive::EndTrigger() {
    engine::Canvas* c = _canvas.Get();
    if (!c || !triggered_) return;
    // Only the sorting goes back; a canvas or raycaster that Trigger added stays on the target.
    c->overrideSorting = prevOverride_;
    c->sortingOrder = prevOrder_;
    triggered_ = false;
}

}  // namespace horde::ui
