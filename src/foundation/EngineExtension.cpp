/*
 * Parses texts into numbers and lists, and carries out small chores on game objects and
 * transforms. A text that does not parse gives 0, so a caller cannot tell it from a real zero.
 * ToIntList runs ToStrList and then ToInt on each part; ToInt and ToLong share ParseInteger, which
 * trims blanks and requires the rest of the text to be used up. The GetOrAddTransform overloads
 * that take a pose rely on the one that walks a path of names.
 */
#include "foundation/EngineExtension.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace horde {
namespace {

// The result is a view into the caller's text and lives no longer than it. The casts matter
// because isspace is undefined for negative values, which non-ASCII bytes can be where char is
// signed.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// from_chars accepts no leading plus, so one is stripped by hand. It also stops quietly at the
// first foreign character, hence the pointer check: "12a" writes 12 to `out` and still returns
// false, so `out` counts only on true. Values out of range fail through `ec`.
template <typename I>
bool ParseInteger(std::string_view s, I& out) {
    s = Trim(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s.front() == '-') return false;  // one sign only: "+-5" is no number
    }
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

// Empty parts are dropped, so "a,,b," gives two entries and an entry's index need not match its
// column in the text.
std::vector<std::string> EngineExtension::ToStrList(std::string_view str, char splitChar) {
    std::vector<std::string> out;
    size_t start = 0;
    // After a trailing separator `start` equals the size; find and substr accept that and yield
    // one last empty part.
    while (start <= str.size()) {
        size_t pos = str.find(splitChar, start);
        std::string_view part = str.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        if (!part.empty()) out.emplace_back(part);
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

// A part that does not parse still adds a 0, while an empty one adds nothing: "1,x,,3" gives 1, 0,
// 3.
std::vector<int32_t> EngineExtension::ToIntList(std::string_view str, char splitChar) {
    std::vector<int32_t> out;
    for (const auto& part : ToStrList(str, splitChar)) out.push_back(ToInt(part));
    return out;
}

int32_t EngineExtension::ToInt(std::string_view str) {
    int32_t v = 0;
    return ParseInteger(str, v) ? v : 0;
}

float EngineExtension::ToFloat(std::string_view str) {
    // strtof needs a terminated string, which a string_view does not promise, hence the copy.
    std::string s(Trim(str));
    if (s.empty()) return 0;
    // strtof also reads C hexadecimal floats ("0x10" as 16); a decimal text is what is meant.
    size_t sign = s.front() == '+' || s.front() == '-' ? 1 : 0;
    if (s.size() > sign + 1 && s[sign] == '0' && (s[sign + 1] == 'x' || s[sign + 1] == 'X')) return 0;
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    // The whole text must be used: "1.5f" stops at the f and gives 0.
    if (end != s.c_str() + s.size()) return 0;
    // "1e50" overflows to infinity and gives 0, while a spelled-out "inf" contains an i and is
    // passed on as infinity.
    if (std::isinf(v) && s.find_first_of("iI") == std::string::npos) return 0;  // overflow
    return v;
}

// The fraction is cut, not rounded: "12.9" gives 12, and ".5" leaves an empty text and gives 0.
int64_t EngineExtension::ToLong(std::string_view str) {
    size_t dot = str.find('.');
    int64_t v = 0;
    return ParseInteger(dot == std::string_view::npos ? str : str.substr(0, dot), v) ? v : 0;
}

engine::GameObject* EngineExtension::Instantiate(const engine::GameObject* go) {
    if (IsNull(go)) return nullptr;
    return go->world()->Instantiate(*go);
}

void EngineExtension::Destroy(engine::GameObject* go) {
    if (IsNull(go)) return;
    go->world()->Destroy(go);
}

void EngineExtension::SetLayerRecursively(engine::GameObject* go, int layer) {
    if (IsNull(go)) return;
    go->SetLayer(layer);
    for (engine::Transform* child : go->transform()->children()) SetLayerRecursively(child->gameObject(), layer);
}

// Each generated function copies the whole vector, changes one axis and writes it back through the
// setter. None of them checks `t`, so it must not be null.
#define HORDE_AXIS_SETTERS(NAME, GETTER, SETTER)                                                                 \
    void EngineExtension::Set##NAME##X(engine::Transform* t, float v) { auto p = t->GETTER(); p.x = v; t->SETTER(p); }  \
    void EngineExtension::Set##NAME##Y(engine::Transform* t, float v) { auto p = t->GETTER(); p.y = v; t->SETTER(p); }  \
    void EngineExtension::Set##NAME##Z(engine::Transform* t, float v) { auto p = t->GETTER(); p.z = v; t->SETTER(p); }  \
    void EngineExtension::Add##NAME##X(engine::Transform* t, float v) { auto p = t->GETTER(); p.x += v; t->SETTER(p); } \
    void EngineExtension::Add##NAME##Y(engine::Transform* t, float v) { auto p = t->GETTER(); p.y += v; t->SETTER(p); } \
    void EngineExtension::Add##NAME##Z(engine::Transform* t, float v) { auto p = t->GETTER(); p.z += v; t->SETTER(p); }
HORDE_AXIS_SETTERS(Position, position, SetPosition)
HORDE_AXIS_SETTERS(LocalPosition, localPosition, SetLocalPosition)
HORDE_AXIS_SETTERS(LocalScale, localScale, SetLocalScale)
#undef HORDE_AXIS_SETTERS

void EngineExtension::LookAt2D(engine::Transform* t, engine::Vector2 point) {
    engine::Vector3 p = t->position();
    // The target takes the transform's own height, so the look direction stays level. A point at
    // the transform's own spot gives no direction, and the rotation is then left alone.
    engine::Vector3 target{point.x, p.y, point.y};
    if (NearlyEqual(target, p, 1e-6f)) return;
    t->LookAt(target, engine::Vector3::Up());
}

std::string EngineExtension::GetPath(const engine::Transform* t) {
    if (!t) return {};
    std::vector<const engine::Transform*> chain;
    for (const engine::Transform* c = t; c; c = c->parent()) chain.push_back(c);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty()) path += '/';
        path += (*it)->gameObject()->GetName();
    }
    return path;
}

// Creates whatever part of the path is missing: for "A/B" with only A present, the first recursive
// call returns A and the second creates B under it. An empty name returns the parent itself, so a
// trailing slash does no harm.
engine::Transform* TransformExtentions::GetOrAddTransform(engine::Transform* parent, std::string_view childName) {
    if (childName.empty() || !parent) return parent;
    if (engine::Transform* found = parent->Find(childName)) return found;
    size_t slash = childName.find('/');
    engine::World* world = parent->gameObject()->world();
    if (slash == std::string_view::npos) return world->CreateGameObject(childName, parent)->transform();
    engine::Transform* first = GetOrAddTransform(parent, childName.substr(0, slash));
    return GetOrAddTransform(first, childName.substr(slash + 1));
}

engine::Transform* TransformExtentions::GetOrAddTransform(engine::Transform* parent, std::string_view childName,
                                                          engine::Vector3 localPosition, engine::Vector3 localEulerDegrees) {
    return GetOrAddTransform(parent, childName, localPosition, engine::Quaternion::Euler(localEulerDegrees));
}

engine::Transform* TransformExtentions::GetOrAddTransform(engine::Transform* parent, std::string_view childName,
                                                          engine::Vector3 localPosition, engine::Quaternion localRotation) {
    engine::Transform* t = GetOrAddTransform(parent, childName);
    // The pose is written to a transform that was found as well as to a new one, and to the parent
    // itself when the name is empty.
    if (t) {
        t->SetLocalPosition(localPosition);
        t->SetLocalRotation(localRotation);
    }
    return t;
}

}  // namespace horde
