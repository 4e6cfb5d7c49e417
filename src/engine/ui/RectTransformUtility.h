#pragma once
// Conversions between screen pixels and UI rectangles. A null camera maps world to screen 1:1
// (an overlay canvas).
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICamera.h"

namespace horde::engine::RectTransformUtility {

Vector2 WorldToScreenPoint(const UICamera* camera, Vector3 world);
// The screen point on the rectangle's plane, in world space; false when the view ray runs
// parallel to the plane.
bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screen, const UICamera* camera,
                                        Vector3& world);
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screen, const UICamera* camera,
                                        Vector2& local);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen, const UICamera* camera);

}  // namespace horde::engine::RectTransformUtility
