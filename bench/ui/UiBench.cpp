// The recycling list, the tween engine and the layout rebuild at scale, each beside a baseline in
// the same run: the list against placing the window's items by hand (the floor of any list), the
// tick against a bare loop over the same callbacks, the kill by target against a scan of every
// tween, the rebuild against a bare post-order walk. Allocations are counted per measured step.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "common/HeapCounter.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/scroll/UIMultiScroller.h"

namespace horde {
namespace {

using namespace engine;
using ui::UIMultiScroller;

// Builds a scrolling list under a canvas with the scroller wired by hand, so a benchmark can move
// it without input events. The raw pointers refer to objects created in `world`; the rig never
// frees them, so they are usable only while the rig lives.
struct ListRig {
    World world;
    UIMultiScroller* scroller = nullptr;
    RectTransform* content = nullptr;
    int filled = 0;

    // The scroller gets its prefab, content, scroll rect, line width and callback before
    // `SetDataCount`, so the data count arrives at a fully wired list. The single `Step` then runs
    // one frame before a caller starts to measure.
    ListRig(int perLine, int items) {
        GameObject* root = world.CreateGameObject("Canvas");
        RectTransform::Ensure(root)->sizeDelta = {1080, 1920};
        root->AddComponent<Canvas>();
        GameObject* view = world.CreateGameObject("List", root->transform());
        RectTransform* vr = RectTransform::Ensure(view);
        vr->pivot = {0, 1};
        // The view is sized in cells of 105 units: with 5 per line it is 525 wide, and 6 * 105 - 5
        // = 625 high, six lines without the last line's trailing 5.
        vr->sizeDelta = {static_cast<float>(perLine * 105), 6 * 105.0f - 5};
        auto* scroll = view->AddComponent<ScrollRect>();
        GameObject* c = world.CreateGameObject("Content", view->transform());
        content = RectTransform::Ensure(c);
        content->pivot = {0, 1};
        // Anchors at the view's top edge from left to right, with a zero `sizeDelta`, make the
        // content as wide as the view and let its y position be read as the distance scrolled from
        // the top.
        content->anchorMin = {0, 1};
        content->anchorMax = {1, 1};
        content->sizeDelta = {0, 0};
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        GameObject* prefab = world.CreateTemplate("Item");
        RectTransform::Ensure(prefab)->pivot = {0, 1};
        prefab->AddComponent<ui::UIMultiScrollIndex>();
        scroller = view->AddComponent<UIMultiScroller>();
        scroller->itemPrefab = prefab;
        scroller->_content = content;
        scroller->_ScrollRect = scroll;
        scroller->maxPerLine = perLine;
        scroller->viewCount = 0;  // computed: the 6-line viewport plus 2
        // The callback captures `this`, so a rig must stay at the address where it was built;
        // copying or moving it would leave the counter pointing at the old one.
        scroller->OnItemCreate = [this](int, GameObject*) { ++filled; };
        scroller->SetDataCount(items);
        world.Step(0.02f);
    }
    void ScrollToLine(int line) {
        content->SetAnchoredPosition({0, static_cast<float>(line) * 105});
        scroller->OnValueChange({0, 1});
    }
};

// Steps down one line at a time, so each call changes the window by a single line. With 5 per line
// there are 20,000 lines and 19,999 changes per iteration; with 20 there are 5,000 and 4,999.
void ScrollTopToBottom(benchmark::State& state, int perLine) {
    ListRig rig(perLine, 100000);
    int lines = 100000 / perLine;
    for (int l = 0; l < 40; ++l) rig.ScrollToLine(l);  // warm-up: the queue and the pool reach size
    rig.ScrollToLine(0);
    // Taken after the warm-up, so `instantiations` shows only the growth in objects during the
    // measured passes.
    size_t objects = rig.world.ObjectCount();
    uint64_t allocs = 0, changes = 0;
    for (auto _ : state) {
        uint64_t before = bench::HeapAllocations();
        for (int l = 1; l < lines; ++l) rig.ScrollToLine(l);
        allocs += bench::HeapAllocations() - before;
        changes += static_cast<uint64_t>(lines - 1);
        state.PauseTiming();
        rig.ScrollToLine(0);
        state.ResumeTiming();
    }
    // An inverted rate is time divided by count, so this is the seconds per line change, not
    // changes per second.
    state.counters["per_line_change_ns"] =
        benchmark::Counter(static_cast<double>(changes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = static_cast<double>(allocs);
    state.counters["instantiations"] = static_cast<double>(rig.world.ObjectCount() - objects);
    state.counters["window"] = rig.scroller->Count();
}
void BM_ScrollerTopToBottom5(benchmark::State& s) { ScrollTopToBottom(s, 5); }
void BM_ScrollerTopToBottom20(benchmark::State& s) { ScrollTopToBottom(s, 20); }

// The floor: what any list must do per line change, place and fill one line of items.
void BM_BaselinePlaceOneLine(benchmark::State& state) {
    // Uses a full rig only to get real items and positions, then moves the same five items to each
    // next line, bypassing the scroller's own bookkeeping. The increment of `filled` stands in for
    // the list's fill callback.
    ListRig rig(5, 100000);
    std::vector<GameObject*> items = rig.scroller->GetItemList();
    int line = 0;
    for (auto _ : state) {
        ++line;
        for (int k = 0; k < 5; ++k) {
            GameObject* go = items[static_cast<size_t>(k)];
            go->transform()->SetLocalPosition(rig.scroller->GetPosition(line * 5 + k));
            ++rig.filled;
        }
        benchmark::DoNotOptimize(rig.filled);
    }
}

void BM_ScrollerRandomJumps(benchmark::State& state) {
    ListRig rig(5, 100000);
    // The fixed seed gives the same 1,000 jumps on every run, and the warm-up visits exactly the
    // targets measured later. The modulus keeps each index within the rig's 100,000 items.
    std::mt19937 gen(7);
    std::vector<int> targets(1000);
    for (int& t : targets) t = static_cast<int>(gen() % 100000);
    for (int t : targets) rig.scroller->MoveToIndex(t);  // warm-up
    size_t objects = rig.world.ObjectCount();
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = bench::HeapAllocations();
        for (int t : targets) rig.scroller->MoveToIndex(t);
        allocs += bench::HeapAllocations() - before;
    }
    state.counters["per_jump_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs"] = static_cast<double>(allocs);
    state.counters["instantiations"] = static_cast<double>(rig.world.ObjectCount() - objects);
}

// --- tweens ---------------------------------------------------------------------------------

struct TweenRig {
    World world;
    std::vector<GameObject*> targets;
    // Sized once and never resized, because the float tweens keep pointers to its elements.
    std::vector<float> sink = std::vector<float>(5000);

    TweenRig() {
        for (int i = 0; i < 5000; ++i) targets.push_back(world.CreateGameObject("t"));
        for (int i = 0; i < 5000; ++i) {
            GameObject* go = targets[static_cast<size_t>(i)];
            // The cycles of 7, 31, 2 and 3 share no factor, so durations, eases, loop types and
            // kinds mix. For i = 33: duration 1.5, ease 2, Yoyo, a float tween. The target id ties
            // each tween to its object, which matters for the setters that hold a raw `go`.
            TweenDef def{.duration = 1.0f + static_cast<float>(i % 7) * 0.1f, .ease = static_cast<Ease>(i % 31),
                         .loops = -1, .loopType = i % 2 ? LoopType::Yoyo : LoopType::Restart, .target = go->Id()};
            float* out = &sink[static_cast<size_t>(i)];
            switch (i % 3) {
                case 0: world.tweens().Float([out](float v) { *out = v; }, 0, 1, def); break;
                case 1: world.tweens().Scale(go->transform(), {2, 2, 2}, def); break;
                default:
                    world.tweens().To<Vector3>({}, {1, 2, 3}, [go](const Vector3& p) { go->transform()->SetLocalPosition(p); }, def);
            }
        }
        // Destroys objects 0, 10, ... 4990, 500 in all, which leaves 4,500 tweens, the number the
        // callback baseline uses. The tick that follows belongs to the setup, so dropping them is
        // not charged to the measured ticks.
        for (int i = 0; i < 5000; i += 10) world.DestroyImmediate(targets[static_cast<size_t>(i)]);  // 10 % dead
        world.tweens().Tick(0.016f, 0.016f);  // the dead ones drop out
    }
};

void BM_TweenTick5000(benchmark::State& state) {
    TweenRig rig;
    uint64_t allocs = 0;
    for (auto _ : state) {
        // The counter is read right around the tick, so the allocations made while building the
        // rig are left out.
        uint64_t before = bench::HeapAllocations();
        rig.world.tweens().Tick(0.016f, 0.016f);
        allocs += bench::HeapAllocations() - before;
    }
    state.counters["allocs_per_tick"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
    state.counters["live"] = static_cast<double>(rig.world.tweens().Count());
}

// The floor of a tick: calling 4,500 eased setters through std::function.
void BM_BaselineCallbacks4500(benchmark::State& state) {
    std::vector<std::function<void(float)>> fns;
    std::vector<float> sink(4500);
    for (size_t i = 0; i < 4500; ++i) fns.push_back([&sink, i](float v) { sink[i] = v; });
    float t = 0;
    for (auto _ : state) {
        t += 0.016f;
        // `fmod` wraps the time into 0 to 1, the range of one eased pass, and the eases cycle
        // through the same 31 values as in the rig.
        for (size_t i = 0; i < fns.size(); ++i) fns[i](Evaluate(static_cast<Ease>(i % 31), std::fmod(t, 1.0f)));
        benchmark::DoNotOptimize(sink.data());
    }
}

// Kill by target beside the same start-and-kill by id: with a target's tweens chained, the kill
// costs the same whether 500 or 50,000 other tweens run (the argument).
template <bool ByTarget>
void KillBench(benchmark::State& state) {
    // Every other tween has a target of its own, and the victim has just the one tween started in
    // each round. Only the number of unrelated tweens changes between runs, so a rise in time with
    // the argument would mean the kill depends on them.
    World world;
    int others = static_cast<int>(state.range(0));
    std::vector<GameObject*> targets;
    for (int i = 0; i < others; ++i) {
        targets.push_back(world.CreateGameObject("t"));
        world.tweens().Float([](float) {}, 0, 1, {.duration = 1, .loops = -1, .target = targets.back()->Id()});
    }
    GameObject* victim = world.CreateGameObject("victim");
    int n = 0;
    for (auto _ : state) {
        TweenId id = world.tweens().Float([](float) {}, 0, 1, {.duration = 1, .loops = -1, .target = victim->Id()});
        if constexpr (ByTarget) benchmark::DoNotOptimize(world.tweens().KillByTarget(victim->Id()));
        else world.tweens().Kill(id);
        // The pause matters because this tick passes over all the other tweens, a cost that grows
        // with the argument. The zero time step advances none of them, and at most 4,096 killed
        // slots pile up between ticks.
        if (++n % 4096 == 0) {  // killed slots are freed at the next tick
            state.PauseTiming();
            world.tweens().Tick(0, 0);
            state.ResumeTiming();
        }
    }
}
void BM_TweenStartAndKillByTarget(benchmark::State& s) { KillBench<true>(s); }
void BM_BaselineStartAndKillById(benchmark::State& s) { KillBench<false>(s); }

// --- layout -----------------------------------------------------------------------------------

struct LayoutRig {
    World world;
    RectTransform* root = nullptr;
    // Combines two extremes under one root: `wide` plain siblings, and a chain of `deep` nested
    // groups in which each is the child of the one before. Every chain node has a layout group and
    // a fitter, so sizes have to travel up through the whole depth.
    LayoutRig(int wide, int deep) {
        GameObject* r = world.CreateGameObject("root");
        root = RectTransform::Ensure(r);
        r->AddComponent<VerticalLayoutGroup>();
        r->AddComponent<ContentSizeFitter>();
        for (int i = 0; i < wide; ++i) RectTransform::Ensure(world.CreateGameObject("w", r->transform()))->sizeDelta = {10, 10};
        Transform* parent = r->transform();
        for (int i = 0; i < deep; ++i) {
            GameObject* go = world.CreateGameObject("d", parent);
            RectTransform::Ensure(go)->sizeDelta = {10, 10};
            go->AddComponent<VerticalLayoutGroup>();
            go->AddComponent<ContentSizeFitter>();
            parent = go->transform();
        }
    }
};

void BM_ForceRebuildLayout(benchmark::State& state) {
    LayoutRig rig(10000, 2000);
    for (auto _ : state) LayoutRebuilder::ForceRebuildLayoutImmediate(rig.root);
    // 12,001 nodes are the root, 10,000 siblings and 2,000 chain links; change this number
    // together with the rig's arguments.
    state.counters["per_node_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * 12001,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BaselinePostOrderWalk(benchmark::State& state) {
    LayoutRig rig(10000, 2000);
    // Declared outside the loop so that its storage can be kept from one walk to the next.
    std::vector<std::pair<Transform*, size_t>> stack;
    for (auto _ : state) {
        size_t n = 0;
        LayoutRebuilder::PostOrder(rig.root->gameObject(), stack, [&](GameObject*) { ++n; });
        benchmark::DoNotOptimize(n);
    }
}

// One iteration is already a whole pass over the list, so three are enough. The `allocs` and
// `instantiations` counters are totals over all of them, not per change.
BENCHMARK(BM_ScrollerTopToBottom5)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrollerTopToBottom20)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselinePlaceOneLine);
BENCHMARK(BM_ScrollerRandomJumps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TweenTick5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineCallbacks4500)->Unit(benchmark::kMicrosecond);
// Both kill benchmarks take the same arguments, so their rows can be compared pair by pair.
BENCHMARK(BM_TweenStartAndKillByTarget)->Arg(500)->Arg(5000)->Arg(50000);
BENCHMARK(BM_BaselineStartAndKillById)->Arg(500)->Arg(5000)->Arg(50000);
BENCHMARK(BM_ForceRebuildLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselinePostOrderWalk)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace horde
