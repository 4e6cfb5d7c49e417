/*
 * Joins a script error's message and traceback.
 */
#include "engine/lua/LuaException.h"

namespace horde::lua {

// The base initialises first, so it reads both strings before they are moved.
LuaException::LuaException(std::string message, std::string traceback)
    : std::runtime_error(traceback.empty() ? message : message + "\n" + traceback),
      message_(std::move(message)),
      traceback_(std::move(traceback)) {}

}  // namespace horde::lua
