#pragma once
// The payment front's calls into the scripts: CSCallLuaUtils.<function>(table) with a table of
// text fields.
#include <string>
#include <utility>
#include <vector>

namespace horde::platform::pay {

using ScriptFields = std::vector<std::pair<const char*, std::string>>;

// True when the call was made. False, with an error line, when there is no script environment or
// the scripts define no such function, or when the function raised a script error (logged).
bool CallPayScript(const char* function, const ScriptFields& fields);

}  // namespace horde::platform::pay
