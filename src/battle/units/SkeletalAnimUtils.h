#pragma once
// Convenience operations over a skeleton component, used by the units and bound for the scripts.
// Every operation takes the component first and tolerates a null or empty one: it then does
// nothing and returns the neutral value (null entry, 0, false, an empty list).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Atlas.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/Math.h"

namespace horde::battle {

struct SkeletalAnimUtils {
    using Skel = engine::SkeletonAnimation;
    using Entry = engine::TrackEntry;

    // Replace what the track shows; the entry, or null for an unknown animation.
    static Entry* Play(Skel* s, int track, std::string_view name, bool loop);
    static Entry* Play(Skel* s, std::string_view name) { return Play(s, 0, name, false); }
    static Entry* Play(Skel* s, std::string_view name, bool loop) { return Play(s, 0, name, loop); }
    static Entry* SetAnimation(Skel* s, int track, std::string_view name, bool loop) { return Play(s, track, name, loop); }
    // Play once and call `onComplete` when it completes.
    static Entry* PlayWithCallback(Skel* s, int track, std::string_view name, std::function<void()> onComplete);
    // One name: play it with loop = loopLast. More: the first once, the middle ones queued once
    // with no delay, the last queued with loop = loopLast. Returns the last entry.
    static Entry* PlayList(Skel* s, int track, const std::vector<std::string>& names, bool loopLast);

    // Freeze the current entry in place (time scale 0) or let it run again (1).
    static void Stop(Skel* s, int track = 0);
    static void Resume(Skel* s, int track = 0);
    static float GetTrackTime(Skel* s, int track);
    static float GetFirstTrackTime(Skel* s) { return GetTrackTime(s, 0); }
    // An event handler on the current entry (receives the event's name).
    static bool OnEvent(Skel* s, int track, std::function<void(std::string)> handler);
    // A completion handler on the last queued entry of the track; false when the track is empty.
    static bool OnComplete(Skel* s, int track, std::function<void()> handler);

    static bool HasAnimation(Skel* s, std::string_view name);
    static float GetAnimationDuration(Skel* s, std::string_view name);  // 0 when unknown
    // Shows the animation's pose at start + (end - start) * p, frozen there, at once.
    static Entry* GotoAndStopByProgress(Skel* s, std::string_view name, float p);
    static void ForceUpdate(Skel* s);

    static bool SetAttachment(Skel* s, std::string_view slot, std::string_view attachment);
    // The attachment's colour alpha in this component's copy of the named skin; false when the
    // skin, slot or attachment is unknown.
    static bool SetAttachmentAlpha(Skel* s, std::string_view skin, std::string_view slot, std::string_view attachment,
                                   float alpha);

    // Pictures on slots (SkeletalAnimSlots.cpp). For each (slot, attachment key, picture): the
    // default skin's attachment of that key for that slot, cloned onto the picture and drawn with
    // a copy of the first atlas page material holding the picture's texture (a missing source is
    // skipped), all collected in one new skin "custom". Without repack "custom" becomes the
    // skeleton's skin (other slots fall back to the default skin); with repack the skin is
    // "Repacked" = default + custom, its pictures packed into one RGBA texture of at most 1024
    // pixels a side, 2 pixels apart (when they do not fit, "custom" is used and a warning
    // logged). Lists of different lengths are read up to the shortest. False when nothing was
    // replaced.
    static bool ReplaceSlotAttachment(Skel* s, std::string_view slot, std::string_view attachment,
                                      const engine::Picture& picture, bool repack = false);
    // The whole texture, pivot at the centre, 100 pixels per unit.
    static bool ReplaceSlotAttachment(Skel* s, std::string_view slot, std::string_view attachment,
                                      std::shared_ptr<const engine::Texture> texture, bool repack = false);
    static bool ReplaceSlotAttachments(Skel* s, const std::vector<std::string>& slots,
                                       const std::vector<std::string>& attachments,
                                       const std::vector<engine::Picture>& pictures, bool repack = false);
    // For each slot: without an atlas or a region name, or with a region the atlas lacks, the slot
    // is cleared; otherwise it shows a clone of its current attachment remapped onto the region
    // (sized by the region's pixels times the skeleton data's scale), or a new region attachment
    // when it showed nothing. Unknown slots are skipped. How many slots now show a region.
    static int ReplaceRegionAttachments(Skel* s, const std::vector<std::string>& slots,
                                        const std::vector<std::shared_ptr<const engine::Atlas>>& atlases,
                                        const std::vector<std::string>& regions);
    // With the shader found: every atlas page material gets an override, a copy of it using that
    // shader and render queue. False (nothing changed) when the shader is unknown.
    static bool SetMaterialOverride(Skel* s, std::string_view shader, int renderQueue);
    static bool SetSlotMaterialOverride(Skel* s, std::string_view slot, std::shared_ptr<engine::Material> material);
    static void SetAllSlotMaterialOverride(Skel* s, std::shared_ptr<engine::Material> material);
    static void ClearCustomSlotMaterials(Skel* s);
    // The atlas-page material of the slot's region or mesh attachment; null without one.
    static engine::Material* GetSlotMaterial(Skel* s, std::string_view slot);

    // A scratch copy in its setup pose with the animation applied at `time`.
    // The bone's position in the scene (through the component's object transform).
    static engine::Vector3 GetBonePosition(Skel* s, std::string_view bone, std::string_view animation, float time);
    // The slot's bone in skeleton space; throws std::runtime_error "Slot not found: <slot>".
    static engine::Vector3 GetBonePositionBySlot(Skel* s, std::string_view slot, std::string_view animation, float time);
    // min x, min y, max x, max y of the slot's attachment; zeros without slot or attachment.
    static std::vector<float> GetAttachmentBoundsBySlot(Skel* s, std::string_view slot, std::string_view animation,
                                                        float time);
    static std::vector<std::string> GetAllSlotNameList(Skel* s);

    // Listeners on the whole state (entry id 0) or on one live entry; a token to remove them, 0
    // when nothing was added.
    static int AddListener(Skel* s, engine::AnimEventType type, uint64_t entryId, std::function<void(std::string)> fn);
    static void RemoveListener(Skel* s, uint64_t entryId, int token);
};

}  // namespace horde::battle
