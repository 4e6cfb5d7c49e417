#pragma once
// Conversions shared by the content bindings; not for use outside them.
#include <any>
#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaStack.h"

namespace horde::content::bindings {

// The script function's own address: equal for the same function, for as long as it is held.
const void* IdentityOf(const lua::LuaFunction& fn);
// The asset as its own kind (so the scripts see that kind's members); empty for null.
lua::LuaObject AssetObject(const std::shared_ptr<engine::Asset>& asset);
// The script value kept in a loader's user data; nil for anything else.
lua::LuaValue UserOf(const std::any& userData);
// A transform given as a Transform or as its GameObject; null for anything else.
engine::Transform* ParentOf(const lua::LuaValue& value);
engine::GameObject* ObjectOf(const lua::LuaValue& value);
lua::LuaFunction FunctionOf(const lua::LuaValue& value);
std::string TextOf(const lua::LuaValue& value);  // a string or a number; empty otherwise

}  // namespace horde::content::bindings
