#pragma once
// Skeleton data: the shared, read-only description of a skeletal character — bones with their
// setup pose, slots (draw order), skins holding the attachments each slot can show, named events
// and animations keyed on bone translate / rotate / scale, slot attachments and events.
//
// Read from JSON text of this shape (every field but names optional; times in seconds, angles in
// degrees counter-clockwise):
//   { "skeleton": { "scale": 1 },
//     "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "x": 0, "y": 1,
//                  "rotation": 0, "scaleX": 1, "scaleY": 1 } ],
//     "slots": [ { "name": "arm", "bone": "arm", "attachment": "arm" } ],
//     "skins": [ { "name": "default", "attachments": { "arm": { "arm": {
//                  "type": "region", "path": "arm", "x": 0, "y": 0, "rotation": 0,
//                  "width": 1, "height": 2, "color": [1, 1, 1, 1] } } } } ],
//     "events": { "hit": { "int": 0, "float": 0, "string": "" } },
//     "animations": { "run": {
//         "bones": { "arm": { "rotate": [ { "time": 0, "value": 0 } ],
//                             "translate": [ { "time": 0, "x": 0, "y": 0 } ],
//                             "scale": [ { "time": 0, "x": 1, "y": 1 } ] } },
//         "slots": { "arm": { "attachment": [ { "time": 0, "name": "arm" } ] } },
//         "events": [ { "time": 0.2, "name": "hit" } ] } } }
// A mesh attachment ("type": "mesh") carries "vertices": [x0, y0, x1, y1, ...] in bone space.
// Parents must come before their children; keys must be in time order; every number finite.
// Anything else is refused with a reason.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Outcome.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace horde::engine {

struct BoneData {
    std::string name;
    int parent = -1;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct AttachmentData {
    enum class Kind { Region, Mesh };
    Kind kind = Kind::Region;
    std::string name;  // the key in its skin
    std::string path;  // the picture (atlas region) it shows; the name when not given
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 1, height = 1;
    Color color{};
    std::vector<float> vertices;  // mesh only: x, y pairs in bone space
    // Set on attachments made at run time (a picture or an atlas region swapped in): the material
    // it is drawn with and its part of that material's texture. Data attachments have none and
    // find their region by `path` in their component's atlases.
    std::shared_ptr<Material> material;
    Vector2 uvMin{0, 0}, uvMax{1, 1};
};

struct SlotData {
    std::string name;
    int bone = 0;
    std::string attachment;  // shown in the setup pose; empty = none
    Color color{};
};

struct SkinData {
    struct Entry {
        int slot = 0;
        AttachmentData attachment;
    };
    std::string name;
    std::vector<Entry> entries;
    const AttachmentData* Find(int slot, std::string_view attachmentName) const;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct BoneTimeline {
    enum class Kind { Rotate, Translate, Scale };
    int bone = 0;
    Kind kind = Kind::Rotate;
    std::vector<float> times;
    std::vector<float> values;  // one per key for rotate, two (x, y) for translate and scale
};

struct AttachmentTimeline {
    int slot = 0;
    std::vector<float> times;
    std::vector<std::string> names;  // empty = hide the slot's attachment
};

struct EventKey {
    float time = 0;
    int event = 0;  // index into SkeletonData::events
};

struct AnimationData {
    std::string name;
    float duration = 0;  // the last key's time
    std::vector<BoneTimeline> bones;
    std::vector<AttachmentTimeline> slots;
    std::vector<EventKey> events;  // in time order
};

class SkeletonData {
public:
    static Outcome<std::shared_ptr<const SkeletonData>> Parse(std::string_view json);

    float scale = 1;
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<SkinData> skins;  // "default" first when present
    std::vector<EventData> events;
    std::vector<AnimationData> animations;

    int FindBone(std::string_view name) const;  // -1 when absent
    int FindSlot(std::string_view name) const;
    const SkinData* FindSkin(std::string_view name) const;
    const SkinData* DefaultSkin() const { return FindSkin("default"); }
    const AnimationData* FindAnimation(std::string_view name) const;
    int FindEvent(std::string_view name) const;
};

}  // namespace horde::engine
