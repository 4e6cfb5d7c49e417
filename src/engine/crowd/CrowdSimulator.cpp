#include "engine/crowd/CrowdSimulator.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "engine/crowd/NeighborGrid.h"
#include "engine/crowd/Orca.h"
#include "engine/crowd/WorkerPool.h"

namespace horde::engine::crowd {
namespace {

// Bounds the per-lane scratch: an agent never weighs more neighbours than this.
constexpr int kMaxNeighborsLimit = 1024;
constexpr int kMaxWorkers = 64;
// Agents per chunk handed to a lane: large enough to amortise the shared counter, small enough
// to even out dense and sparse parts of the crowd.
constexpr int kChunk = 64;
// Cells of half the largest neighbour distance: a query row is then cut closer to the disc than
// with whole-distance cells, for two more rows per agent (at most six).
constexpr double kCellPerReach = 0.5;

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool FiniteNonNegative(float f) { return std::isfinite(f) && f >= 0; }
bool FinitePositive(float f) { return std::isfinite(f) && f > 0; }
float ToFloat(double d) { return static_cast<float>(std::clamp(d, -double{FLT_MAX}, double{FLT_MAX})); }

bool ValidDefaults(const AgentDefaults& d) {
    return FiniteNonNegative(d.neighborDist) && d.maxNeighbors >= 0 && d.maxNeighbors <= kMaxNeighborsLimit &&
           FinitePositive(d.timeHorizon) && FinitePositive(d.timeHorizonObst) && FiniteNonNegative(d.radius) &&
           FiniteNonNegative(d.maxSpeed) && Finite(d.velocity);
}

struct Point {
    float x, y;
};

// Above every key of a finite or infinite distance.
constexpr uint64_t kEmptyKey = ~uint64_t{0};

// The agents one query may pick from: runs of the step's arrays.
struct Candidates {
    const Point* points;
    const int32_t* ids;
    const NeighborGrid::Run* runs;
    int runCount;
    int self;  // never its own neighbour
    float x, y;
    uint64_t rangeKey;  // the key of a distance of exactly the range, id 0
};

// The nearest `limit` candidates within range into keys/chosen, ordered by distance then id through
// one 64-bit key (the bits of a non-negative float order as the float does): the same neighbours in
// the same order whatever order the candidates come in. A candidate that passes the cheap test
// sinks into place through the kept keys by conditional moves, not mispredicted branches.
// L > 0 fixes limit (== L) at compile time so the kept keys stay in registers; L == 0 takes any.
// Returns the number found.
template <int L>
int Nearest(const Candidates& c, int limit, uint64_t* outKeys, int32_t* outChosen) {
    uint64_t localKeys[L > 0 ? L : 1];
    int32_t localChosen[L > 0 ? L : 1];
    uint64_t* keys = L > 0 ? localKeys : outKeys;
    int32_t* chosen = L > 0 ? localChosen : outChosen;
    const int n = L > 0 ? L : limit;
    for (int i = 0; i < n; ++i) {
        keys[i] = kEmptyKey;
        chosen[i] = -1;
    }
    uint64_t threshold = c.rangeKey;
    for (int r = 0; r < c.runCount; ++r) {
        for (int j = c.runs[r].begin; j < c.runs[r].end; ++j) {
            const float dx = c.points[j].x - c.x;
            const float dy = c.points[j].y - c.y;
            const float distSq = dx * dx + dy * dy;
            uint64_t key = uint64_t{std::bit_cast<uint32_t>(distSq)} << 32 | static_cast<uint32_t>(c.ids[j]);
            if (!(key < threshold) || j == c.self) continue;
            int32_t index = j;
            for (int i = 0; i < n; ++i) {
                const uint64_t kept = keys[i];
                const int32_t keptIndex = chosen[i];
                const bool before = key < kept;
                keys[i] = before ? key : kept;
                chosen[i] = before ? index : keptIndex;
                key = before ? kept : key;
                index = before ? keptIndex : index;
            }
            threshold = std::min(c.rangeKey, keys[n - 1]);
        }
    }
    int count = 0;
    while (count < n && keys[count] != kEmptyKey) ++count;
    if constexpr (L > 0) {
        for (int i = 0; i < count; ++i) outChosen[i] = chosen[i];
    }
    return count;
}

// Per agent of a step, in computing order, each read in one piece.
struct Motion {
    float vx, vy, radius;
    int32_t id;
};
struct Own {
    float prefX, prefY, maxSpeed, range, horizon;
    int32_t limit;  // most neighbours
    int32_t slot;
};

// What one lane needs to compute one agent at a time: its stretch of the lane arrays.
struct Lane {
    uint64_t* keys;     // the nearest so far: distance bits, then id
    int32_t* chosen;    // their places in the step's arrays
    orca::Line* lines;  // one per neighbour
    orca::Line* scratch;
};

// Stride of a lane in the lane arrays: room for `n`, then at least a cache line of gap, so two
// lanes never write into one line.
template <typename T>
size_t LaneStride(size_t n) {
    return n + (128 + sizeof(T) - 1) / sizeof(T);
}

}  // namespace

struct CrowdSimulator::Impl {
    float timeStep = 0.25f;
    double invStep = 4;  // of the running step
    AgentDefaults defaults;

    // Agents, one slot each (structure of arrays). A deleted agent's slot is free (id -1) and
    // taken again by a later add; ids map to slots through slotOfId (-1 once deleted).
    std::vector<float> px, py, vx, vy, prefX, prefY;
    std::vector<float> radius, maxSpeed, neighborDist, timeHorizon;
    std::vector<int32_t> maxNeighbors, idOfSlot;
    std::vector<int32_t> freeSlots;
    std::vector<int32_t> slotOfId;
    int live = 0;
    int32_t nextId = 0;

    // The step's copy of the live agents, in the order they are computed (cell order for the grid
    // step, slot order for the all-pairs step): what neighbours read, packed for the cache.
    std::vector<int32_t> liveSlot;   // live agents in slot order
    std::vector<float> liveX, liveY;  // their positions, input of the grid
    std::vector<Point> spos;  // interleaved: the neighbour scan reads both at once
    std::vector<Point> snew;  // the new velocities
    std::vector<int32_t> sid;      // ids, read by the scan beside the positions
    std::vector<Motion> smotion;   // what a neighbour's line needs besides its position
    std::vector<Own> sown;         // what only the agent itself needs
    int stepCount = 0;
    bool allPairs = false;
    NeighborGrid grid;

    WorkerPool pool;
    std::vector<Lane> lanes;
    int laneNeighbors = 0;  // capacity of each lane's arrays
    std::vector<uint64_t> laneKeys;
    std::vector<int32_t> laneChosen;
    std::vector<orca::Line> laneLines, laneScratch;

    Impl() { EnsureLanes(defaults.maxNeighbors); }

    int Slot(AgentId id) const {
        if (id < 0 || static_cast<size_t>(id) >= slotOfId.size()) return -1;
        return slotOfId[static_cast<size_t>(id)];
    }

    void EnsureLanes(int neighbors) {
        laneNeighbors = std::max(laneNeighbors, neighbors);
        const size_t count = static_cast<size_t>(pool.Lanes());
        const size_t n = static_cast<size_t>(laneNeighbors);
        laneKeys.resize(count * LaneStride<uint64_t>(n));
        laneChosen.resize(count * LaneStride<int32_t>(n));
        laneLines.resize(count * LaneStride<orca::Line>(n));
        laneScratch.resize(count * LaneStride<orca::Line>(n));
        lanes.resize(count);
        for (size_t i = 0; i < count; ++i) {
            lanes[i] = {laneKeys.data() + i * LaneStride<uint64_t>(n), laneChosen.data() + i * LaneStride<int32_t>(n),
                        laneLines.data() + i * LaneStride<orca::Line>(n),
                        laneScratch.data() + i * LaneStride<orca::Line>(n)};
        }
    }

    void EnsureStepStorage() {
        const size_t slots = idOfSlot.size();
        if (liveSlot.size() >= slots) return;
        const size_t n = std::max(slots, liveSlot.size() * 2);
        for (auto* v : {&liveSlot, &sid}) v->resize(n);
        for (auto* v : {&liveX, &liveY}) v->resize(n);
        smotion.resize(n);
        sown.resize(n);
        spos.resize(n);
        snew.resize(n);
        grid.Reserve(static_cast<int>(n));
    }

    AgentId Add(Vector2 p) {
        if (!Finite(p) || nextId == std::numeric_limits<int32_t>::max()) return kNoAgent;
        const AgentId id = nextId++;
        int32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slot = static_cast<int32_t>(idOfSlot.size());
            for (auto* v : {&px, &py, &vx, &vy, &prefX, &prefY, &radius, &maxSpeed, &neighborDist,
                            &timeHorizon})
                v->push_back(0);
            maxNeighbors.push_back(0);
            idOfSlot.push_back(-1);
            EnsureStepStorage();
        }
        const size_t s = static_cast<size_t>(slot);
        px[s] = p.x;
        py[s] = p.y;
        vx[s] = defaults.velocity.x;
        vy[s] = defaults.velocity.y;
        prefX[s] = prefY[s] = 0;
        radius[s] = defaults.radius;
        maxSpeed[s] = defaults.maxSpeed;
        neighborDist[s] = defaults.neighborDist;
        timeHorizon[s] = defaults.timeHorizon;
        maxNeighbors[s] = defaults.maxNeighbors;
        idOfSlot[s] = id;
        slotOfId.push_back(slot);
        ++live;
        return id;
    }

    void Delete(AgentId id) {
        const int slot = Slot(id);
        if (slot < 0) return;
        idOfSlot[static_cast<size_t>(slot)] = -1;
        slotOfId[static_cast<size_t>(id)] = -1;
        freeSlots.push_back(slot);  // capacity: at most one entry per slot ever made
        --live;
    }

    void Clear() {
        for (auto* v : {&px, &py, &vx, &vy, &prefX, &prefY, &radius, &maxSpeed, &neighborDist,
                        &timeHorizon})
            v->clear();
        maxNeighbors.clear();
        idOfSlot.clear();
        freeSlots.clear();
        slotOfId.clear();
        live = 0;
        nextId = 0;
    }

    // Agent k's new velocity from the step's packed arrays, into snew[k]. Reads the shared arrays only.
    void ComputeAgent(int k, Lane& lane) {
        const size_t ks = static_cast<size_t>(k);
        const Own& own = sown[ks];
        const int limit = own.limit;
        int count = 0;
        if (limit > 0) {
            const float x = spos[ks].x, y = spos[ks].y;
            const float range = own.range;
            const float rangeSq = range * range;
            uint64_t* keys = lane.keys;
            int32_t* chosen = lane.chosen;
            const Point* points = spos.data();
            const int32_t* ids = sid.data();
            NeighborGrid::Run runs[NeighborGrid::kMaxRuns];
            int runCount = 1;
            if (allPairs) {
                runs[0] = {0, stepCount};
            } else {
                // A little beyond the range, so that float rounding of a distance at the border
                // cannot keep a neighbour the all-pairs search would find.
                const double reach = static_cast<double>(range) * (1 + 1e-5) + 1e-30;
                runCount = grid.DiscRuns(x, y, reach, runs);
            }
            const Candidates candidates{points, ids, runs, runCount, k, x, y,
                                        uint64_t{std::bit_cast<uint32_t>(rangeSq)} << 32};
            // The usual small counts get their kept keys in registers.
            switch (limit) {
                case 1: count = Nearest<1>(candidates, limit, keys, chosen); break;
                case 2: count = Nearest<2>(candidates, limit, keys, chosen); break;
                case 3: count = Nearest<3>(candidates, limit, keys, chosen); break;
                case 4: count = Nearest<4>(candidates, limit, keys, chosen); break;
                case 5: count = Nearest<5>(candidates, limit, keys, chosen); break;
                case 6: count = Nearest<6>(candidates, limit, keys, chosen); break;
                case 7: count = Nearest<7>(candidates, limit, keys, chosen); break;
                case 8: count = Nearest<8>(candidates, limit, keys, chosen); break;
                default: count = Nearest<0>(candidates, limit, keys, chosen); break;
            }
        }

        const Motion& me = smotion[ks];
        const orca::Body self{{spos[ks].x, spos[ks].y}, {me.vx, me.vy}, me.radius, me.id};
        const double invHorizon = 1.0 / static_cast<double>(own.horizon);
        for (int m = 0; m < count; ++m) {
            const size_t j = static_cast<size_t>(lane.chosen[static_cast<size_t>(m)]);
            const Motion& it = smotion[j];
            const orca::Body other{{spos[j].x, spos[j].y}, {it.vx, it.vy}, it.radius, it.id};
            lane.lines[static_cast<size_t>(m)] = orca::AvoidanceLine(self, other, invHorizon, invStep);
        }
        const size_t lines = static_cast<size_t>(count);
        const orca::Vec v = orca::SolveVelocity(std::span<const orca::Line>(lane.lines, lines),
                                                std::span<orca::Line>(lane.scratch, lines),
                                                {own.prefX, own.prefY}, own.maxSpeed);
        // Written in computing order, so that each lane writes its own stretch of memory rather
        // than scattered slots that share cache lines with other lanes' agents.
        snew[ks] = {ToFloat(v.x), ToFloat(v.y)};
    }

    static void VelocityTask(void* context, int begin, int end, int lane) noexcept {
        auto* self = static_cast<Impl*>(context);
        Lane& scratch = self->lanes[static_cast<size_t>(lane)];
        for (int k = begin; k < end; ++k) self->ComputeAgent(k, scratch);
    }

    void Step(bool bruteForce) {
        allPairs = bruteForce;
        int n = 0;
        float reach = 0;
        for (size_t slot = 0; slot < idOfSlot.size(); ++slot) {
            if (idOfSlot[slot] < 0) continue;
            const size_t i = static_cast<size_t>(n++);
            liveSlot[i] = static_cast<int32_t>(slot);
            liveX[i] = px[slot];
            liveY[i] = py[slot];
            reach = std::max(reach, neighborDist[slot]);
        }
        stepCount = n;
        const int32_t* order = nullptr;
        if (!bruteForce) {
            grid.Build(liveX.data(), liveY.data(), n, reach > 0 ? reach * kCellPerReach : 1.0);
            order = grid.Order();
        }
        for (int k = 0; k < n; ++k) {
            const size_t ks = static_cast<size_t>(k);
            const size_t slot = static_cast<size_t>(liveSlot[order ? static_cast<size_t>(order[ks]) : ks]);
            spos[ks] = {px[slot], py[slot]};
            sid[ks] = idOfSlot[slot];
            smotion[ks] = {vx[slot], vy[slot], radius[slot], idOfSlot[slot]};
            sown[ks] = {prefX[slot],        prefY[slot],       maxSpeed[slot],
                        neighborDist[slot], timeHorizon[slot], maxNeighbors[slot], static_cast<int32_t>(slot)};
        }

        invStep = 1.0 / static_cast<double>(timeStep);
        pool.Run(&Impl::VelocityTask, this, n, kChunk);

        const double dt = timeStep;
        for (int k = 0; k < n; ++k) {
            const size_t ks = static_cast<size_t>(k);
            const size_t slot = static_cast<size_t>(sown[ks].slot);
            vx[slot] = snew[ks].x;
            vy[slot] = snew[ks].y;
            px[slot] = ToFloat(static_cast<double>(px[slot]) + static_cast<double>(vx[slot]) * dt);
            py[slot] = ToFloat(static_cast<double>(py[slot]) + static_cast<double>(vy[slot]) * dt);
        }
    }
};

CrowdSimulator::CrowdSimulator() : impl_(std::make_unique<Impl>()) {}
CrowdSimulator::~CrowdSimulator() = default;

void CrowdSimulator::SetTimeStep(float seconds) {
    if (FinitePositive(seconds)) impl_->timeStep = seconds;
}
float CrowdSimulator::GetTimeStep() const { return impl_->timeStep; }

void CrowdSimulator::SetAgentDefaults(const AgentDefaults& defaults) {
    if (!ValidDefaults(defaults)) return;
    impl_->defaults = defaults;
    impl_->EnsureLanes(defaults.maxNeighbors);
}
const AgentDefaults& CrowdSimulator::GetAgentDefaults() const { return impl_->defaults; }

AgentId CrowdSimulator::AddAgent(Vector2 position) { return impl_->Add(position); }
void CrowdSimulator::DeleteAgent(AgentId id) { impl_->Delete(id); }
bool CrowdSimulator::IsValid(AgentId id) const { return impl_->Slot(id) >= 0; }
int CrowdSimulator::AgentCount() const { return impl_->live; }

Vector2 CrowdSimulator::GetAgentPosition(AgentId id) const {
    const int slot = impl_->Slot(id);
    if (slot < 0) return {};
    return {impl_->px[static_cast<size_t>(slot)], impl_->py[static_cast<size_t>(slot)]};
}

bool CrowdSimulator::SetAgentPosition(AgentId id, Vector2 position) {
    const int slot = impl_->Slot(id);
    if (slot < 0 || !Finite(position)) return false;
    impl_->px[static_cast<size_t>(slot)] = position.x;
    impl_->py[static_cast<size_t>(slot)] = position.y;
    return true;
}

Vector2 CrowdSimulator::GetAgentPrefVelocity(AgentId id) const {
    const int slot = impl_->Slot(id);
    if (slot < 0) return {};
    return {impl_->prefX[static_cast<size_t>(slot)], impl_->prefY[static_cast<size_t>(slot)]};
}

bool CrowdSimulator::SetAgentPrefVelocity(AgentId id, Vector2 velocity) {
    const int slot = impl_->Slot(id);
    if (slot < 0 || !Finite(velocity)) return false;
    impl_->prefX[static_cast<size_t>(slot)] = velocity.x;
    impl_->prefY[static_cast<size_t>(slot)] = velocity.y;
    return true;
}

Vector2 CrowdSimulator::GetAgentVelocity(AgentId id) const {
    const int slot = impl_->Slot(id);
    if (slot < 0) return {};
    return {impl_->vx[static_cast<size_t>(slot)], impl_->vy[static_cast<size_t>(slot)]};
}

bool CrowdSimulator::SetAgentRadius(AgentId id, float radius) {
    const int slot = impl_->Slot(id);
    if (slot < 0 || !FiniteNonNegative(radius)) return false;
    impl_->radius[static_cast<size_t>(slot)] = radius;
    return true;
}

bool CrowdSimulator::SetAgentMaxSpeed(AgentId id, float maxSpeed) {
    const int slot = impl_->Slot(id);
    if (slot < 0 || !FiniteNonNegative(maxSpeed)) return false;
    impl_->maxSpeed[static_cast<size_t>(slot)] = maxSpeed;
    return true;
}

void CrowdSimulator::SetWorkerCount(int workers) {
    const int threads = std::clamp(workers, 1, kMaxWorkers) - 1;
    if (threads == impl_->pool.Lanes() - 1) return;
    impl_->pool.SetThreads(threads);
    impl_->EnsureLanes(impl_->laneNeighbors);
}

void CrowdSimulator::Step() { impl_->Step(false); }
void CrowdSimulator::StepBruteForce() { impl_->Step(true); }
void CrowdSimulator::Clear() { impl_->Clear(); }

}  // namespace horde::engine::crowd
