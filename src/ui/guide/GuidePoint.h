#pragma once
// The native side of the scripted tutorial: guide points list the elements a step may point at,
// the mask darkens the screen except for a hole over the element, the interactive lift lets the
// element be touched through the hole, and a tag marks an element with a guide id.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Material.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICamera.h"

namespace horde::ui {

enum class GuideItemType { Normal = 0, Dynamic = 1 };

struct GuideItemParam {
    std::string itemPath;       // path of the element below the guide point
    int index = 0;              // which element of a list, for dynamic items
    std::string itemChildPath;  // path below that element
};

class GuideItem {
public:
    int guideId = 0;
    GuideItemType guideItemType = GuideItemType::Normal;
    GuideItemParam guideItemParam;
    engine::Handle<engine::GameObject> guideItemObj;

    void SetGuidePath(std::string path) { guideItemParam.itemPath = std::move(path); }
    void SetGuideIndex(int index) { guideItemParam.index = index; }
    void SetGuideObj(engine::GameObject* obj) { guideItemObj = obj; }
    int GetGuideId() const { return guideId; }
    GuideItemType GetGuideItemType() const { return guideItemType; }
    GuideItemParam& GetGuideItemParam() { return guideItemParam; }
    engine::GameObject* GetGuideItemObj() const { return guideItemObj.Get(); }
};

class GuidePoint final : public engine::Cloneable<GuidePoint> {
public:
    std::vector<GuideItem> guideItemList;

    void RegistGuidePoint();
    void RemoveGuidePoint();
    GuideItem* GetItemByGuideId(int guideId);  // the first with that id, or null
    std::vector<GuideItem>& GetGuideItemList() { return guideItemList; }
    const char* TypeName() const override { return "GuidePoint"; }
};

class GuideTag final : public engine::Cloneable<GuideTag> {
public:
    int GuideId = 0;
    const char* TypeName() const override { return "GuideTag"; }
};

// Shader properties of the mask material, in the canvas's local coordinates:
//   "_MaskType" 0 circle, 1 rectangle
//   "_Origin"   circle (centre x, centre y, radius, 20); rectangle (left, bottom, right, top)
class UIGuideMask final : public engine::Cloneable<UIGuideMask>, public engine::IPointerClickHandler {
public:
    std::shared_ptr<engine::Material> material;
    engine::Handle<engine::RectTransform> targetRect;
    engine::Handle<engine::Canvas> _canvas;
    engine::Handle<engine::UICamera> _camera;
    std::function<void()> OnClickTargetRect;

    void CreateCircleMask(engine::RectTransform* target);
    void CreateRectangleMaskRect(engine::RectTransform* target);
    void ResetTarget();
    engine::Vector2 GetTargetCenter(engine::RectTransform* rect) const;
    float GetTargetRad(engine::RectTransform* rect) const;
    engine::Vector2 WorldToCanvasPos(engine::Vector3 world) const;

    void Awake() override;
    void OnDisable() override;
    // A click inside the pointed element tells the scripts.
    void OnPointerClick(engine::PointerEventData& e) override;
    const char* TypeName() const override { return "UIGuideMask"; }
};

// Lifts `target` above the mask: a canvas of its own sorting at 100, and a raycaster so it takes
// touches. EndTrigger puts back the sorting the canvas had before.
class GuideInteractive final : public engine::Cloneable<GuideInteractive> {
public:
    engine::Handle<engine::GameObject> target;
    engine::Handle<engine::Canvas> _canvas;

    void Trigger();
    void EndTrigger();
    const char* TypeName() const override { return "GuideInteractive"; }

private:
    bool triggered_ = false;
    bool prevOverride_ = false;
    int prevOrder_ = 0;
};

}  // namespace horde::ui
