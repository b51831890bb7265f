// Frame cost of the logic tree: 10,000 logic objects driven through the four passes.
// Also counts heap allocations in the steady state, which must be zero.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "framework/core/VModule.h"

namespace {
std::atomic<long> g_allocations{0};
}

// Counting allocator: plain malloc/free underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct Leaf : framework::VLogic {
    ENGINE_TYPE(Leaf, framework::VLogic)
public:
    long work = 0;
    void DoUpdate() override {
        ++work;
        VLogic::DoUpdate();
    }
    void DoFixedUpdate() override {
        ++work;
        VLogic::DoFixedUpdate();
    }
};

struct Root : framework::VModule {
    ENGINE_TYPE(Root, framework::VModule)
};

// 100 drivers with 100 children each: drive lists stay short, as in the game.
std::shared_ptr<Root> MakeTree() {
    auto root = std::make_shared<Root>();
    for (int i = 0; i < 100; ++i) {
        auto mid = std::make_shared<Leaf>();
        for (int k = 0; k < 99; ++k) mid->AddToDirveList(std::make_shared<Leaf>());
        root->AddToDirveList(mid);
    }
    return root;
}

void Frame(framework::VLogic& root) {
    root.DoFixedUpdate();
    root.DoUpdate();
    root.DoLateUpdate();
    root.DoOnGUI();
}

void BM_FourPasses10k(benchmark::State& state) {
    auto root = MakeTree();
    Frame(*root);  // the first frame builds the snapshots
    long before = g_allocations.load();
    for (auto _ : state) Frame(*root);
    long allocated = g_allocations.load() - before;
    state.counters["objects"] = 100 * 100;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocated) / static_cast<double>(state.iterations()));
    root->DoDestroy();
}
BENCHMARK(BM_FourPasses10k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
