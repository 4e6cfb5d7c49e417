/*
 * Runs four small UI components that share no state with each other. The blur copies a global
 * texture into its own on enabling, and creates that texture just once. The card row keeps a cache
 * of instantiated cards that refreshes extend and reuse, hiding the surplus; each refresh orders,
 * rebinds and places the cards, with the spacing worked out apart so that it can be asked for
 * alone. The sorting override acts at start unless its flag is set, and the spinner advances with
 * frame time.
 */
#include "ui/effects/UIEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"

namespace horde::ui {

void UIBlur::OnEnable() {
    // An assigned canvas wins; otherwise the search starts from the parent, not from this object.
    if (!m_Canvas && transform()->parent()) m_Canvas = engine::Canvas::Of(transform()->parent()->gameObject());
    engine::Canvas* canvas = m_Canvas.Get();
    if (canvas) canvas->SetEnabled(false);
    m_RawImage = gameObject()->GetComponent<engine::RawImage>();
    if (!m_renderTextures) {
        m_renderTextures = std::make_shared<engine::RenderTexture>();
        m_renderTextures->name = "BlurRT";
        m_renderTextures->width = screenWidth;
        m_renderTextures->height = screenHeight;
        m_renderTextures->depth = 0;
    }
    engine::Blit(engine::ShaderGlobals::GetTexture("_StaticBlurTexture"), *m_renderTextures);
    engine::RawImage* raw = m_RawImage.Get();
    if (raw) raw->texture = m_renderTextures;
    if (canvas) {
        canvas->SetEnabled(true);
        canvas->overrideSorting = true;
    }
    // Only a custom material is tinted, because the default one is shared and the colour would
    // show in other images.
    if (raw && raw->HasCustomMaterial()) raw->material()->SetColor("_GrColor", m_color);
}

float UIOverlapping::Spacing(int dataCount) const {
    if (dataCount < 2) return 0;
    // With content 500 and cards 100 wide, 9 cards get (500 - 100) / 8 = 50. With
    // maxCalculateSpaceNum at 5 the divisor is 4, which gives 100, and the row runs past the
    // content.
    int n = maxCalculateSpaceNum != -1 && maxCalculateSpaceNum < dataCount ? maxCalculateSpaceNum : dataCount;
    if (n < 2) return 0;  // one gap or none to share the width: no spacing
    engine::RectTransform* c = content.Get();
    engine::RectTransform* item = itemTemp ? engine::RectTransform::Of(itemTemp.Get()) : nullptr;
    float itemWidth = item ? item->size().x : 0;
    float contentWidth = c ? c->sizeDelta.x : 0;
    float w = (contentWidth - itemWidth) / static_cast<float>(n - 1);
    // Content stretched by its anchors can have a sizeDelta of zero or less, so the laid-out width
    // is used instead.
    if (w <= 0.00001f) w = ((c ? c->rect().width : 0) - itemWidth) / static_cast<float>(n - 1);
    if (!std::isfinite(w)) w = 0;
    return std::min(w, itemWidth);
}

void UIOverlapping::Refresh(int dataCount) {
    dataCount = std::max(0, dataCount);
    std::erase_if(_cache, [](const engine::Handle<engine::GameObject>& h) { return !h; });
    engine::World* w = world();
    engine::GameObject* temp = itemTemp.Get();
    engine::RectTransform* c = content.Get();
    while (w && temp && c && static_cast<int>(_cache.size()) < dataCount) {
        engine::GameObject* go = w->Instantiate(*temp, c->transform(), false);
        // New cards enter at the front and push existing ones to higher indices, so the loop below
        // has to rebind every shown card, not just the new ones.
        _cache.insert(_cache.begin(), go);
    }
    int count = std::min(dataCount, static_cast<int>(_cache.size()));
    // Sibling order 0..count-1: item 0 drawn first, beneath the others.
    for (int i = 0; i < count; ++i) _cache[static_cast<size_t>(i)]->transform()->SetAsLastSibling();
    float spacing = Spacing(dataCount);
    for (size_t i = 0; i < _cache.size(); ++i) {
        engine::GameObject* go = _cache[i].Get();
        if (!go) continue;
        if (static_cast<int>(i) < count) {
            go->SetActive(true);
            if (onItemRefresh) onItemRefresh(static_cast<int>(i), go);
            engine::Vector3 p = go->transform()->localPosition();
            // Item 0 lands furthest right: with 3 cards spaced 50 apart, x is 100, 50 and 0.
            go->transform()->SetLocalPosition({spacing * static_cast<float>(dataCount - 1 - static_cast<int>(i)), p.y, p.z});
        } else {
            go->SetActive(false);
        }
    }
}

void UIOverlapping::OnDestroy() {
    if (engine::World* w = world())
        for (auto& h : _cache)
            if (engine::GameObject* go = h.Get()) w->Destroy(go);
    _cache.clear();
}

void UPUISortingOrder::UpdateSortingOrderAndLayer() {
    engine::Canvas* c = gameObject()->GetOrAddComponent<engine::Canvas>();
    c->overrideSorting = true;
    SortingOrder = sortCount;
    c->sortingOrder = sortCount;
    if (needGraphicRaycaster && !gameObject()->GetComponent<engine::GraphicRaycaster>())
        gameObject()->AddComponent<engine::GraphicRaycaster>();
}

void Rotate::Start() { angle = transform()->localEulerAngles(); }

void Rotate::Update() {
    float dt = world() ? world()->time().deltaTime : 0;
    // 359 plus 6 wraps to 5. fmod keeps the sign, so a negative angle is lifted by 360 afterwards.
    angle.y = std::fmod(angle.y + kDegreesPerSecond * dt, 360.0f);
    if (angle.y < 0) angle.y += 360;
    transform()->SetLocalEulerAngles(angle);
}

}  // namespace horde::ui
