#pragma once
// The Java side of the phone as the game reaches it: method arguments, call results, and the
// listener interface "com.sdkmanager.SdkListener" through which the phone talks to the game.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace horde::device {

// Implemented by the game and handed to the activity; called on the phone's threads.
class SdkListener {
public:
    virtual ~SdkListener() = default;
    // A message to the game.
    virtual void SendDataToGame(std::string funcName, std::string data) = 0;
    // A question from the phone; null means "no answer".
    virtual std::optional<std::string> getDataFromGame(std::string funcName, std::string data) = 0;
};

// One argument of a Java call: a string, an int, or a listener proxy object.
using JavaArg = std::variant<std::string, int32_t, std::shared_ptr<SdkListener>>;

// The outcome of one Java call. A raised Java exception is a failure whose error is the
// exception's text; `value` holds a String method's result.
struct JavaResult {
    bool ok = true;
    std::string value;
    std::string error;

    static JavaResult Ok(std::string value = {}) { return {true, std::move(value), {}}; }
    static JavaResult Raise(std::string error) { return {false, {}, std::move(error)}; }
};

}  // namespace horde::device
