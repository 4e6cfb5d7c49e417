/*
 * Keeps the visuals and stored state of toggles, check boxes and switches in step, and enforces
 * the one-checked rule for toggle groups. A click on a toggle goes through Checked to SetState,
 * which shows the matching node, stores the state and then tells the group; the group calls
 * SetState on the other buttons to uncheck them. That cannot loop, because only a change to
 * Checked notifies. Registration is lazy: Init and SetState both add the button to its group if
 * needed.
 */
#include "ui/buttons/ToggleButton.h"

#include <algorithm>

#include "foundation/Log.h"
#include "ui/effects/TextPlusSdf.h"

namespace horde::ui {

using GameFramework::Log;

namespace {
void Show(const engine::Handle<engine::GameObject>& node, bool on) {
    if (engine::GameObject* go = node.Get()) go->SetActive(on);
}
}  // namespace

void ToggleButton::Init() {
    if (!IsRegisted())
        if (ToggleButtonGroup* g = group.Get()) g->Register(this);
    // Reads state after registering, since joining the group may just have unchecked this button
    // in favour of one already checked.
    SetState(state, false);
}

bool ToggleButton::IsRegisted() const {
    ToggleButtonGroup* g = group.Get();
    if (!g) {
        Log::Error("ToggleButtonGroup is not bind.");
        return false;
    }
    return g->Contains(this);
}

void ToggleButton::SetState(E_State s, bool isNotify) {
    // Registration comes before the change, so the group settles on the old state first. Without a
    // group an error is logged, but the nodes and state still change.
    if (!IsRegisted())
        if (ToggleButtonGroup* g = group.Get()) g->Register(this);
    Show(CheckedNode, s == E_State::Checked);
    Show(UncheckNode, s == E_State::UnChecked);
    Show(DisableNode, s == E_State::Disable);
    ToggleButtonGroup* g = group.Get();
    // Stored before the group hears of it, so the group sees this button as the checked one.
    state = s;
    // With isNotify false, the other buttons keep their state until the group is next notified or
    // refreshed.
    if (s == E_State::Checked && g && isNotify) g->NotifyToggleOn(this);
}

void ToggleButton::RefreshState(E_State s) {
    if (state == E_State::Disable) return;
    SetState(s, false);
}

void ToggleButton::Checked() {
    // Only an unchecked button reacts, so clicking the checked one does not clear it, and a
    // disabled one stays as it is.
    if (AutoNotify && state == E_State::UnChecked) SetState(E_State::Checked, true);
}

void ToggleButton::OnPointerClick(engine::PointerEventData& e) {
    // Listeners reached through the state change may destroy this button; the handle guards the
    // base click that follows.
    engine::Handle<ToggleButton> self(this);
    Checked();
    if (self) Button::OnPointerClick(e);
}

void ToggleButton::OnDestroy() {
    if (ToggleButtonGroup* g = group.Get()) g->Unregister(this);
}

void ToggleButtonGroup::Prune() {
    std::erase_if(btnToggleList, [](const engine::Handle<ToggleButton>& h) { return !h; });
}

void ToggleButtonGroup::Register(ToggleButton* button) {
    if (!button) return;
    // Appended last, so if another button is already checked, the refresh keeps that one and
    // unchecks the newcomer.
    btnToggleList.emplace_back(button);
    RefreshToggleState();
}

void ToggleButtonGroup::Unregister(const ToggleButton* button) {
    // Dead handles are swept out in the same pass.
    std::erase_if(btnToggleList, [&](const engine::Handle<ToggleButton>& h) { return !h || h.Get() == button; });
}

bool ToggleButtonGroup::Contains(const ToggleButton* button) const {
    return button && std::any_of(btnToggleList.begin(), btnToggleList.end(),
                                 [&](const engine::Handle<ToggleButton>& h) { return h.Get() == button; });
}

void ToggleButtonGroup::NotifyToggleOn(ToggleButton* toggle) {
    Prune();
    // Index walk over ids: a button's state change may register or destroy buttons.
    for (size_t i = 0; i < btnToggleList.size(); ++i) {
        ToggleButton* b = btnToggleList[i].Get();
        if (!b || b == toggle || b->GetState() == ToggleButton::E_State::Disable) continue;
        b->SetState(ToggleButton::E_State::UnChecked, true);
    }
}

// The first checked button in list order wins: with A unchecked and B and C checked, B stays and C
// is cleared. With none checked, nothing changes.
void ToggleButtonGroup::RefreshToggleState() {
    Prune();
    for (size_t i = 0; i < btnToggleList.size(); ++i)
        if (ToggleButton* b = btnToggleList[i].Get(); b && b->GetState() == ToggleButton::E_State::Checked) {
            NotifyToggleOn(b);
            return;
        }
}

bool ToggleButtonGroup::ValidateToggleIsInGroup(const ToggleButton* toggle) const {
    if (toggle && Contains(toggle)) return true;
    Log::Error("Toggle {0} is not part of ToggleGroup {1}",
               toggle && toggle->gameObject() ? toggle->gameObject()->GetName() : std::string("null"),
               gameObject() ? gameObject()->GetName() : std::string("null"));
    return false;
}

void CheckBoxButton::Checked(bool check) {
    IsOn = check;
    Show(CheckedNode, check);
}

void CheckBoxButton::SetActive(bool show) {
    if (gameObject()) gameObject()->SetActive(show);
}

void CheckBoxButton::OnPointerClick(engine::PointerEventData& e) {
    engine::Handle<CheckBoxButton> self(this);
    // Virtual, so a switch also updates its second node and its text on a click.
    Checked(!IsOn);
    if (self) Button::OnPointerClick(e);
}

void SwitchButton::Checked(bool check) {
    CheckBoxButton::Checked(check);
    Show(UncheckNode, !check);
    // The text is touched only when both ids are set, so a label is never changed for one side
    // alone. The id itself is what gets assigned.
    if (TextPlusSdf* t = NodeText.Get(); t && !CheckLangId.empty() && !UncheckLangId.empty())
        t->text = check ? CheckLangId : UncheckLangId;
}

}  // namespace horde::ui
