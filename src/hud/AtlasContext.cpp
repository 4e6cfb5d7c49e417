/*
 * Loads atlas and sprite records from the config bytes, numbers them and answers look-ups by name
 * or number. Init has InitCfg read two name-keyed maps and build a table for each, with id n in
 * slot n - 1; InitSpriteId then turns configured sprite names into ids. The maps own the records
 * and the tables only point to them, so loading and Release clear the tables first. Id 0 means
 * that a name was empty or not found.
 */
#include "hud/AtlasContext.h"

#include <fmt/format.h>

#include <vector>

#include "hud/HUDCSerialize.h"

namespace horde::hud {

namespace {

// Places every record of the map in the table by its stored id, in map order; records whose id is
// out of 1 ... count + 1 or already taken are then given the free slots, in order, from a search
// position that only moves forward, so the whole pass is linear in the record count.
template <typename Record, typename Map, typename GetId, typename SetId>
bool PlaceById(CMyArray<Record*>& table, Map& map, GetId getId, SetId setId) {
    std::vector<Record*> conflicts;
    const int64_t bound = static_cast<int64_t>(map.size()) + 1;
    for (auto& entry : map) {
        Record* record = entry.second.get();
        const int64_t id = getId(*record);
        // The bound also limits how far a stored id can stretch the table. With 3 records the
        // bound is 4: for ids 2, 2 and 9 in map order, the first takes slot 1 and the other two
        // wait as conflicts.
        if (id <= 0 || id > bound || table.Get(static_cast<int32_t>(id - 1)) != nullptr) {
            conflicts.push_back(record);
        } else {
            table.GrowSet(static_cast<int32_t>(id - 1), record);
        }
    }
    int32_t next = table.FindNextNull(0);
    for (Record* record : conflicts) {
        // Without a gap this is size(), so GrowSet appends. In the example above the conflicts get
        // slots 0 and 2, hence ids 1 and 3.
        const int32_t slot = table.FindNextNull(next);
        table.GrowSet(slot, record);
        setId(*record, slot + 1);
        next = slot + 1;
    }
    // True means that at least one record now has an id other than its stored one.
    return !conflicts.empty();
}

template <typename Map>
int32_t IdOf(const Map& map, std::string_view name, int32_t (*id)(const typename Map::mapped_type&)) {
    if (name.empty()) return 0;
    const auto* found = map.Find(name);
    return found != nullptr && *found ? id(*found) : 0;
}

}  // namespace

bool AtlasContext::Init(AtlasManager* atlasManager, HUDAnimation* hudSetting) {
    if (atlasManager == nullptr || hudSetting == nullptr) return false;
    if (!hudSetting->Init()) return false;
    m_HUDSetting = hudSetting;
    m_AtlasManager = atlasManager;
    // A false result does not stop Init, as it also covers atlases that are already loaded; the
    // names are then resolved against the maps as they stand.
    InitCfg(atlasManager->AtlasConfig);
    return InitSpriteId();
}

bool AtlasContext::InitCfg(std::span<const uint8_t> bytes) {
    // Loads once: a second call is refused until Release has emptied the atlas map.
    if (bytes.empty() || !m_TexAtlas.empty()) return false;
    HUDCSerialize ar(SerializeType::read, bytes);
    Serialize(ar);
    MakeSpriteAtlasID();
    return true;
}

bool AtlasContext::InitSpriteId() {
    if (m_AtlasManager == nullptr) return false;
    // Needs the final ids, so it runs after the tables are built. A name without a sprite sets
    // SpriteId to 0, for which GetSpriteByID returns null.
    for (SpriteConfig* bar : {&m_AtlasManager->BloodBk, &m_AtlasManager->BloodBlue, &m_AtlasManager->BloodRed}) {
        bar->SpriteId = SpriteNameToID(bar->SpriteName);
    }
    return m_AtlasManager->InitJumpWordSpriteConfig(*this);
}

// Loading leaves both tables empty, so MakeSpriteAtlasID has to follow before any look-up by id.
void AtlasContext::Serialize(HUDCSerialize& ar) {
    if (ar.IsLoading()) {
        // The tables refer to the records about to be replaced.
        m_SpritePtr.Clear();
        m_AtlasPtr.Clear();
    }
    // 4 is the version used when saving; loading replaces it. Below version 3 there is no file
    // version in the data, and m_nFileVersion keeps its value.
    uint8_t version = 4;
    ar.ReadWriteValue(version);
    ar.SetVersion(version);
    if (version >= 3) ar.ReadWriteValue(m_nFileVersion);

    ar.SerializeDictionary(m_AllSprite, [](HUDCSerialize& a, std::string& key, std::unique_ptr<HUDSpriteInfo>& sprite) {
        HUDCSerialize::AutoNewValue(sprite);
        a.ReadWriteValue(key);
        sprite->Serailize(a);
    });
    ar.SerializeDictionary(m_TexAtlas, [](HUDCSerialize& a, std::string& key, std::unique_ptr<HUDTexAtlas>& atlas) {
        HUDCSerialize::AutoNewValue(atlas);
        a.ReadWriteValue(key);
        atlas->Serailize(a);
    });
}

bool AtlasContext::MakeSpriteAtlasID() {
    m_AtlasPtr.Clear();
    m_SpritePtr.Clear();
    m_AtlasPtr.reserve(static_cast<int32_t>(m_TexAtlas.size()));
    m_SpritePtr.reserve(static_cast<int32_t>(m_AllSprite.size()));

    const bool atlasesRenumbered = PlaceById(
        m_AtlasPtr, m_TexAtlas, [](const HUDTexAtlas& a) { return a.m_nAtlasID; },
        [](HUDTexAtlas& a, int32_t id) { a.m_nAtlasID = id; });

    // Runs after the atlases are placed, because that pass may change their ids. A sprite whose
    // atlas name is unknown gets 0.
    for (auto& entry : m_AllSprite) {
        entry.second->m_nAtlasID = AtlasNameToID(entry.second->m_szAtlasName);
    }
    const bool spritesRenumbered = PlaceById(
        m_SpritePtr, m_AllSprite, [](const HUDSpriteInfo& s) { return s.m_nNameID; },
        [](HUDSpriteInfo& s, int32_t id) { s.m_nNameID = id; });
    // Both passes have run by now; joining the calls themselves with || would skip the sprite
    // table whenever an atlas was renumbered.
    return atlasesRenumbered || spritesRenumbered;
}

int32_t AtlasContext::SpriteNameToID(std::string_view name) const {
    return IdOf(m_AllSprite, name, +[](const std::unique_ptr<HUDSpriteInfo>& s) { return s->m_nNameID; });
}

int32_t AtlasContext::AtlasNameToID(std::string_view name) const {
    return IdOf(m_TexAtlas, name, +[](const std::unique_ptr<HUDTexAtlas>& a) { return a->m_nAtlasID; });
}

const HUDSpriteInfo* AtlasContext::GetSpriteByID(int32_t id) const {
    // Get checks only the storage length, so the count is checked here. An id within range can
    // still give null: stored ids 1, 2 and 4 leave slot 2 free, so id 3 has no record.
    return id >= 1 && id <= m_SpritePtr.size() ? m_SpritePtr.Get(id - 1) : nullptr;
}

const HUDTexAtlas* AtlasContext::GetAtlasByID(int32_t id) const {
    return id >= 1 && id <= m_AtlasPtr.size() ? m_AtlasPtr.Get(id - 1) : nullptr;
}

Rect AtlasContext::ConvertToTexCoords(Rect rect, int32_t width, int32_t height) {
    if (width < 1 || height < 1) return rect;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Scales pixels to fractions of the texture and flips the vertical axis, swapping yMin and
    // yMax to keep them in order. In a 128 x 128 texture, y from 0 to 32 becomes 0.75 to 1.
    return Rect{.xMin = rect.xMin / w, .yMin = 1 - rect.yMax / h, .xMax = rect.xMax / w, .yMax = 1 - rect.yMin / h};
}

// The reference is to the manager's own entry, or to a shared blank one when exists is false.
const SpriteConfig& AtlasContext::GetSpriteConfig(JumpWorldType type, bool& exists) const {
    static const SpriteConfig kNone{};
    exists = false;
    if (m_AtlasManager == nullptr) return kNone;
    auto it = m_AtlasManager->DicJumpWord.find(type);
    if (it == m_AtlasManager->DicJumpWord.end()) return kNone;
    exists = true;
    return it->second;
}

const AnimationAttribute& AtlasContext::GetAnimation(std::string_view name) const {
    static const AnimationAttribute kNone{};
    if (m_HUDSetting == nullptr) return kNone;
    auto it = m_HUDSetting->AnimationConfig.find(name);
    // An unknown name gets the default animation; the blank one is returned only while no settings
    // are attached.
    return it != m_HUDSetting->AnimationConfig.end() ? it->second : m_HUDSetting->DefaultAnimation;
}

std::shared_ptr<const Texture> AtlasContext::AtlasTex() const {
    return m_AtlasManager ? m_AtlasManager->AtlasPng : nullptr;
}

std::shared_ptr<const Shader> AtlasContext::AtlasShader() const {
    return m_AtlasManager ? m_AtlasManager->HudSprite : nullptr;
}

void AtlasContext::Release() {
    if (m_AtlasManager) m_AtlasManager->Release();
    if (m_HUDSetting) m_HUDSetting->Release();
    m_AtlasManager = nullptr;
    m_HUDSetting = nullptr;
    m_SpritePtr.Clear();
    m_AtlasPtr.Clear();
    m_AllSprite.clear();
    // With this map empty, InitCfg accepts bytes again.
    m_TexAtlas.clear();
}

void HUDSprtieSetting::InitNumber(const AtlasContext& atlasContext, std::string_view headName,
                                  std::string_view prefix) {
    m_nHeadID = atlasContext.SpriteNameToID(headName);
    m_nAddID = atlasContext.SpriteNameToID(fmt::format("{0}+", prefix));
    m_nSubID = atlasContext.SpriteNameToID(fmt::format("{0}-", prefix));
    for (int32_t digit = 0; digit < 10; ++digit) {
        // The index is the digit itself, so prefix "n" puts the id of "n7" in m_NumberID[7]. Ids
        // are copied, so this has to run after the sprites are numbered.
        m_NumberID[digit] = atlasContext.SpriteNameToID(fmt::format("{0}{1}", prefix, digit));
    }
}

}  // namespace horde::hud
