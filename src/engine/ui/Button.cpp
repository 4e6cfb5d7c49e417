/*
 * Decides whether a button can be used right now and passes left clicks on to its event.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace horde::engine {

bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // One enabled group with interactable off, here or above, is enough; a nearer group cannot
    // allow it again.
    for (const Transform* t = transform(); t; t = t->parent())
        if (CanvasGroup* g = t->gameObject()->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable)
            return false;
    return true;
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
    onClick.Invoke();
}

}  // namespace horde::engine
