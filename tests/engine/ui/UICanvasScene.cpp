/*
 * Builds a small world whose pixels can be predicted by hand. One helper makes a 16 x 16 canvas
 * centred at (8, 8), so child positions are offsets from the screen centre with y up. The other
 * adds a coloured graphic under a parent, and the scene function combines them to cover placement,
 * clipping, inactive objects, text and canvas order.
 */
#include "UICanvasScene.h"

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace horde::engine::test {
namespace {

GameObject* MakeCanvas(World& w, const char* name, int order) {
    GameObject* go = w.CreateGameObject(name);
    RectTransform::Ensure(go)->sizeDelta = {16, 16};
    go->transform()->SetLocalPosition({8, 8, 0});
    go->AddComponent<Canvas>()->sortingOrder = order;
    return go;
}
template <typename G = Image>
G* Make(World& w, GameObject* parent, Vector2 size, Vector3 pos, Color color) {
    GameObject* go = w.CreateGameObject("G", parent->transform());
    RectTransform::Ensure(go)->sizeDelta = size;
    go->transform()->SetLocalPosition(pos);
    G* g = go->AddComponent<G>();
    g->color = color;
    return g;
}
}  // namespace

void BuildUiCanvasScene(World& world) {
    GameObject* a = MakeCanvas(world, "A", 0);
    Make(world, a, {8, 4}, {-4, 2, 0}, {1, 0, 0, 1});                    // x 0..8, screen y 8..12: rows 4..7
    // Fully transparent, so the view shows nothing itself and only bounds its child.
    GameObject* view = Make(world, a, {4, 4}, {4, -4, 0}, {0, 0, 0, 0})->gameObject();  // x 10..14, rows 10..13
    view->AddComponent<ScrollRect>();
    Make(world, view, {12, 12}, {}, {0, 1, 0, 1});                       // larger than its view
    // Inactive, opaque and screen-sized: if it were drawn, it would cover the earlier graphics in
    // white.
    Make(world, a, {16, 16}, {}, {1, 1, 1, 1})->gameObject()->SetActive(false);
    Text* text = Make<Text>(world, a, {10, 10}, {}, {0, 0, 1, 1});
    text->text = "abcd";
    text->fontSize = 2;                                           // 4.4 x 2 at the centre: x 5.8..10.2, rows 7..8
    // Made last, drawn first: its sorting order is lower.
    Make(world, MakeCanvas(world, "B", -1), {16, 16}, {}, {1, 1, 1, 0.5f});
}

}  // namespace horde::engine::test
