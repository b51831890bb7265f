/*
 * Checks how loading stages run, alone and inside a multi loader. A loader enters through the test
 * host, which updates it once per frame until its progress is 1, while single stages are updated
 * by hand. What happened is read back from a journal of stage hooks, from progress samples or from
 * captured log lines. The launch loader gets its helpers from a static table of functions that the
 * test fills with fakes, so the fixture empties that table after each test.
 */
#include <gtest/gtest.h>

#include "framework/core/VLaunchLoader.h"
#include "LoadTestSupport.h"

using namespace load_test;
using engine::LogCapture;

namespace {

// Stage that writes down its hooks with the frame number, as in "init@1". The journal is borrowed:
// it must outlive the stage, and several stages may share one to show their common order.
struct Journaled : VBatchLoader {
    ENGINE_TYPE(Journaled, VBatchLoader)
public:
    Journaled(float weight, LoadAction action, std::vector<std::string>* journal)
        : VBatchLoader(weight, std::move(action)), journal(journal) {}
    void InitAsset() override { journal->push_back("init@" + std::to_string(engine::Time::frameCount())); }
    void LoadComplete() override { journal->push_back("complete@" + std::to_string(engine::Time::frameCount())); }
    std::vector<std::string>* journal;
};

struct Multi : VMultBatchLoader {
    ENGINE_TYPE(Multi, VMultBatchLoader)
public:
    int completions = 0;
    void LoadComplete() override { ++completions; }
};

class LoadBatchTest : public LoadFixture {
protected:
    void TearDown() override {
        // The table is static, and the launch test's functions in it refer to locals that are gone
        // by now, so they must not stay for a later test.
        VLaunchLoader::pools() = {};
        LoadFixture::TearDown();
    }
    // Runs the loader through the test host until it is done.
    std::vector<float> RunLoader(const VMultBatchLoaderPtr& loader) {
        std::vector<float> shown;
        EXPECT_TRUE(host->EnterLoading(loader));
        // The condition runs before the first frame, so the first sample is the progress before
        // any update and the last is the 1 that ended the wait.
        EXPECT_TRUE(RunUntil([&] {
            shown.push_back(loader->progress());
            return loader->progress() == 1;
        }));
        return shown;
    }
};

TEST_F(LoadBatchTest, AStageThatAsksForNothingInitialisesAtOnceAndCompletesNextUpdate) {
    std::vector<std::string> journal;
    auto stage = std::make_shared<Journaled>(1.f, [] {}, &journal);
    stage->StartLoad();
    EXPECT_FALSE(stage->loadAction());
    // The stage is not in the host, so the frame only moves the clock and DoUpdate is called by
    // hand. SetUp reset the clock, which makes this frame 1.
    Frame();
    stage->DoUpdate();
    EXPECT_FLOAT_EQ(stage->loadProgress(), 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"init@1"}));
    Frame();
    stage->DoUpdate();
    EXPECT_EQ(journal, (std::vector<std::string>{"init@1", "complete@2"}));
    EXPECT_TRUE(stage->complete());
}

TEST_F(LoadBatchTest, AMultiLoaderShowsNinetyNineForOneUpdateThenCompletesOnce) {
    auto loader = std::make_shared<Multi>();
    std::vector<std::string> journal;
    loader->AddBatchLoader(std::make_shared<Journaled>(0.4f, [] {}, &journal));
    loader->AddBatchLoader(std::make_shared<Journaled>(0.6f, [] {}, &journal));
    std::vector<float> shown = RunLoader(loader);
    ASSERT_GE(shown.size(), 2u);
    // The last sample is the final 1, so the one before it comes from the update that held at
    // 0.99.
    EXPECT_FLOAT_EQ(shown[shown.size() - 2], 0.99f);
    EXPECT_EQ(std::count(shown.begin(), shown.end() - 1, 1.f), 0) << "never 1 before completion";
    EXPECT_EQ(loader->completions, 1);
    EXPECT_TRUE(loader->allBatchLoader().empty());
    // The sum reaches 1 as soon as the last stage has initialised, so the loader completes
    // without that stage's own completion step.
    EXPECT_EQ(journal.size(), 3u);

    // It runs once: entered again it has nothing to do and never finishes.
    EXPECT_TRUE(loader->Enter());
    Frames(3);
    loader->DoUpdate();
    EXPECT_FLOAT_EQ(loader->progress(), 0);
}

TEST_F(LoadBatchTest, StagesAreRefusedOutsideWaitingWhenRepeatedOrWhenTheyOverfill) {
    auto launch = std::make_shared<VLaunchLoader>();
    struct Case {
        const char* name;
        std::function<VBatchLoaderPtr()> stage;
        const char* log;
    };
    auto noAction = std::make_shared<VBatchLoader>(0.f, nullptr);
    const Case cases[] = {
        {"over one", [] { return std::make_shared<VBatchLoader>(0.05f, [] {}); }, "总进度大于1,当前不可追加下载任务!"},
        {"null", [] { return VBatchLoaderPtr(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The launch loader already holds four stages, whose weights leave no room for another
        // 0.05. The count must stay at four in both cases; the null case has no log text to look
        // for.
        launch->AddBatchLoader(c.stage());
        EXPECT_EQ(launch->allBatchLoader().size(), 4u);
        if (*c.log) {
            EXPECT_TRUE(log.Contains(c.log));
        }
    }
    auto plain = std::make_shared<VMultBatchLoader>();
    plain->AddBatchLoader(noAction);
    plain->AddBatchLoader(noAction);
    EXPECT_EQ(plain->allBatchLoader().size(), 1u) << "the same stage twice";
    {
        LogCapture log;
        // A weight of 0 cannot overfill the loader, so the refusal comes from the comparison with
        // the first stage.
        plain->AddBatchLoader(std::make_shared<VBatchLoader>(0.f, nullptr));
        EXPECT_TRUE(log.Contains("重复的加载需求!")) << "two stages without action are equal";
    }
    ASSERT_TRUE(plain->Enter());
    LogCapture log;
    // 0.1 would fit beside the stage of weight 0, so it is the entered state that refuses it.
    plain->AddBatchLoader(std::make_shared<VBatchLoader>(0.1f, [] {}));
    EXPECT_TRUE(log.Contains("Loading 状态下不能再追加加载请求,VBatchLoader"));
    EXPECT_EQ(plain->allBatchLoader().size(), 1u);
}

TEST_F(LoadBatchTest, ABundleOfferedOutsideTheLoadActionIsNotWaitedFor) {
    AddText("late");
    Build();
    LoadManifest();
    auto stage = std::make_shared<VBatchLoader>(1.f, nullptr);
    LogCapture log;
    VBundlePtr bundle = loadModule->LoadAsset(ShortPath("assets/late.txt"), [](const VBundlePtr&) {});
    stage->AddBundle(bundle);
    EXPECT_TRUE(log.Contains("逻辑异常……"));
    // No frame has run since LoadAsset, so the bundle is still on its way; full progress here
    // shows that the stage does not count it.
    stage->DoUpdate();
    EXPECT_FLOAT_EQ(stage->loadProgress(), 1);
}

TEST_F(LoadBatchTest, TheLaunchLoaderLoadsManifestsShadersTablesAndSpareObjectsInStages) {
    // The last two files must not be picked up: notes.txt is in the table folder with another
    // extension, and other.asset has the extension but sits in another folder.
    for (const char* file : {"shaders/ball.shader", "vxlsxassets/levels.asset", "vxlsxassets/notes.txt", "ui/other.asset"})
        WriteText(source / file, "x");
    Build();
    std::vector<std::string> shaders, tables;
    std::vector<uint32_t> spares;
    int warmups = 0;
    VLaunchLoader::Pools& p = VLaunchLoader::pools();
    p.manifestPool = [this] { return manifestPool; };
    p.loadShader = [&](const std::string& path) {
        shaders.push_back(path);
        loadModule->LoadAsset(path, [](const VBundlePtr&) {});
    };
    p.loadStaticData = [&](const std::string& path) { tables.push_back(path); };
    p.warmupAllShaders = [&] { ++warmups; };
    p.preInstanceTransforms = [&](uint32_t n) { spares.push_back(n); };

    // The warm-up flag is static and outlives a test, so the expected count is 0 if something in
    // this process has already set it and 1 otherwise.
    const bool warmedBefore = VLaunchLoader::warmupAllShaders();
    auto loader = std::make_shared<VLaunchLoader>();
    ASSERT_TRUE(host->EnterLoading(loader));
    // The manifest stage waits for the manifest bundle; the shader stage then starts.
    ASSERT_TRUE(RunUntil([&] { return loader->allBatchLoader()[0]->complete(); }));
    EXPECT_TRUE(Manifest());
    EXPECT_TRUE(shaders.empty());
    Frame();
    EXPECT_FLOAT_EQ(loader->progress(), 0.1f);
    ASSERT_TRUE(RunUntil([&] { return loader->progress() == 1; }));

    EXPECT_EQ(shaders, (std::vector<std::string>{"bundle_resources/assets/shaders/ball.shader"}));
    EXPECT_EQ(tables, (std::vector<std::string>{"bundle_resources/assets/vxlsxassets/levels.asset"}));
    EXPECT_EQ(spares, (std::vector<uint32_t>{200}));
    EXPECT_TRUE(VLaunchLoader::warmupAllShaders());
    EXPECT_EQ(warmups, warmedBefore ? 0 : 1);

    // A new launch loader (a restart) does not warm up again.
    auto again = std::make_shared<VLaunchLoader>();
    RunLoader(again);
    EXPECT_EQ(warmups, warmedBefore ? 0 : 1);
    // Spare objects are made for each launch loader, unlike the warm-up.
    EXPECT_EQ(spares.size(), 2u);
}

TEST_F(LoadBatchTest, TheTransitStageReplacesTheScenesAndFreesUnusedBundles) {
    AddText("old");
    Build();
    LoadManifest();
    int answered = 0;
    VBundlePtr old = loadModule->LoadAsset(ShortPath("assets/old.txt"), [&](const VBundlePtr&) { ++answered; });
    // The bundle has to finish before it is let go of, because collection keeps a bundle that is
    // still loading.
    ASSERT_TRUE(RunUntil([&] { return answered == 1 && old->progress() == 1; }));
    loadModule->UnLoadBundle(ShortPath("assets/old.txt"));
    engine::World::Get().ChangeScene("Play");
    auto stray = engine::GameObject::Create("stray");

    auto loader = std::make_shared<VMultBatchLoader>();
    auto transit = std::make_shared<VEmptySceneBatchLoader>(1.f, nullptr);
    loader->AddBatchLoader(transit);
    RunLoader(loader);
    EXPECT_EQ(engine::World::Get().sceneName(), "Empty");
    EXPECT_TRUE(stray->isDestroyed());
    EXPECT_TRUE(old->isDestroyed());
    EXPECT_FALSE(manifestPool->project2ManifestDict().empty());
}

}  // namespace
