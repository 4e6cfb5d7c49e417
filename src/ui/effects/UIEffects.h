#pragma once
// Small visual components: a blurred background, an overlapping row of cards, a sorting-order
// override and a spinner.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Material.h"
#include "engine/ui/RectTransform.h"

namespace horde::ui {

// When enabled: hides the canvas above it, copies the global "_StaticBlurTexture" into its own
// screen-sized render texture "BlurRT", shows that in its raw image, shows the canvas again with
// sorting override and tints the raw image's material "_GrColor".
class UIBlur final : public engine::Cloneable<UIBlur> {
public:
    engine::Handle<engine::Canvas> m_Canvas;
    engine::Handle<engine::RawImage> m_RawImage;
    std::shared_ptr<engine::RenderTexture> m_renderTextures;
    engine::Color m_color{};
    int screenWidth = 1080, screenHeight = 1920;

    void Open() {}
    void OnEnable() override;
    const char* TypeName() const override { return "UIBlur"; }
};

// A row of overlapping cards: item 0 drawn first (beneath), spaced evenly across the content and
// never further apart than one card's width.
class UIOverlapping final : public engine::Cloneable<UIOverlapping> {
public:
    engine::Handle<engine::GameObject> itemTemp;
    engine::Handle<engine::RectTransform> content;
    std::function<void(int, engine::GameObject*)> onItemRefresh;
    int maxCalculateSpaceNum = -1;  // -1: no limit

    void Refresh(int dataCount);
    // The spacing Refresh uses for dataCount cards (0 for fewer than two; never NaN).
    float Spacing(int dataCount) const;
    const std::vector<engine::Handle<engine::GameObject>>& cache() const { return _cache; }
    void OnDestroy() override;
    const char* TypeName() const override { return "UIOverlapping"; }

private:
    std::vector<engine::Handle<engine::GameObject>> _cache;
};

class UPUISortingOrder final : public engine::Cloneable<UPUISortingOrder> {
public:
    int sortCount = 0;
    bool needGraphicRaycaster = false;
    bool haveUpdateSortingOrder = false;
    int SortingOrder = 0;
    std::string _sortingLayer;  // kept, never applied

    void UpdateSortingOrderAndLayer();
    void Start() override {
        if (!haveUpdateSortingOrder) UpdateSortingOrderAndLayer();
    }
    const char* TypeName() const override { return "UPUISortingOrder"; }
};

// Spins about y at 100 degrees per second of frame time from the angles it started with; the angle
// is kept within [0, 360) however long it runs.
class Rotate final : public engine::Cloneable<Rotate> {
public:
    engine::Vector3 angle{};
    static constexpr float kDegreesPerSecond = 100;

    void Start() override;
    void Update() override;
    const char* TypeName() const override { return "Rotate"; }
};

}  // namespace horde::ui
