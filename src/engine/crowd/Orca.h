#pragma once
// The arithmetic of one agent's velocity choice, free of any storage: the half-plane each
// neighbour contributes, and the linear programs that pick a velocity inside all of them.
//
// The simulator stores floats; the arithmetic runs in double so that any finite float input
// (huge coordinates, tiny time steps) stays finite through squares and reciprocals.
#include <cstdint>
#include <span>

namespace horde::engine::crowd::orca {

struct Vec {
    double x = 0, y = 0;
};

// Velocities v with Det(direction, point - v) <= 0 (left of `direction`) are permitted.
// `direction` is a unit vector.
struct Line {
    Vec point;
    Vec direction;
};

struct Body {
    Vec position;
    Vec velocity;
    double radius = 0;
    int32_t id = 0;  // breaks the symmetry of two agents on one point, the same way on every run
};

// The half-plane of velocities for `self` that avoids `other` for `timeHorizon` seconds, self taking
// half of the change. When the two already overlap, the half-plane resolves the overlap within one
// `timeStep` instead.
Line AvoidanceLine(const Body& self, const Body& other, double invTimeHorizon, double invTimeStep);

// The velocity nearest `preferred`, of speed at most `maxSpeed`, inside every line; when the lines
// leave nothing, the velocity that least violates the worst of them. `scratch` holds at least
// lines.size() lines (used by the fallback). The result is finite for finite inputs.
Vec SolveVelocity(std::span<const Line> lines, std::span<Line> scratch, Vec preferred, double maxSpeed);

}  // namespace horde::engine::crowd::orca
