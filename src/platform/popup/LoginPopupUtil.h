#pragma once
// The chain of sales and event pop-ups after the first loading screen of a launch: read from the
// scripts' "LoginPopup" table, shown one after another by priority (highest first), each waiting
// for its pop-up to close. It runs at most once per process, and not at all when the player has
// a saved battle or a tutorial guide is running at that moment.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/popup/Task.h"

namespace horde::platform::popup {

class LoginPopupUtil {
public:
    struct PopupConfigItem {
        std::string Type;
        int32_t Priority = 0;
        bool operator==(const PopupConfigItem&) const = default;
    };

    // Called when the loading screen hides.
    static void Popup();
    static bool CanPop();
    static void ReadConfig();

    static const std::vector<PopupConfigItem>& Items() { return _popupConfigItemList; }
    static bool IsNewLaunch() { return _isNewLaunch; }
    static Driver* CurrentDriver() { return driver_.get(); }
    static void ResetForTests();

private:
    static inline std::vector<PopupConfigItem> _popupConfigItemList;
    static inline bool _isNewLaunch = true;
    static inline std::unique_ptr<Driver> driver_;
};

}  // namespace horde::platform::popup
