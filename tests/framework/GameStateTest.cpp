/*
 * Steps game states and the loading state through a machine one frame at a time and checks what
 * they accept, how far the bar gets and what the caller is told. The fixture builds a fresh,
 * initialised machine for each test and hands it to the drivers, so nothing moves on until a test
 * calls Frame or RunUntil. Outcomes come back through completion callbacks that fill an optional,
 * where empty means that no answer has come yet. The host shared with the fixture decides whether
 * a loader may run and records the scenes that were entered.
 */
#include <gtest/gtest.h>

#include <optional>

#include "framework/core/VGameMachine.h"
#include "framework/core/VLoadingState.h"
#include "LoadTestSupport.h"

using namespace load_test;
using engine::LogCapture;

namespace {

// Two stages that ask for nothing: 0.5 after the first, then 0.99 and 1.
struct SteppedLoader : VMultBatchLoader {
    ENGINE_TYPE(SteppedLoader, VMultBatchLoader)
public:
    SteppedLoader() {
        AddBatchLoader(std::make_shared<VBatchLoader>(0.5f, [] {}));
        AddBatchLoader(std::make_shared<VBatchLoader>(0.5f, [] {}));
    }
};
// Adds nothing but a type of its own. The predicate installed in SetUp casts to it, so a plain
// SteppedLoader fails the cast and does not count as a scene loader.
struct SceneLoader : SteppedLoader {
    ENGINE_TYPE(SceneLoader, SteppedLoader)
};
// Has the same constructors and data as its base. It differs only in type, which is enough for the
// loading state to turn it away.
struct DerivedArgs : LoadingStateArgs {
    using LoadingStateArgs::LoadingStateArgs;
};
struct OtherArgs : VStateArgs {};

struct PlainGameState : VGameState {
    ENGINE_TYPE(PlainGameState, VGameState)
    using VGameState::VGameState;
};

class GameStateTest : public LoadFixture {
protected:
    void SetUp() override {
        LoadFixture::SetUp();
        machine = std::make_shared<VGameMachine>();
        machine->Initialize();
        machine->RegistState(std::make_shared<PlainGameState>(machine));
        // Replaces the list, so the machine is the only thing these frames drive.
        drivers = {machine};
        host->Install([](const VMultBatchLoaderPtr& l) { return LogicCast<SceneLoader>(l) != nullptr; });
    }
    // Undoes SetUp in reverse: the machine goes while what the base fixture made is still there.
    void TearDown() override {
        machine->DoDestroy();
        LoadFixture::TearDown();
    }
    // The callback holds a reference, so the optional must outlive every frame in which the answer
    // may still arrive.
    VStateArgs::CompleteCallback Into(std::optional<bool>& result) {
        return [&result](bool ok) { result = ok; };
    }

    std::shared_ptr<VGameMachine> machine;
};

TEST_F(GameStateTest, ArgumentsClampTheirShareOfTheLoadingBar) {
    struct Case {
        float start, end;
        float wantStart, wantEnd, wantTotal;
    };
    // Start is held within 0 to 1, end is then held between start and 1, and total is end minus
    // start. With 0.5 and 0.2 the end is raised to 0.5 and the total is 0; with 1.2 and 0.5 both
    // become 1.
    const Case cases[] = {
        {1.2f, 0.5f, 1, 1, 0}, {0.6f, 1.0f, 0.6f, 1, 0.4f}, {-1, 0.3f, 0, 0.3f, 0.3f}, {0.5f, 0.2f, 0.5f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        VGameStateArgs args(nullptr, c.start, c.end);
        EXPECT_FLOAT_EQ(args.progressStart, c.wantStart);
        EXPECT_FLOAT_EQ(args.progressEnd, c.wantEnd);
        EXPECT_FLOAT_EQ(args.progressTotal, c.wantTotal);
        EXPECT_TRUE(args.args.empty());
    }
}

TEST_F(GameStateTest, TheMachineRegistersTheCacheStatesAndTheLoadingState) {
    EXPECT_TRUE(machine->GetState<VPackAssetsCacheState>());
    EXPECT_TRUE(machine->GetState<VCDNAssetsCacheState>());
    EXPECT_TRUE(machine->GetState<VLoadingState>());
    EXPECT_EQ(machine->GetState<VLoadingState>()->gameMachine(), machine);
}

TEST_F(GameStateTest, AGameStateRefusesForeignArgumentsAndDefaultsWithoutAny) {
    std::optional<bool> result;
    auto args = std::make_shared<OtherArgs>();
    args->onComplete = Into(result);
    LogCapture log;
    EXPECT_FALSE(machine->Enter<PlainGameState>(args));
    EXPECT_TRUE(log.Contains("参数错误"));
    // Enter returns its refusal at once, but the callback is only looked at after a frame, so the
    // caller must not count on it having run when Enter returns.
    Frame();
    EXPECT_EQ(result, false);

    // Null arguments are accepted, unlike arguments of a foreign type, and stand for the whole bar
    // from 0 to 1.
    ASSERT_TRUE(machine->Enter<PlainGameState>(nullptr));
    auto state = machine->GetState<PlainGameState>();
    EXPECT_FLOAT_EQ(state->progressStart(), 0);
    EXPECT_FLOAT_EQ(state->progressEnd(), 1);
    EXPECT_FLOAT_EQ(state->progressTotal(), 1);
}

TEST_F(GameStateTest, TheLoadingStateWantsExactlyItsArgumentsWithALoader) {
    // The third case carries a usable loader and is still refused, so the check is for the exact
    // type and not for anything derived from it. The null case has no callback to call, which
    // leaves the return value and the log line as its only signs.
    const std::vector<std::pair<const char*, VStateArgsPtr>> cases = {
        {"none", nullptr},
        {"game-state args", std::make_shared<VGameStateArgs>(nullptr, 0, 1)},
        {"derived args", std::make_shared<DerivedArgs>(std::make_shared<SteppedLoader>(), nullptr)},
        {"no loader", std::make_shared<LoadingStateArgs>(nullptr, nullptr)},
    };
    for (const auto& [name, args] : cases) {
        SCOPED_TRACE(name);
        std::optional<bool> result;
        if (args) args->onComplete = Into(result);
        LogCapture log;
        EXPECT_FALSE(machine->Enter<VLoadingState>(args));
        EXPECT_TRUE(log.Contains("Loading状态参数异常，无法进入Loading!"));
        Frame();
        if (args) {
            EXPECT_EQ(result, false);
        }
    }
}

TEST_F(GameStateTest, TheLoadingStateRunsItsLoaderAndHoldsUntilItIsDone) {
    auto loader = std::make_shared<SteppedLoader>();
    std::optional<bool> result, intruder;
    // The state maps the loader's progress into its own share of the bar: 0.6 + 0.4 * 0 gives 0.6
    // at the start, and 0.6 + 0.4 * 0.5 gives the 0.8 expected after the first stage.
    ASSERT_TRUE(machine->Enter<VLoadingState>(std::make_shared<LoadingStateArgs>(loader, Into(result), 0.6f, 1.0f)));
    auto state = machine->GetState<VLoadingState>();
    EXPECT_FLOAT_EQ(state->progress(), 0.6f);
    Frame();  // hands the loader over
    EXPECT_EQ(host->current, loader);
    Frame();  // first stage: started, done at its first update
    Frame();
    EXPECT_FLOAT_EQ(loader->progress(), 0.5f);
    EXPECT_FLOAT_EQ(state->progress(), 0.8f);

    // A running load cannot be displaced. The call returns false, the trunk state stays the same,
    // and the second caller's callback also gets false, as checked further down.
    EXPECT_FALSE(machine->Enter<PlainGameState>(std::make_shared<VGameStateArgs>(Into(intruder), 0, 1)));
    EXPECT_EQ(machine->trunkState(), state);

    ASSERT_TRUE(RunUntil([&] { return result.has_value(); }, 5));
    EXPECT_TRUE(*result);
    EXPECT_EQ(intruder, false);
    // The loading state leaves by itself when it is done and puts no other state in its place.
    EXPECT_EQ(machine->trunkState(), nullptr);
    EXPECT_FLOAT_EQ(loader->progress(), 1);
}

// A share of zero width adds nothing whatever the loader reports, so the value is checked before
// each frame and must not dip when the loader starts.
TEST_F(GameStateTest, WithBothEndsAtOneTheBarStaysFull) {
    auto loader = std::make_shared<SteppedLoader>();
    ASSERT_TRUE(machine->Enter<VLoadingState>(std::make_shared<LoadingStateArgs>(loader, nullptr, 1.f, 1.f)));
    auto state = machine->GetState<VLoadingState>();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(state->progress(), 1.f);
        Frame();
    }
}

// A loader nobody runs, or a scene it cannot bring in, is a failed load for the caller.
TEST_F(GameStateTest, ARefusedOrMismatchedLoaderReportsFailure) {
    auto scene = std::make_shared<VLogic>();
    struct Case {
        const char* name;
        bool refuse;
        bool sceneLoader;
        VLogicPtr scene;
        const char* log;
        bool want;
        size_t scenesEntered;
    };
    // A scene needs a loader that the predicate accepts, so the second case fails although its
    // loader may run. With no scene the same plain loader succeeds and enters nothing.
    const Case cases[] = {
        {"refused", true, false, nullptr, "进入 SteppedLoader 失败……", false, 0},
        {"not a scene loader", false, false, scene, "只有使用WSceneLoader加载的资源才可以进入VScene……", false, 0},
        {"scene loader", false, true, scene, "", true, 1},
        {"no scene", false, false, nullptr, "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->refuse = c.refuse;
        // The host is shared by all cases, so scenes entered in an earlier one would spoil the
        // count.
        host->enteredScenes.clear();
        // The conditional converts both branches to a SteppedLoader pointer, but the object keeps
        // its real type, and that is what the host's cast looks at.
        VMultBatchLoaderPtr loader =
            c.sceneLoader ? std::make_shared<SceneLoader>() : std::make_shared<SteppedLoader>();
        std::optional<bool> result;
        LogCapture log;
        ASSERT_TRUE(machine->Enter<VLoadingState>(
            std::make_shared<LoadingStateArgs>(loader, c.scene, Into(result), 0, 1)));
        ASSERT_TRUE(RunUntil([&] { return result.has_value(); }, 5));
        EXPECT_EQ(*result, c.want);
        if (*c.log) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.log));
        } else {
            EXPECT_EQ(log.Count(engine::LogLevel::Error), 0);
        }
        EXPECT_EQ(host->enteredScenes.size(), c.scenesEntered);
        // Holds after failure as well as success, and the next case depends on it, because a state
        // still loading would refuse its Enter.
        EXPECT_EQ(machine->trunkState(), nullptr);
    }
}

}  // namespace
