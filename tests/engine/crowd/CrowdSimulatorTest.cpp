/*
 * Runs the crowd simulator through its public calls: seeded or hand-made scenes are loaded,
 * stepped, and read back by agent id. Several tests feed two simulators the same scene and differ
 * in one respect, such as neighbour search, worker count or adding order, then compare the agents.
 * Others check one simulator against geometry, limits or a stored hash. Agents take the defaults
 * in force when they are added, so a simulator is configured before it is populated. Ids come from
 * each simulator's own counter, so two simulators agree on them only after the same sequence of
 * adds.
 */
#include "engine/crowd/CrowdSimulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using namespace horde::engine;
using namespace horde::engine::crowd;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Input for one agent, not simulator state. Populate writes the radius explicitly, so the radius
// here wins over the one in the simulator's defaults.
struct AgentSpec {
    Vector2 position;
    Vector2 preferred;
    float radius = 0.3f;
};

// Agents scattered over a square of side `side`, preferring to head for the middle, with a few
// hero-sized ones among them.
std::vector<AgentSpec> RandomScene(uint32_t seed, int count, float side) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coord(-side / 2, side / 2), unit(-1, 1), pick(0, 1);
    std::vector<AgentSpec> scene(static_cast<size_t>(count));
    for (AgentSpec& a : scene) {
        // Braced initialisers evaluate left to right, so x is drawn before y. Written as function
        // arguments the order would be unspecified, and a seed could give another scene.
        a.position = {coord(rng), coord(rng)};
        // The pull grows with distance from the middle: at (10, 0) it is (-2, 0), and the random
        // part then shifts each component by at most 0.3.
        a.preferred = a.position * -0.2f + Vector2{unit(rng), unit(rng)} * 0.3f;
        a.radius = pick(rng) < 0.1f ? 0.1f : 0.3f;
    }
    return scene;
}

// Adds the scene's agents in `order`; returns each scene agent's id.
std::vector<AgentId> Populate(CrowdSimulator& sim, const std::vector<AgentSpec>& scene, const std::vector<int>& order) {
    // Indexed by scene position rather than by adding order, so ids[i] belongs to scene[i]
    // whatever `order` says. An agent left out of `order` keeps kNoAgent.
    std::vector<AgentId> ids(scene.size(), kNoAgent);
    for (int i : order) {
        const AgentSpec& a = scene[static_cast<size_t>(i)];
        AgentId id = sim.AddAgent(a.position);
        EXPECT_NE(id, kNoAgent);
        sim.SetAgentPrefVelocity(id, a.preferred);
        sim.SetAgentRadius(id, a.radius);
        ids[static_cast<size_t>(i)] = id;
    }
    return ids;
}

std::vector<int> InOrder(size_t n) {
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// Call this before adding agents: new defaults do not reach those already in the simulator, which
// is what lets one crowd mix different settings.
void Configure(CrowdSimulator& sim, AgentDefaults defaults = {}, float timeStep = 0.25f) {
    sim.SetTimeStep(timeStep);
    sim.SetAgentDefaults(defaults);
}

// Checks both vectors because either can go bad first: a broken velocity reaches the position
// through the step's integration.
bool FiniteAgent(const CrowdSimulator& sim, AgentId id) {
    Vector2 p = sim.GetAgentPosition(id), v = sim.GetAgentVelocity(id);
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

// Step must find the same neighbours as StepBruteForce, so the velocities have to agree for crowds
// of different density and for agents with different reaches.
TEST(CrowdStep, GridMatchesAllPairs) {
    struct Case {
        uint32_t seed;
        int count;
        float side;
        AgentDefaults defaults;
        AgentDefaults laterDefaults;  // for the second half of the agents
    };
    const AgentDefaults battle{};
    const AgentDefaults wide{.neighborDist = 2.5f, .maxNeighbors = 12, .timeHorizon = 2.0f};
    for (const Case& c : std::initializer_list<Case>{{1, 200, 40, battle, battle},   // sparse
                                                     {2, 400, 12, battle, battle},   // packed
                                                     {3, 800, 8, battle, battle},    // overlapping
                                                     {4, 300, 10, wide, wide},
                                                     {5, 50, 1000, wide, wide},      // spread out: large cells
                                                     {6, 400, 10, battle, wide}}) {  // reaches differ
        SCOPED_TRACE(c.seed);
        auto scene = RandomScene(c.seed, c.count, c.side);
        const size_t half = scene.size() / 2;
        std::vector<AgentSpec> first(scene.begin(), scene.begin() + static_cast<std::ptrdiff_t>(half));
        std::vector<AgentSpec> second(scene.begin() + static_cast<std::ptrdiff_t>(half), scene.end());
        CrowdSimulator grid, brute;
        std::vector<AgentId> ids;
        // Both simulators get the same calls in the same order and so hand out the same ids. The
        // second pass overwrites `ids` with equal values, and one list serves both below.
        for (CrowdSimulator* sim : {&grid, &brute}) {
            Configure(*sim, c.defaults);
            ids = Populate(*sim, first, InOrder(first.size()));
            // Changes the defaults between the two halves, so in the last case agents with the
            // default reach stand among agents that look 2.5 far. A search sized for just one of
            // these reaches would miss neighbours.
            sim->SetAgentDefaults(c.laterDefaults);
            auto more = Populate(*sim, second, InOrder(second.size()));
            ids.insert(ids.end(), more.begin(), more.end());
        }
        // Holes in the storage: every seventh agent leaves before the first step.
        for (size_t i = 0; i < ids.size(); i += 7) {
            grid.DeleteAgent(ids[i]);
            brute.DeleteAgent(ids[i]);
        }
        for (int step = 0; step < 8; ++step) {
            grid.Step();
            brute.StepBruteForce();
            for (size_t i = 0; i < ids.size(); ++i) {
                // The agents deleted above keep their entries in `ids`, so they are passed over
                // here.
                if (!grid.IsValid(ids[i])) continue;
                Vector2 a = grid.GetAgentVelocity(ids[i]), b = brute.GetAgentVelocity(ids[i]);
                // Velocities are compared before the positions are aligned, so each step is judged
                // on its own result. The tolerance leaves room for rounding, for instance when
                // neighbours are handled in another order.
                ASSERT_NEAR(a.x, b.x, 1e-5f) << "step " << step << " agent " << i;
                ASSERT_NEAR(a.y, b.y, 1e-5f) << "step " << step << " agent " << i;
                // Keep the two runs on the same positions so a rounding difference cannot grow.
                brute.SetAgentPosition(ids[i], grid.GetAgentPosition(ids[i]));
            }
        }
    }
}

// Coincident agents, zero sizes and extreme magnitudes invite division by zero, underflow and
// overflow. One NaN would spread through neighbours, so every agent is checked after each step.
TEST(CrowdStep, DegenerateScenesStayFinite) {
    struct Case {
        const char* name;
        std::vector<AgentSpec> agents;
        AgentDefaults defaults;
    };
    std::vector<AgentSpec> onePoint(20, AgentSpec{{3, -2}, {0, 0}});
    std::vector<AgentSpec> onePointMoving(20, AgentSpec{{0, 0}, {0.5f, 0}});
    std::vector<AgentSpec> zeroRadius(20, AgentSpec{{1, 1}, {0, 1}, 0});
    std::vector<AgentSpec> mixed;
    // Mixes three cycles: x is 0, 1e-7 or 2e-7, odd agents prefer a speed of 1e-30, and every
    // fourth radius is zero. Agent 4 gets x = 1e-7, preference -1 and radius 0. Squaring 1e-30 as
    // a float gives zero, so a length can vanish although the vector is not null.
    for (int i = 0; i < 30; ++i)
        mixed.push_back({{static_cast<float>(i % 3) * 1e-7f, 0}, {i % 2 ? 1e-30f : -1.0f, 0}, i % 4 ? 0.3f : 0.0f});
    // Each coordinate fits in a float, whose limit is about 3.4e38, but the difference between
    // 3e38 and -3e38 does not, nor does any square. The last two agents also share one point.
    std::vector<AgentSpec> huge{{{3e38f, -3e38f}, {1, 1}}, {{-3e38f, 3e38f}, {-3e38f, 3e38f}}, {{3e38f, 3e38f}, {0, 0}},
                                {{3e38f, 3e38f}, {3e38f, 0}, 3e38f}};
    for (const Case& c : std::initializer_list<Case>{
             {"one point", onePoint, {}},
             {"one point, one velocity", onePointMoving, {}},
             {"zero radius", zeroRadius, {.radius = 0}},
             {"zero speed", onePoint, {.maxSpeed = 0}},
             {"zero neighbour distance", onePoint, {.neighborDist = 0}},
             {"no neighbours", onePoint, {.maxNeighbors = 0}},
             {"near one point, mixed", mixed, {.neighborDist = 3, .maxNeighbors = 10}},
             {"far apart at the float limit", huge, {.neighborDist = 3e38f, .maxSpeed = 3e38f}},
         }) {
        SCOPED_TRACE(c.name);
        CrowdSimulator sim;
        Configure(sim, c.defaults);
        auto ids = Populate(sim, c.agents, InOrder(c.agents.size()));
        for (int step = 0; step < 20; ++step) {
            sim.Step();
            for (AgentId id : ids) ASSERT_TRUE(FiniteAgent(sim, id)) << "step " << step;
        }
    }
}

// With equal positions there is no direction to separate along, and no preferred velocity is set
// to supply one. The simulator has to break the tie itself, differently for each agent, or all six
// would move as one.
TEST(CrowdStep, AgentsOnOnePointPart) {
    CrowdSimulator sim;
    Configure(sim);
    std::vector<AgentId> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(sim.AddAgent({5, 5}));
    // Forty steps of 0.25 give the agents 10 units of time to spread out.
    for (int step = 0; step < 40; ++step) sim.Step();
    for (size_t i = 0; i < ids.size(); ++i) {
        // Starting at i + 1 visits each of the 15 pairs once and never compares an agent with
        // itself. The bound is half of the 0.6 at which two default radii touch, so some overlap
        // may remain.
        for (size_t j = i + 1; j < ids.size(); ++j) {
            Vector2 d = sim.GetAgentPosition(ids[i]) - sim.GetAgentPosition(ids[j]);
            EXPECT_GT(d.Magnitude(), 0.3f) << i << " " << j;
        }
    }
}

TEST(CrowdStep, HeadOnAgentsPassWithoutOverlap) {
    struct Case {
        float offset;  // sideways offset of the second agent; 0 is exactly head-on
        float timeStep;
        float neighborDist;  // they must see each other more than one step's closing apart
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, 0.25f, 2}, {0.05f, 0.25f, 2}, {0, 0.05f, 1}, {-0.2f, 0.1f, 1}, {0.001f, 0.02f, 5}}) {
        SCOPED_TRACE(c.offset);
        CrowdSimulator sim;
        // Each agent wants speed 1, so the gap can close by 2 * 0.25 = 0.5 in the longest step. A
        // reach of 2 leaves several steps to react before contact at 0.6.
        Configure(sim, {.neighborDist = c.neighborDist}, c.timeStep);
        AgentId a = sim.AddAgent({-3, 0});
        AgentId b = sim.AddAgent({3, c.offset});
        // Starting at infinity lets the first measured distance replace it.
        float closest = kInf;
        // Bounds simulated time rather than the number of steps: 12 units take 48 steps at 0.25
        // but about 600 at 0.02. Reaching the far side at 2 needs 5 units at full preferred speed,
        // which leaves time for the detour.
        for (int step = 0; step * c.timeStep < 12; ++step) {
            sim.SetAgentPrefVelocity(a, {1, 0});
            sim.SetAgentPrefVelocity(b, {-1, 0});
            sim.Step();
            closest = std::min(closest, (sim.GetAgentPosition(a) - sim.GetAgentPosition(b)).Magnitude());
        }
        // Two default radii of 0.3 touch at 0.6; the 0.01 allows for small numerical overlap.
        // Distances are taken at the end of each step.
        EXPECT_GT(closest, 0.6f - 0.01f);
        EXPECT_GT(sim.GetAgentPosition(a).x, 2.0f);  // got past each other
        EXPECT_LT(sim.GetAgentPosition(b).x, -2.0f);
    }
}

// No tolerance is given: splitting the work among threads must not change what an agent reads or
// the order in which its result is computed.
TEST(CrowdStep, WorkerCountDoesNotChangeResults) {
    auto scene = RandomScene(11, 3000, 30);
    CrowdSimulator one, four;
    Configure(one);
    Configure(four);
    four.SetWorkerCount(4);
    // The ids from this call also address `four`, which is populated in the same order and so
    // numbers its agents alike.
    auto ids = Populate(one, scene, InOrder(scene.size()));
    Populate(four, scene, InOrder(scene.size()));
    for (int step = 0; step < 10; ++step) {
        one.Step();
        four.Step();
    }
    for (AgentId id : ids) {
        ASSERT_EQ(one.GetAgentPosition(id), four.GetAgentPosition(id)) << id;
        ASSERT_EQ(one.GetAgentVelocity(id), four.GetAgentVelocity(id)) << id;
    }
    four.SetWorkerCount(2);  // workers replaced between steps
    // Both simulators go on from their tenth step, so this one also shows whether swapping the
    // workers disturbed the stored state.
    one.Step();
    four.Step();
    for (AgentId id : ids) ASSERT_EQ(one.GetAgentPosition(id), four.GetAgentPosition(id)) << id;
}

TEST(CrowdStep, AddingOrderDoesNotChangeResults) {
    auto scene = RandomScene(21, 600, 14);
    std::vector<int> shuffled = InOrder(scene.size());
    // A fixed seed makes the order repeatable. Which permutation comes out does not matter, since
    // the scene's agents are matched by index.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    CrowdSimulator forward, mixed;
    Configure(forward);
    Configure(mixed);
    auto forwardIds = Populate(forward, scene, InOrder(scene.size()));
    // Different slots as well as different ids: a few agents come and go first.
    for (int i = 0; i < 10; ++i) mixed.DeleteAgent(mixed.AddAgent({0, 0}));
    // The ten agents that came and went used ids 0 to 9, so these start at 10. Even an agent the
    // shuffle leaves in place has another id here.
    auto mixedIds = Populate(mixed, scene, shuffled);
    for (int step = 0; step < 12; ++step) {
        forward.Step();
        mixed.Step();
    }
    // Comparing by scene index pairs the same agent under its two ids. A neighbour choice or
    // tie-break that leaned on id or slot would make the positions drift apart over the twelve
    // steps.
    for (size_t i = 0; i < scene.size(); ++i)
        ASSERT_EQ(forward.GetAgentPosition(forwardIds[i]), mixed.GetAgentPosition(mixedIds[i])) << i;
}

TEST(CrowdAgents, IdsAreNotReusedUntilClear) {
    CrowdSimulator sim;
    AgentId a = sim.AddAgent({1, 2});
    AgentId b = sim.AddAgent({3, 4});
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    sim.DeleteAgent(a);
    EXPECT_FALSE(sim.IsValid(a));
    AgentId c = sim.AddAgent({5, 6});  // takes a's storage, not its id
    EXPECT_EQ(c, 2);
    EXPECT_FALSE(sim.IsValid(a));
    // Reading a dead id gives the zero vector, not the position of the agent now in its storage.
    EXPECT_EQ(sim.GetAgentPosition(a), (Vector2{0, 0}));
    EXPECT_EQ(sim.GetAgentPosition(c), (Vector2{5, 6}));
    EXPECT_EQ(sim.GetAgentPosition(b), (Vector2{3, 4}));
    // Setters on a dead id report false and must leave c alone, although c occupies the storage a
    // once had. The position check on c below confirms it.
    EXPECT_FALSE(sim.SetAgentPosition(a, {9, 9}));
    EXPECT_FALSE(sim.SetAgentPrefVelocity(a, {1, 0}));
    EXPECT_FALSE(sim.SetAgentRadius(a, 1));
    EXPECT_EQ(sim.GetAgentPosition(c), (Vector2{5, 6}));
    sim.DeleteAgent(a);  // twice: nothing happens
    EXPECT_EQ(sim.AgentCount(), 2);
    // Covers the id that would be issued next, one far beyond the range and the most negative
    // value, so the check needs a bound on both sides.
    for (AgentId bad : {kNoAgent, 3, 1000, std::numeric_limits<AgentId>::min()}) EXPECT_FALSE(sim.IsValid(bad));

    sim.Clear();
    EXPECT_EQ(sim.AgentCount(), 0);
    EXPECT_FALSE(sim.IsValid(b));
    // Clear restarts the numbering at 0, so an id kept from before it may name a different agent
    // afterwards.
    EXPECT_EQ(sim.AddAgent({0, 0}), 0);
}

// Stepping has to cope with no storage, with storage holding no live agent, and with a cleared
// simulator.
TEST(CrowdStep, EmptyCrowdSteps) {
    CrowdSimulator sim;
    sim.Step();  // nothing reserved yet
    sim.StepBruteForce();
    AgentId id = sim.AddAgent({1, 1});
    sim.DeleteAgent(id);
    sim.Step();  // storage, but nobody in it
    sim.Clear();
    sim.Step();
    EXPECT_EQ(sim.AgentCount(), 0);
}

TEST(CrowdAgents, TakeTheDefaultsAtAdd) {
    CrowdSimulator sim;
    sim.SetAgentDefaults({.maxSpeed = 2, .velocity = {0.5f, 0}});
    AgentId id = sim.AddAgent({0, 0});
    EXPECT_EQ(sim.GetAgentVelocity(id), (Vector2{0.5f, 0}));
    EXPECT_EQ(sim.GetAgentPrefVelocity(id), (Vector2{0, 0}));
    // Alone, an agent takes its preferred velocity, cut to its maximum speed.
    sim.SetAgentPrefVelocity(id, {3, 4});
    sim.SetTimeStep(0.5f);
    sim.Step();
    // The preferred (3, 4) has length 5 and is cut to 2, a factor of 0.4, giving (1.2, 1.6). The
    // position moves by this new velocity times 0.5, to (0.6, 0.8); the starting velocity of 0.5
    // plays no part.
    EXPECT_NEAR(sim.GetAgentVelocity(id).x, 1.2f, 1e-6f);
    EXPECT_NEAR(sim.GetAgentVelocity(id).y, 1.6f, 1e-6f);
    EXPECT_NEAR(sim.GetAgentPosition(id).x, 0.6f, 1e-6f);
    EXPECT_NEAR(sim.GetAgentPosition(id).y, 0.8f, 1e-6f);
}

TEST(CrowdAgents, RefuseNonFiniteInput) {
    CrowdSimulator sim;
    Configure(sim);
    AgentId id = sim.AddAgent({1, 1});
    for (float bad : {kNaN, kInf, -kInf}) {
        EXPECT_EQ(sim.AddAgent({bad, 0}), kNoAgent);
        EXPECT_FALSE(sim.SetAgentPosition(id, {0, bad}));
        EXPECT_FALSE(sim.SetAgentPrefVelocity(id, {bad, 0}));
        EXPECT_FALSE(sim.SetAgentRadius(id, bad));
        EXPECT_FALSE(sim.SetAgentMaxSpeed(id, bad));
        // The results of these calls are not checked here; the getters after the loop show that
        // the earlier values survived.
        sim.SetTimeStep(bad);
        sim.SetAgentDefaults({.radius = bad});
        sim.SetAgentDefaults({.velocity = {0, bad}});
    }
    EXPECT_FALSE(sim.SetAgentRadius(id, -0.1f));
    EXPECT_FALSE(sim.SetAgentMaxSpeed(id, -1));
    sim.SetTimeStep(0);
    sim.SetTimeStep(-1);
    sim.SetAgentDefaults({.maxNeighbors = -1});
    sim.SetAgentDefaults({.maxNeighbors = 1025});
    sim.SetAgentDefaults({.timeHorizon = 0});
    EXPECT_EQ(sim.AgentCount(), 1);
    EXPECT_EQ(sim.GetAgentPosition(id), (Vector2{1, 1}));
    EXPECT_EQ(sim.GetTimeStep(), 0.25f);
    EXPECT_EQ(sim.GetAgentDefaults().radius, 0.3f);
    EXPECT_EQ(sim.GetAgentDefaults().maxNeighbors, 5);
    EXPECT_EQ(sim.GetAgentDefaults().timeHorizon, 1.0f);
    // Zero is a valid radius and maximum speed, whereas a time step or time horizon of zero is
    // refused above.
    EXPECT_TRUE(sim.SetAgentRadius(id, 0));
    EXPECT_TRUE(sim.SetAgentMaxSpeed(id, 0));
}

// The battle's crowd after a fixed run, folded into one number: any change to the arithmetic, the
// neighbour choice or the step order shows here first. A deliberate change updates the constant.
TEST(CrowdStep, GoldenDeterminismHash) {
    CrowdSimulator sim;
    Configure(sim);
    AgentId hero = sim.AddAgent({0, 0});
    sim.SetAgentRadius(hero, 0.1f);
    std::mt19937 rng(2024);
    // The standard leaves this distribution's algorithm to the library, and cos and sin may round
    // differently too, so the stored hash belongs to the toolchain as well as to the simulator.
    std::uniform_real_distribution<float> angle(0, 6.2831853f), radius(2, 5);
    std::vector<AgentId> monsters;
    for (int i = 0; i < 300; ++i) {
        const float a = angle(rng), r = radius(rng);
        monsters.push_back(sim.AddAgent({std::cos(a) * r, std::sin(a) * r}));
    }
    for (int step = 0; step < 60; ++step) {
        // Puts the hero back in the centre each step, since it takes part in avoidance and may be
        // pushed away by the crowd.
        sim.SetAgentPosition(hero, {0, 0});
        for (AgentId m : monsters) {
            const Vector2 d = Vector2{0, 0} - sim.GetAgentPosition(m);
            const float length = d.Magnitude();
            // Scales the direction to speed 0.5: from (3, 4) the factor is 0.1, giving (-0.3,
            // -0.4). A monster exactly on the hero gets zero instead of a division by zero.
            sim.SetAgentPrefVelocity(m, length > 0 ? d * (0.5f / length) : Vector2{});
        }
        if (step == 30) sim.SetAgentPosition(monsters[7], sim.GetAgentPosition(monsters[8]));  // a twin
        sim.Step();
    }
    uint64_t hash = 14695981039346656037ull;
    auto fold = [&](float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        // This is 64-bit FNV-1a: xor in a byte, then multiply, with unsigned overflow wrapping.
        // Shifting takes the low byte first on any machine, whatever its byte order. Working on
        // raw bits makes even 0 and -0 hash differently.
        for (int i = 0; i < 4; ++i) hash = (hash ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
    };
    // The order of agents and of fields is part of the hash, so rearranging these lines changes
    // the constant too.
    for (AgentId m : monsters) {
        fold(sim.GetAgentPosition(m).x);
        fold(sim.GetAgentPosition(m).y);
        fold(sim.GetAgentVelocity(m).x);
        fold(sim.GetAgentVelocity(m).y);
    }
    EXPECT_EQ(hash, 12613376375725498014ull);
}
