/*
 * Forwards typed settings to the current preference store and keeps no copy of its own. The store
 * is asked for on every call and used without a null check, so one must exist before the first
 * access.
 */
#include "shell/SettingProxy.h"

#include "engine/prefs/Prefs.h"

namespace horde {

using engine::Prefs::Current;

bool SettingProxy::Save() {
    Current()->Save();
    return true;
}

bool SettingProxy::HasPublicSetting(std::string_view settingName) const { return Current()->HasKey(settingName); }

void SettingProxy::RemovePublicSetting(std::string_view settingName) { Current()->DeleteKey(settingName); }

// The list of kept keys goes along with the call, so a further native key has to be added to
// kNativeOwnedKeys to survive this.
void SettingProxy::RemoveAllSettings() { Current()->DeleteAll(kNativeOwnedKeys); }

bool SettingProxy::GetPublicBool(std::string_view settingName, bool defaultValue) const {
    // The default takes the stored form first: a missing key with default true gives 1, which
    // reads as true.
    return Current()->GetInt(settingName, defaultValue ? 1 : 0) != 0;
}

// Shares the integer storage, so GetPublicInt on the same name gives 1 or 0.
void SettingProxy::SetPublicBool(std::string_view settingName, bool value) { Current()->SetInt(settingName, value ? 1 : 0); }

int32_t SettingProxy::GetPublicInt(std::string_view settingName, int32_t defaultValue) const {
    return Current()->GetInt(settingName, defaultValue);
}

void SettingProxy::SetPublicInt(std::string_view settingName, int32_t value) { Current()->SetInt(settingName, value); }

float SettingProxy::GetPublicFloat(std::string_view settingName, float defaultValue) const {
    return Current()->GetFloat(settingName, defaultValue);
}

void SettingProxy::SetPublicFloat(std::string_view settingName, float value) { Current()->SetFloat(settingName, value); }

std::string SettingProxy::GetPublicString(std::string_view settingName, std::string_view defaultValue) const {
    // The text is returned as a string of its own, so it stays valid after the setting changes.
    return Current()->GetString(settingName, defaultValue);
}

void SettingProxy::SetPublicString(std::string_view settingName, std::string_view value) {
    Current()->SetString(settingName, value);
}

}  // namespace horde
