#pragma once
// The floating damage numbers of the battle: a change of hit points becomes a short text with a
// colour class, shown by the head-up display above the unit. Created at battle start and dropped
// at its end.
//
//   battle->JumpNumberMgr()->CreateInstance(enemyTransform, -1250);   // "-1.3K", white/orange/red
//
//   JumpNumberManager::NumberText t;
//   std::string_view s = JumpNumberManager::GetFormatStr(12345, t);  // "12K", no allocation
//
// Damage (a change of 0 or less) is coloured by how many times the hero's attack it is (whole
// times, toward zero; 0 without attack): red from jumpNumberRed times, white below jumpNumberOrange
// times, orange between. Healing is green with a leading "+". Without a HUD in the scene the
// numbers are dropped (logged once at Init). Showing a number allocates nothing. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Transform.h"

namespace horde::hud {
class HUDBehaviour;
}

namespace horde::battle {

class BattleManager;

class JumpNumberManager {
public:
    enum class TextColor : int32_t { White = 1, Green = 2, Orange = 3, Red = 4 };

    // Room for the longest text: "+" or "-", 13 digits, ".", a digit, the suffix.
    struct NumberText {
        static constexpr size_t kCapacity = 24;
        char chars[kCapacity] = {};
        size_t length = 0;
        std::string_view view() const { return {chars, length}; }
    };

    // Where numbers go instead of the HUD (tools and tests).
    class Display {
    public:
        virtual ~Display() = default;
        virtual void Show(TextColor color, engine::Transform* target, std::string_view text) = 0;
    };

    // The battle's hero, colour thresholds and the scene's "HUD".
    explicit JumpNumberManager(BattleManager& battle);
    // Without a battle: the hero's attack from `heroAttack`, the thresholds given, numbers to
    // `display`, which must outlive the manager.
    JumpNumberManager(std::function<int64_t()> heroAttack, int32_t jumpNumberOrange, int32_t jumpNumberRed,
                      Display& display);
    ~JumpNumberManager();
    JumpNumberManager(const JumpNumberManager&) = delete;
    JumpNumberManager& operator=(const JumpNumberManager&) = delete;

    // Finds the object named "HUD" and initialises its display; none found is logged and the
    // battle goes on without numbers.
    void Init();
    // Releases the display found by Init.
    void UnInit();
    void Tick(float deltaTime) { (void)deltaTime; }

    void CreateInstance(engine::Transform* go, int64_t changeHp);

    static TextColor ColorOf(int64_t changeHp, int64_t heroAttack, int32_t jumpNumberOrange, int32_t jumpNumberRed);
    // The number text: below 1000 as it is, then thousands ("K") and millions ("M") to one decimal,
    // rounded half away from zero, the decimal dropped when whole or (for positive values) from
    // 10 up. Any int64 value, the most negative included.
    static std::string_view GetFormatStr(int64_t changeHp, NumberText& out);
    static std::string GetFormatStr(int64_t changeHp);
    // The text CreateInstance shows: GetFormatStr, with "+" before healing.
    static std::string_view ShownText(int64_t changeHp, NumberText& out);

    // The display found by Init (null when none, or destroyed since).
    hud::HUDBehaviour* hud() const;

private:
    BattleManager* battle_ = nullptr;
    std::function<int64_t()> heroAttack_;
    int32_t orange_ = 0;
    int32_t red_ = 0;
    Display* display_ = nullptr;
    engine::Handle<hud::HUDBehaviour> hud_;
    NumberText scratch_;
};

}  // namespace horde::battle
