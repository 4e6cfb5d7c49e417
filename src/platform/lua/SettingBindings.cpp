// Core.SettingProxy: the scripts' settings. The getters take an optional default, as the two
// overloads of each getter do natively.
#include <optional>

#include "engine/lua/LuaClass.h"
#include "platform/lua/PlatformBindings.h"
#include "shell/SettingProxy.h"

namespace horde::platform {

// Scripts reach the settings through an object: Instance hands out the singleton by pointer, and
// the methods are called on it. The getters are wrapped in lambdas because the address of an
// overloaded member function is ambiguous on its own. Each wrapper calls the overload with a
// default: GetPublicInt(name) passes 0, GetPublicInt(name, 5) passes 5.
void RegisterSettingBindings(lua::LuaEnv& env) {
    using S = SettingProxy;
    lua::LuaClass<S>(env, "SettingProxy")
        .StaticProperty("Instance", [] { return &S::Instance(); })
        .Method("Save", &S::Save)
        .Method("HasPublicSetting", &S::HasPublicSetting)
        .Method("RemovePublicSetting", &S::RemovePublicSetting)
        .Method("RemoveAllSettings", &S::RemoveAllSettings)
        .Method("GetPublicBool", [](S& s, std::string_view name, std::optional<bool> d) { return s.GetPublicBool(name, d.value_or(false)); })
        .Method("SetPublicBool", &S::SetPublicBool)
        .Method("GetPublicInt", [](S& s, std::string_view name, std::optional<int32_t> d) { return s.GetPublicInt(name, d.value_or(0)); })
        .Method("SetPublicInt", &S::SetPublicInt)
        .Method("GetPublicFloat", [](S& s, std::string_view name, std::optional<float> d) { return s.GetPublicFloat(name, d.value_or(0.0f)); })
        .Method("SetPublicFloat", &S::SetPublicFloat)
        .Method("GetPublicString", [](S& s, std::string_view name, std::optional<std::string> d) {
            // A left-out default becomes an empty string, so the script side never has to supply
            // one.
            return s.GetPublicString(name, d.value_or(std::string()));
        })
        .Method("SetPublicString", &S::SetPublicString);
}

}  // namespace horde::platform
