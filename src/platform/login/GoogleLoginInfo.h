#pragma once
// One signed-in Google account as the sign-in hands it on. The ID token (accessToken) is for the
// game server to verify; it is passed on and never logged or stored.
#include <string>

namespace horde::platform {

struct GoogleLoginInfo {
    std::string email;
    std::string userId;
    std::string userName;     // the display name
    std::string accessToken;  // the account's ID token
};

// An e-mail address fit for a log line: the first character of the name, the domain ("p***@example.com").
std::string MaskEmail(const std::string& email);

}  // namespace horde::platform
