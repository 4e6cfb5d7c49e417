#pragma once
// Toggle buttons that behave as a radio group, a check box and a two-state switch. Each is a
// button: a click runs its own action and then fires the ordinary click event.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"

namespace horde::ui {

class ToggleButtonGroup;
class TextPlusSdf;

class ToggleButton : public engine::Cloneable<ToggleButton, engine::Button> {
public:
    enum class E_State { UnChecked = 0, Checked = 1, Disable = 2 };

    engine::Handle<engine::GameObject> CheckedNode, UncheckNode, DisableNode;
    engine::Handle<ToggleButtonGroup> group;
    E_State state = E_State::UnChecked;
    bool AutoNotify = true;

    void SetState(E_State s, bool isNotify);
    E_State GetState() const { return state; }
    void RefreshState(E_State s);  // ignored while disabled
    virtual void Checked();       // the click action
    void Init();
    bool IsRegisted() const;       // logs when there is no group

    void Awake() override { Init(); }
    void OnDestroy() override;
    void OnPointerClick(engine::PointerEventData& e) override;
    const char* TypeName() const override { return "ToggleButton"; }
};

// At most one registered button is checked; disabled buttons never change through the group.
// A destroyed button drops out of the group.
class ToggleButtonGroup final : public engine::Cloneable<ToggleButtonGroup> {
public:
    ToggleButtonGroup() { btnToggleList.reserve(5); }
    std::vector<engine::Handle<ToggleButton>> btnToggleList;

    void Register(ToggleButton* button);
    void Unregister(const ToggleButton* button);
    bool Contains(const ToggleButton* button) const;
    void NotifyToggleOn(ToggleButton* toggle);
    void RefreshToggleState();
    bool ValidateToggleIsInGroup(const ToggleButton* toggle) const;

    void OnDestroy() override { btnToggleList.clear(); }
    const char* TypeName() const override { return "ToggleButtonGroup"; }

private:
    void Prune();
};

class CheckBoxButton : public engine::Cloneable<CheckBoxButton, engine::Button> {
public:
    engine::Handle<engine::GameObject> CheckedNode;
    bool IsOn = false;

    virtual void Checked(bool check);
    bool IsChecked() const { return IsOn; }
    void SetActive(bool show);

    void Awake() override { Checked(IsOn); }
    void OnPointerClick(engine::PointerEventData& e) override;
    const char* TypeName() const override { return "CheckBoxButton"; }
};

class SwitchButton final : public engine::Cloneable<SwitchButton, CheckBoxButton> {
public:
    engine::Handle<engine::GameObject> UncheckNode;
    engine::Handle<TextPlusSdf> NodeText;
    std::string CheckLangId, UncheckLangId;

    void Checked(bool check) override;
    const char* TypeName() const override { return "SwitchButton"; }
};

}  // namespace horde::ui
