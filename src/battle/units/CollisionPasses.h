#pragma once
// The battle's collision passes and contact table, run once a frame at the end of
// UnitManager::Tick (DealCollisionAllEntity).
//
// Outside a boss phase the grid narrows the pairs: the hero against the enemies and the other
// side's bullets of its cell and its 5x5 neighbours; per cell, the hero's bullets against the
// cell's enemies and the other side's bullets; bullets with an oversize reach (aroundSize 1-3)
// also against those of the neighbour rings they reach. During a boss phase every pair of the
// same kinds is tested (the hero against each enemy and each bullet not of its side, each bullet
// not of the monsters' side against each enemy, each pair of bullets of different sides).
//
// Order. Cells in the grid table's order (column by column, the catch-all cell last); within a
// cell the units in their list order (creation order). A pair is tested at most once per pass
// for each rule that names it. The passes walk a snapshot taken when they start: a unit created
// by an event during the pass joins next frame, and deaths only set flags (units leave the lists
// in their own update), so nothing walked is shortened.
//
// Contacts (collisionDic). Per unit the set of units it touches. The first overlapping test of a
// pair raises enter on both (first a's handler, then b's), later ones stay; a non-overlapping
// test ends the contact (exit). A pair that stops being tested keeps its entry. Unregistering a
// unit drops its set and its id from each partner's set.
//
// Reference. RunReference runs the same rules as the brute force would: every pair enumerated
// over the unit lists, the grid's rules decided per pair from the registered cells, shapes
// computed afresh for each test. It is the oracle of the tests and the baseline of the bench.
//
// Nothing allocates per frame once the battle's unit counts have been reached. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/units/CollisionGeometry.h"
#include "battle/units/UnitSkillHooks.h"
#include "battle/units/UnitTypes.h"

namespace horde::battle {

class CellGridManager;
class UnitInstance;
class UnitManager;

// One contact event, as an observer sees it (tests, the bench).
struct CollisionEvent {
    enum class Kind : uint8_t { Enter, Stay, Exit };
    Kind kind;
    int32_t a;  // the unit tested first
    int32_t b;
    bool operator==(const CollisionEvent&) const = default;
};

class CollisionPasses {
public:
    explicit CollisionPasses(UnitManager& mgr) : mgr_(mgr) {}
    CollisionPasses(const CollisionPasses&) = delete;
    CollisionPasses& operator=(const CollisionPasses&) = delete;

    // The passes of this frame: the boss form during a boss phase, else the grid form (nothing
    // without a grid).
    void DealCollisionAllEntity();
    // The brute-force equivalent of DealCollisionAllEntity (oracle and baseline).
    void RunReference();

    // Tests one pair and raises its events; skipped when either unit has no scene object.
    void DealCollision(UnitInstance& a, UnitInstance& b);
    void DealCollisionPair(UnitInstance& a, UnitInstance& b);
    void ExitCollisionPair(UnitInstance& a, UnitInstance& b);

    // The contact table.
    bool IsTouching(const UnitInstance& a, int32_t otherGuid) const;
    size_t ContactCount(const UnitInstance& a) const;
    // Drops the unit's set and its id from each partner's set (the unit is being unregistered).
    void Drop(const UnitInstance& unit);
    void Clear();

    // Pair tests since the counter was last cleared.
    uint64_t pairsTested = 0;
    // When set, every contact event is appended here.
    std::vector<CollisionEvent>* eventLog = nullptr;

    // Scratch lists for the skill queries of the damage rules, one per rule so that a rule may
    // run inside another; cleared by the user.
    enum class Scratch { Bonus, Hp, Targets, Count };
    std::vector<HitSkill>& SkillScratch(Scratch which) { return skillScratch_[static_cast<size_t>(which)]; }

private:
    struct Contact {
        int32_t guid;
        uint32_t slot;
    };
    struct Member {
        UnitInstance* unit;
        uint32_t slot;
    };
    // One frame's view of the grid: members of every cell by kind, flattened in bucket order
    // (cell index, the catch-all cell last), list order within a bucket.
    struct Buckets {
        std::vector<Member> members;
        std::vector<uint32_t> start;  // bucket b holds members[start[b], start[b + 1])
        void Build(UnitManager& mgr, const CellGridManager& grid, const std::vector<UnitHandle>& list, int mode,
                   std::vector<uint32_t>& count);
        size_t Begin(size_t bucket) const { return start[bucket]; }
        size_t End(size_t bucket) const { return start[bucket + 1]; }
    };

    void RunGrid(const CellGridManager& grid);
    void RunBoss();
    void RunReferenceGrid(const CellGridManager& grid);
    void Snapshot(const std::vector<UnitHandle>& list, std::vector<Member>& out, int mode);
    size_t Bucket(const CellGridManager& grid, int32_t cell) const;
    // Tests `b` against the members of `buckets` in each listed cell, each member once.
    void TestAround(UnitInstance& b, const std::vector<int32_t>* cells, const Buckets& buckets, const CellGridManager& grid,
                    bool bFirst);
    bool NewMark(uint32_t slot);
    // DealCollision for units known to have their objects.
    void Test(UnitInstance& a, UnitInstance& b);
    bool Overlap(UnitInstance& a, uint32_t slotA, UnitInstance& b, uint32_t slotB);
    static bool OverlapFresh(const UnitInstance& a, const UnitInstance& b);
    // A box's corners and its bounding circle (centre, radius), for quick rejection.
    struct Box {
        Corners corners;
        engine::Vector2 centre;
        float reach;
    };
    const Box& BoxOf(const UnitInstance& unit, uint32_t slot);
    std::vector<Contact>& SetOf(uint32_t slot);
    void Record(CollisionEvent::Kind kind, const UnitInstance& a, const UnitInstance& b);

    UnitManager& mgr_;
    bool reference_ = false;  // shapes computed afresh for every test
    std::vector<std::vector<Contact>> contacts_;  // by unit slot
    // Per-slot caches, valid for the pass whose number they carry.
    uint32_t passNumber_ = 0;
    std::vector<uint32_t> cornersPass_;
    std::vector<Box> corners_;
    uint32_t markNumber_ = 0;
    std::vector<uint32_t> marks_;
    // The frame's snapshot.
    Buckets enemies_, myBullets_, otherBullets_;
    std::vector<uint32_t> count_;
    std::vector<Member> heroCandidates_;
    std::vector<Member> listA_, listB_;
    std::vector<int32_t> cellsSeen_;
    std::vector<HitSkill> skillScratch_[static_cast<size_t>(Scratch::Count)];
};

}  // namespace horde::battle
