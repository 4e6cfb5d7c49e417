/*
 * Supplies the default hooks through which widgets reach the script environment, and holds the
 * single set they share. A widget fetches that set through UiScripts() and calls a member, which
 * by default forwards to a named script function through LuaManager. Replacing a member redirects
 * later calls, until ResetUiScripts puts the defaults back.
 */
#include "ui/common/UiScripts.h"

#include "script/LuaManager.h"
#include "script/ScriptContract.h"
#include "ui/guide/GuidePoint.h"

namespace horde::ui {

namespace {
using script::LuaManager;

UiScriptHooks Defaults() {
    UiScriptHooks h;
    h.getUiCanvas = [] {
        return LuaManager::CallLuaFunc<engine::Canvas*>(script::CSCallLuaUtils::Table, script::CSCallLuaUtils::getUiCanvas);
    };
    h.getCamera = [] {
        return LuaManager::CallLuaFunc<engine::UICamera*>(script::CSCallLuaUtils::Table, script::CSCallLuaUtils::getCamera);
    };
    h.getLocalizationString = [](std::string_view key) {
        return LuaManager::CallLuaFunc<std::string>(script::UIUtils::Table, script::UIUtils::getLocalizationString,
                                                    std::string(key));
    };
    h.getLanguage = [] { return LuaManager::CallLuaFunc<std::string>(script::UIUtils::Table, script::UIUtils::getLanguage); };
    h.getFontAsset = [](std::string_view name) {
        lua::LuaValue v = LuaManager::CallLuaFunc<lua::LuaValue>(script::UIUtils::Table, script::UIUtils::getFontAsset,
                                                                 std::string(name));
        // An answer that is not a script object becomes a null font, which AutoLoadFont takes as a
        // reason to keep the current one.
        const lua::LuaObject* o = v.TryGet<lua::LuaObject>();
        return o ? o->GetShared<engine::SdfFontAsset>() : nullptr;
    };
    h.registGuidePoint = [](GuidePoint* p) {
        LuaManager::CallLuaFunc(script::GuideCSHelper::Table, script::GuideCSHelper::registGuidePoint, p);
    };
    h.removeGuidePoint = [](GuidePoint* p) {
        LuaManager::CallLuaFunc(script::GuideCSHelper::Table, script::GuideCSHelper::removeGuidePoint, p);
    };
    return h;
}
}  // namespace

UiScriptHooks& UiScripts() {
    static UiScriptHooks hooks = Defaults();
    return hooks;
}

// Assigns into the existing set, so references from UiScripts() stay valid, but every replaced
// hook is lost.
void ResetUiScripts() { UiScripts() = Defaults(); }

}  // namespace horde::ui
