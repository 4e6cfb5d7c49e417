/*
 * Chooses where monsters appear around the view and brings far ones back near it. Positions are
 * mostly worked out relative to the view centre or the hero and then shifted: rays and strips are
 * set against the view rectangle, half sizes W and H, and an outer one wider by the band D.
 * TryGetIntersectPoint supplies the crossings for the ray cases. When no finite position comes
 * out, the spawn side falls back to the centre and the reposition side returns false with pos
 * unchanged.
 */
#include "battle/units/BattleUtilsSpawn.h"

#include <cmath>
#include <numbers>

#include "battle/units/BattleUtils.h"

namespace horde::battle::BattleUtils {

using engine::Vector2;
using engine::Vector3;

namespace {

Vector3 Sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Cross3(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot3(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Len(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
bool Finite(float v) { return std::isfinite(v); }

// A view that can place nothing: sizes that are not finite or not positive, a band that is not
// finite or negative.
bool Usable(const SpawnView& v) {
    return IsFinite(v.center) && Finite(v.halfWidth) && Finite(v.halfHeight) && Finite(v.band) && v.halfWidth > 0 &&
           v.halfHeight > 0 && v.band >= 0;
}

bool Hit(Vector2 a, Vector2 b, Vector2 c, Vector2 d, Vector2& out) {
    Vector3 p;
    if (!TryGetIntersectPoint({a.x, a.y, 0}, {b.x, b.y, 0}, {c.x, c.y, 0}, {d.x, d.y, 0}, p)) return false;
    out = {p.x, p.y};
    return true;
}

Vector2 Finished(Vector2 p, Vector2 fallback) { return IsFinite(p) ? p : fallback; }

}  // namespace

bool TryGetIntersectPoint(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3& out) {
    Vector3 ab = Sub(b, a), ac = Sub(c, a), cd = Sub(d, c);
    Vector3 abXcd = Cross3(ab, cd);
    if (!(std::fabs(Dot3(ac, abXcd)) <= 0.000001f)) return false;  // not coplanar (or NaN)
    float sq = Dot3(abXcd, abXcd);
    if (!(sq > 0.000001f)) return false;  // parallel
    auto overlap = [](float a0, float a1, float b0, float b1) {
        return std::fmax(std::fmin(a0, a1), std::fmin(b0, b1)) <= std::fmin(std::fmax(a0, a1), std::fmax(b0, b1));
    };
    if (!overlap(a.x, b.x, c.x, d.x) || !overlap(a.y, b.y, c.y, d.y) || !overlap(a.z, b.z, c.z, d.z)) return false;
    // Strictly opposite sides: the cross products of each pair point in opposite directions.
    Vector3 ad = Sub(d, a);
    // Strict: a segment that merely touches the other at an endpoint is no hit.
    if (!(Dot3(Cross3(ab, ac), Cross3(ab, ad)) < 0)) return false;
    Vector3 ca = Sub(a, c), cb = Sub(b, c);
    if (!(Dot3(Cross3(cd, ca), Cross3(cd, cb)) < 0)) return false;
    // For a = (0,0), b = (4,4), c = (2,0), d = (2,5) the z parts are 10 and 20, so t = 10 * 20 /
    // 400 = 0.5 and the point is (2,2).
    float t = Dot3(Cross3(ac, cd), abXcd) / sq;
    out = {a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
    return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

// Relative to the view centre, which the caller adds. The corners belong to the top and bottom
// strips, whose x runs out to W + D, while the side strips stop at H. Draws other than 0, 1 and 2
// go to the right side.
Vector2 RandomAppearPos(const SpawnView& v, engine::Random& rng) {
    if (!Usable(v)) return {};
    const float W = v.halfWidth, H = v.halfHeight, D = v.band;
    switch (rng.Range(0, 5)) {
        case 0: { float x = rng.Range(-W - D, W + D); return {x, rng.Range(H, H + D)}; }
        case 1: { float x = rng.Range(-W - D, W + D); return {x, rng.Range(-H - D, -H)}; }
        case 2: { float x = rng.Range(-W - D, -W); return {x, rng.Range(-H, H)}; }
        default: { float x = rng.Range(W, W + D); return {x, rng.Range(-H, H)}; }
    }
}

// The first rule that applies wins: the row's fixed angle or offset, then level types 3 and 2,
// then a place near the caster, then the ring around the view. So appearType 4 has no effect in
// level types 2 and 3.
Vector2 GetEnemyAppearPosition(const UnitConfigInfo& row, const SpawnView& v, engine::Random& rng,
                               std::optional<Vector2> casterPos) {
    const Vector2 C = IsFinite(v.center) ? v.center : Vector2{};
    if (!Usable(v)) return C;
    const float W = v.halfWidth, H = v.halfHeight, D = v.band;
    const float p1 = row.appearParam1, p2 = row.appearParam2;
    if (row.appearType == 1) {
        Vector2 n = CalculateActionNormalized(p1);
        // Folding the ray into the upper right quarter leaves two edges to test; n keeps the real
        // signs for the result. With W = 10, H = 20, D = 2 and 45 degrees the crossings are
        // (10,10) and (12,12), so r lies between 14.14 and 16.97.
        Vector2 q{std::fabs(n.x) * 100, std::fabs(n.y) * 100};
        Vector2 first, second;
        if (Hit({}, q, {W, 0}, {W, H}, first) && Hit({}, q, {W + D, 0}, {W + D, H + D}, second)) {
            float r = rng.Range(Len(first), Len(second));
            return Finished(C + n * r, C);
        }
        if (Hit({}, q, {0, H}, {W, H}, first) && Hit({}, q, {0, H + D}, {W + D, H + D}, second))
            return Finished(C + n * Len(second), C);
    } else if (row.appearType == 2) {
        return Finished(C + CalculateActionNormalized(p2) * p1, C);
    }
    if (v.levelType == 3) {
        float x, y;
        switch (rng.Range(0, 5)) {
            case 0: x = rng.Range(1 - W, W - 1); y = rng.Range(H - 3, H - 2); break;
            case 1: x = rng.Range(1 - W, W - 1); y = rng.Range(2 - H, 3 - H); break;
            case 2: x = rng.Range(1 - W, 2 - W); y = rng.Range(1 - H, H - 3); break;
            default: x = rng.Range(W - 2, W - 1); y = rng.Range(1 - H, H - 3); break;
        }
        return Finished(C + Vector2{x, y}, C);
    }
    if (v.levelType == 2) {
        float x = rng.Range(1 - W, W - 1);
        float y = rng.Range(0, 2) == 0 ? rng.Range(H, H + D) : rng.Range(-H - D, -H);
        return Finished(C + Vector2{x, y}, C);
    }
    if (row.appearType == 4) {
        if (!casterPos || !IsFinite(*casterPos)) return C;
        Vector2 n = CalculateActionNormalized(rng.Range(0.0f, 360.0f));
        float r = Finite(p1) && p1 > 0 ? rng.Range(0.0f, p1) : 0.0f;
        return Finished(*casterPos + n * r, C);
    }
    return Finished(C + RandomAppearPos(v, rng), C);
}

bool RepositionFarType1(Vector2& pos, Vector2 hero, Vector2 f, Vector2 monsterDir, const SpawnView& view,
                        float refreshDistance, engine::Random& rng) {
    if (!Usable(view) || !IsFinite(pos) || !IsFinite(hero) || !IsFinite(f) || !Finite(refreshDistance)) return false;
    const float W = view.halfWidth, H = view.halfHeight, Dp = view.band;
    Vector2 v = pos - hero;
    float lv = Len(v);
    if (lv <= H + refreshDistance) return false;
    float lf = Len(f);
    // Only monsters behind the hero: the angle between -v and the facing below 90 degrees.
    if (lv * lf >= 1e-15f && !((-v.x * f.x - v.y * f.y) > 0)) return false;
    float theta = lf < 1e-15f ? 0.0f : std::acos(std::fmax(-1.0f, std::fmin(1.0f, f.y / lf))) * kRadToDeg;
    if (monsterDir.x < 0) theta = 360 - theta;
    Vector2 n = CalculateActionNormalized(rng.Range(theta - 90, theta + 90));
    // Angle from up to the view's corner, which decides the edge the ray leaves by: W = 10 and H =
    // 20 give 26.57, so beta below that means the top, above 153.43 the bottom, and in between a
    // side.
    float alpha = std::acos(H / std::sqrt(W * W + H * H)) * kRadToDeg;
    float beta = AngleFromUp(n);
    Vector2 i0, i1, o0, o1;
    if (beta < alpha || beta > 180 - alpha) {
        float s = n.y >= 0 ? 1.0f : -1.0f;
        i0 = {-W, s * H}; i1 = {W, s * H};
        o0 = {-W - Dp, s * (H + Dp)}; o1 = {W + Dp, s * (H + Dp)};
    } else {
        float s = n.x >= 0 ? 1.0f : -1.0f;
        i0 = {s * W, H}; i1 = {s * W, -H};
        o0 = {s * (W + Dp), H + Dp}; o1 = {s * (W + Dp), -H - Dp};
    }
    Vector2 inner, outer;
    // A ray near a corner may cross the inner edge yet miss the outer one; the monster then stays
    // where it is.
    if (!Hit({}, n * 100, i0, i1, inner) || !Hit({}, n * 100, o0, o1, outer)) return false;
    Vector2 p = hero + n * rng.Range(Len(inner), Len(outer));
    if (!IsFinite(p)) return false;
    pos = p;
    return true;
}

// Wraps a monster vertically and leaves x alone. With c = 0, H = 10 and D = 2, y = 12.5 becomes
// -11.9; the 0.1 puts it inside the limit, so the next check does not send it straight back.
bool RepositionFarType2(Vector2& pos, float c, float H, float D) {
    if (!IsFinite(pos) || !Finite(c) || !Finite(H) || !Finite(D)) return false;
    float dy = pos.y - c;
    if (dy > H + D) pos.y = c - H - D + 0.1f;
    else if (dy < -H - D) pos.y = c + H + D - 0.1f;
    else return false;
    return true;
}

}  // namespace horde::battle::BattleUtils
