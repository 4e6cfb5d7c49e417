#include "platform/popup/LoginPopupUtil.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "foundation/Log.h"
#include "platform/popup/LoginPopupTask.h"
#include "script/LuaManager.h"
#include "script/ScriptContract.h"

namespace horde::platform::popup {

using GameFramework::Log;

namespace {
// A whole number however the script wrote it: 5 and 5.0 are the same priority. Out-of-range
// values are clamped; a fraction, NaN or a non-number is no whole number.
std::optional<int32_t> WholeNumber(const lua::LuaValue& v) {
    if (const auto* i = v.TryGet<lua_Integer>()) return static_cast<int32_t>(std::clamp<lua_Integer>(*i, INT32_MIN, INT32_MAX));
    const auto* d = v.TryGet<double>();
    if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
    return static_cast<int32_t>(std::clamp<double>(*d, INT32_MIN, INT32_MAX));
}
}  // namespace

void LoginPopupUtil::ResetForTests() {
    if (driver_) driver_->Dispose();
    driver_.reset();
    _popupConfigItemList.clear();
    _isNewLaunch = true;
}

bool LoginPopupUtil::CanPop() {
    using namespace script;
    return !LuaManager::CallLuaFunc<bool>(CSCallLuaUtils::Table, CSCallLuaUtils::getHasSave) &&
           !LuaManager::CallLuaFunc<bool>(GuideCSHelper::Table, GuideCSHelper::isInAnyGuide);
}

void LoginPopupUtil::ReadConfig() {
    using namespace script;
    _popupConfigItemList.clear();
    lua::LuaTable table = LuaManager::CallLuaFunc<lua::LuaTable>(LuaDataTableUtils::Table, LuaDataTableUtils::GetDataConfig,
                                                                 LuaDataTableUtils::LoginPopup);
    if (table.IsNil()) return;
    struct Row {
        lua_Integer id;
        PopupConfigItem item;
    };
    std::vector<Row> rows;
    table.ForEach([&](const lua::LuaValue& key, const lua::LuaValue& value) {
        const lua_Integer* id = key.TryGet<lua_Integer>();
        const lua::LuaTable* row = value.TryGet<lua::LuaTable>();
        if (!id || !row) return;  // rows are keyed by integer ids
        PopupConfigItem item;
        lua::LuaValue type = row->Get("type");
        if (const auto* s = type.TryGet<std::string>()) item.Type = *s;
        if (auto priority = WholeNumber(row->Get("priority"))) item.Priority = *priority;
        rows.push_back({*id, std::move(item)});
    });
    // The table's own order is a hash order: take the ids' order first so equal priorities come
    // out the same way on every run.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    for (auto& r : rows) _popupConfigItemList.push_back(std::move(r.item));
}

void LoginPopupUtil::Popup() {
    // The first loading screen of the launch decides: a chain that could not run then never runs.
    if (!_isNewLaunch) return;
    _isNewLaunch = false;
    if (!CanPop()) return;
    ReadConfig();
    std::stable_sort(_popupConfigItemList.begin(), _popupConfigItemList.end(),
                     [](const PopupConfigItem& a, const PopupConfigItem& b) { return a.Priority > b.Priority; });
    TaskSequence tasks;
    for (const auto& item : _popupConfigItemList)
        tasks.push_back([type = item.Type] { return PopupTaskFactory::Create(type); });
    driver_ = TaskUtils::CreateDriver(std::move(tasks), nullptr);
    driver_->Execute();
}

}  // namespace horde::platform::popup
