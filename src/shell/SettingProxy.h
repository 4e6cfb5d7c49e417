#pragma once
// The scripts' typed settings over the preference store. Bools are kept as integers (1 / 0) and
// read as "not 0", so a bool set through the integer setter reads back as true for any non-zero.
//
// Removing all settings leaves the keys that native code owns: they hold state the scripts must not
// be able to lose for the player (paid purchases still waiting for the server's confirmation).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/Singleton.h"

namespace horde {

class SettingProxy final : public Singleton<SettingProxy> {
public:
    static constexpr std::array<std::string_view, 1> kNativeOwnedKeys{"KZ_PURCHASE_KEY"};

    // Every write reaches the disk when it returns; this only compacts. Always true.
    bool Save();

    bool HasPublicSetting(std::string_view settingName) const;
    void RemovePublicSetting(std::string_view settingName);
    void RemoveAllSettings();

    bool GetPublicBool(std::string_view settingName) const { return GetPublicBool(settingName, false); }
    bool GetPublicBool(std::string_view settingName, bool defaultValue) const;
    void SetPublicBool(std::string_view settingName, bool value);

    int32_t GetPublicInt(std::string_view settingName, int32_t defaultValue = 0) const;
    void SetPublicInt(std::string_view settingName, int32_t value);

    float GetPublicFloat(std::string_view settingName, float defaultValue = 0) const;
    void SetPublicFloat(std::string_view settingName, float value);

    std::string GetPublicString(std::string_view settingName, std::string_view defaultValue = {}) const;
    void SetPublicString(std::string_view settingName, std::string_view value);

private:
    friend class Singleton<SettingProxy>;
    SettingProxy() = default;
};

}  // namespace horde
