#pragma once
// A world with an overlay canvas (1 unit = 1 pixel) and an event system, and small builders of
// rectangles, for the widget tests.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Debug.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace horde::ui::test {

using namespace engine;

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        canvasGo = world.CreateGameObject("Canvas");
        canvasRect = RectTransform::Ensure(canvasGo);
        canvasRect->sizeDelta = {1080, 1920};
        canvasGo->transform()->SetLocalPosition({540, 960, 0});
        canvas = canvasGo->AddComponent<Canvas>();
        canvasGo->AddComponent<GraphicRaycaster>();
    }

    // A rectangle under parent (the canvas when null), centred pivot unless given.
    RectTransform* MakeRect(const char* name, Vector2 size, Vector3 localPos = {}, Transform* parent = nullptr,
                            Vector2 pivot = {0.5f, 0.5f}) {
        GameObject* go = world.CreateGameObject(name, parent ? parent : canvasGo->transform());
        RectTransform* r = RectTransform::Ensure(go);
        r->sizeDelta = size;
        r->pivot = pivot;
        go->transform()->SetLocalPosition(localPos);
        return r;
    }
    // A rectangle that takes pointer events.
    RectTransform* MakeTarget(const char* name, Vector2 size, Vector3 localPos = {}, Transform* parent = nullptr) {
        RectTransform* r = MakeRect(name, size, localPos, parent);
        r->gameObject()->AddComponent<Image>();
        return r;
    }
    // Screen point of a local point of a rectangle (overlay canvas: world == screen).
    static Vector2 Screen(RectTransform* r, Vector2 local = {}) {
        Vector3 w = r->transform()->TransformPoint({local.x, local.y, 0});
        return {w.x, w.y};
    }
    void Click(Vector2 at) {
        events.PointerDown(at);
        events.PointerUp(at);
    }

    World world;
    EventSystem events{world};
    GameObject* canvasGo;
    RectTransform* canvasRect;
    Canvas* canvas;
};

}  // namespace horde::ui::test
