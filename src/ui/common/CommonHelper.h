#pragma once
// Script shortcuts: screen and UI coordinate conversions, the saved battle's two readers, the
// tutorial hole, value and object tweens, and the flying-reward effect. Ease and loop arguments are
// the scripts' integer codes (EaseFromCode, LoopTypeFromCode). Tweens on an object are keyed by the
// object, so Kill(object) stops them. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICamera.h"

namespace horde::ui {

class UIGuideMask;

struct RaycastHit {
    engine::Handle<engine::GameObject> gameObject;
    engine::Vector3 point{};
    float distance = 0;
};

class CommonHelper {
public:
    // The scripts' ease codes: 0 the default (OutQuad), 1 Linear, 2 InSine, 3 OutSine, 4 InOutSine,
    // then Quad, Cubic, Quart, Quint, Expo, Circ, Elastic, Back, Bounce in In/Out/InOut triples
    // (InQuad 5 ... InOutBounce 31). Unknown codes are the default.
    static engine::Ease EaseFromCode(int code);
    // 0 Restart, 1 Yoyo; anything else restarts.
    static engine::LoopType LoopTypeFromCode(int code);

    // --- coordinates and input ----------------------------------------------------------------
    static bool isTouchingUI();
    // Casts through `raycaster` (installed by whoever owns the colliders); false while touching UI,
    // without a raycaster, or on no hit.
    using Raycaster = std::function<std::optional<RaycastHit>(engine::Vector3 origin, engine::Vector3 direction,
                                                              float distance, int layer)>;
    static Raycaster& raycaster();
    static bool CameraScreenPointToRay(const engine::UICamera* camera, engine::Vector2 scPos, float distance,
                                       const std::function<void(const RaycastHit&)>& call_back, int layer);
    static bool ScreenPointToUIWorldPoint(engine::RectTransform* rt, engine::Vector2 screenPoint,
                                          const engine::UICamera* uiCamera, engine::Vector3& globalMousePos);
    static engine::Vector3 ScreenPointToUILocalPoint(engine::RectTransform* rt, engine::Vector2 screenPoint,
                                                     const engine::UICamera* uiCamera);
    static engine::Vector3 UIPointToScreenPoint(const engine::UICamera* uiCamera, engine::Vector3 uiPoint);
    static engine::Vector3 GetUICenterWorld(engine::RectTransform* rect);
    static bool RectangleContainsScreenPoint(engine::RectTransform* rt, engine::Vector2 sc);
    static std::function<void(std::string_view)>& urlOpener();
    static void OpenURL(std::string_view url);

    // --- saved battle: 0 with a warning for empty, malformed or missing values ----------------------
    static int GetEndGameLevel(std::string_view battleInfo);
    static float GetEndGameTime(std::string_view battleInfo);

    // --- tutorial hole ------------------------------------------------------------------------
    static void CreateGuideHole(UIGuideMask* guideMask, engine::RectTransform* rectTransform, int drawType);
    static void ResetGuideHole(UIGuideMask* guideMask);

    // --- value tweens -------------------------------------------------------------------------
    static engine::TweenId DoMoveInt(int isLoop, int loopType, int curValue, int targetValue, float time, float delayTime,
                                     int ease, std::function<void(int)> onProgress, std::function<void()> onComplete);
    static engine::TweenId DoMoveFloat(int isLoop, int loopType, float curValue, float targetValue, float time,
                                       float delayTime, int ease, std::function<void(float)> onProgress,
                                       std::function<void()> onComplete, std::function<void()> onStepComplete);
    static engine::TweenId DoMoveVector(int isLoop, int loopType, engine::Vector3 curValue, engine::Vector3 targetValue,
                                        float time, float delayTime, int ease, std::function<void(engine::Vector3)> onProgress,
                                        std::function<void()> onComplete);
    static engine::TweenId To(std::function<void(float)> setter, float startValue, float endValue, float duration);
    static engine::TweenId To(std::function<void(float)> action, float startValue, float endValue, float duration,
                              int loopTime, int easeType);
    static engine::TweenId To(engine::Object* target, std::function<void(float)> setter, float startValue, float endValue,
                              float duration);
    static int Kill(engine::Object* tweener);

    // --- object tweens ------------------------------------------------------------------------
    static engine::TweenId DoCanvasGroup(engine::RectTransform* rec, float endValue, float endTime);
    static void DotweenAllFadeIn(engine::RectTransform* rec);
    static void DotweenAllFadeOut(engine::RectTransform* rec);
    static void DotweenScale(engine::Transform* rec, engine::Vector3 endScale, float time, std::function<void()> callBack);
    static void DotweenScale(engine::Transform* rec, float endScale, float time, std::function<void()> callBack);
    static void DOtweenAnchorPos(engine::RectTransform* rec, engine::Vector2 endPos, float time, std::function<void()> callBack);
    static void DOtweenAnchorPosLoop(engine::RectTransform* rec, engine::Vector2 endPos, float time, int loopCount,
                                     std::function<void()> callBack);
    static void DOTweenAnchorPosX(engine::RectTransform* rec, float x, float time, int ease, std::function<void()> complete);
    static void DoRotate(engine::Transform* t, engine::Vector3 euler, float duration, std::function<void()> onFinished);
    static void DoLocalRotate(engine::Transform* t, engine::Vector3 euler, float duration, std::function<void()> onFinished);
    static void DoLocalRotateLoop(engine::Transform* rt, int isLoop, engine::Vector3 euler, float duration,
                                  std::function<void()> onFinished);
    static engine::TweenId DoSizeDelta(engine::RectTransform* rec, engine::Vector2 end, float time, std::function<void()> action,
                                       int ease);
    static void DoCamField(engine::UICamera* camera, float end, float time, std::function<void()> action);
    static void DoTransLoacalPos(engine::Transform* transform, engine::Vector3 end, float time, std::function<void()> action);
    static void DoTransPos(engine::Transform* transform, engine::Vector3 end, float time, std::function<void()> action, int ease);
    static engine::TweenId DoYoyoFade(engine::Text* text, float alpha, float duration);
    static int DotweenRestart(engine::Object* rec);
    static void DOColor(engine::Image* image, engine::Color c, float dutation);

    // --- flying rewards -----------------------------------------------------------------------
    static void ShowFlyItems(engine::GameObject* itemTemplate, engine::Transform* parent, engine::Vector3 startPos,
                             engine::Vector3 endPos, engine::Transform* shakeTran, int count, std::function<void()> callback);
    static void ShowFlyItems(engine::GameObject* showItem, engine::Transform* parent, engine::Vector3 startPos,
                             engine::Vector3 endPos, int ease, std::function<void()> callback);

    // The key a tween on this object (or on the object of this component) is filed under.
    static engine::ObjectId TargetOf(const engine::Object* o);
};

}  // namespace horde::ui
