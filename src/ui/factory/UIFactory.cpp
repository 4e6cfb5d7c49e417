/*
 * Assembles UI objects in the current world out of a few shared helpers: one creates a child
 * rectangle, one gives it a coloured image, and one makes the template for list rows and pages.
 * Each builder adds its own components on top and wires their references to each other. A canvas
 * has to exist first, since the other builders need a parent with a rectangle. Nothing is
 * remembered between calls; the objects live in the world, and the two setters find their target
 * again from the object passed in.
 */
#include "ui/factory/UIFactory.h"

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/buttons/ToggleButton.h"
#include "ui/guide/GuidePoint.h"
#include "ui/scroll/UIMultiScroller.h"
#include "ui/scroll/UIScrollPage.h"

namespace horde::ui {

using engine::GameObject;
using engine::RectTransform;

namespace {

engine::World* CurrentWorld() { return engine::World::Current(); }

RectTransform* Rect(GameObject* go, Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    RectTransform* r = RectTransform::Ensure(go);
    r->pivot = pivot;
    r->sizeDelta = size;
    // The position places the pivot, so with a pivot of {0, 1} it is the top-left corner that
    // lands there.
    go->transform()->SetLocalPosition({pos.x, pos.y, 0});
    return r;
}

GameObject* Child(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, Vector2 pivot = {0.5f, 0.5f}) {
    engine::World* w = CurrentWorld();
    // Checked before anything is created, so a failed call leaves no stray object behind.
    if (!w || !parent || !RectTransform::Of(parent)) return nullptr;
    GameObject* go = w->CreateGameObject(name, parent->transform());
    Rect(go, pos, size, pivot);
    return go;
}

// The object must not be null. The image is returned so that a caller can go on to switch off its
// raycastTarget.
engine::Image* Paint(GameObject* go, float r, float g, float b, float a) {
    auto* img = go->AddComponent<engine::Image>();
    img->color = {r, g, b, a};
    return img;
}

// A template row or page: its top-left corner at its position, a colour and a centred label.
GameObject* Cell(engine::World& w, const std::string& name, Vector2 size, float r, float g, float b) {
    GameObject* t = w.CreateTemplate(name);
    RectTransform* rt = Rect(t, {}, size, {0, 1});
    rt->anchorMin = rt->anchorMax = {0, 1};
    Paint(t, r, g, b, 1);
    GameObject* label = w.CreateGameObject("Label", t->transform());
    // Seen from the top-left pivot the centre lies to the right and down: a 200 x 100 cell gets a
    // 120 x 40 label at (100, -50).
    Rect(label, {size.x * 0.5f, -size.y * 0.5f}, {size.x * 0.6f, size.y * 0.4f});
    auto* text = label->AddComponent<engine::Text>();
    text->fontSize = 36;
    text->color = {1, 1, 1, 1};
    // The label takes no touches, so they go to the cell's image behind it.
    text->raycastTarget = false;
    return t;
}

}  // namespace

GameObject* UIFactory::CreateCanvas(const std::string& name, int sortingOrder) {
    engine::World* w = CurrentWorld();
    if (!w) return nullptr;
    const float sw = static_cast<float>(engine::Screen::width()), sh = static_cast<float>(engine::Screen::height());
    bool haveCamera = false;
    // Only root objects are searched, by name. One that is already being destroyed does not count,
    // so a replacement is made for it.
    for (const GameObject* root : w->roots())
        if (root->GetName() == "UICamera" && !root->IsDestroying()) haveCamera = true;
    if (!haveCamera) {
        // World units are screen pixels through it, so overlay canvases draw where they take touches.
        GameObject* camGo = w->CreateGameObject("UICamera");
        // On a 1080 x 1920 screen the camera sits at (540, 960) with a half-height of 960, so it
        // sees y from 0 to 1920.
        camGo->transform()->SetLocalPosition({sw * 0.5f, sh * 0.5f, -10});
        auto* cam = camGo->AddComponent<engine::Camera>();
        cam->SetOrthographicSize(sh * 0.5f);
        cam->SetDepth(100);
    }
    GameObject* go = w->CreateGameObject(name);
    // Centred at half the screen size, the canvas has its bottom-left corner at the world origin,
    // which matches the camera's view.
    Rect(go, {sw * 0.5f, sh * 0.5f}, {sw, sh});
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->sortingOrder = sortingOrder;
    go->AddComponent<engine::GraphicRaycaster>();
    return go;
}

GameObject* UIFactory::CreateRect(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
    // No graphic is added, so the rectangle draws nothing itself and serves to group or place
    // children.
    return Child(parent, name, {x, y}, {w, h});
}

GameObject* UIFactory::CreateImage(GameObject* parent, const std::string& name, float x, float y, float w, float h, float r,
                                   float g, float b, float a) {
    GameObject* go = Child(parent, name, {x, y}, {w, h});
    if (go) Paint(go, r, g, b, a);
    return go;
}

GameObject* UIFactory::CreateText(GameObject* parent, const std::string& name, float x, float y, float w, float h,
                                  const std::string& text, int fontSize) {
    GameObject* go = Child(parent, name, {x, y}, {w, h});
    if (!go) return nullptr;
    auto* t = go->AddComponent<engine::Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = {1, 1, 1, 1};
    // A caption laid over a button must not take the clicks meant for the button.
    t->raycastTarget = false;
    return go;
}

GameObject* UIFactory::CreateList(GameObject* parent, const std::string& name, float x, float y, float w, float h, int cellW,
                                  int cellH, int spacing, int viewCount, float r, float g, float b) {
    GameObject* view = Child(parent, name, {x, y}, {w, h});
    if (!view) return nullptr;
    Paint(view, 0.1f, 0.1f, 0.12f, 1);  // the list's background takes the drags between rows
    // The content hangs from the view's top edge across its width.
    GameObject* contentGo = CurrentWorld()->CreateGameObject("Content", view->transform());
    RectTransform* content = Rect(contentGo, {-w * 0.5f, h * 0.5f}, {0, 0}, {0, 1});
    // Anchored to both top corners, the content takes its width from the view. Size and anchored
    // position are measured against the anchors, so both are set again once the anchors have
    // changed; a sizeDelta.x of 0 then means exactly the view's width.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->sizeDelta = {0, 0};
    content->SetAnchoredPosition({0, 0});
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    scroll->vertical = true;
    // The sum becomes a float before the division, so no fraction is lost: rows 90 high and 5
    // apart give 4.75.
    scroll->scrollSensitivity = static_cast<float>(cellH + spacing) / 20;  // one wheel notch, one row
    GameObject* item = Cell(*CurrentWorld(), name + "Item", {static_cast<float>(cellW), static_cast<float>(cellH)}, r, g, b);
    // Placed on the template, so that each row copied from it carries an index component of its
    // own.
    item->AddComponent<UIMultiScrollIndex>();
    auto* scroller = view->AddComponent<UIMultiScroller>();
    scroller->_movement = Arrangement::Vertical;
    scroller->maxPerLine = 1;
    scroller->viewCount = viewCount;
    scroller->spacingX = scroller->spacingY = spacing;
    scroller->cellWidth = cellW;
    scroller->cellHeight = cellH;
    scroller->itemPrefab = item;
    scroller->_content = content;
    scroller->_ScrollRect = scroll;
    return view;
}

GameObject* UIFactory::CreatePager(GameObject* parent, const std::string& name, float x, float y, float w, float h, int pages,
                                   float r, float g, float b) {
    GameObject* root = Child(parent, name, {x, y}, {w, h});
    if (!root) return nullptr;
    Paint(root, 0.1f, 0.1f, 0.12f, 1);
    GameObject* viewport = Child(root, "Viewport", {}, {w, h});
    // Three pages of width 300 make the content 900 wide, starting at the viewport's top-left
    // corner. Zero or fewer pages still get the width of one.
    GameObject* contentGo = Child(viewport, "Content", {-w * 0.5f, h * 0.5f}, {w * static_cast<float>(pages > 0 ? pages : 1), h},
                                  {0, 1});
    auto* scroll = root->AddComponent<engine::ScrollRect>();
    scroll->content = RectTransform::Of(contentGo);
    scroll->viewport = RectTransform::Of(viewport);
    scroll->horizontal = true;
    scroll->vertical = false;
    auto* pager = root->AddComponent<UIScrollPage>();
    pager->pageScrollType = PageScrollType::Horizontal;
    pager->itemTemp = Cell(*CurrentWorld(), name + "Page", {w, h}, r, g, b);
    pager->itemCount = pages;
    pager->pageCount = pages;
    return root;
}

GameObject* UIFactory::CreateToggleGroup(GameObject* parent, const std::string& name, float x, float y, float w, float h) {
    GameObject* go = Child(parent, name, {x, y}, {w, h});
    if (go) go->AddComponent<ToggleButtonGroup>();
    return go;
}

GameObject* UIFactory::CreateToggle(GameObject* group, const std::string& name, float x, float y, float w, float h) {
    // The group component is what marks a usable parent; an object without it yields null and
    // nothing is created.
    ToggleButtonGroup* g = group ? group->GetComponent<ToggleButtonGroup>() : nullptr;
    if (!g) return nullptr;
    GameObject* go = Child(group, name, {x, y}, {w, h});
    Paint(go, 0.35f, 0.35f, 0.4f, 1);
    // The mark leaves a border of 8 on each side: a 100 x 60 button gets one of 84 x 44.
    GameObject* mark = Child(go, "Checked", {}, {w - 16, h - 16});
    // Clicks on the mark must reach the button beneath, which holds the toggle.
    Paint(mark, 0.2f, 0.8f, 0.3f, 1)->raycastTarget = false;
    // Filled in before AddComponent, so the toggle is created with its group and mark instead of
    // receiving them afterwards.
    ToggleButton settings;
    settings.group = g;
    settings.CheckedNode = mark;
    go->AddComponent<ToggleButton>(settings);
    return go;
}

GameObject* UIFactory::CreateGuideMask(GameObject* parent, const std::string& name) {
    RectTransform* pr = parent ? RectTransform::Of(parent) : nullptr;
    if (!pr) return nullptr;
    GameObject* go = Child(parent, name, {}, pr->size());
    // The image goes on before the mask component, whose Awake looks for it on the same object to
    // obtain a material. Without a material the mask methods return without drawing a hole.
    Paint(go, 0, 0, 0, 0.5f);
    auto* mask = go->AddComponent<UIGuideMask>();
    // The hole is measured on the canvas the mask lies on, through that canvas's camera.
    if (engine::Canvas* c = engine::Canvas::Of(go)) {
        // The root canvas is used even when the mask lies in a nested one, and the camera comes
        // from that same root, so the two belong together.
        mask->_canvas = c->rootCanvas();
        mask->_camera = c->rootCanvas()->EventCamera();
    }
    return go;
}

bool UIFactory::SetText(GameObject* go, const std::string& text) {
    engine::Text* t = go ? go->GetComponentInChildren<engine::Text>(true) : nullptr;
    if (!t) return false;
    t->text = text;
    return true;
}

bool UIFactory::SetColor(GameObject* go, float r, float g, float b, float a) {
    // Looks at the object itself only: recolouring a toggle leaves its "Checked" mark as it was.
    engine::Graphic* graphic = go ? go->GetComponent<engine::Graphic>() : nullptr;
    if (!graphic) return false;
    graphic->color = {r, g, b, a};
    return true;
}

}  // namespace horde::ui
