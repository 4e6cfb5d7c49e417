#include "battle/units/CollisionPasses.h"

#include <algorithm>

#include "battle/CellGridManager.h"
#include "battle/units/UnitInstance.h"
#include "battle/units/UnitManager.h"

namespace horde::battle {

namespace {

// Which units of a list a snapshot takes.
enum Mode : int { kAll = 0, kMyGroup = 1, kNotMyGroup = 2, kNotOtherGroup = 3 };

bool Takes(const UnitInstance& u, int mode) {
    switch (mode) {
        case kMyGroup: return u.Group == kGroupMy;
        case kNotMyGroup: return u.Group != kGroupMy;
        case kNotOtherGroup: return u.Group != kGroupOther;
        default: return true;
    }
}

bool HasCell(const std::vector<int32_t>& cells, int32_t cell) {
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

}  // namespace

// --- snapshot -------------------------------------------------------------------------------------------------

size_t CollisionPasses::Bucket(const CellGridManager& grid, int32_t cell) const {
    if (cell == CellGridManager::defaultIndex) return static_cast<size_t>(grid.cellCount());
    return grid.IsValidIndex(cell) ? static_cast<size_t>(cell) : SIZE_MAX;
}

void CollisionPasses::Buckets::Build(UnitManager& mgr, const CellGridManager& grid, const std::vector<UnitHandle>& list,
                                     int mode, std::vector<uint32_t>& count) {
    // A stable counting sort of the list by registered cell: list order within each cell, so the
    // order never depends on how the grid's member arrays were shuffled by earlier removals.
    size_t buckets = static_cast<size_t>(grid.cellCount()) + 1;
    count.assign(buckets + 1, 0);
    auto bucketOf = [&](UnitHandle h, UnitInstance*& unit) -> size_t {
        unit = mgr.Get(h);
        // A unit without its object is skipped by every test: leave it out once here.
        if (!unit || !Takes(*unit, mode) || !unit->HasObject()) return SIZE_MAX;
        int32_t cell = grid.RegisteredCell(h.index);
        if (cell == CellGridManager::defaultIndex) return buckets - 1;
        return grid.IsValidIndex(cell) ? static_cast<size_t>(cell) : SIZE_MAX;
    };
    UnitInstance* unit = nullptr;
    for (UnitHandle h : list)
        if (size_t b = bucketOf(h, unit); b != SIZE_MAX) ++count[b + 1];
    start.assign(buckets + 1, 0);
    for (size_t b = 0; b < buckets; ++b) start[b + 1] = start[b] + count[b + 1];
    members.resize(start[buckets]);
    for (size_t b = 0; b < buckets; ++b) count[b] = start[b];
    for (UnitHandle h : list)
        if (size_t b = bucketOf(h, unit); b != SIZE_MAX) members[count[b]++] = {unit, h.index};
}

void CollisionPasses::Snapshot(const std::vector<UnitHandle>& list, std::vector<Member>& out, int mode) {
    out.clear();
    for (UnitHandle h : list)
        if (UnitInstance* u = mgr_.Get(h); u && Takes(*u, mode) && u->HasObject()) out.push_back({u, h.index});
}

bool CollisionPasses::NewMark(uint32_t slot) {
    if (slot >= marks_.size()) marks_.resize(static_cast<size_t>(slot) + 1, 0);
    if (marks_[slot] == markNumber_) return false;
    marks_[slot] = markNumber_;
    return true;
}

// --- passes -----------------------------------------------------------------------------------------------------

void CollisionPasses::DealCollisionAllEntity() {
    reference_ = false;
    if (mgr_.Host().IsBossTime()) return RunBoss();
    if (const CellGridManager* grid = mgr_.Host().Grid(); grid && grid->IsBuilt()) RunGrid(*grid);
}

void CollisionPasses::RunReference() {
    reference_ = true;
    if (mgr_.Host().IsBossTime()) RunBoss();
    else if (const CellGridManager* grid = mgr_.Host().Grid(); grid && grid->IsBuilt()) RunReferenceGrid(*grid);
    reference_ = false;
}

namespace {
// Starts a new numbering round over per-slot stamps; on wrap-around the stamps are reset so an
// old stamp can never read as the current one.
void NextRound(uint32_t& number, std::vector<uint32_t>& stamps) {
    if (++number == 0) {
        std::fill(stamps.begin(), stamps.end(), 0);
        number = 1;
    }
}
}  // namespace

void CollisionPasses::TestAround(UnitInstance& b, const std::vector<int32_t>* cells, const Buckets& buckets,
                                 const CellGridManager& grid, bool bFirst) {
    if (!cells) return;
    for (int32_t cell : *cells) {
        size_t bucket = Bucket(grid, cell);
        if (bucket == SIZE_MAX) continue;
        for (size_t i = buckets.Begin(bucket); i < buckets.End(bucket); ++i) {
            const Member& m = buckets.members[i];
            if (!NewMark(m.slot)) continue;
            if (bFirst) Test(b, *m.unit);
            else Test(*m.unit, b);
        }
    }
}

void CollisionPasses::RunGrid(const CellGridManager& grid) {
    NextRound(passNumber_, cornersPass_);
    size_t slots = mgr_.Store().SlotCount();
    if (marks_.size() < slots) marks_.resize(slots, 0);
    enemies_.Build(mgr_, grid, mgr_.GetEnemyInstanceList(), kAll, count_);
    myBullets_.Build(mgr_, grid, mgr_.GetBulletInstanceList(), kMyGroup, count_);
    otherBullets_.Build(mgr_, grid, mgr_.GetBulletInstanceList(), kNotMyGroup, count_);

    // The hero against its 5x5 neighbourhood: enemies first, then the other side's bullets.
    if (UnitInstance* hero = mgr_.PlayerUnitInstance(); hero && hero->HasObject()) {
        int32_t heroCell = grid.IsValidIndex(hero->cellGridIndex) ? hero->cellGridIndex : CellGridManager::defaultIndex;
        const std::vector<int32_t>* around = grid.GetAroundGrid(heroCell, 2);
        for (const Buckets* kind : {&enemies_, &otherBullets_}) {
            NextRound(markNumber_, marks_);
            heroCandidates_.clear();
            auto gather = [&](int32_t cell) {
                size_t bucket = Bucket(grid, cell);
                if (bucket == SIZE_MAX) return;
                for (size_t i = kind->Begin(bucket); i < kind->End(bucket); ++i)
                    if (NewMark(kind->members[i].slot)) heroCandidates_.push_back(kind->members[i]);
            };
            gather(heroCell);
            if (around)
                for (int32_t cell : *around) gather(cell);
            for (const Member& m : heroCandidates_) Test(*hero, *m.unit);
        }
    }

    // Per cell, in the grid table's order: column by column, the catch-all cell last.
    const int32_t columns = grid.horizontalCount(), rows = grid.verticalCount();
    auto cellPass = [&](int32_t cell) {
        size_t bucket = Bucket(grid, cell);
        size_t begin = myBullets_.Begin(bucket), end = myBullets_.End(bucket);
        if (begin == end) return;
        for (const Buckets* kind : {&enemies_, &otherBullets_}) {
            for (size_t i = begin; i < end; ++i) {
                UnitInstance& b = *myBullets_.members[i].unit;
                NextRound(markNumber_, marks_);
                if (b.aroundSize > 0) TestAround(b, grid.GetAroundGrid(cell, b.aroundSize), *kind, grid, false);
                for (size_t k = kind->Begin(bucket); k < kind->End(bucket); ++k)
                    if (NewMark(kind->members[k].slot)) Test(*kind->members[k].unit, b);
            }
        }
    };
    for (int32_t i = 0; i < columns; ++i)
        for (int32_t j = 0; j < rows; ++j) cellPass(i + columns * j);
    cellPass(CellGridManager::defaultIndex);
}

void CollisionPasses::RunBoss() {
    NextRound(passNumber_, cornersPass_);
    Snapshot(mgr_.GetEnemyInstanceList(), listA_, kAll);
    Snapshot(mgr_.GetBulletInstanceList(), listB_, kAll);
    if (UnitInstance* hero = mgr_.PlayerUnitInstance(); hero && hero->HasObject()) {
        for (const Member& e : listA_) Test(*hero, *e.unit);
        for (const Member& b : listB_)
            if (b.unit->Group != kGroupMy) Test(*hero, *b.unit);
    }
    for (const Member& b : listB_)
        if (b.unit->Group != kGroupOther)
            for (const Member& e : listA_) Test(*b.unit, *e.unit);
    // Bullets meet bullets across sides only, as in the grid's passes: each pair once, the other
    // side's bullet first.
    for (const Member& m : listB_)
        if (m.unit->Group == kGroupMy)
            for (const Member& o : listB_)
                if (o.unit->Group != kGroupMy) Test(*o.unit, *m.unit);
}

void CollisionPasses::RunReferenceGrid(const CellGridManager& grid) {
    // Every pair enumerated over the lists; the grid's rules decided per pair from the cells the
    // units are registered in.
    Snapshot(mgr_.GetEnemyInstanceList(), listA_, kAll);
    Snapshot(mgr_.GetBulletInstanceList(), listB_, kAll);
    auto cellOf = [&](const Member& m) { return grid.RegisteredCell(m.slot); };
    auto dedupe = [&](const std::vector<int32_t>* cells) {
        cellsSeen_.clear();
        if (cells)
            for (int32_t c : *cells)
                if (!HasCell(cellsSeen_, c)) cellsSeen_.push_back(c);
    };

    if (UnitInstance* hero = mgr_.PlayerUnitInstance()) {
        int32_t heroCell = grid.IsValidIndex(hero->cellGridIndex) ? hero->cellGridIndex : CellGridManager::defaultIndex;
        std::vector<int32_t> cells;  // the oracle may allocate
        cells.push_back(heroCell);
        if (const std::vector<int32_t>* around = grid.GetAroundGrid(heroCell, 2))
            for (int32_t c : *around)
                if (!HasCell(cells, c)) cells.push_back(c);
        for (int32_t c : cells)
            for (const Member& e : listA_)
                if (cellOf(e) == c) DealCollision(*hero, *e.unit);
        for (int32_t c : cells)
            for (const Member& b : listB_)
                if (b.unit->Group != kGroupMy && cellOf(b) == c) DealCollision(*hero, *b.unit);
    }

    auto cellPass = [&](int32_t cell) {
        for (int kind = 0; kind < 2; ++kind) {
            for (const Member& bm : listB_) {
                if (bm.unit->Group != kGroupMy || cellOf(bm) != cell) continue;
                UnitInstance& b = *bm.unit;
                auto candidate = [&](const Member& m) { return kind == 0 || m.unit->Group != kGroupMy; };
                const std::vector<Member>& others = kind == 0 ? listA_ : listB_;
                if (b.aroundSize > 0) dedupe(grid.GetAroundGrid(cell, b.aroundSize));
                else cellsSeen_.clear();
                for (int32_t c : cellsSeen_)
                    for (const Member& m : others)
                        if (candidate(m) && cellOf(m) == c) DealCollision(*m.unit, b);
                if (HasCell(cellsSeen_, cell)) continue;
                for (const Member& m : others)
                    if (candidate(m) && cellOf(m) == cell) DealCollision(*m.unit, b);
            }
        }
    };
    for (int32_t i = 0; i < grid.horizontalCount(); ++i)
        for (int32_t j = 0; j < grid.verticalCount(); ++j) cellPass(i + grid.horizontalCount() * j);
    cellPass(CellGridManager::defaultIndex);
}

// --- one pair -----------------------------------------------------------------------------------------------------

const CollisionPasses::Box& CollisionPasses::BoxOf(const UnitInstance& unit, uint32_t slot) {
    // Overlap sized the cache for both units of the pair: a reference to one box stays valid
    // while the other is computed.
    // Positions, scales and rotations do not change during a pass: one computation per unit.
    if (cornersPass_[slot] != passNumber_) {
        Box& box = corners_[slot];
        box.corners = UnitRectangle(unit);
        box.centre = (box.corners[0] + box.corners[2]) * 0.5f;
        box.reach = 0;
        for (const engine::Vector2& c : box.corners) box.reach = std::max(box.reach, (c - box.centre).Magnitude());
        cornersPass_[slot] = passNumber_;
    }
    return corners_[slot];
}

namespace {
// True when two shapes within `reach` of their centres cannot meet: the centres are farther apart
// than the reaches by a margin that float rounding in the exact tests cannot cross. Only a
// shortcut for the exact tests, never a different answer.
bool Apart(engine::Vector2 a, engine::Vector2 b, float reach) {
    float dx = a.x - b.x, dy = a.y - b.y;
    float limit = reach * 1.001f + 1e-4f;
    return dx * dx + dy * dy > limit * limit;
}
}  // namespace

bool CollisionPasses::OverlapFresh(const UnitInstance& a, const UnitInstance& b) {
    bool ca = IsCircle(a), cb = IsCircle(b);
    engine::Vector2 q1, q2;
    float r1, r2;
    if (ca && cb) {
        CircleForCircleTest(a, q1, r1);
        CircleForCircleTest(b, q2, r2);
        return IsTwoCircleIntersect(q1, r1, q2, r2);
    }
    if (ca || cb) {
        const UnitInstance& circle = ca ? a : b;
        CircleForBoxTest(circle, q1, r1);
        return CheckOverlap(q1, r1, UnitRectangle(ca ? b : a));
    }
    Corners first = UnitRectangle(a);
    Corners second = UnitRectangle(b);
    return IsTwoRectanglesIntersect(first, second);
}

bool CollisionPasses::Overlap(UnitInstance& a, uint32_t slotA, UnitInstance& b, uint32_t slotB) {
    if (reference_) return OverlapFresh(a, b);
    if (size_t need = static_cast<size_t>(std::max(slotA, slotB)) + 1; need > corners_.size()) {
        corners_.resize(need);
        cornersPass_.resize(need, 0);
    }
    bool ca = IsCircle(a), cb = IsCircle(b);
    engine::Vector2 q1, q2;
    float r1, r2;
    if (ca && cb) {
        CircleForCircleTest(a, q1, r1);
        CircleForCircleTest(b, q2, r2);
        if (Apart(q1, q2, r1 + r2)) return false;
        return IsTwoCircleIntersect(q1, r1, q2, r2);
    }
    if (ca || cb) {
        CircleForBoxTest(ca ? a : b, q1, r1);
        const Box& box = ca ? BoxOf(b, slotB) : BoxOf(a, slotA);
        if (Apart(q1, box.centre, r1 + box.reach)) return false;
        return CheckOverlap(q1, r1, box.corners);
    }
    const Box& first = BoxOf(a, slotA);
    const Box& second = BoxOf(b, slotB);
    if (Apart(first.centre, second.centre, first.reach + second.reach)) return false;
    return IsTwoRectanglesIntersect(first.corners, second.corners);
}

void CollisionPasses::DealCollision(UnitInstance& a, UnitInstance& b) {
    if (!a.HasObject() || !b.HasObject()) return;
    // Outside the passes the units may have moved since the last one: no cached box is reused.
    if (!reference_) NextRound(passNumber_, cornersPass_);
    Test(a, b);
}

void CollisionPasses::Test(UnitInstance& a, UnitInstance& b) {
    // The snapshot holds units with objects only; an event may still have retired one.
    UnitStore& store = mgr_.Store();
    if (!store.IsLive(a.Handle()) || !store.IsLive(b.Handle())) return;
    ++pairsTested;
    if (Overlap(a, a.Handle().index, b, b.Handle().index)) DealCollisionPair(a, b);
    else ExitCollisionPair(a, b);
}

std::vector<CollisionPasses::Contact>& CollisionPasses::SetOf(uint32_t slot) {
    if (slot >= contacts_.size()) contacts_.resize(static_cast<size_t>(slot) + 1);
    return contacts_[slot];
}

namespace {
// Room a contact set gets on its first contact. A monster in a crowd of orbiting bullets touches
// dozens of them within a bullet's life, and stale pairs stay until a partner leaves; sets that
// grew one doubling at a time kept reaching new sizes long after the battle was steady. Slots are
// reused, so the room is taken once per slot.
constexpr size_t kContactsReserved = 64;
template <typename C>
void Push(std::vector<C>& set, C c) {
    if (set.capacity() == 0) set.reserve(kContactsReserved);
    set.push_back(c);
}
}  // namespace

namespace {
template <typename C>
auto FindGuid(C& set, int32_t guid) {
    return std::find_if(set.begin(), set.end(), [guid](const auto& c) { return c.guid == guid; });
}
template <typename C>
bool EraseGuid(C& set, int32_t guid) {
    auto it = FindGuid(set, guid);
    if (it == set.end()) return false;
    *it = set.back();  // a set: order carries no meaning
    set.pop_back();
    return true;
}
}  // namespace

void CollisionPasses::Record(CollisionEvent::Kind kind, const UnitInstance& a, const UnitInstance& b) {
    if (eventLog) eventLog->push_back({kind, a.Guid, b.Guid});
}

void CollisionPasses::DealCollisionPair(UnitInstance& a, UnitInstance& b) {
    uint32_t sa = a.Handle().index, sb = b.Handle().index;
    SetOf(std::max(sa, sb));
    std::vector<Contact>& setA = contacts_[sa];
    if (FindGuid(setA, b.Guid) != setA.end()) {
        Record(CollisionEvent::Kind::Stay, a, b);
        a.OnCollisionStay(b);
        b.OnCollisionStay(a);
        return;
    }
    Push(setA, Contact{b.Guid, sb});
    std::vector<Contact>& setB = contacts_[sb];
    if (FindGuid(setB, a.Guid) == setB.end()) Push(setB, Contact{a.Guid, sa});
    Record(CollisionEvent::Kind::Enter, a, b);
    a.OnCollisionEnter(b);
    b.OnCollisionEnter(a);
}

void CollisionPasses::ExitCollisionPair(UnitInstance& a, UnitInstance& b) {
    uint32_t sa = a.Handle().index, sb = b.Handle().index;
    bool exitA = sa < contacts_.size() && EraseGuid(contacts_[sa], b.Guid);
    if (exitA) a.OnCollisionExit(b);
    bool exitB = sb < contacts_.size() && EraseGuid(contacts_[sb], a.Guid);
    if (exitB) b.OnCollisionExit(a);
    if (exitA || exitB) Record(CollisionEvent::Kind::Exit, a, b);
}

// --- the table ------------------------------------------------------------------------------------------------------

bool CollisionPasses::IsTouching(const UnitInstance& a, int32_t otherGuid) const {
    uint32_t slot = a.Handle().index;
    if (slot >= contacts_.size()) return false;
    const std::vector<Contact>& set = contacts_[slot];
    return std::any_of(set.begin(), set.end(), [otherGuid](const Contact& c) { return c.guid == otherGuid; });
}

size_t CollisionPasses::ContactCount(const UnitInstance& a) const {
    uint32_t slot = a.Handle().index;
    return slot < contacts_.size() ? contacts_[slot].size() : 0;
}

void CollisionPasses::Drop(const UnitInstance& unit) {
    uint32_t slot = unit.Handle().index;
    if (slot >= contacts_.size()) return;
    // Contacts are kept on both sides, so the partners are exactly the ones in this set.
    for (const Contact& c : contacts_[slot])
        if (c.slot < contacts_.size() && c.slot != slot) EraseGuid(contacts_[c.slot], unit.Guid);
    contacts_[slot].clear();
}

void CollisionPasses::Clear() {
    for (auto& set : contacts_) set.clear();
    pairsTested = 0;
}

}  // namespace horde::battle
