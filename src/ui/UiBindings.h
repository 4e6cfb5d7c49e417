#pragma once
// The UI toolkit as the scripts see it, under Core. Call once for each new script environment,
// before the scripts run (after the content bindings, which register GameObject and Transform):
//   Core.UIMultiScroller      DataCount, Count, ResetScroller(moveToIndex, check), MoveToIndex(i, check, smooth),
//                             MoveToLine, MoveToTop, MoveToBottom, CheckedItem, UpdateItem, UpdateAllItem,
//                             ForceUpdateItems, AddItem, DelItem, GetItemList, GetItemByIndex, GetScrollIndex,
//                             GetPosition, DestroyItem, SetOnBeginDragAction ... SetOnValueChangedAction,
//                             SetOnItemCreate(fn(index, go)), SetOnFuncCreateOver(fn); Core.UIMultiScroller.Get(go)
//   Core.UIMultiScrollIndex   Index, Checked, Unchecked, CheckedAndNotify, Check, IsChecked, IsCheckEnable
//   Core.UIScrollPageLuaHelper, Core.ScrollViewNevigationLuaHelper
//   Core.ToggleButton (+ E_State), Core.ToggleButtonGroup, Core.CheckBoxButton, Core.SwitchButton
//   Core.ClickEventTriggerLuaHelper, Core.HoldEventTriggerLuaHelper, Core.EventTriggerListener
//   Core.UIGray, Core.TextExtentions, Core.UIOverlapping, Core.UPUISortingOrder
//   Core.UIGuideMask, Core.GuidePoint, Core.GuideInteractive, Core.GuideTag, Core.CommonHelper
namespace horde::lua {
class LuaEnv;
}

namespace horde::ui {

void RegisterUiBindings(lua::LuaEnv& env);

}  // namespace horde::ui
