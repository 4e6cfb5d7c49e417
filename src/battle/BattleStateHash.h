#pragma once
// A 64-bit fingerprint of a battle's state, for telling two runs apart to the bit: two builds (or a
// run and its replay) that print the same sequence of hashes played the same battle.
//
//   uint64_t h = HashBattleState(*BattleManager::Instance());
//   Log::Info("state hash frame {0}: {1}", frame, FormatStateHash(h));
//
// What goes in, each part in a fixed order that depends on nothing but the battle itself (never on
// an unordered table's iteration or on addresses):
//   - the battle: its state, the axes and heading, kills, level, experience, revivals, save timer;
//   - the level: its clock, boss bookkeeping, chest timer;
//   - the units, kind by kind in list order (creation order with its removals): id, kind, template,
//     side, position, direction, hit points, attack, shields, life time, state flags;
//   - the skills, in id order: id, caster, row, cool-down timer, life time, use count;
//   - the id counters of units and skills, and the random source's state.
// Floats are hashed by their bits (FNV-1a over little-endian bytes): a difference in the last bit
// shows. Reading changes nothing: the random source is read through a copy.
#include <cstdint>
#include <span>
#include <string>

namespace horde::engine {
class Random;
}

namespace horde::battle {

class BattleManager;

// FNV-1a, 64 bits, fed little-endian whatever the host.
class StateHasher {
public:
    void Bytes(const void* data, size_t size);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Bool(bool v) { U32(v ? 1u : 0u); }
    void F32(float v);
    // A list: its length, then each element.
    void I32s(std::span<const int32_t> values) {
        U32(static_cast<uint32_t>(values.size()));
        for (int32_t v : values) I32(v);
    }
    void F32s(std::span<const float> values) {
        U32(static_cast<uint32_t>(values.size()));
        for (float v : values) F32(v);
    }
    uint64_t Value() const { return h_; }

private:
    uint64_t h_ = 14695981039346656037ull;
};

// The parts separately (each its own hasher), and all of them folded into one.
struct BattleStateHashParts {
    uint64_t battle = 0;
    uint64_t level = 0;
    uint64_t units = 0;
    uint64_t skills = 0;
    uint64_t random = 0;
    uint64_t Combined() const;
};

// `rng` is the battle's random source (the world's); null hashes as absent.
BattleStateHashParts HashBattleStateParts(const BattleManager& battle, const engine::Random* rng);
// The battle's hash with the random source of the world it lives in.
uint64_t HashBattleState(const BattleManager& battle);
// 16 lower-case hex digits.
std::string FormatStateHash(uint64_t hash);

}  // namespace horde::battle
