#include "engine/crowd/Orca.h"

#include <algorithm>
#include <cmath>

namespace horde::engine::crowd::orca {
namespace {

// Unit directions whose cross product is this small are treated as parallel.
constexpr double kParallel = 1e-9;
// A relative velocity this short has no usable direction.
constexpr double kTinySq = 1e-200;

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Det(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double LengthSq(Vec a) { return Dot(a, a); }
bool Violates(const Line& line, Vec v) { return Det(line.direction, line.point - v) > 0; }

// A direction for two agents that sit on one point with one velocity: derived from the pair's ids,
// the same for every run, and opposite for the two agents so that they part.
Vec PartingDirection(int32_t selfId, int32_t otherId) {
    const uint64_t lo = static_cast<uint32_t>(std::min(selfId, otherId));
    const uint64_t hi = static_cast<uint32_t>(std::max(selfId, otherId));
    uint64_t h = (lo << 32 | hi) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    const double angle = static_cast<double>(h >> 11) * (6.283185307179586 / 9007199254740992.0);
    const double sign = selfId < otherId ? 1.0 : -1.0;
    return {std::cos(angle) * sign, std::sin(angle) * sign};
}

// The permitted velocity on lines[index] nearest `target` (or furthest along `target` when
// `alongDirection`), inside the speed circle and the lines before it. False when that part of the
// line is empty.
bool SolveOnLine(std::span<const Line> lines, size_t index, double radius, Vec target, bool alongDirection,
                 Vec& result) {
    const Line& line = lines[index];
    const double along = Dot(line.point, line.direction);
    const double discriminant = along * along + radius * radius - LengthSq(line.point);
    if (discriminant < 0) return false;  // the line passes outside the speed circle
    const double root = std::sqrt(discriminant);
    double tLeft = -along - root;
    double tRight = -along + root;

    for (size_t i = 0; i < index; ++i) {
        const double denominator = Det(line.direction, lines[i].direction);
        const double numerator = Det(lines[i].direction, line.point - lines[i].point);
        if (std::fabs(denominator) <= kParallel) {
            if (numerator < 0) return false;  // parallel and wholly on the forbidden side
            continue;
        }
        const double t = numerator / denominator;
        if (denominator > 0) {
            tRight = std::min(tRight, t);
        } else {
            tLeft = std::max(tLeft, t);
        }
        if (tLeft > tRight) return false;
    }

    if (alongDirection) {
        result = line.point + line.direction * (Dot(target, line.direction) > 0 ? tRight : tLeft);
    } else {
        const double t = std::clamp(Dot(line.direction, target - line.point), tLeft, tRight);
        result = line.point + line.direction * t;
    }
    return true;
}

// Incremental 2-D program: returns lines.size() on success, else the index of the first line that
// could not be met (result then holds the best velocity for the lines before it).
size_t SolvePlane(std::span<const Line> lines, double radius, Vec target, bool alongDirection, Vec& result) {
    if (alongDirection) {
        result = target * radius;  // target is a unit vector here
    } else if (LengthSq(target) > radius * radius) {
        result = target * (radius / std::sqrt(LengthSq(target)));
    } else {
        result = target;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!Violates(lines[i], result)) continue;
        const Vec kept = result;
        if (!SolveOnLine(lines, i, radius, target, alongDirection, result)) {
            result = kept;
            return i;
        }
    }
    return lines.size();
}

// The 3-D program in (velocity, violation): from line `first` on, lowers the largest distance by which
// `result` lies on the forbidden side of any line, by solving a 2-D program on the bisectors between
// the worst line and each earlier one.
void SolveLeastViolation(std::span<const Line> lines, size_t first, std::span<Line> scratch, double radius,
                         Vec& result) {
    double worst = 0;
    for (size_t i = first; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (Det(line.direction, line.point - result) <= worst) continue;
        size_t count = 0;
        for (size_t j = 0; j < i; ++j) {
            const Line& earlier = lines[j];
            const double denominator = Det(line.direction, earlier.direction);
            Line bisector;
            if (std::fabs(denominator) <= kParallel) {
                if (Dot(line.direction, earlier.direction) > 0) continue;  // same way: never the tighter
                bisector.point = (line.point + earlier.point) * 0.5;
            } else {
                const double t = Det(earlier.direction, line.point - earlier.point) / denominator;
                bisector.point = line.point + line.direction * t;
            }
            const Vec d = earlier.direction - line.direction;
            const double lengthSq = LengthSq(d);
            if (lengthSq <= kTinySq) continue;
            bisector.direction = d * (1.0 / std::sqrt(lengthSq));
            scratch[count++] = bisector;
        }
        const Vec kept = result;
        const Vec inward{-line.direction.y, line.direction.x};
        if (SolvePlane(scratch.first(count), radius, inward, true, result) < count) {
            result = kept;  // only rounding gets here: the bisectors always admit a point
        }
        worst = Det(line.direction, line.point - result);
    }
}

}  // namespace

Line AvoidanceLine(const Body& self, const Body& other, double invTimeHorizon, double invTimeStep) {
    const Vec relPosition = other.position - self.position;
    const Vec relVelocity = self.velocity - other.velocity;
    const double distSq = LengthSq(relPosition);
    const double combined = self.radius + other.radius;
    const double combinedSq = combined * combined;

    Line line;
    Vec u;
    bool cutOff = false;  // the nearest boundary point is on a circle, not on a leg of the cone
    double invTime = invTimeHorizon;
    Vec w;
    if (distSq > combinedSq) {
        // Apart: the velocity obstacle is a cone truncated by the disc at relPosition / horizon.
        w = relVelocity - relPosition * invTimeHorizon;
        const double wLengthSq = LengthSq(w);
        const double wDotPos = Dot(w, relPosition);
        if (wDotPos < 0 && wDotPos * wDotPos > combinedSq * wLengthSq && wLengthSq > kTinySq) {
            cutOff = true;
        } else {
            const double leg = std::sqrt(distSq - combinedSq);
            if (Det(relPosition, w) > 0) {
                line.direction = Vec{relPosition.x * leg - relPosition.y * combined,
                                     relPosition.x * combined + relPosition.y * leg} *
                                 (1.0 / distSq);
            } else {
                line.direction = Vec{relPosition.x * leg + relPosition.y * combined,
                                     -relPosition.x * combined + relPosition.y * leg} *
                                 (-1.0 / distSq);
            }
            u = line.direction * Dot(relVelocity, line.direction) - relVelocity;
        }
    } else {
        // Overlapping: push apart within one step.
        invTime = invTimeStep;
        w = relVelocity - relPosition * invTimeStep;
        cutOff = true;
    }

    if (cutOff) {
        const double wLengthSq = LengthSq(w);
        Vec unitW;
        double wLength = 0;
        if (wLengthSq > kTinySq) {
            wLength = std::sqrt(wLengthSq);
            unitW = w * (1.0 / wLength);
        } else {
            unitW = PartingDirection(self.id, other.id);
        }
        line.direction = Vec{unitW.y, -unitW.x};
        u = unitW * (combined * invTime - wLength);
    }
    line.point = self.velocity + u * 0.5;
    return line;
}

Vec SolveVelocity(std::span<const Line> lines, std::span<Line> scratch, Vec preferred, double maxSpeed) {
    Vec result;
    const size_t failed = SolvePlane(lines, maxSpeed, preferred, false, result);
    if (failed < lines.size()) SolveLeastViolation(lines, failed, scratch, maxSpeed, result);
    return result;
}

}  // namespace horde::engine::crowd::orca
