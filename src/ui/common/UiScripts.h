#pragma once
// The script functions the widgets call, as replaceable hooks. By default each calls the named
// function of the running script environment through the call bridge (a missing function gives
// the empty answer); tests install their own.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/Canvas.h"
#include "engine/ui/SdfText.h"
#include "engine/ui/UICamera.h"

namespace horde::ui {

class GuidePoint;

struct UiScriptHooks {
    std::function<engine::Canvas*()> getUiCanvas;                                      // CSCallLuaUtils.getUiCanvas
    std::function<engine::UICamera*()> getCamera;                                      // CSCallLuaUtils.getCamera
    std::function<std::string(std::string_view)> getLocalizationString;                // UIUtils.getLocalizationString
    std::function<std::string()> getLanguage;                                          // UIUtils.getLanguage
    std::function<std::shared_ptr<engine::SdfFontAsset>(std::string_view)> getFontAsset;  // UIUtils.getFontAsset
    std::function<void(GuidePoint*)> registGuidePoint;                                 // GuideCSHelper.registGuidePoint
    std::function<void(GuidePoint*)> removeGuidePoint;                                 // GuideCSHelper.removeGuidePoint
};

UiScriptHooks& UiScripts();
// Back to the script calls.
void ResetUiScripts();

}  // namespace horde::ui
