/*
 * Checks the rules of the single-asset and multi-instance pools with a bundle source that
 * completes a load when the test says so. A test makes requests, delivers or withholds the asset,
 * then calls DoUpdate, because ordinary answers are given there and not at the completion. The
 * answer helper turns callbacks into lines of one log, so order, number and content are compared
 * together. Two counts are watched apart: the pool's use count tells who holds an asset, the
 * source's uses tell whether the bundle went back. The multi-instance fixture extends the first
 * one with a pool of templates and their clones.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/assets/AssetTypes.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "framework/core/VCallBackModule.h"
#include "framework/core/VMultInstancePool.h"
#include "framework/core/VNoneInstancePool.h"
#include "tests/framework/PoolTestSource.h"

using namespace framework;
using engine::GameObject;
using engine::LogCapture;
using engine::LogLevel;

namespace {

const std::string kA = "bundle_resources/assets/v2dtextures/a";
const std::string kB = "bundle_resources/assets/v2dtextures/b";

// The name matters because it shows up in the logged answers and in the pools' messages. The
// multi-instance tests also use this as an asset of the wrong kind.
std::shared_ptr<engine::Object> Text(const std::string& name) {
    auto t = std::make_shared<engine::TextAsset>("bytes");
    t->setName(name);
    return t;
}

// What each callback was told, in order.
struct Answers {
    // One log for the different kinds of callback keeps their order relative to each other
    // visible.
    std::vector<std::string> log;
    // Writes the tag, the path and the number of arguments, as in "pre:loaded:" plus the path plus
    // ":0". The callback holds a pointer to this object, so the object must outlive requests still
    // waiting.
    VNoneInstancePool::LoadCallBack Loaded(const std::string& tag) {
        return [this, tag](const std::string& path, const ObjectArray& args) {
            log.push_back(tag + ":loaded:" + path + ":" + std::to_string(args.size()));
        };
    }
    VNoneInstancePool::AssetCallBack Asset(const std::string& tag) {
        return [this, tag](const std::string&, const VNoneInstancePool::AssetPtr& asset, const ObjectArray& args) {
            // The cast throws unless the first argument holds exactly a std::string, so tests pass
            // std::string("#1") and not a bare literal. With asset "a" the line becomes
            // "first:a#1".
            std::string arg = args.empty() ? "" : std::any_cast<std::string>(args.front());
            log.push_back(tag + ":" + (asset ? asset->name() : std::string("none")) + arg);
        };
    }
    // The optional list receives the pointer even when it is null, so its size is the number of
    // answers and not the number of instances.
    VMultInstancePool::InstanceCallBack Instance(const std::string& tag, std::vector<GameObject*>* got = nullptr) {
        return [this, tag, got](const std::string&, GameObject* go, const ObjectArray&) {
            log.push_back(tag + ":" + (go ? "instance" : "none"));
            if (got) got->push_back(go);
        };
    }
};

class PoolTest : public ::testing::Test {
protected:
    // Test locals and the members of derived fixtures go before these do, so a test lets go of its
    // pool while the fake source is still installed and the answer log still exists.
    FakeSourceScope scope;
    FakeBundleSource& source = *scope.source;
    Answers answers;
};

// ---- single-asset pool ----

TEST_F(PoolTest, RequestsShareOneLoadAndAreAnsweredInALaterUpdateInOrder) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    // Each request counts a user straight away, before anything has arrived, while the second one
    // joins the load that the first began.
    pool->GetAsset(kA, answers.Asset("first"), ObjectArray{std::string("#1")});
    pool->GetAsset(kA, answers.Asset("second"), ObjectArray{std::string("#2")});
    EXPECT_EQ(pool->GetAssetUseCount(kA), 2);
    EXPECT_EQ(source.loads[kA], 1);

    pool->DoUpdate();  // still loading
    EXPECT_TRUE(answers.log.empty());
    source.Deliver(kA, Text("a"));
    EXPECT_TRUE(answers.log.empty()) << "the completion itself answers nobody";
    pool->DoUpdate();
    EXPECT_EQ(answers.log, (std::vector<std::string>{"first:a#1", "second:a#2"}));

    // Held: the count rises at once, the answer waits for the next update.
    pool->GetAsset(kA, answers.Asset("third"));
    EXPECT_EQ(pool->GetAssetUseCount(kA), 3);
    EXPECT_EQ(answers.log.size(), 2u);
    pool->DoUpdate();
    EXPECT_EQ(answers.log.back(), "third:a");
    EXPECT_EQ(source.loads[kA], 1);
}

TEST_F(PoolTest, GiveBacksFloorAtZeroAndRefuseWhatThePoolDoesNotManage) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    // A missing callback does not make the request void: it still starts the load and counts a
    // user.
    pool->GetAsset(kA, nullptr);
    source.Deliver(kA, Text("a"));
    // The form without a callback returns the held asset and counts a user itself, which takes the
    // count from 1 to 2.
    auto held = pool->GetAsset(kA);  // at once: a second user
    ASSERT_TRUE(held);
    EXPECT_EQ(pool->GetAssetUseCount(kA), 2);

    LogCapture logs;
    // An asset can be given back by object or by path, and both lower the same count: 2, 1, 0. The
    // third give-back stays at 0 and still reports success.
    EXPECT_TRUE(pool->RetrieveAsset(held));
    EXPECT_TRUE(pool->RetrieveAsset(kA));
    EXPECT_TRUE(pool->RetrieveAsset(kA)) << "more give-backs than takes still succeed";
    EXPECT_EQ(pool->GetAssetUseCount(kA), 0);
    EXPECT_EQ(logs.Count(LogLevel::Warning), 0);

    // A null warning means that only the refusal is checked for that case, not what is logged.
    struct Refusal {
        std::function<bool()> call;
        const char* warning;
    };
    // The four cases are an empty path, a null asset, a path this pool never loaded, and an object
    // that did not come from it. The last two must name the culprit in the warning.
    const std::vector<Refusal> refusals = {
        {[&] { return pool->RetrieveAsset(std::string()); }, nullptr},
        {[&] { return pool->RetrieveAsset(VNoneInstancePool::AssetPtr()); }, nullptr},
        {[&] { return pool->RetrieveAsset(kB); }, "资源Path=bundle_resources/assets/v2dtextures/b,不属于VNoneInstancePool管理,无法回收……"},
        {[&] { return pool->RetrieveAsset(Text("stranger")); }, "资源类型=TextAsset,name=stranger,不属于VNoneInstancePool管理,无法回收……"},
    };
    for (const auto& r : refusals) {
        logs.Clear();
        EXPECT_FALSE(r.call());
        if (r.warning) {
            EXPECT_TRUE(logs.Contains(LogLevel::Warning, r.warning)) << r.warning;
        }
    }
}

TEST_F(PoolTest, Clean_upFreesWhatNobodyUsesAndOnlyThat) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    pool->GetAsset(kA, nullptr);
    pool->PreLoadAsset(kB, nullptr);  // counts nobody
    source.Deliver(kA, Text("a"));
    source.Deliver(kB, Text("b"));
    EXPECT_EQ(pool->GetAssetUseCount(kB), 0);

    // This takes the count from 1 to 0, but unloading is left to the clean-up, so the next request
    // can have the asset back without a new load.
    pool->RetrieveAsset(kA);
    EXPECT_TRUE(pool->IsAssetExists(kA)) << "a count of 0 alone unloads nothing";
    pool->GetAsset(kA, nullptr);  // in use again
    pool->GC(false);
    EXPECT_TRUE(pool->IsAssetExists(kA));
    EXPECT_FALSE(pool->IsAssetExists(kB));
    EXPECT_EQ(source.uses[kB], 0) << "the bundle use went back";
    EXPECT_EQ(source.uses[kA], 1);

    // The forced form ignores the use count: this path still has one user and is freed anyway.
    pool->GC(true);
    EXPECT_FALSE(pool->IsAssetExists(kA));
    EXPECT_EQ(source.uses[kA], 0);
}

TEST_F(PoolTest, Clean_upDuringAPreLoadCancelsItAndTheArrivingBundleGoesBack) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    pool->PreLoadAsset(kA, answers.Loaded("pre"));
    // A pre-load counts nobody, so even the gentle clean-up may drop it while it is under way. The
    // callback is answered inside this call, without waiting for an update.
    pool->GC(false);
    EXPECT_EQ(answers.log, (std::vector<std::string>{"pre:loaded:" + kA + ":0"})) << "answered at once";
    // The source still holds the completion of the cancelled load. When it runs, the pool must not
    // store the asset but has to return the bundle use, or the count would stay at 1.
    source.Deliver(kA, Text("a"));
    EXPECT_FALSE(pool->IsAssetExists(kA));
    EXPECT_EQ(source.uses[kA], 0);
}

TEST_F(PoolTest, ImmediateGetNeverLoads) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    EXPECT_EQ(pool->GetAsset(kA), nullptr);
    // Looking up with count leaves the map as it is, while the index operator would insert an
    // entry for the path.
    EXPECT_EQ(source.loads.count(kA), 0u);
    EXPECT_EQ(pool->GetAssetUseCount(kA), 0);
}

TEST_F(PoolTest, UnloadAnswersWaitingRequestsAtOnce) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    pool->PreLoadAsset(kA, answers.Loaded("pre"));
    pool->GetAsset(kA, answers.Asset("get"));
    // Both kinds of waiting request are answered inside this call, and the user counted by the
    // second one is dropped with it.
    pool->UnLoadAsset(kA);
    EXPECT_EQ(answers.log, (std::vector<std::string>{"pre:loaded:" + kA + ":0", "get:none"}));
    EXPECT_EQ(pool->GetAssetUseCount(kA), 0);
    // The late arrival must neither answer the requests a second time nor keep its bundle use.
    source.Deliver(kA, Text("a"));
    pool->DoUpdate();
    EXPECT_EQ(answers.log.size(), 2u);
    EXPECT_EQ(source.uses[kA], 0);
}

TEST_F(PoolTest, UnloadByAssetOfAStrangerChangesNothing) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    pool->GetAsset(kA, nullptr);
    source.Deliver(kA, Text("a"));
    LogCapture logs;
    pool->UnLoadAsset(Text("x"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "使用VNoneInstancePool,卸载资源name=x,type=TextAsset 失败!"));
    EXPECT_TRUE(pool->IsAssetExists(kA));
    // The asset is matched by identity and goes although users are still counted, one from the
    // first request and one from the inner call here.
    pool->UnLoadAsset(pool->GetAsset(kA));
    EXPECT_FALSE(pool->IsAssetExists(kA));
}

TEST_F(PoolTest, ALoadThatDeliversNothingAnswersNoneAndIsTriedAgain) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    pool->GetAsset(kA, answers.Asset("get"));
    LogCapture logs;
    // An arrival without an asset logs its error at once, but the waiting request still gets its
    // empty answer in the next update.
    source.Deliver(kA, nullptr);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "Path=" + kA + ",加载到的资源为Null……"));
    pool->DoUpdate();
    EXPECT_EQ(answers.log, (std::vector<std::string>{"get:none"}));
    EXPECT_FALSE(pool->IsAssetExists(kA));

    pool->GetAsset(kA, answers.Asset("again"));
    // The failure is not remembered as a result, so a later request starts a second load instead
    // of being told none for good.
    EXPECT_EQ(source.loads[kA], 2);
    source.Deliver(kA, Text("a"));
    pool->DoUpdate();
    EXPECT_EQ(answers.log.back(), "again:a");
}

TEST_F(PoolTest, ARequestMadeFromACallbackIsAnsweredInTheNextUpdate) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    // The callback asks for the same, already held path while the update is handing out answers.
    // Were that served in the same update, a callback that keeps asking would never let it finish.
    pool->GetAsset(kA, [&](const std::string& path, const VNoneInstancePool::AssetPtr&, const ObjectArray&) {
        answers.log.push_back("outer");
        pool->GetAsset(path, answers.Asset("inner"));
    });
    source.Deliver(kA, Text("a"));
    pool->DoUpdate();
    EXPECT_EQ(answers.log, (std::vector<std::string>{"outer"}));
    pool->DoUpdate();
    EXPECT_EQ(answers.log, (std::vector<std::string>{"outer", "inner:a"}));
}

TEST_F(PoolTest, DestroyFreesEverythingAndItsRoot) {
    auto pool = std::make_shared<VNoneInstancePool>("Texture");
    engine::Ref<GameObject> root(pool->assetRoot());
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(root->name(), "Texture");
    pool->GetAsset(kA, nullptr);
    source.Deliver(kA, Text("a"));
    // One path is held and the other still loading when the pool is destroyed, so both states are
    // covered.
    pool->GetAsset(kB, nullptr);  // still loading
    pool->DoDestroy();
    EXPECT_FALSE(root);
    EXPECT_EQ(source.uses[kA], 0);
    // The pool object is still alive here, held by the test, so it is the destroyed state that
    // makes it return this bundle.
    source.Deliver(kB, Text("b"));
    EXPECT_EQ(source.uses[kB], 0) << "a bundle arriving for a destroyed pool goes back";
}

// ---- multi-instance pool ----

const std::string kBall = "bundle_resources/assets/vprefabs/ball.prefab";

class MultPoolTest : public PoolTest {
protected:
    std::shared_ptr<VMultInstancePool> pool = std::make_shared<VMultInstancePool>("Prefab");
    // Uses a pre-load so that the template is held with no user counted. The use counts in the
    // tests below therefore start at 0.
    void Arrive() {
        pool->PreLoadAsset(kBall, nullptr);
        source.Deliver(kBall, MakeTemplate("ball"));
    }
};

TEST_F(MultPoolTest, IdleInstancesAreReusedFirstInFirstOut) {
    Arrive();
    GameObject* a = pool->GetInstance(kBall);
    GameObject* b = pool->GetInstance(kBall);
    GameObject* c = pool->GetInstance(kBall);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->transform().parent(), nullptr) << "handed out at the top level";
    EXPECT_EQ(pool->GetAssetUseCount(kBall), 3);

    // The instances go back in the opposite order to their making, so getting b and then a shows a
    // queue by time of return and not by age. The use count falls from 3 to 1.
    EXPECT_TRUE(pool->RetrieveInstance(b, false));
    EXPECT_TRUE(pool->RetrieveInstance(a, false));
    EXPECT_EQ(b->transform().parent(), &pool->instanceRoot()->transform());
    EXPECT_FALSE(b->activeInHierarchy()) << "hidden by the inactive pool root";
    EXPECT_EQ(pool->GetAssetUseCount(kBall), 1);

    EXPECT_EQ(pool->GetInstance(kBall), b);
    std::vector<GameObject*> got;
    // The callback form draws on the same idle queue but hands over its instance during the
    // update.
    pool->GetInstance(kBall, answers.Instance("cb", &got));
    pool->DoUpdate();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], a);
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_NE(pool->GetInstance(kBall), nullptr) << "nothing idle: a fresh clone";
    // In use are c, which never went back, b and a for the second time, and the fresh clone.
    EXPECT_EQ(pool->UsingCount(kBall), 4u);
}

TEST_F(MultPoolTest, InstanceRequestLoadsTheTemplateAndIsAnsweredAfterArrival) {
    std::vector<GameObject*> got;
    pool->GetInstance(kBall, answers.Instance("cb", &got));
    // Without a callback there would be nobody to receive the instance. The final use count of 1
    // shows that no clone was made for it.
    pool->GetInstance(kBall, nullptr);  // no callback: nothing happens
    EXPECT_EQ(pool->GetInstance(kBall), nullptr) << "immediate form never loads";
    pool->DoUpdate();
    EXPECT_TRUE(got.empty());
    source.Deliver(kBall, MakeTemplate("ball"));
    pool->DoUpdate();
    ASSERT_EQ(got.size(), 1u);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->name(), "ball");
    EXPECT_EQ(pool->GetAssetUseCount(kBall), 1);
    EXPECT_EQ(source.loads[kBall], 1);
}

TEST_F(MultPoolTest, MakingAheadIsCappedAndAnsweredOnceMade) {
    struct Case {
        uint32_t count;
        size_t idleBefore;
        size_t idleAfter;
    };
    // The number is the idle stock to reach, not an amount to add: asking for 2 with 3 idle leaves
    // 3, and 1200 stops at the cap of 1000. The cases share one pool, so each starts from the
    // stock the previous one left.
    const std::vector<Case> cases = {{3, 0, 3}, {2, 3, 3}, {1200, 3, 1000}};
    Arrive();
    for (const auto& c : cases) {
        ASSERT_EQ(pool->IdleCount(kBall), c.idleBefore);
        answers.log.clear();
        pool->PreInstances(kBall, c.count, answers.Loaded("pre"));
        // The clones are made within the call, while the answer waits for the next update.
        EXPECT_EQ(pool->IdleCount(kBall), c.idleAfter) << c.count;
        EXPECT_TRUE(answers.log.empty());
        pool->DoUpdate();
        EXPECT_EQ(answers.log.size(), 1u) << c.count;
    }
}

TEST_F(MultPoolTest, MakingAheadBeforeTheTemplateArrives) {
    pool->PreInstances(kBall, 2, answers.Loaded("pre"));
    // Waiting requests do not add up. With 2 and 4 asked for, the arrival makes 4 instances and
    // not 6, and both callers are answered.
    pool->PreInstances(kBall, 4, answers.Loaded("pre2"));
    pool->DoUpdate();
    EXPECT_TRUE(answers.log.empty());
    source.Deliver(kBall, MakeTemplate("ball"));
    EXPECT_EQ(pool->IdleCount(kBall), 4u);
    pool->DoUpdate();
    EXPECT_EQ(answers.log, (std::vector<std::string>{"pre:loaded:" + kBall + ":0", "pre2:loaded:" + kBall + ":0"}));
    EXPECT_EQ(pool->GetAssetUseCount(kBall), 0) << "made ahead, nobody uses them";
}

TEST_F(MultPoolTest, DroppedWaitingRequestsAreAnsweredWithNone) {
    const std::vector<std::pair<const char*, std::function<void(VMultInstancePool&)>>> drops = {
        {"unload", [](VMultInstancePool& p) { p.UnLoadAsset(kBall); }},
        {"clean-up", [](VMultInstancePool& p) { p.GC(false); }},
        {"forced clean-up", [](VMultInstancePool& p) { p.GC(true); }},
    };
    // The rounds use the same pool, so each drop has to leave the path as if it had never been
    // asked for, or the next round would start wrong.
    for (const auto& [label, drop] : drops) {
        SCOPED_TRACE(label);
        answers.log.clear();
        pool->GetInstance(kBall, answers.Instance("get"));
        pool->PreInstances(kBall, 2, answers.Loaded("pre"));
        LogCapture logs;
        drop(*pool);
        // The instance request was made first, yet the load callbacks are answered before it. The
        // order follows the kind of request here, not the time it was made.
        EXPECT_EQ(answers.log, (std::vector<std::string>{"pre:loaded:" + kBall + ":0", "get:none"}));
        EXPECT_TRUE(logs.Contains(LogLevel::Warning, "等待中的实例请求以空应答"));
        source.Deliver(kBall, MakeTemplate("ball"));
        pool->DoUpdate();
        EXPECT_EQ(answers.log.size(), 2u) << "answered once only";
        EXPECT_EQ(source.uses[kBall], 0);
    }
}

TEST_F(MultPoolTest, Clean_upKeepsPathsInUseAndDestroysTheRest) {
    const std::string kBlock = "bundle_resources/assets/vprefabs/block.prefab";
    Arrive();
    pool->PreLoadAsset(kBlock, nullptr);
    source.Deliver(kBlock, MakeTemplate("block"));
    engine::Ref<GameObject> inUse(pool->GetInstance(kBall));
    // Both ball instances are taken before either goes back. Had the first been returned earlier,
    // this call would have handed out the same object again.
    engine::Ref<GameObject> idleBall(pool->GetInstance(kBall));
    engine::Ref<GameObject> idleBlock(pool->GetInstance(kBlock));
    pool->RetrieveInstance(idleBall.get(), false);
    pool->RetrieveInstance(idleBlock.get(), false);

    // The decision is made per path: ball still counts one user, so its idle clone stays too,
    // while block counts none and loses both clone and template.
    pool->GC(false);
    EXPECT_TRUE(inUse);
    EXPECT_TRUE(idleBall) << "its path still has a user";
    EXPECT_FALSE(idleBlock);
    EXPECT_FALSE(pool->IsAssetExists(kBlock));
    EXPECT_TRUE(pool->IsAssetExists(kBall));

    // Forced clean-up destroys even the instance that is still handed out, so a holder has to
    // check its handle afterwards.
    pool->GC(true);
    EXPECT_FALSE(inUse);
    EXPECT_FALSE(idleBall);
    EXPECT_FALSE(pool->IsAssetExists(kBall));
}

TEST_F(MultPoolTest, GivingBackToTheWrongPoolOrDestroying) {
    Arrive();
    auto other = std::make_shared<VMultInstancePool>("Effect");
    GameObject* mine = pool->GetInstance(kBall);
    LogCapture logs;
    // A pool takes back only what it handed out itself. The refusal leaves the instance untouched,
    // and its own pool accepts it further down.
    EXPECT_FALSE(other->RetrieveInstance(mine, false));
    EXPECT_TRUE(logs.Contains(LogLevel::Warning, "VMultInstancePool 回收资源失败~"));
    EXPECT_FALSE(pool->RetrieveInstance(nullptr, false));

    engine::Ref<GameObject> ref(mine);
    // With the flag set the instance is destroyed instead of joining the idle ones, so the idle
    // count stays 0.
    EXPECT_TRUE(pool->RetrieveInstance(mine, true));
    EXPECT_FALSE(ref);
    EXPECT_EQ(pool->IdleCount(kBall), 0u);
}

TEST_F(MultPoolTest, OnlyInstancesStillInUseAreTakenBack) {
    Arrive();
    GameObject* kept = pool->GetInstance(kBall);
    GameObject* twice = pool->GetInstance(kBall);
    GameObject* gone = pool->GetInstance(kBall);
    ASSERT_TRUE(kept && twice && gone);
    // Three were in use. After this one goes back, two are in use and one is idle, which is what
    // both refusals below must leave unchanged.
    ASSERT_TRUE(pool->RetrieveInstance(twice, false));
    // Destroyed by someone else while its memory is still held: its handle reads as null.
    std::shared_ptr<engine::Object> held = gone->shared_from_this();
    // Without the owner taken just above, the loop would pass the pool a dangling pointer. With it
    // the memory stays valid and only the engine's view of the object is gone.
    engine::World::DestroyImmediate(gone);
    const std::vector<std::pair<const char*, GameObject*>> refused = {{"given back twice", twice},
                                                                      {"destroyed", gone}};
    for (const auto& [label, instance] : refused) {
        SCOPED_TRACE(label);
        LogCapture logs;
        EXPECT_FALSE(pool->RetrieveInstance(instance, false));
        EXPECT_TRUE(logs.Contains(LogLevel::Warning, "VMultInstancePool 回收资源失败~"));
        EXPECT_EQ(pool->IdleCount(kBall), 1u);
        EXPECT_EQ(pool->GetAssetUseCount(kBall), 2) << "the destroyed one was never given back";
    }
    // A proper give-back still works after the refusals: idle rises to 2, and the one use left
    // belongs to the destroyed instance.
    EXPECT_TRUE(pool->RetrieveInstance(kept, false));
    EXPECT_EQ(pool->IdleCount(kBall), 2u);
    EXPECT_EQ(pool->UsingCount(kBall), 1u) << "the destroyed one's entry stays";
}

TEST_F(MultPoolTest, AssetOperationsAreRefused) {
    engine::Time::Reset();
    auto callBacks = std::make_shared<VCallBackModule>();
    // The refused request is answered through the current callback module and not by the pool's
    // own update, so one has to be set before the call.
    VCallBackModule::SetCurrent(callBacks);
    Arrive();
    LogCapture logs;
    pool->GetAsset(kBall, answers.Asset("asset"));
    EXPECT_EQ(pool->GetAsset(kBall), nullptr);
    EXPECT_FALSE(pool->RetrieveAsset(kBall));
    EXPECT_FALSE(pool->RetrieveAsset(pool->GetAsset(kBall)));
    // The five errors are one for each of the first three calls and two for the last, where the
    // inner get is refused and the null it returns is then refused as well.
    EXPECT_EQ(logs.Count(LogLevel::Error), 5);
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "对于多实例内存池，请调用GetInstance(),获取资源……"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "对于多实例内存池，请调用RetrieveInstance(),进行资源回收……"));
    pool->DoUpdate();
    EXPECT_TRUE(answers.log.empty());
    callBacks->DoUpdate();
    EXPECT_EQ(answers.log, (std::vector<std::string>{"asset:none"}));
    // The current module is static state, so it is cleared to keep it from reaching the next test.
    VCallBackModule::SetCurrent(nullptr);
}

TEST_F(MultPoolTest, ATemplateOfAnotherKindYieldsNoInstancesButAnswers) {
    std::vector<GameObject*> got;
    pool->GetInstance(kBall, answers.Instance("get", &got));
    pool->PreInstances(kBall, 3, answers.Loaded("pre"));
    LogCapture logs;
    // The kind is checked on arrival and the error logged then. The waiting callers are still
    // answered in the next update, since silence would leave them waiting for ever.
    source.Deliver(kBall, Text("not a template"));
    EXPECT_TRUE(logs.Contains(LogLevel::Error, "非GameObject类型用了多实例内存池!"));
    pool->DoUpdate();
    EXPECT_EQ(answers.log, (std::vector<std::string>{"pre:loaded:" + kBall + ":0", "get:none"}));
    EXPECT_EQ(pool->IdleCount(kBall), 0u);
    // The instance request received none, so it must not be left counted as a user.
    EXPECT_EQ(pool->GetAssetUseCount(kBall), 0);
}

}  // namespace
