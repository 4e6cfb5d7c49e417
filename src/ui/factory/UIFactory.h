#pragma once
// Builds widgets from plain numbers, so scripts can make a UI scene without a template: every
// builder makes a rectangle under `parent` (centred pivot and anchors, `x`, `y` its centre's offset
// from the parent's centre, `w` x `h` its size, in canvas units) and returns its object. A null
// parent, or one without a rectangle, makes nothing and returns null.
//
// CreateCanvas makes a root overlay canvas the size of the screen (one canvas unit is one pixel)
// that takes pointer events, and the "UICamera" that draws canvases into frame snapshots when
// there is none yet.
#include <string>

#include "engine/core/GameObject.h"

namespace horde::ui {

struct UIFactory {
    static engine::GameObject* CreateCanvas(const std::string& name, int sortingOrder);
    static engine::GameObject* CreateRect(engine::GameObject* parent, const std::string& name, float x, float y, float w, float h);
    // An image of one colour (components 0..1).
    static engine::GameObject* CreateImage(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                                           float h, float r, float g, float b, float a);
    static engine::GameObject* CreateText(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                                          float h, const std::string& text, int fontSize);
    // A vertical recycling list of `cellW` x `cellH` rows (one per line, `spacing` apart, `viewCount`
    // lines live) over a scroll view; each row is an image of the given colour with a "Label" text.
    // The scroller waits for its data count (UIMultiScroller.DataCount).
    static engine::GameObject* CreateList(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                                          float h, int cellW, int cellH, int spacing, int viewCount, float r, float g, float b);
    // A horizontal pager of `pages` pages the size of its view, each an image of the given colour
    // with a "Label" text; UIScrollPageLuaHelper.Init builds the pages.
    static engine::GameObject* CreatePager(engine::GameObject* parent, const std::string& name, float x, float y, float w,
                                           float h, int pages, float r, float g, float b);
    // A radio group; toggles made under it register with it.
    static engine::GameObject* CreateToggleGroup(engine::GameObject* parent, const std::string& name, float x, float y,
                                                 float w, float h);
    // A toggle in `group` (an object made by CreateToggleGroup): a grey button with a "Checked" mark.
    static engine::GameObject* CreateToggle(engine::GameObject* group, const std::string& name, float x, float y, float w,
                                            float h);
    // A tutorial mask over the whole of the parent: a dark image that takes every touch, with a
    // hole (CommonHelper.CreateGuideHole) through which a click reaches the scripts.
    static engine::GameObject* CreateGuideMask(engine::GameObject* parent, const std::string& name);

    // The text of the first Text on or below the object; false when there is none.
    static bool SetText(engine::GameObject* go, const std::string& text);
    // The colour of the object's graphic; false when it has none.
    static bool SetColor(engine::GameObject* go, float r, float g, float b, float a);
};

}  // namespace horde::ui
