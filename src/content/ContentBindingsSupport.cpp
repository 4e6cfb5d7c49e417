/*
 * Converts between script values and engine types for the bindings. The readers test what a
 * LuaValue holds and return null, nil or an empty string when it does not fit, which lets callers
 * pass optional and overloaded arguments straight through. AssetObject goes the other way, and
 * UserOf recovers the user data that a binding packed into a std::any.
 */
#include "content/ContentBindingsSupport.h"

#include "engine/assets/TemplateAsset.h"

namespace horde::content::bindings {

// Pushes the function to read its pointer and pops it again, leaving the Lua stack as it was.
// Copies of one function give the same pointer.
const void* IdentityOf(const lua::LuaFunction& fn) {
    lua_State* L = fn.State();
    if (!L || fn.IsNil()) return nullptr;
    fn.Push(L);
    const void* p = lua_topointer(L, -1);
    lua_pop(L, 1);
    return p;
}

// Tries each concrete kind in turn, so that scripts get its own members; a kind not listed goes
// out as a plain Asset.
lua::LuaObject AssetObject(const std::shared_ptr<engine::Asset>& asset) {
    using namespace engine;
    if (!asset) return {};
    if (auto a = std::dynamic_pointer_cast<TextAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<TemplateAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<SpriteAtlasAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<SpriteAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<TextureAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<MaterialAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<AudioAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<VideoAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<FontAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<FontSpriteAsset>(asset)) return lua::LuaObject::Shared(a);
    if (auto a = std::dynamic_pointer_cast<ShaderAsset>(asset)) return lua::LuaObject::Shared(a);
    return lua::LuaObject::Shared(asset);
}

lua::LuaValue UserOf(const std::any& userData) {
    if (const auto* v = std::any_cast<lua::LuaValue>(&userData)) return *v;
    return {};
}

// A GameObject stands for its transform; any other value, nil included, means no parent.
engine::Transform* ParentOf(const lua::LuaValue& value) {
    const auto* o = value.TryGet<lua::LuaObject>();
    if (!o) return nullptr;
    if (auto* t = o->Get<engine::Transform>()) return t;
    if (auto* g = o->Get<engine::GameObject>()) return g->transform();
    return nullptr;
}

engine::GameObject* ObjectOf(const lua::LuaValue& value) {
    const auto* o = value.TryGet<lua::LuaObject>();
    return o ? o->Get<engine::GameObject>() : nullptr;
}

lua::LuaFunction FunctionOf(const lua::LuaValue& value) {
    const auto* f = value.TryGet<lua::LuaFunction>();
    return f ? *f : lua::LuaFunction();
}

std::string TextOf(const lua::LuaValue& value) {
    if (const auto* s = value.TryGet<std::string>()) return *s;
    if (const auto* i = value.TryGet<lua_Integer>()) return std::to_string(*i);
    return {};
}

}  // namespace horde::content::bindings
