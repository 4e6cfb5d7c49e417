/*
 * Parses skeleton JSON into one immutable SkeletonData and provides the name lookups on it.
 * Sections are read in dependency order: bones, slots, skins, events, then animations, with names
 * turned into indexes against the lists filled so far. Reader holds the first error message, and
 * its methods return false so that a fault passes straight up to Parse, which returns it as a
 * Failure. The checks made here let posing code index bones without testing again.
 */
#include "engine/anim/SkeletonData.h"

#include <cmath>

#include "engine/assets/ContentJson.h"

namespace horde::engine {

namespace {

using nlohmann::json;

// Reading stops at the first fault; the message names where it is.
struct Reader {
    // Empty means no Reader check has failed yet; Parse uses that to tell a wrong JSON type from a
    // fault reported here.
    std::string error;

    // Returns false so a check can report and leave in one statement. A later message does not
    // replace the first.
    bool Fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }

    // A missing key succeeds and keeps the default in `out`. The object test is needed because
    // Parse hands over the 'skeleton' value unchecked, and `find` on a non-object would look like
    // a missing key.
    bool Number(const json& obj, const char* key, float& out, const std::string& where) {
        if (!obj.is_object()) return Fail(where + ": not an object");
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_number()) return Fail(where + ": '" + key + "' is not a number");
        double v = it->get<double>();
        // The limit lies just under the largest float, about 3.4e38, so the narrowing cast below
        // cannot overflow.
        if (!std::isfinite(v) || std::fabs(v) > 3.0e38) return Fail(where + ": '" + key + "' is not finite");
        out = static_cast<float>(v);
        return true;
    }

    // Accepts JSON integers alone, so 1.0 is refused although its value is whole.
    bool Int(const json& obj, const char* key, int& out, const std::string& where) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_number_integer()) return Fail(where + ": '" + key + "' is not an integer");
        // Read as 64 bits before the range test, so 3000000000 is reported as out of range instead
        // of being cut to fit an int.
        int64_t v = it->get<int64_t>();
        if (v < INT32_MIN || v > INT32_MAX) return Fail(where + ": '" + key + "' is out of range");
        out = static_cast<int>(v);
        return true;
    }

    // A JSON null counts as absent, so a file can write null for a parent or an attachment that is
    // not there.
    bool Text(const json& obj, const char* key, std::string& out, const std::string& where) {
        auto it = obj.find(key);
        if (it == obj.end() || it->is_null()) return true;
        if (!it->is_string()) return Fail(where + ": '" + key + "' is not a text");
        out = it->get<std::string>();
        return true;
    }

    // Unlike the other readers, this one requires its key. Empty names are refused because an
    // empty text elsewhere means none, as with a bone's parent.
    bool Name(const json& obj, std::string& out, const std::string& where) {
        auto it = obj.find("name");
        if (it == obj.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
            return Fail(where + ": no name");
        out = it->get<std::string>();
        return true;
    }

    bool Colour(const json& obj, Color& out, const std::string& where) {
        auto it = obj.find("color");
        if (it == obj.end()) return true;
        if (!it->is_array() || it->size() != 4) return Fail(where + ": 'color' is not [r, g, b, a]");
        // Gathered in a local array first, so `out` is untouched when a later component is faulty.
        // The components are not limited to 0..1.
        float c[4];
        for (size_t i = 0; i < 4; ++i) {
            const json& v = (*it)[i];
            if (!v.is_number() || !std::isfinite(v.get<double>())) return Fail(where + ": 'color' is not numbers");
            c[i] = static_cast<float>(v.get<double>());
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
};

// The caller must set `a.name` beforehand, since it is the fallback for the path. Fields missing
// from the JSON keep the defaults in `a`.
bool ReadAttachment(Reader& r, const json& j, AttachmentData& a, const std::string& where) {
    if (!j.is_object()) return r.Fail(where + ": not an object");
    std::string type = "region";
    if (!r.Text(j, "type", type, where)) return false;
    if (type == "region") a.kind = AttachmentData::Kind::Region;
    else if (type == "mesh") a.kind = AttachmentData::Kind::Mesh;
    else return r.Fail(where + ": unknown attachment type '" + type + "'");
    if (!r.Text(j, "path", a.path, where)) return false;
    // The path is the region name looked up in the atlases, so an attachment named like its region
    // needs no path of its own.
    if (a.path.empty()) a.path = a.name;
    // Pairing each key with a pointer to its field lets one loop read them with the same checks.
    for (auto [key, field] : {std::pair{"x", &a.x}, {"y", &a.y}, {"rotation", &a.rotation}, {"scaleX", &a.scaleX},
                              {"scaleY", &a.scaleY}, {"width", &a.width}, {"height", &a.height}})
        if (!r.Number(j, key, *field, where)) return false;
    if (!r.Colour(j, a.color, where)) return false;
    if (a.kind == AttachmentData::Kind::Mesh) {
        auto it = j.find("vertices");
        // An even, non-zero count is required because the numbers are later taken two at a time as
        // x and y.
        if (it == j.end() || !it->is_array() || it->size() % 2 != 0 || it->empty())
            return r.Fail(where + ": a mesh needs 'vertices' as x, y pairs");
        a.vertices.reserve(it->size());
        for (const json& v : *it) {
            if (!v.is_number() || !std::isfinite(v.get<double>())) return r.Fail(where + ": a vertex is not a number");
            a.vertices.push_back(static_cast<float>(v.get<double>()));
        }
    }
    return true;
}

// Keys are {time, ...}; times must be finite, non-negative and non-decreasing.
bool ReadTime(Reader& r, const json& key, std::vector<float>& times, const std::string& where) {
    // A key without a time counts as 0, so it passes at the start of a timeline but fails after a
    // key with a later time.
    float t = 0;
    if (!key.is_object()) return r.Fail(where + ": a key is not an object");
    if (!r.Number(key, "time", t, where)) return false;
    if (t < 0) return r.Fail(where + ": a key time is negative");
    // `times` is both the output and the memory of the previous key, so a caller starts each
    // sequence with an empty list. Times 0, 0.5, 0.5 pass; 0, 0.5, 0.4 fail.
    if (!times.empty() && t < times.back()) return r.Fail(where + ": keys are not in time order");
    times.push_back(t);
    return true;
}

// Needs the bones, slots and events of `d` to be complete, because names are resolved to indexes
// here. On failure `a` may be partly filled and the caller discards it.
bool ReadAnimation(Reader& r, const SkeletonData& d, const std::string& name, const json& j, AnimationData& a) {
    const std::string where = "animation '" + name + "'";
    if (!j.is_object()) return r.Fail(where + ": not an object");
    a.name = name;
    // Grows to the latest key time among bone timelines, slot timelines and events; it stays 0 for
    // an animation without keys.
    float duration = 0;
    if (auto bones = j.find("bones"); bones != j.end()) {
        if (!bones->is_object()) return r.Fail(where + ": 'bones' is not an object");
        for (const auto& [boneName, timelines] : bones->items()) {
            int bone = d.FindBone(boneName);
            if (bone < 0) return r.Fail(where + ": no bone '" + boneName + "'");
            if (!timelines.is_object()) return r.Fail(where + ": timelines of '" + boneName + "' are not an object");
            for (const auto& [kindName, keys] : timelines.items()) {
                BoneTimeline t;
                t.bone = bone;
                if (kindName == "rotate") t.kind = BoneTimeline::Kind::Rotate;
                else if (kindName == "translate") t.kind = BoneTimeline::Kind::Translate;
                else if (kindName == "scale") t.kind = BoneTimeline::Kind::Scale;
                else return r.Fail(where + ": unknown timeline '" + kindName + "'");
                // Refusing an empty list also makes `t.times.back()` valid after the loop.
                if (!keys.is_array() || keys.empty()) return r.Fail(where + ": timeline '" + kindName + "' has no keys");
                // An omitted axis must change nothing, which is 1 for scale and 0 for translate. A
                // key with just x 2 becomes (2, 1) as a scale and (2, 0) as a translation.
                const float neutral = t.kind == BoneTimeline::Kind::Scale ? 1.0f : 0.0f;
                for (const json& key : keys) {
                    if (!ReadTime(r, key, t.times, where)) return false;
                    if (t.kind == BoneTimeline::Kind::Rotate) {
                        float v = 0;
                        if (!r.Number(key, "value", v, where)) return false;
                        // Rotation stores one value per key and the other kinds two. Key i is
                        // therefore at values[i] here, but at values[2i] and values[2i + 1] for
                        // translate and scale.
                        t.values.push_back(v);
                    } else {
                        float x = neutral, y = neutral;
                        if (!r.Number(key, "x", x, where) || !r.Number(key, "y", y, where)) return false;
                        t.values.push_back(x);
                        t.values.push_back(y);
                    }
                }
                // Keys are in time order, so the last one is the latest. Timelines ending at 0.5
                // and 1.2 give a duration of 1.2.
                duration = std::max(duration, t.times.back());
                a.bones.push_back(std::move(t));
            }
        }
    }
    if (auto slots = j.find("slots"); slots != j.end()) {
        if (!slots->is_object()) return r.Fail(where + ": 'slots' is not an object");
        for (const auto& [slotName, timelines] : slots->items()) {
            int slot = d.FindSlot(slotName);
            if (slot < 0) return r.Fail(where + ": no slot '" + slotName + "'");
            if (!timelines.is_object()) return r.Fail(where + ": timelines of '" + slotName + "' are not an object");
            for (const auto& [kindName, keys] : timelines.items()) {
                if (kindName != "attachment") return r.Fail(where + ": unknown slot timeline '" + kindName + "'");
                if (!keys.is_array() || keys.empty()) return r.Fail(where + ": slot timeline has no keys");
                AttachmentTimeline t;
                t.slot = slot;
                for (const json& key : keys) {
                    if (!ReadTime(r, key, t.times, where)) return false;
                    // A missing or null name is stored as an empty one, which keeps `names` in
                    // step with `times`. Skeleton::SetAttachment takes an empty name as hiding the
                    // slot.
                    std::string n;
                    if (!r.Text(key, "name", n, where)) return false;
                    t.names.push_back(std::move(n));
                }
                duration = std::max(duration, t.times.back());
                a.slots.push_back(std::move(t));
            }
        }
    }
    if (auto events = j.find("events"); events != j.end()) {
        if (!events->is_array()) return r.Fail(where + ": 'events' is not a list");
        // One list serves the whole event section, so the events must be in time order together,
        // whatever their names. An empty section is allowed here.
        std::vector<float> times;
        for (const json& key : *events) {
            if (!ReadTime(r, key, times, where)) return false;
            std::string n;
            if (!r.Name(key, n, where)) return false;
            int e = d.FindEvent(n);
            if (e < 0) return r.Fail(where + ": no event '" + n + "'");
            // The event is kept as an index into the data's event list, so that list must not be
            // reordered afterwards.
            a.events.push_back({times.back(), e});
            duration = std::max(duration, times.back());
        }
    }
    a.duration = duration;
    return true;
}

}  // namespace

// A linear search where the first match wins. The pointer refers into `entries`, so changing that
// list can invalidate it.
const AttachmentData* SkinData::Find(int slot, std::string_view attachmentName) const {
    for (const Entry& e : entries)
        if (e.slot == slot && e.attachment.name == attachmentName) return &e.attachment;
    return nullptr;
}

// Also used while Parse is still filling the list, where it sees just the bones read so far. The
// result is -1 when the name is not there.
int SkeletonData::FindBone(std::string_view name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::FindSlot(std::string_view name) const {
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer refers to an element of `skins`; growing or reordering that list would make it stale
// or point it at another skin.
const SkinData* SkeletonData::FindSkin(std::string_view name) const {
    for (const SkinData& s : skins)
        if (s.name == name) return &s;
    return nullptr;
}

const AnimationData* SkeletonData::FindAnimation(std::string_view name) const {
    for (const AnimationData& a : animations)
        if (a.name == name) return &a;
    return nullptr;
}

// ReadAnimation treats -1 as a fault, so an animation cannot refer to an undeclared event.
int SkeletonData::FindEvent(std::string_view name) const {
    for (size_t i = 0; i < events.size(); ++i)
        if (events[i].name == name) return static_cast<int>(i);
    return -1;
}

// The first fault abandons the partly built data. Optional sections may be absent, but at least
// one bone is required.
Outcome<std::shared_ptr<const SkeletonData>> SkeletonData::Parse(std::string_view text) {
    json root = ParseContentJson(text);
    if (root.is_discarded()) return Failure{"skeleton: not JSON (or nested too deep)"};
    if (!root.is_object()) return Failure{"skeleton: the top level is not an object"};
    auto d = std::make_shared<SkeletonData>();
    Reader r;

    if (auto sk = root.find("skeleton"); sk != root.end()) {
        if (!r.Number(*sk, "scale", d->scale, "skeleton")) return Failure{r.error};
    }

    auto bones = root.find("bones");
    if (bones == root.end() || !bones->is_array() || bones->empty()) return Failure{"skeleton: no bones"};
    for (const json& b : *bones) {
        BoneData bd;
        const std::string where = "bone " + std::to_string(d->bones.size());
        // The object test runs first. If it fails, Reader has recorded nothing and the message is
        // built here; otherwise Name has left its own.
        if (!b.is_object() || !r.Name(b, bd.name, where)) return Failure{r.error.empty() ? where + ": not an object" : r.error};
        // Names have to be unique because slots, parents and animations refer to bones by name and
        // the lookup stops at the first match.
        if (d->FindBone(bd.name) >= 0) return Failure{"skeleton: bone '" + bd.name + "' twice"};
        std::string parent;
        if (!r.Text(b, "parent", parent, where)) return Failure{r.error};
        if (!parent.empty()) {
            // The current bone is not in the list yet, so neither it nor a later bone can be found
            // as its parent. This rules out cycles and gives the parent-first order that
            // Skeleton::UpdateWorldTransform depends on.
            bd.parent = d->FindBone(parent);
            if (bd.parent < 0) return Failure{"skeleton: bone '" + bd.name + "' names parent '" + parent + "' before it"};
        }
        for (auto [key, field] : {std::pair{"x", &bd.x}, {"y", &bd.y}, {"rotation", &bd.rotation},
                                  {"scaleX", &bd.scaleX}, {"scaleY", &bd.scaleY}})
            if (!r.Number(b, key, *field, where)) return Failure{r.error};
        d->bones.push_back(std::move(bd));
    }

    if (auto slots = root.find("slots"); slots != root.end()) {
        if (!slots->is_array()) return Failure{"skeleton: 'slots' is not a list"};
        for (const json& s : *slots) {
            SlotData sd;
            const std::string where = "slot " + std::to_string(d->slots.size());
            if (!s.is_object() || !r.Name(s, sd.name, where)) return Failure{r.error.empty() ? where + ": not an object" : r.error};
            if (d->FindSlot(sd.name) >= 0) return Failure{"skeleton: slot '" + sd.name + "' twice"};
            std::string bone;
            if (!r.Text(s, "bone", bone, where)) return Failure{r.error};
            // The bone is required: Skeleton::AttachmentWorldVertices indexes the bone list with
            // this number without a further check.
            sd.bone = d->FindBone(bone);
            if (sd.bone < 0) return Failure{"skeleton: slot '" + sd.name + "' has no bone '" + bone + "'"};
            // The attachment name is not checked here, since the skins that would hold it are read
            // later. If it resolves to nothing, the slot starts empty.
            if (!r.Text(s, "attachment", sd.attachment, where) || !r.Colour(s, sd.color, where)) return Failure{r.error};
            d->slots.push_back(std::move(sd));
        }
    }

    if (auto skins = root.find("skins"); skins != root.end()) {
        if (!skins->is_array()) return Failure{"skeleton: 'skins' is not a list"};
        for (const json& s : *skins) {
            SkinData skin;
            const std::string where = "skin " + std::to_string(d->skins.size());
            if (!s.is_object() || !r.Name(s, skin.name, where)) return Failure{r.error.empty() ? where + ": not an object" : r.error};
            if (d->FindSkin(skin.name)) return Failure{"skeleton: skin '" + skin.name + "' twice"};
            if (auto att = s.find("attachments"); att != s.end()) {
                if (!att->is_object()) return Failure{where + ": 'attachments' is not an object"};
                for (const auto& [slotName, byName] : att->items()) {
                    // Entries carry the slot's index, which is why slots are read before skins.
                    int slot = d->FindSlot(slotName);
                    if (slot < 0) return Failure{"skin '" + skin.name + "': no slot '" + slotName + "'"};
                    if (!byName.is_object()) return Failure{"skin '" + skin.name + "': attachments of '" + slotName + "' are not an object"};
                    for (const auto& [attName, aj] : byName.items()) {
                        SkinData::Entry e;
                        e.slot = slot;
                        // Set before ReadAttachment runs, which copies it into the path when the
                        // JSON gives none.
                        e.attachment.name = attName;
                        if (!ReadAttachment(r, aj, e.attachment, "attachment '" + attName + "'")) return Failure{r.error};
                        skin.entries.push_back(std::move(e));
                    }
                }
            }
            d->skins.push_back(std::move(skin));
        }
        // The default skin is looked up on every attachment change: keep it first.
        for (size_t i = 1; i < d->skins.size(); ++i)
            if (d->skins[i].name == "default") std::swap(d->skins[0], d->skins[i]);
    }

    if (auto events = root.find("events"); events != root.end()) {
        if (!events->is_object()) return Failure{"skeleton: 'events' is not an object"};
        // A json object is walked in key order, not file order, and the indexes follow that.
        // Events written as 'step' then 'hit' get 1 and 0.
        for (const auto& [name, ej] : events->items()) {
            EventData e;
            e.name = name;
            if (!ej.is_object()) return Failure{"event '" + name + "': not an object"};
            // The three payload fields are optional; an empty object declares an event with the
            // default values.
            if (!r.Int(ej, "int", e.intValue, "event '" + name + "'") ||
                !r.Number(ej, "float", e.floatValue, "event '" + name + "'") ||
                !r.Text(ej, "string", e.stringValue, "event '" + name + "'"))
                return Failure{r.error};
            d->events.push_back(std::move(e));
        }
    }

    // Read last because its timelines and keys refer to bones, slots and events by name.
    if (auto anims = root.find("animations"); anims != root.end()) {
        if (!anims->is_object()) return Failure{"skeleton: 'animations' is not an object"};
        for (const auto& [name, aj] : anims->items()) {
            AnimationData a;
            if (!ReadAnimation(r, *d, name, aj, a)) return Failure{r.error};
            d->animations.push_back(std::move(a));
        }
    }
    // Handed out as const, so the Skeleton instances that share this data cannot change it for one
    // another.
    return std::shared_ptr<const SkeletonData>(std::move(d));
}

}  // namespace horde::engine
