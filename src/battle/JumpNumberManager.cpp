/*
 * Turns a change of hit points into a colour and a short text and passes both to a display. With a
 * battle, the attack comes from the player's hero, the thresholds from the battle's tables and the
 * output goes to the HUD found by Init; the other constructor supplies all three itself.
 * CreateInstance joins the steps: ColorOf compares the change with the attack, ShownText formats
 * it into scratch_, and the display receives the result.
 */
#include "battle/JumpNumberManager.h"

#include <limits>

#include "battle/BattleManager.h"
#include "battle/units/UnitManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "foundation/Log.h"
#include "hud/HUDBehaviour.h"

namespace horde::battle {

using GameFramework::Log;

namespace {

// Negates in unsigned arithmetic: the most negative int64_t gives 2^63, where a plain -v would
// overflow.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0u - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Appends the decimal digits of `v`.
void PutDigits(uint64_t v, JumpNumberManager::NumberText& out) {
    // The largest uint64_t has 20 digits. Digits come out lowest first and are copied back in
    // reverse; the do loop runs once even for 0, which gives "0".
    char rev[20];
    size_t n = 0;
    do {
        rev[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out.chars[out.length++] = rev[--n];
}

void Put(char c, JumpNumberManager::NumberText& out) { out.chars[out.length++] = c; }

// Any missing link (unit manager, player, hero) gives 0, which ColorOf treats as zero times the
// attack.
int64_t HeroAttackOf(BattleManager& battle) {
    UnitManager* units = battle.UnitMgr();
    PlayerInstance* player = units ? units->Player() : nullptr;
    const UnitInstance* hero = player ? units->Get(player->w.unit) : nullptr;
    return hero ? hero->curAttack : 0;
}

}  // namespace

JumpNumberManager::JumpNumberManager(BattleManager& battle) : battle_(&battle) {}

JumpNumberManager::JumpNumberManager(std::function<int64_t()> heroAttack, int32_t jumpNumberOrange,
                                     int32_t jumpNumberRed, Display& display)
    : heroAttack_(std::move(heroAttack)), orange_(jumpNumberOrange), red_(jumpNumberRed), display_(&display) {}

JumpNumberManager::~JumpNumberManager() = default;

hud::HUDBehaviour* JumpNumberManager::hud() const { return hud_.Get(); }

void JumpNumberManager::Init() {
    if (!battle_) return;
    engine::World* world = battle_->world() ? battle_->world() : engine::World::Current();
    engine::GameObject* object = world ? world->Find("HUD") : nullptr;
    hud::HUDBehaviour* display = object ? object->GetComponent<hud::HUDBehaviour>() : nullptr;
    // Kept as a handle, so a HUD destroyed before UnInit or CreateInstance is skipped there.
    hud_ = display;
    if (!display) {
        Log::Warning("JumpNumberManager: no HUD in the battle scene, damage numbers are not shown");
        return;
    }
    display->Init();
}

void JumpNumberManager::UnInit() {
    if (hud::HUDBehaviour* display = hud_.Get()) display->Release();
    hud_.Reset();
}

JumpNumberManager::TextColor JumpNumberManager::ColorOf(int64_t changeHp, int64_t heroAttack, int32_t jumpNumberOrange,
                                                        int32_t jumpNumberRed) {
    if (changeHp > 0) return TextColor::Green;
    // Whole times the attack, toward zero, in magnitudes so the most negative values stay defined.
    int64_t times = 0;
    if (heroAttack != 0) {
        // With attack 100 and change -350 the quotient is 3; thresholds of 2 for orange and 5 for
        // red then give Orange. The cap matters for the most negative change with attack 1: 2^63
        // does not fit in int64_t.
        const uint64_t q = Magnitude(changeHp) / Magnitude(heroAttack);
        const uint64_t cap = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        const int64_t t = static_cast<int64_t>(q > cap ? cap : q);
        times = heroAttack > 0 ? t : -t;
    }
    // Red is tested first, so it wins if both thresholds are met.
    if (times >= jumpNumberRed) return TextColor::Red;
    if (times < jumpNumberOrange) return TextColor::White;
    return TextColor::Orange;
}

std::string_view JumpNumberManager::GetFormatStr(int64_t changeHp, NumberText& out) {
    out.length = 0;
    const bool negative = changeHp < 0;
    const uint64_t m = Magnitude(changeHp);
    if (negative) Put('-', out);
    if (m < 1000) {
        PutDigits(m, out);
        return out.view();
    }
    const uint64_t unit = m < 1000000 ? 1000 : 1000000;
    const char suffix = m < 1000000 ? 'K' : 'M';
    // Tenths of the unit, the exact decimal value rounded half away from zero.
    const uint64_t tenth = unit / 10;
    // 1250 has a unit of 1000 and a tenth of 100: 12 tenths with 50 left over round up to 13,
    // shown as "1.3K". 12345 gives 123 tenths and is shown as "12K", while -12345 becomes
    // "-12.3K".
    uint64_t tenths = m / tenth;
    if ((m % tenth) * 2 >= tenth) ++tenths;
    const bool whole = tenths % 10 == 0;
    // The ten-or-more test looks at the signed value: negative numbers keep their decimal.
    if (whole || (!negative && tenths >= 100)) {
        PutDigits(tenths / 10, out);
    } else {
        PutDigits(tenths / 10, out);
        Put('.', out);
        Put(static_cast<char>('0' + tenths % 10), out);
    }
    Put(suffix, out);
    return out.view();
}

std::string JumpNumberManager::GetFormatStr(int64_t changeHp) {
    NumberText t;
    return std::string(GetFormatStr(changeHp, t));
}

// Only gains get a sign added here; for losses GetFormatStr has already written the minus, and 0
// stays bare.
std::string_view JumpNumberManager::ShownText(int64_t changeHp, NumberText& out) {
    if (changeHp <= 0) return GetFormatStr(changeHp, out);
    NumberText digits;
    GetFormatStr(changeHp, digits);
    out.length = 0;
    Put('+', out);
    for (size_t i = 0; i < digits.length; ++i) Put(digits.chars[i], out);
    return out.view();
}

void JumpNumberManager::CreateInstance(engine::Transform* go, int64_t changeHp) {
    int64_t attack = 0;
    int32_t orange = orange_, red = red_;
    if (battle_) {
        attack = HeroAttackOf(*battle_);
        if (const TableManager* tables = battle_->TableMgr()) {
            orange = tables->jumpNumberOrange;
            red = tables->jumpNumberRed;
        }
    } else if (heroAttack_) {
        attack = heroAttack_();
    }
    const TextColor color = ColorOf(changeHp, attack, orange, red);
    // The view points into scratch_, which the next call overwrites, so the text must be used or
    // copied before then.
    const std::string_view text = ShownText(changeHp, scratch_);
    if (display_) {
        display_->Show(color, go, text);
        return;
    }
    // The colour is cast by value, so TextColor and hud::JumpWorldType must keep matching numbers.
    if (hud::HUDBehaviour* display = hud_.Get())
        display->ShowJumpWorld(static_cast<hud::JumpWorldType>(color), go, text, 0.0f);
}

}  // namespace horde::battle
