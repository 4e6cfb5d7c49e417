/*
 * Three classes of static functions that keep no state, so calls need no set order.
 * EngineExtension holds the conversions and the object helpers, TransformExtentions finds or
 * builds children by path, and ComponentExtensions adds a liveness check and an enable option to
 * GetOrAddComponent. Points on the ground are pairs of x and z throughout: ToVector2, ToVector3
 * and LookAt2D share that mapping.
 */
#pragma once
// Conversions of texts to numbers and lists, and short forms of common scene-object chores.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace horde {

// Null handling differs by function: Instantiate, Destroy and SetLayerRecursively do nothing for a
// null or dead object, while the axis functions and LookAt2D need a valid transform.
class EngineExtension {
public:
    static std::vector<std::string> ToStrList(std::string_view str, char splitChar);
    static std::vector<int32_t> ToIntList(std::string_view str, char splitChar);
    static int32_t ToInt(std::string_view str);   // 0 when it does not parse
    static float ToFloat(std::string_view str);   // 0 when it does not parse
    static int64_t ToLong(std::string_view str);  // the part before the first '.'; 0 when it does not parse

    // An object whose id is no longer alive counts as null too. The id is read through the
    // pointer, so the pointer must still refer to an existing object.
    static bool IsNull(const engine::Object* o) { return !o || !engine::IsAlive(o->Id()); }
    static bool IsNotNull(const engine::Object* o) { return !IsNull(o); }
    static engine::GameObject* Instantiate(const engine::GameObject* go);
    static void Destroy(engine::GameObject* go);
    // Checks only the pointer; the version in ComponentExtensions also turns away an object that
    // is no longer alive.
    template <typename T>
    static T* GetOrAddComponent(engine::GameObject* go) {
        return go ? go->GetOrAddComponent<T>() : nullptr;
    }
    // Decided by the scene name alone: an object with an empty one counts as outside.
    static bool InScene(const engine::GameObject* go) { return go && !go->sceneName().empty(); }
    static void SetLayerRecursively(engine::GameObject* go, int layer);

    // Height is dropped and z becomes the second component: (1, 2, 3) gives (1, 3).
    static engine::Vector2 ToVector2(engine::Vector3 v) { return {v.x, v.z}; }
    // The way back puts the point at height 0, so (1, 3) gives (1, 0, 3); use the overload with
    // `y` to keep a height.
    static engine::Vector3 ToVector3(engine::Vector2 v) { return {v.x, 0, v.y}; }
    static engine::Vector3 ToVector3(engine::Vector2 v, float y) { return {v.x, y, v.y}; }

    // The bodies of these axis functions come from a macro in the source file, so a further
    // property needs its declarations here and a macro line there.
    static void SetPositionX(engine::Transform* t, float v);
    static void SetPositionY(engine::Transform* t, float v);
    static void SetPositionZ(engine::Transform* t, float v);
    static void AddPositionX(engine::Transform* t, float v);
    static void AddPositionY(engine::Transform* t, float v);
    static void AddPositionZ(engine::Transform* t, float v);
    static void SetLocalPositionX(engine::Transform* t, float v);
    static void SetLocalPositionY(engine::Transform* t, float v);
    static void SetLocalPositionZ(engine::Transform* t, float v);
    static void AddLocalPositionX(engine::Transform* t, float v);
    static void AddLocalPositionY(engine::Transform* t, float v);
    static void AddLocalPositionZ(engine::Transform* t, float v);
    static void SetLocalScaleX(engine::Transform* t, float v);
    static void SetLocalScaleY(engine::Transform* t, float v);
    static void SetLocalScaleZ(engine::Transform* t, float v);
    // The value is added, not multiplied: a scale of 1 with 0.5 becomes 1.5.
    static void AddLocalScaleX(engine::Transform* t, float v);
    static void AddLocalScaleY(engine::Transform* t, float v);
    static void AddLocalScaleZ(engine::Transform* t, float v);

    // Looks along the ground plane at the point (its x against x, its y against z).
    static void LookAt2D(engine::Transform* t, engine::Vector2 point);
    // "Root/Child/Leaf"; empty for null.
    static std::string GetPath(const engine::Transform* t);

    // A new key starts with an empty list, and an element already present is added again.
    template <typename E>
    static void TryAddElement(std::map<int64_t, std::vector<E>>& map, int64_t key, E element) {
        map[key].push_back(std::move(element));
    }
};

class TransformExtentions {
public:
    static engine::Transform* GetOrAddTransform(engine::Transform* parent, std::string_view childName);
    static engine::Transform* GetOrAddTransform(engine::Transform* parent, std::string_view childName,
                                                engine::Vector3 localPosition, engine::Vector3 localEulerDegrees);
    static engine::Transform* GetOrAddTransform(engine::Transform* parent, std::string_view childName,
                                                engine::Vector3 localPosition, engine::Quaternion localRotation);
};

class ComponentExtensions {
public:
    // Null for a null input; the existing or a new T, enabled when `enable` is set.
    template <typename T>
    static T* GetOrAddComponent(engine::GameObject* go, bool enable = false) {
        if (!go || EngineExtension::IsNull(go)) return nullptr;
        T* c = go->GetOrAddComponent<T>();
        // Without `enable` the component keeps its state, so one that was disabled stays disabled.
        if (enable) c->SetEnabled(true);
        return c;
    }
    template <typename T>
    static T* GetOrAddComponent(engine::Component* component, bool enable = false) {
        return component ? GetOrAddComponent<T>(component->gameObject(), enable) : nullptr;
    }
};

}  // namespace horde
