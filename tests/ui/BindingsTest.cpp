// The widgets as the scripts reach them: a list driven from a script under Core.
#include "UiFixture.h"
#include "content/ContentBindings.h"
#include "engine/lua/LuaEnv.h"
#include "engine/ui/ScrollRect.h"
#include "ui/UiBindings.h"
#include "ui/scroll/UIMultiScroller.h"

namespace horde::ui::test {
namespace {

// Builds a scroll view by hand, then lets a script fetch the scroller, fill it and read its count,
// so the bindings are tested against a live component.
TEST_F(UiTest, ScriptsDriveAListThroughCore) {
    lua::LuaEnv env;
    // Both sets of bindings are registered before the script runs, as it looks up Core and calls
    // methods on bound objects.
    content::RegisterContentBindings(env);
    RegisterUiBindings(env);
    RectTransform* view = MakeRect("List", {525, 300}, {}, nullptr, {0, 1});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    RectTransform* content = MakeRect("Content", {0, 0}, {}, view->transform(), {0, 1});
    // These anchors stretch the content across the view's width and pin it to the top edge, so the
    // list grows downwards from there.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->SetAnchoredPosition({0, 0});
    scroll->content = content;
    GameObject* prefab = world.CreateTemplate("Item");
    RectTransform::Ensure(prefab)->pivot = {0, 1};
    auto* scroller = view->gameObject()->AddComponent<UIMultiScroller>();
    scroller->itemPrefab = prefab;
    scroller->_content = content;
    scroller->_ScrollRect = scroll;
    scroller->viewCount = 4;
    world.Step(0.02f);
    env.SetGlobal("list", view->gameObject());
    // The script sets 12 entries and reads 12 back. Deleting index 99 is out of range and must
    // leave the count alone, which the native check afterwards confirms.
    env.DoString(R"(
        local s = Core.UIMultiScroller.Get(list)
        seen = {}
        s:SetOnItemCreate(function(i, go) seen[#seen + 1] = go.name end)
        s.DataCount = 12
        s:ResetScroller(-1, false)
        count = s.Count
        s:DelItem(99)
    )");
    EXPECT_EQ(env.GetGlobal<int>("count"), 12);
    EXPECT_EQ(scroller->DataCount(), 12);
}

}  // namespace
}  // namespace horde::ui::test
