// Pictures, regions and materials on a skeleton's slots.
#include <algorithm>
#include <cmath>

#include "battle/units/SkeletalAnimUtils.h"
#include "engine/render/ShaderLibrary.h"
#include "foundation/Log.h"

namespace horde::battle {

namespace {

using engine::AttachmentData;
using engine::Material;
using engine::SkinData;
using engine::Texture;

// Limit for each side of the packed texture, and the gap kept between pieces so that texture
// filtering does not blend in a neighbour's edge.
constexpr int kMaxPackedSize = 1024;
constexpr int kPackPadding = 2;

bool Valid(engine::SkeletonAnimation* s) { return s && s->valid(); }

// Returns the first page material in atlas order, or null. The atlas page still owns it, so
// callers copy it before changing anything.
Material* FirstAtlasMaterial(engine::SkeletonAnimation& s) {
    for (const auto& atlas : s.atlases)
        if (atlas)
            for (const engine::AtlasPage& page : atlas->pages)
                if (page.material) return page.material.get();
    return nullptr;
}

// A copy of `base` (an empty material without one) showing `texture`.
std::shared_ptr<Material> MaterialShowing(const Material* base, std::shared_ptr<const Texture> texture) {
    // Works on a copy, so the atlas material and whatever else draws with it keep their own
    // texture.
    auto m = base ? std::make_shared<Material>(*base) : std::make_shared<Material>();
    m->mainTexture = std::move(texture);
    return m;
}

// Leaves `source` untouched. A region also takes its size and offset from the picture; other kinds
// keep their geometry and change only material, texture rectangle and path.
AttachmentData RemapOntoPicture(const AttachmentData& source, const engine::Picture& picture, const Material* base) {
    AttachmentData a = source;
    a.material = MaterialShowing(base, picture.texture);
    a.uvMin = picture.uvMin;
    a.uvMax = picture.uvMax;
    if (picture.texture) a.path = picture.texture->name;
    if (a.kind == AttachmentData::Kind::Region) {
        // Turns pixels into world units, with 100 per unit when the picture gives no usable value:
        // 200 pixels become 2 units.
        const float ppu = std::isfinite(picture.pixelsPerUnit) && picture.pixelsPerUnit > 0 ? picture.pixelsPerUnit : 100.0f;
        const float w = std::isfinite(picture.width) ? picture.width / ppu : 0.0f;
        const float h = std::isfinite(picture.height) ? picture.height / ppu : 0.0f;
        a.width = w;
        a.height = h;
        // The pivot is where the attachment's offset lands on the picture.
        if (std::isfinite(picture.pivot.x) && std::isfinite(picture.pivot.y)) {
            // A centred pivot moves nothing. With a width of 2 and a pivot at 0.25 the region
            // shifts by 0.25 * 2 = 0.5 to the right.
            a.x += (0.5f - picture.pivot.x) * w;
            a.y += (0.5f - picture.pivot.y) * h;
        }
    }
    return a;
}

// One picture's pixels in its texture (top row first).
struct Piece {
    const Texture* texture = nullptr;
    int x = 0, y = 0, w = 1, h = 1;  // source rectangle
    int px = 0, py = 0;              // placed at, in the packed texture
};

Piece PieceOf(const Texture& t, engine::Vector2 uvMin, engine::Vector2 uvMax) {
    // Rounds to the nearest pixel and limits the result; a value that is not finite becomes the
    // lower limit.
    auto clampi = [](float v, int lo, int hi) { return std::isfinite(v) ? std::clamp(static_cast<int>(std::lround(v)), lo, hi) : lo; };
    Piece p;
    p.texture = &t;
    p.x = clampi(uvMin.x * static_cast<float>(t.width), 0, t.width);
    // Texture coordinates count from the bottom and pixel rows from the top, so the upper edge
    // gives the first row: in a texture 100 high, 0.75 to 1 becomes row 0 with height 25.
    p.y = clampi((1 - uvMax.y) * static_cast<float>(t.height), 0, t.height);
    p.w = std::max(1, clampi((uvMax.x - uvMin.x) * static_cast<float>(t.width), 0, t.width - p.x));
    p.h = std::max(1, clampi((uvMax.y - uvMin.y) * static_cast<float>(t.height), 0, t.height - p.y));
    return p;
}

// Shelf packing, tallest first. False when the pieces do not fit in the largest texture.
bool Pack(std::vector<Piece*>& pieces, int& width, int& height) {
    // With the tallest first, the first piece on a shelf sets its height. The stable sort keeps
    // equal heights in input order, so the same input gives the same layout.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece* a, const Piece* b) { return a->h > b->h; });
    int x = 0, y = 0, row = 0;
    width = height = 1;
    for (Piece* p : pieces) {
        if (p->w > kMaxPackedSize) return false;
        // Opens a new shelf when the row is full. For pieces of 600x300 and 500x200 the second
        // would end at 602 + 500 = 1102, so it goes to (0, 302) and the texture becomes 600x502.
        if (x > 0 && x + p->w > kMaxPackedSize) {
            x = 0;
            y += row + kPackPadding;
            row = 0;
        }
        // On failure some pieces are already placed, so the caller must discard the layout.
        if (y + p->h > kMaxPackedSize) return false;
        p->px = x;
        p->py = y;
        x += p->w + kPackPadding;
        row = std::max(row, p->h);
        // Only the used extent counts; the padding after the last piece is not included.
        width = std::max(width, p->px + p->w);
        height = std::max(height, p->py + p->h);
    }
    return true;
}

// "Repacked": every entry of default + custom whose picture is known (a run-time material's
// texture, or its region's atlas page) is moved onto one packed texture.
bool Repack(engine::SkeletonAnimation& s, const SkinData& custom, SkinData& out) {
    out = SkinData{};
    out.name = "Repacked";
    // Starts from the whole default skin, so the packed skin also holds the attachments that were
    // not replaced.
    if (const SkinData* def = s.data()->DefaultSkin()) out.entries = def->entries;
    for (const SkinData::Entry& e : custom.entries) {
        // Slot and attachment name together identify an entry: a custom one overwrites its default
        // counterpart, and one without a counterpart is added.
        auto same = std::find_if(out.entries.begin(), out.entries.end(), [&](const SkinData::Entry& o) {
            return o.slot == e.slot && o.attachment.name == e.attachment.name;
        });
        if (same != out.entries.end()) *same = e;
        else out.entries.push_back(e);
    }
    // Each distinct rectangle is stored once however many entries show it, and `uses` links
    // entries to it by index.
    std::vector<Piece> pieces;
    std::vector<std::pair<size_t, size_t>> uses;  // entry -> piece
    for (size_t i = 0; i < out.entries.size(); ++i) {
        AttachmentData& a = out.entries[i].attachment;
        const Texture* tex = a.material ? a.material->mainTexture.get() : nullptr;
        engine::Vector2 uvMin = a.uvMin, uvMax = a.uvMax;
        // An entry with its own material keeps its own coordinates. Otherwise the first atlas that
        // knows the path supplies both texture and rectangle.
        if (!a.material)
            for (const auto& atlas : s.atlases)
                if (const engine::AtlasRegion* r = atlas ? atlas->FindRegion(a.path) : nullptr) {
                    if (Material* m = atlas->PageMaterial(*r)) tex = m->mainTexture.get();
                    uvMin = r->uvMin;
                    uvMax = r->uvMax;
                    break;
                }
        // An entry without a usable texture is left out of `uses` and so keeps its material and
        // coordinates.
        if (!tex || tex->width <= 0 || tex->height <= 0) continue;
        Piece p = PieceOf(*tex, uvMin, uvMax);
        auto found = std::find_if(pieces.begin(), pieces.end(), [&](const Piece& q) {
            return q.texture == p.texture && q.x == p.x && q.y == p.y && q.w == p.w && q.h == p.h;
        });
        // Must come before the push: when nothing was found the difference equals the current
        // size, which is the index the new piece is about to get, and growing the vector may
        // invalidate `found`.
        uses.emplace_back(i, static_cast<size_t>(found - pieces.begin()));
        if (found == pieces.end()) pieces.push_back(p);
    }
    std::vector<Piece*> order;
    // Pointers are taken only once `pieces` has stopped growing. Pack sorts these pointers and not
    // the pieces, so the indices in `uses` stay right while positions are written through them.
    for (Piece& p : pieces) order.push_back(&p);
    int width = 1, height = 1;
    if (!Pack(order, width, height)) return false;
    auto packed = std::make_shared<Texture>();
    packed->name = "Repacked";
    packed->width = width;
    packed->height = height;
    // Pixels are allocated only if at least one source has them. Otherwise the texture carries
    // just a name and size, and the layout is still applied.
    bool anyPixels = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.texture->HasPixels(); });
    if (anyPixels) {
        packed->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), engine::Color32{0, 0, 0, 0});
        for (const Piece& p : pieces)
            for (int row = 0; row < p.h; ++row)
                for (int col = 0; col < p.w; ++col) {
                    engine::Color32 c{};
                    // A source without pixels fills its rectangle with the default colour and does
                    // not hold up the others.
                    if (p.texture->HasPixels())
                        c = p.texture->pixels[static_cast<size_t>(p.y + row) * static_cast<size_t>(p.texture->width) +
                                              static_cast<size_t>(p.x + col)];
                    packed->pixels[static_cast<size_t>(p.py + row) * static_cast<size_t>(width) + static_cast<size_t>(p.px + col)] = c;
                }
    }
    // One material serves every packed entry, so they no longer differ in texture or material.
    auto material = MaterialShowing(FirstAtlasMaterial(s), packed);
    for (auto [entry, piece] : uses) {
        const Piece& p = pieces[piece];
        AttachmentData& a = out.entries[entry].attachment;
        a.material = material;
        // Turns pixel rows back into coordinates from the bottom: a 50x25 piece at (0, 0) in a
        // 100x100 texture gets (0, 0.75) to (0.5, 1).
        a.uvMin = {static_cast<float>(p.px) / static_cast<float>(width), 1 - static_cast<float>(p.py + p.h) / static_cast<float>(height)};
        a.uvMax = {static_cast<float>(p.px + p.w) / static_cast<float>(width), 1 - static_cast<float>(p.py) / static_cast<float>(height)};
    }
    return true;
}

}  // namespace

bool SkeletalAnimUtils::ReplaceSlotAttachment(Skel* s, std::string_view slot, std::string_view attachment,
                                              const engine::Picture& picture, bool repack) {
    // The single form goes through the list form with one element each, so both follow the same
    // rules.
    return ReplaceSlotAttachments(s, {std::string(slot)}, {std::string(attachment)}, {picture}, repack);
}

bool SkeletalAnimUtils::ReplaceSlotAttachment(Skel* s, std::string_view slot, std::string_view attachment,
                                              std::shared_ptr<const engine::Texture> texture, bool repack) {
    return ReplaceSlotAttachment(s, slot, attachment, engine::Picture::WholeTexture(std::move(texture)), repack);
}

bool SkeletalAnimUtils::ReplaceSlotAttachments(Skel* s, const std::vector<std::string>& slots,
                                               const std::vector<std::string>& attachments,
                                               const std::vector<engine::Picture>& pictures, bool repack) {
    if (!Valid(s)) return false;
    const SkinData* def = s->data()->DefaultSkin();
    if (!def) return false;
    const Material* base = FirstAtlasMaterial(*s);
    SkinData custom;
    custom.name = "custom";
    // The lists are matched by position, and surplus elements of the longer ones are ignored.
    const size_t n = std::min({slots.size(), attachments.size(), pictures.size()});
    for (size_t i = 0; i < n; ++i) {
        const int slot = s->data()->FindSlot(slots[i]);
        // The source is the default skin and not what the slot shows now, so repeated replacements
        // do not pile up pivot offsets. Unknown slots or names are skipped, and the call fails
        // only if nothing is left.
        const AttachmentData* source = slot < 0 ? nullptr : def->Find(slot, attachments[i]);
        if (!source) continue;
        custom.entries.push_back({slot, RemapOntoPicture(*source, pictures[i], base)});
    }
    if (custom.entries.empty()) return false;
    engine::Skeleton& sk = *s->skeleton();
    if (repack) {
        SkinData packed;
        if (Repack(*s, custom, packed)) {
            // The component takes the skin over and the skeleton is given the pointer it returns,
            // since the local one ends with this call.
            sk.SetSkin(s->AddCustomSkin(std::move(packed)));
            return true;
        }
        GameFramework::Log::Warning("SkeletalAnimUtils: the pictures do not fit in one {0}-pixel texture; shown unpacked", kMaxPackedSize);
    }
    // Reached without repacking and also after it failed; Repack only reads `custom`, so it is
    // still whole here.
    sk.SetSkin(s->AddCustomSkin(std::move(custom)));
    return true;
}

// Returns how many slots now show a region. Emptied slots are not counted, so 0 can still mean
// that something changed.
int SkeletalAnimUtils::ReplaceRegionAttachments(Skel* s, const std::vector<std::string>& slots,
                                                const std::vector<std::shared_ptr<const engine::Atlas>>& atlases,
                                                const std::vector<std::string>& regions) {
    if (!Valid(s)) return 0;
    engine::Skeleton& sk = *s->skeleton();
    SkinData made;
    made.name = "regions";
    std::vector<int> cleared;
    for (size_t i = 0; i < slots.size(); ++i) {
        const int slot = s->data()->FindSlot(slots[i]);
        if (slot < 0) continue;
        const engine::Atlas* atlas = i < atlases.size() ? atlases[i].get() : nullptr;
        const std::string* name = i < regions.size() && !regions[i].empty() ? &regions[i] : nullptr;
        const engine::AtlasRegion* region = atlas && name ? atlas->FindRegion(*name) : nullptr;
        // A known slot without a matching atlas and region is emptied; only an unknown slot name
        // is passed over.
        if (!region) {
            cleared.push_back(slot);
            continue;
        }
        const AttachmentData* current = sk.slots()[static_cast<size_t>(slot)].attachment;
        AttachmentData a;
        // Cloning what the slot shows keeps its name, kind and offset. An empty slot gets a new
        // region attachment named after the atlas region.
        if (current) {
            a = *current;
        } else {
            a.kind = AttachmentData::Kind::Region;
            a.name = region->name;
        }
        // Drawn with the atlas page's own material, as the data's attachments are.
        a.material = atlas->PageMaterial(*region) ? atlas->pages[static_cast<size_t>(region->page)].material
                                                  : std::make_shared<Material>();
        a.path = region->name;
        a.uvMin = region->uvMin;
        a.uvMax = region->uvMax;
        if (a.kind == AttachmentData::Kind::Region) {
            // Pixel size times the data's scale: 200 pixels at a scale of 0.01 give 2 units.
            a.width = region->width * s->data()->scale;
            a.height = region->height * s->data()->scale;
        }
        made.entries.push_back({slot, std::move(a)});
    }
    // Done before the early return, so slots are emptied even when no region was found.
    for (int slot : cleared) sk.slots()[static_cast<size_t>(slot)].attachment = nullptr;
    if (made.entries.empty()) return 0;
    // The clones live in a skin of the component's own; the slots show them directly, so the
    // skeleton's skin (and what its other slots show) stays as it was.
    const SkinData* held = s->AddCustomSkin(std::move(made));
    // Points into the held skin and not into `made`, whose entries have been moved away.
    for (const SkinData::Entry& e : held->entries) sk.slots()[static_cast<size_t>(e.slot)].attachment = &e.attachment;
    return static_cast<int>(held->entries.size());
}

// The shader is looked up first, so an unknown name changes nothing. Each atlas material then gets
// its own copy with the new shader and queue, which keeps its texture while the original stays
// unchanged.
bool SkeletalAnimUtils::SetMaterialOverride(Skel* s, std::string_view shader, int renderQueue) {
    if (!Valid(s)) return false;
    std::shared_ptr<const engine::Shader> found = engine::ShaderLibrary::Find(shader);
    if (!found) return false;
    std::vector<Material*> sources;
    s->AtlasMaterials(sources);
    for (Material* source : sources) {
        auto copy = std::make_shared<Material>(*source);
        copy->shader = found;
        copy->renderQueue = renderQueue;
        s->SetMaterialOverride(source, std::move(copy));
    }
    return true;
}

bool SkeletalAnimUtils::SetSlotMaterialOverride(Skel* s, std::string_view slot, std::shared_ptr<engine::Material> material) {
    if (!Valid(s)) return false;
    const int index = s->data()->FindSlot(slot);
    if (index < 0) return false;
    s->SetSlotMaterialOverride(index, std::move(material));
    return true;
}

void SkeletalAnimUtils::SetAllSlotMaterialOverride(Skel* s, std::shared_ptr<engine::Material> material) {
    if (!Valid(s)) return;
    // Every slot of the data is given the same material object; the pointer is copied and not
    // moved because the next slot needs it too.
    for (size_t i = 0; i < s->data()->slots.size(); ++i) s->SetSlotMaterialOverride(static_cast<int>(i), material);
}

void SkeletalAnimUtils::ClearCustomSlotMaterials(Skel* s) {
    if (Valid(s)) s->ClearCustomSlotMaterials();
}

engine::Material* SkeletalAnimUtils::GetSlotMaterial(Skel* s, std::string_view slot) {
    if (!Valid(s)) return nullptr;
    return s->GetSlotMaterial(s->data()->FindSlot(slot));
}

}  // namespace horde::battle
