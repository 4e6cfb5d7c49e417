/*
 * Offers scripts a flat set of static helpers for coordinates, saved battle values, guide holes
 * and tweens. Most tween helpers follow one path: read the start value now, capture a handle to
 * the object, build a TweenDef, and let Play hand both to the current world's tween system, which
 * calls back with progress t. Handles rather than pointers are captured because the object may be
 * destroyed while the tween runs. Object tweens are tagged with their GameObject's id, which is
 * what Kill and DotweenRestart search by. The flying rewards chain several such tweens through
 * their completion callbacks.
 */
#include "ui/common/CommonHelper.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransformUtility.h"
#include "foundation/Log.h"
#include "ui/guide/GuidePoint.h"

namespace horde::ui {

using engine::Ease;
using engine::GameObject;
using engine::TweenDef;
using engine::TweenId;
using engine::Vector2;
using engine::Vector3;
using GameFramework::Log;

namespace {
// May be null, for instance when no world is running, so callers test it first.
engine::World* W() { return engine::World::Current(); }

// Without a world nothing is scheduled: the id returned is empty, and neither apply nor onComplete
// is called.
TweenId Play(std::function<void(float)> apply, TweenDef def) {
    engine::World* w = W();
    return w ? w->tweens().Play(std::move(apply), std::move(def)) : TweenId{};
}

// t is not clamped, so easings that overshoot, such as OutBack, carry the value past b before it
// settles.
float LerpF(float a, float b, float t) { return a + (b - a) * t; }

// Shortest way round from a to b, per axis, in degrees.
Vector3 EulerLerp(Vector3 a, Vector3 b, float t) {
    auto axis = [t](float x, float y) {
        // From 350 to 10 the raw difference is -340, which becomes +20, so halfway gives 360 and
        // the end gives 370, the same angle as 10. From 0 to 360 the difference is 0 and nothing
        // turns; from 0 to 450 it turns by 90.
        float d = std::fmod(y - x, 360.0f);
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        return x + d * t;
    };
    return {axis(a.x, b.x), axis(a.y, b.y), axis(a.z, b.z)};
}

TweenDef Def(float duration, const engine::Object* target, std::function<void()> onComplete = nullptr,
             Ease ease = Ease::OutQuad) {
    TweenDef d;
    d.duration = duration;
    d.ease = ease;
    // The target is stored as an id, not a pointer. A null target leaves the tween untagged, so
    // Kill cannot find it.
    d.target = CommonHelper::TargetOf(target);
    d.onComplete = std::move(onComplete);
    return d;
}
}  // namespace

engine::ObjectId CommonHelper::TargetOf(const engine::Object* o) {
    if (!o) return {};
    // A component resolves to its GameObject, so a tween started on a RectTransform can be killed
    // through the CanvasGroup, the Text or the object itself. The price is that killing by one of
    // them stops the others' tagged tweens too.
    if (auto* c = dynamic_cast<const engine::Component*>(o); c && c->gameObject()) return c->gameObject()->Id();
    return o->Id();
}

Ease CommonHelper::EaseFromCode(int code) {
    // The position in the table is the code that callers pass: 0 and 6 both give OutQuad, 1 is
    // Linear, 27 is OutBack. Inserting or reordering entries would change the meaning of existing
    // script calls.
    static constexpr Ease kCodes[] = {
        Ease::OutQuad,  Ease::Linear,    Ease::InSine,    Ease::OutSine,    Ease::InOutSine,   Ease::InQuad,
        Ease::OutQuad,  Ease::InOutQuad, Ease::InCubic,   Ease::OutCubic,   Ease::InOutCubic,  Ease::InQuart,
        Ease::OutQuart, Ease::InOutQuart, Ease::InQuint,  Ease::OutQuint,   Ease::InOutQuint,  Ease::InExpo,
        Ease::OutExpo,  Ease::InOutExpo, Ease::InCirc,    Ease::OutCirc,    Ease::InOutCirc,   Ease::InElastic,
        Ease::OutElastic, Ease::InOutElastic, Ease::InBack, Ease::OutBack,  Ease::InOutBack,   Ease::InBounce,
        Ease::OutBounce, Ease::InOutBounce,
    };
    // Codes outside 0 to 31 fall back to the same default as code 0.
    if (code < 0 || code >= static_cast<int>(std::size(kCodes))) return Ease::OutQuad;
    return kCodes[code];
}

engine::LoopType CommonHelper::LoopTypeFromCode(int code) {
    return code == 1 ? engine::LoopType::Yoyo : engine::LoopType::Restart;
}

// --- coordinates ----------------------------------------------------------------------------------

bool CommonHelper::isTouchingUI() {
    engine::EventSystem* es = engine::EventSystem::current();
    // Needs at least one active touch, so a pointer merely hovering over the UI does not count.
    return es && es->touchCount() > 0 && es->IsPointerOverGameObject();
}

CommonHelper::Raycaster& CommonHelper::raycaster() {
    // One shared hook for the physics query. It is returned by reference so that it can be
    // installed from outside; while it is empty, CameraScreenPointToRay reports no hit.
    static Raycaster r;
    return r;
}

bool CommonHelper::CameraScreenPointToRay(const engine::UICamera* camera, Vector2 scPos, float distance,
                                          const std::function<void(const RaycastHit&)>& call_back, int layer) {
    // Touches on the UI are rejected before the ray is cast, so a tap on a button does not also
    // pick something in the scene behind it.
    if (isTouchingUI()) return false;
    if (!camera || !raycaster()) return false;
    Vector3 origin = camera->ScreenToWorldPoint({scPos.x, scPos.y, 0});
    // The direction is the camera's forward vector for every screen point; only the origin moves
    // with scPos.
    std::optional<RaycastHit> hit = raycaster()(origin, camera->Forward(), distance, layer);
    if (!hit) return false;
    if (call_back) call_back(*hit);
    // True means that something was hit, even if no callback was given.
    return true;
}

bool CommonHelper::ScreenPointToUIWorldPoint(engine::RectTransform* rt, Vector2 screenPoint, const engine::UICamera* uiCamera,
                                             Vector3& globalMousePos) {
    // Cleared first, so a caller that ignores the result does not read a stale point when rt is
    // null.
    globalMousePos = {};
    if (!rt) return false;
    return engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rt, screenPoint, uiCamera, globalMousePos);
}

Vector3 CommonHelper::ScreenPointToUILocalPoint(engine::RectTransform* rt, Vector2 screenPoint, const engine::UICamera* uiCamera) {
    Vector2 local;
    if (rt) engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screenPoint, uiCamera, local);
    return {local.x, local.y, 0};
}

Vector3 CommonHelper::UIPointToScreenPoint(const engine::UICamera* uiCamera, Vector3 uiPoint) {
    Vector2 s = engine::RectTransformUtility::WorldToScreenPoint(uiCamera, uiPoint);
    return {s.x, s.y, 0};
}

Vector3 CommonHelper::GetUICenterWorld(engine::RectTransform* rect) {
    if (!rect) return {};
    Vector3 c[4];
    rect->GetWorldCorners(c);
    // Takes the x midpoint from corners 0 and 3 and the y midpoint from corners 0 and 1, which
    // presumes a rect that is not rotated. Corner 0 at (100, 50), corner 3 at (300, 50) and corner
    // 1 at (100, 150) give (200, 100, 0).
    return {c[0].x + (c[3].x - c[0].x) * 0.5f, c[0].y + (c[1].y - c[0].y) * 0.5f, 0};
}

bool CommonHelper::RectangleContainsScreenPoint(engine::RectTransform* rt, Vector2 sc) {
    if (!rt) return false;
    engine::Canvas* canvas = engine::Canvas::Of(rt->gameObject());
    // The canvas supplies the camera its events use; without a canvas, null is passed on.
    return engine::RectTransformUtility::RectangleContainsScreenPoint(*rt, sc, canvas ? canvas->EventCamera() : nullptr);
}

std::function<void(std::string_view)>& CommonHelper::urlOpener() {
    // The default only writes a log line. Assigning through the returned reference plugs in a real
    // opener, and assigning an empty function turns OpenURL into a no-op.
    static std::function<void(std::string_view)> f = [](std::string_view url) {
        engine::Debug::Log(std::string("OpenURL ") + std::string(url));
    };
    return f;
}

void CommonHelper::OpenURL(std::string_view url) {
    if (urlOpener()) urlOpener()(url);
}

// --- saved battle ---------------------------------------------------------------------------------

namespace {
// Returns no value for empty text, malformed JSON, a non-object root, or a missing or non-numeric
// key, and leaves the fallback to the caller. The text is parsed anew on each call.
std::optional<double> ArchiveNumber(std::string_view text, const char* key) {
    if (text.empty()) {
        Log::Warning("battle archive is empty, {0} reads 0", key);
        return std::nullopt;
    }
    // The last argument turns off exceptions, so bad input yields a discarded value that is tested
    // next.
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Warning("battle archive is not a JSON object, {0} reads 0", key);
        return std::nullopt;
    }
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) {
        Log::Warning("battle archive has no number {0}, it reads 0", key);
        return std::nullopt;
    }
    double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

int CommonHelper::GetEndGameLevel(std::string_view battleInfo) {
    auto v = ArchiveNumber(battleInfo, "curGameLevel");
    // The range is checked while the value is still a double, because converting an out-of-range
    // double to int is undefined. Fractions are cut off, so 12.9 gives 12. A result of 0 may mean
    // either a stored 0 or an unreadable archive.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return 0;
    return static_cast<int>(*v);
}

float CommonHelper::GetEndGameTime(std::string_view battleInfo) {
    auto v = ArchiveNumber(battleInfo, "curTime");
    return v ? static_cast<float>(*v) : 0.0f;
}

// --- guide ------------------------------------------------------------------------------------

void CommonHelper::CreateGuideHole(UIGuideMask* guideMask, engine::RectTransform* rectTransform, int drawType) {
    if (!guideMask) return;
    // Other draw types leave the present hole as it is; use ResetGuideHole to remove it.
    if (drawType == 2) guideMask->CreateRectangleMaskRect(rectTransform);
    else if (drawType == 1) guideMask->CreateCircleMask(rectTransform);
}

void CommonHelper::ResetGuideHole(UIGuideMask* guideMask) {
    if (guideMask) guideMask->ResetTarget();
}

// --- value tweens -----------------------------------------------------------------------------

TweenId CommonHelper::DoMoveInt(int isLoop, int loopType, int curValue, int targetValue, float time, float delayTime, int ease,
                                std::function<void(int)> onProgress, std::function<void()> onComplete) {
    // No target is set here or in the float and vector variants, so Kill cannot reach these
    // tweens; the returned id is the caller's means of referring to them.
    TweenDef d;
    d.duration = time;
    d.delay = delayTime;
    d.ease = EaseFromCode(ease);
    d.loops = isLoop;
    d.loopType = LoopTypeFromCode(loopType);
    d.onComplete = std::move(onComplete);
    // Doubles hold every int exactly, which float does not above 2^24, and b - a cannot overflow
    // as it could in int arithmetic.
    double a = curValue, b = targetValue;
    return Play([a, b, f = std::move(onProgress)](float t) {
        // Rounds to the nearest value, halves away from zero: from 0 to 10 at t = 0.25, 2.5 is
        // reported as 3. A small range over a long time therefore reports the same number on many
        // frames.
        if (f) f(static_cast<int>(std::lround(a + (b - a) * t)));
    }, std::move(d));
}

TweenId CommonHelper::DoMoveFloat(int isLoop, int loopType, float curValue, float targetValue, float time, float delayTime,
                                  int ease, std::function<void(float)> onProgress, std::function<void()> onComplete,
                                  std::function<void()> onStepComplete) {
    TweenDef d;
    d.duration = time;
    d.delay = delayTime;
    d.ease = EaseFromCode(ease);
    d.loops = isLoop;
    d.loopType = LoopTypeFromCode(loopType);
    d.onComplete = std::move(onComplete);
    d.onStepComplete = std::move(onStepComplete);
    return Play([curValue, targetValue, f = std::move(onProgress)](float t) {
        if (f) f(LerpF(curValue, targetValue, t));
    }, std::move(d));
}

TweenId CommonHelper::DoMoveVector(int isLoop, int loopType, Vector3 curValue, Vector3 targetValue, float time, float delayTime,
                                   int ease, std::function<void(Vector3)> onProgress, std::function<void()> onComplete) {
    TweenDef d;
    d.duration = time;
    d.delay = delayTime;
    d.ease = EaseFromCode(ease);
    d.loops = isLoop;
    d.loopType = LoopTypeFromCode(loopType);
    d.onComplete = std::move(onComplete);
    return Play([curValue, targetValue, f = std::move(onProgress)](float t) {
        // Start and end are captured by value, so changes the caller makes to its own vectors
        // afterwards do not affect the motion.
        if (f) f(engine::Tweens::Lerp(curValue, targetValue, t));
    }, std::move(d));
}

TweenId CommonHelper::To(std::function<void(float)> setter, float startValue, float endValue, float duration) {
    return Play([=, f = std::move(setter)](float t) {
        if (f) f(LerpF(startValue, endValue, t));
    }, Def(duration, nullptr));
}

// Differs from the shorter overload only in taking a loop count and an ease code; both are
// untagged.
TweenId CommonHelper::To(std::function<void(float)> action, float startValue, float endValue, float duration, int loopTime,
                         int easeType) {
    TweenDef d = Def(duration, nullptr, nullptr, EaseFromCode(easeType));
    d.loops = loopTime;
    return Play([=, f = std::move(action)](float t) {
        if (f) f(LerpF(startValue, endValue, t));
    }, std::move(d));
}

TweenId CommonHelper::To(engine::Object* target, std::function<void(float)> setter, float startValue, float endValue,
                         float duration) {
    return Play([=, f = std::move(setter)](float t) {
        // Tagging by target makes this overload reachable by Kill, but the setter still runs
        // without a check that the target lives, so it must guard any object it uses.
        if (f) f(LerpF(startValue, endValue, t));
    }, Def(duration, target));
}

int CommonHelper::Kill(engine::Object* tweener) {
    engine::World* w = W();
    // Stops by owner rather than by kind, so moves, fades and scales on the same object all end
    // together.
    return w && tweener ? w->tweens().KillByTarget(TargetOf(tweener)) : 0;
}

// --- object tweens ------------------------------------------------------------------------------

TweenId CommonHelper::DoCanvasGroup(engine::RectTransform* rec, float endValue, float endTime) {
    if (!rec) return {};
    // A CanvasGroup is added when the object has none, and it stays there after the fade.
    engine::CanvasGroup* cg = rec->gameObject()->GetOrAddComponent<engine::CanvasGroup>();
    engine::Handle<engine::CanvasGroup> h(cg);
    float from = cg->alpha;
    return Play([h, from, endValue](float t) {
        if (auto* g = h.Get()) g->alpha = LerpF(from, endValue, t);
    }, Def(endTime, rec));
}

void CommonHelper::DotweenAllFadeIn(engine::RectTransform* rec) {
    if (!rec) return;
    engine::CanvasGroup* cg = rec->gameObject()->GetOrAddComponent<engine::CanvasGroup>();
    // The start alpha must be set before DoCanvasGroup, which reads it as its starting point.
    cg->alpha = 0.3f;
    // Must come before the new fade starts, as the new tween carries the same target id and would
    // be killed too. It also ends unrelated tweens on this object.
    Kill(cg);
    DoCanvasGroup(rec, 1, 1);
}

// Fades from whatever alpha the group has now and leaves running tweens alone.
void CommonHelper::DotweenAllFadeOut(engine::RectTransform* rec) { DoCanvasGroup(rec, 0, 0.5f); }

void CommonHelper::DotweenScale(engine::Transform* rec, Vector3 endScale, float time, std::function<void()> callBack) {
    engine::World* w = W();
    if (!rec || !w) return;
    engine::Handle<engine::Transform> h(rec);
    w->tweens().Scale(rec, endScale, Def(time, rec, [h, cb = std::move(callBack)] {
        // The callback is skipped if the transform was destroyed in the meantime, so it may rely
        // on the object being there.
        if (h && cb) cb();
    }));
}

void CommonHelper::DotweenScale(engine::Transform* rec, float endScale, float time, std::function<void()> callBack) {
    DotweenScale(rec, Vector3{endScale, endScale, endScale}, time, std::move(callBack));
}

void CommonHelper::DOtweenAnchorPos(engine::RectTransform* rec, Vector2 endPos, float time, std::function<void()> callBack) {
    if (!rec) return;
    engine::Handle<engine::RectTransform> h(rec);
    Vector2 from = rec->anchoredPosition();
    Play([h, from, endPos](float t) {
        if (auto* r = h.Get()) r->SetAnchoredPosition(engine::Tweens::Lerp(from, endPos, t));
    }, Def(time, rec, [h, endPos, cb = std::move(callBack)] {
        // The end position is written once more before the callback, so the callback sees it
        // exactly. Unlike DotweenScale, the callback runs even if the rect is gone.
        if (auto* r = h.Get()) r->SetAnchoredPosition(endPos);
        if (cb) cb();
    }));
}

void CommonHelper::DOtweenAnchorPosLoop(engine::RectTransform* rec, Vector2 endPos, float time, int loopCount,
                                        std::function<void()> callBack) {
    if (!rec) return;
    engine::Handle<engine::RectTransform> h(rec);
    Vector2 from = rec->anchoredPosition();
    // Linear easing keeps the speed even across loop boundaries. There is no final write of endPos
    // here.
    TweenDef d = Def(time, rec, std::move(callBack), Ease::Linear);
    d.loops = loopCount;
    Play([h, from, endPos](float t) {
        if (auto* r = h.Get()) r->SetAnchoredPosition(engine::Tweens::Lerp(from, endPos, t));
    }, std::move(d));
}

void CommonHelper::DOTweenAnchorPosX(engine::RectTransform* rec, float x, float time, int ease, std::function<void()> complete) {
    if (!rec) return;
    engine::Handle<engine::RectTransform> h(rec);
    float from = rec->anchoredPosition().x;
    Play([h, from, x](float t) {
        // y is read afresh on each step, so another tween or a layout change can move the object
        // vertically at the same time without being overwritten.
        if (auto* r = h.Get()) r->SetAnchoredPosition({LerpF(from, x, t), r->anchoredPosition().y});
    }, Def(time, rec, std::move(complete), EaseFromCode(ease)));
}

void CommonHelper::DoRotate(engine::Transform* t, Vector3 euler, float duration, std::function<void()> onFinished) {
    if (!t) return;
    engine::Handle<engine::Transform> h(t);
    // Works on world angles and takes the shorter way round, so a full 360 turn cannot be made
    // with one call. DoLocalRotate does the same on local angles.
    Vector3 from = t->eulerAngles();
    Play([h, from, euler](float k) {
        if (auto* tr = h.Get()) tr->SetEulerAngles(EulerLerp(from, euler, k));
    }, Def(duration, t, std::move(onFinished)));
}

void CommonHelper::DoLocalRotate(engine::Transform* t, Vector3 euler, float duration, std::function<void()> onFinished) {
    if (!t) return;
    engine::Handle<engine::Transform> h(t);
    Vector3 from = t->localEulerAngles();
    Play([h, from, euler](float k) {
        if (auto* tr = h.Get()) tr->SetLocalEulerAngles(EulerLerp(from, euler, k));
    }, Def(duration, t, std::move(onFinished)));
}

void CommonHelper::DoLocalRotateLoop(engine::Transform* rt, int isLoop, Vector3 euler, float duration,
                                     std::function<void()> onFinished) {
    if (!rt) return;
    engine::Handle<engine::Transform> h(rt);
    Vector3 from = rt->localEulerAngles();
    TweenDef d = Def(duration, rt, std::move(onFinished));
    d.loops = isLoop;
    // Yoyo plays every second loop backwards, so the object swings between the two angles instead
    // of jumping back to the start.
    d.loopType = engine::LoopType::Yoyo;
    Play([h, from, euler](float k) {
        if (auto* tr = h.Get()) tr->SetLocalEulerAngles(EulerLerp(from, euler, k));
    }, std::move(d));
}

TweenId CommonHelper::DoSizeDelta(engine::RectTransform* rec, Vector2 end, float time, std::function<void()> action, int ease) {
    if (!rec) return {};
    engine::Handle<engine::RectTransform> h(rec);
    // Read once here, so the tween runs from the size at the time of the call and overwrites later
    // changes to sizeDelta while it plays.
    Vector2 from = rec->sizeDelta;
    return Play([h, from, end](float t) {
        if (auto* r = h.Get()) r->sizeDelta = engine::Tweens::Lerp(from, end, t);
    }, Def(time, rec, std::move(action), EaseFromCode(ease)));
}

void CommonHelper::DoCamField(engine::UICamera* camera, float end, float time, std::function<void()> action) {
    if (!camera) {
        // A missing camera is logged, and action is not called, so callers must not wait on it in
        // that case. The two position helpers below act alike.
        Log::Error("DoCamField: the camera is missing");
        return;
    }
    engine::Handle<engine::UICamera> h(camera);
    float from = camera->fieldOfView;
    Play([h, from, end](float t) {
        if (auto* c = h.Get()) c->fieldOfView = LerpF(from, end, t);
    }, Def(time, camera, std::move(action)));
}

void CommonHelper::DoTransLoacalPos(engine::Transform* transform, Vector3 end, float time, std::function<void()> action) {
    if (!transform) {
        Log::Error("DoTransLoacalPos: the transform is missing");
        return;
    }
    engine::Handle<engine::Transform> h(transform);
    // Moves relative to the parent, so the object still follows a parent that moves; DoTransPos
    // below steers the world position instead.
    Vector3 from = transform->localPosition();
    Play([h, from, end](float t) {
        if (auto* tr = h.Get()) tr->SetLocalPosition(engine::Tweens::Lerp(from, end, t));
    }, Def(time, transform, std::move(action)));
}

void CommonHelper::DoTransPos(engine::Transform* transform, Vector3 end, float time, std::function<void()> action, int ease) {
    if (!transform) {
        Log::Error("DoTransPos: the transform is missing");
        return;
    }
    engine::Handle<engine::Transform> h(transform);
    Vector3 from = transform->position();
    Play([h, from, end](float t) {
        if (auto* tr = h.Get()) tr->SetPosition(engine::Tweens::Lerp(from, end, t));
    }, Def(time, transform, std::move(action), EaseFromCode(ease)));
}

TweenId CommonHelper::DoYoyoFade(engine::Text* text, float alpha, float duration) {
    if (!text) return {};
    engine::Handle<engine::Text> h(text);
    float from = text->color.a;
    TweenDef d = Def(duration, text);
    // No completion callback is set; the fade is stopped through the returned id or by calling
    // Kill on the text.
    d.loops = -1;
    d.loopType = engine::LoopType::Yoyo;
    return Play([h, from, alpha](float t) {
        if (auto* x = h.Get()) x->color.a = LerpF(from, alpha, t);
    }, std::move(d));
}

int CommonHelper::DotweenRestart(engine::Object* rec) {
    engine::World* w = W();
    // Restarts by target id, so it reaches the tagged tweens of the whole GameObject; 0 comes back
    // for a null object or no world.
    return w && rec ? w->tweens().RestartByTarget(TargetOf(rec)) : 0;
}

void CommonHelper::DOColor(engine::Image* image, engine::Color c, float dutation) {
    if (!image) return;
    engine::Handle<engine::Image> h(image);
    engine::Color from = image->color;
    Play([h, from, c](float t) {
        if (auto* i = h.Get()) i->color = engine::Tweens::Lerp(from, c, t);
    }, Def(dutation, image));
}

// --- flying rewards -------------------------------------------------------------------------------

namespace {
// SetX and SetY each replace one axis and keep the rest of the current position, so two tweens
// with different easings can drive one object together.
void SetX(const engine::Handle<GameObject>& h, float x) {
    if (GameObject* g = h.Get()) {
        Vector3 p = g->transform()->position();
        g->transform()->SetPosition({x, p.y, p.z});
    }
}
void SetY(const engine::Handle<GameObject>& h, float y) {
    if (GameObject* g = h.Get()) {
        Vector3 p = g->transform()->position();
        g->transform()->SetPosition({p.x, y, p.z});
    }
}
}  // namespace

void CommonHelper::ShowFlyItems(GameObject* itemTemplate, engine::Transform* parent, Vector3 startPos, Vector3 endPos,
                                engine::Transform* shakeTran, int count, std::function<void()> callback) {
    engine::World* w = W();
    if (!w || !itemTemplate) return;
    engine::Handle<engine::Transform> shake(shakeTran);
    // Shared, so that every item's arrival calls the same function object rather than its own
    // copy. The callback runs once per arriving item, not once at the end, and not at all when
    // count is zero or less.
    auto cb = std::make_shared<std::function<void()>>(std::move(callback));
    for (int i = 0; i < count; ++i) {
        GameObject* item = w->Instantiate(*itemTemplate, parent, false);
        item->SetActive(true);
        item->transform()->SetPosition(startPos);
        engine::Random& rnd = w->random();
        float t = rnd.Range(0.6f, 1.0f);
        // Odd items burst towards lower x and y, even ones towards higher, which splits the pile
        // in two. From (0, 0), item 1 with offsets -1.0 and -0.5 first goes to (-1.0, -0.5).
        bool odd = i % 2 == 1;
        float ox = odd ? rnd.Range(-1.5f, 0.0f) : rnd.Range(0.0f, 1.5f);
        float oy = odd ? rnd.Range(-1.5f, 0.0f) : rnd.Range(0.0f, 1.5f);
        float burst = rnd.Range(0.4f, 0.5f);
        engine::Handle<GameObject> h(item);
        Vector3 burstTo{startPos.x + ox, startPos.y + oy, startPos.z};
        auto arrive = [h, shake, cb] {
            engine::World* world = W();
            if (GameObject* g = h.Get(); g && world) world->Destroy(g);
            if (engine::Transform* s = shake.Get(); s && world) {
                // Arrivals may overlap, so the previous pulse is stopped and the scale reset to
                // one before a new pulse starts; otherwise it would begin from a half-grown size.
                // The shaken object must therefore have a resting scale of one, and its other
                // tagged tweens end here too.
                world->tweens().KillByTarget(TargetOf(s));
                s->SetLocalScale(Vector3::One());
                world->tweens().Scale(s, {1.3f, 1.3f, 1.3f}, Def(0.04f, s, [shake] {
                    if (engine::Transform* s2 = shake.Get())
                        if (engine::World* w2 = W()) w2->tweens().Scale(s2, Vector3::One(), Def(0.04f, s2));
                }));
            }
            if (*cb) (*cb)();
        };
        auto fly = [h, burstTo, endPos, t, odd, arrive] {
            engine::World* world = W();
            // If the item disappeared during the burst, the chain stops here and its callback is
            // not called.
            if (!world || !h) return;
            Play([h, burstTo, endPos](float k) { SetX(h, LerpF(burstTo.x, endPos.x, k)); }, Def(t, h.Get(), nullptr, Ease::OutQuad));
            // x and y last equally long but ease differently, which bends the path into a curve.
            // Only this tween carries arrive, so each arrival is handled once.
            Play([h, burstTo, endPos](float k) { SetY(h, LerpF(burstTo.y, endPos.y, k)); },
                 Def(t, h.Get(), arrive, odd ? Ease::InCubic : Ease::OutCubic));
        };
        Play([h, startPos, burstTo](float k) {
            // First stage: a short spread of 0.4 to 0.5 s from startPos, whose completion starts
            // the flight. The total time per item is thus between 1.0 and 1.5 s.
            if (GameObject* g = h.Get()) g->transform()->SetPosition(engine::Tweens::Lerp(startPos, burstTo, k));
        }, Def(burst, item, fly, Ease::OutQuad));
    }
}

void CommonHelper::ShowFlyItems(GameObject* showItem, engine::Transform* parent, Vector3 startPos, Vector3 endPos, int ease,
                                std::function<void()> callback) {
    engine::World* w = W();
    if (!w || !showItem) return;
    GameObject* copy = w->Instantiate(*showItem, parent, false);
    // The source object is hidden and stays so after the flight; the caller shows it again if
    // needed. The copy is activated explicitly, whatever state it was cloned in.
    showItem->SetActive(false);
    copy->SetActive(true);
    copy->transform()->SetPosition(startPos);
    float t = w->random().Range(0.6f, 1.0f);
    engine::Handle<GameObject> h(copy);
    Play([h, startPos, endPos](float k) {
        if (GameObject* g = h.Get()) g->transform()->SetPosition(engine::Tweens::Lerp(startPos, endPos, k));
    }, Def(t, copy, [h, cb = std::move(callback)] {
        engine::World* world = W();
        if (GameObject* g = h.Get(); g && world) {
            // The copy's remaining tweens are stopped and it is hidden before Destroy is
            // requested. The callback below runs even if the copy was already gone.
            world->tweens().KillByTarget(g->Id());
            g->SetActive(false);
            world->Destroy(g);
        }
        if (cb) cb();
    }, EaseFromCode(ease)));
}

}  // namespace horde::ui
