/*
 * Builds a tree of scene objects from a JSON description and stamps copies from it. Build parses
 * the bytes, creates the template root and lets BuildNode recurse through components and children;
 * problems found on the way are thrown and become a Failure in Build. Instantiate copies the
 * finished tree, restores the authored active flags and only then hands the copy to its parent.
 * The asset owns the tree through root_, a handle that may have gone null, so it is checked before
 * each use.
 */
#include "engine/assets/TemplateAsset.h"

#include <array>
#include <cstdint>
#include <exception>
#include <limits>
#include <stdexcept>
#include <utility>

#include "engine/assets/ComponentTypes.h"
#include "engine/assets/ContentCatalog.h"
#include "engine/assets/ContentJson.h"

namespace horde::engine {

namespace {

// The root is depth 0, so an object at depth 64 still builds and one at 65 throws. This also
// bounds BuildNode's recursion.
constexpr int kMaxDepth = 64;

struct BadTemplate : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// With two numbers z keeps the fallback's value, so a scale of [2, 3] takes its z from
// Vector3::One(). A text among the numbers throws nlohmann's type error, which Build catches as
// well.
Vector3 ReadVector(const nlohmann::json& node, const char* key, Vector3 fallback) {
    auto it = node.find(key);
    if (it == node.end()) return fallback;
    if (!it->is_array() || it->size() < 2 || it->size() > 3)
        throw BadTemplate(std::string("\"") + key + "\" needs two or three numbers");
    Vector3 v = fallback;
    v.x = (*it)[0].get<float>();
    v.y = (*it)[1].get<float>();
    if (it->size() == 3) v.z = (*it)[2].get<float>();
    return v;
}

// The array's length selects the form: three numbers go through Quaternion::Euler, four are taken
// as the quaternion's parts in order, without normalizing them here.
Quaternion ReadRotation(const nlohmann::json& node) {
    auto it = node.find("rotation");
    if (it == node.end()) return Quaternion{};
    if (!it->is_array() || (it->size() != 3 && it->size() != 4))
        throw BadTemplate("\"rotation\" needs three Euler angles or four quaternion numbers");
    if (it->size() == 3) return Quaternion::Euler((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
    return Quaternion{(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>(), (*it)[3].get<float>()};
}

// The unsigned case must come first, because nlohmann's is_number_integer() is also true for
// unsigned values. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range
// check.
int ReadLayer(const nlohmann::json& v) {
    if (v.is_number_unsigned()) {
        if (!std::in_range<int>(v.get<uint64_t>())) throw BadTemplate("\"layer\" is out of range");
        return static_cast<int>(v.get<uint64_t>());
    }
    if (v.is_number_integer()) {
        if (!std::in_range<int>(v.get<int64_t>())) throw BadTemplate("\"layer\" is out of range");
        return static_cast<int>(v.get<int64_t>());
    }
    if (v.is_number_float()) {  // a float outside int's range would not convert
        const double d = v.get<double>();
        constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
        constexpr double hiExclusive = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
        // The cast cuts toward zero, so the open bounds admit fractions just past the limits:
        // 2147483647.9 becomes 2147483647, but 2147483648.0 is refused. Writing the test negated
        // also refuses NaN.
        if (!(d > lo - 1.0 && d < hiExclusive)) throw BadTemplate("\"layer\" is out of range");
        return static_cast<int>(d);
    }
    return v.get<int>();  // other kinds throw nlohmann's type error
}

// Fills `go` from its node: placement, flags, components, then the children.
void BuildNode(World& world, GameObject& go, const nlohmann::json& node, int depth) {
    if (depth > kMaxDepth) throw BadTemplate("the object tree is deeper than 64 levels");
    if (!node.is_object()) throw BadTemplate("an object description is not a JSON object");
    Transform* t = go.transform();
    t->SetLocalPosition(ReadVector(node, "position", Vector3{}));
    t->SetLocalRotation(ReadRotation(node));
    t->SetLocalScale(ReadVector(node, "scale", Vector3::One()));
    if (auto it = node.find("layer"); it != node.end()) go.SetLayer(ReadLayer(*it));
    if (auto it = node.find("tag"); it != node.end()) go.SetTag(it->get<std::string>());

    if (auto comps = node.find("components"); comps != node.end()) {
        if (!comps->is_array()) throw BadTemplate("\"components\" of '" + go.GetName() + "' is not a list");
        for (const auto& c : *comps) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                throw BadTemplate("a component of '" + go.GetName() + "' has no \"type\"");
            std::string type = c["type"].get<std::string>();
            // One shared empty object stands in for missing props, so the call below can bind a
            // reference either way without copying JSON.
            static const nlohmann::json kNoProps = nlohmann::json::object();
            auto props = c.find("props");
            Outcome<Component*> made = ComponentTypes::Create(type, go, props == c.end() ? kNoProps : *props);
            if (!made) throw BadTemplate(made.error());
            // Copies come from Clone(); one that returns null would vanish from every instance.
            if (!made.value()->Clone())
                throw BadTemplate("component type '" + type + "' cannot be copied into instances");
            // Component's copy constructor carries this flag on, so a component authored as
            // disabled is also disabled in the instances.
            if (auto en = c.find("enabled"); en != c.end()) made.value()->SetEnabled(en->get<bool>());
        }
    }

    if (auto children = node.find("children"); children != node.end()) {
        if (!children->is_array()) throw BadTemplate("\"children\" of '" + go.GetName() + "' is not a list");
        for (const auto& child : *children) {
            // nlohmann's value() throws on anything but an object, so another kind of child gets
            // placeholder settings here and is then refused by the recursive call with a clearer
            // message.
            std::string name = child.is_object() ? child.value("name", std::string("GameObject")) : std::string();
            GameObject* c = world.CreateGameObject(name, t);
            // The template root is inactive, so these flags change nothing until a copy is made.
            c->SetActive(child.is_object() ? child.value("active", true) : true);
            BuildNode(world, *c, child, depth + 1);
        }
    }
}

// World::Instantiate makes every child of a template active; give the copies the authored flags.
void CopyActiveFlags(const GameObject& original, GameObject& copy) {
    const auto& from = original.transform()->children();
    const auto& to = copy.transform()->children();
    // Index into the copy's children, advanced only for originals that were copied. With originals
    // A, B (being destroyed) and C, the copy holds two children and C pairs with index 1.
    size_t j = 0;
    for (Transform* child : from) {
        if (child->gameObject()->IsDestroying()) continue;  // left out of the copy
        if (j >= to.size()) return;
        GameObject* c = to[j++]->gameObject();
        c->SetActive(child->gameObject()->activeSelf());
        CopyActiveFlags(*child->gameObject(), *c);
    }
}

}  // namespace

TemplateAsset::TemplateAsset(const CatalogEntry& entry, std::string bytes)
    : Asset(AssetKind::Template, entry, std::move(bytes)) {}

// The handle is null when the world went first, and then there is nothing left to destroy.
TemplateAsset::~TemplateAsset() {
    if (GameObject* go = root_.Get()) go->world()->Destroy(go);
}

Outcome<std::shared_ptr<TemplateAsset>> TemplateAsset::Build(const CatalogEntry& entry, std::string bytes,
                                                              World& world) {
    nlohmann::json d = ParseContentJson(bytes);
    if (d.is_discarded() || !d.is_object()) return Failure{"bad template: the file is not a JSON object"};
    // Parsing has to come before this, because bytes is moved into the asset.
    auto asset = std::make_shared<TemplateAsset>(entry, std::move(bytes));
    GameObject* root = nullptr;
    try {
        std::string name = d.value("name", asset->name());
        root = world.CreateTemplate(name);
        // Stored before BuildNode runs, so that a throw halfway still leaves the asset owning the
        // partial tree.
        asset->root_ = root;
        // Kept beside the tree, since the template root itself stays inactive whatever the file
        // says; Instantiate applies it to each copy.
        asset->rootActive_ = d.value("active", true);
        BuildNode(world, *root, d, 0);
    } catch (const std::exception& e) {  // BadTemplate and nlohmann's type errors
        return Failure{std::string("bad template: ") + e.what()};  // the asset's destructor drops the tree
    }
    return asset;
}

GameObject* TemplateAsset::Instantiate(Transform* parent, bool worldPositionStays) const {
    GameObject* tpl = root_.Get();
    if (!tpl) return nullptr;
    World* world = tpl->world();
    // Assembled under an inactive holder, so no component wakes before every flag is as authored.
    GameObject* holder = world->CreateGameObject("TemplateHolder");
    holder->SetActive(false);
    GameObject* copy = world->Instantiate(*tpl, holder->transform(), false);
    CopyActiveFlags(*tpl, *copy);
    // The holder is still inactive, so this sets the copy's own flag without waking anything.
    // SetParent then moves the copy out, which must happen before the holder is destroyed or the
    // copy would go with it.
    copy->SetActive(rootActive_);
    copy->transform()->SetParent(parent, worldPositionStays);
    world->DestroyImmediate(holder);
    return copy;
}

}  // namespace horde::engine
