// The field props' touches on a running board: ray damage per touch, the add-ball prop's one
// ball, the scatter prop's ball check, lifetimes in row entries and the fail line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "game/play/MyDefine.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/props/BaseProp.h"
#include "tests/game/BallPlayFixture.h"

namespace {

using engine::Vec2;

class PropsTest : public gametest::BallPlayTest {
  protected:
    // A prop made by the factory at a free cell, with its model in.
    BaseProp* MakeProp(int type, int row, int column) {
        BaseBlockMgr* blocks = playScene()->blockMgr();
        const size_t before = blocks->allProps().size();
        blocks->CreateEntityByInfo(type, 0, row, column, playScene().get());
        EXPECT_EQ(blocks->allProps().size(), before + 1);
        BaseProp* prop = blocks->allProps().back().get();
        EXPECT_TRUE(RunUntil([&] { return prop->asyncGameObject() != nullptr; }, 60));
        return prop;
    }
    // The collider of a ball in flight.
    engine::Collider2D* BallCollider() {
        if (mgr()->isReady()) Shoot(90);
        EXPECT_TRUE(RunUntil(
            [&] {
                for (const auto& b : mgr()->shootingBalls())
                    if (b->asyncGameObject()) return true;
                return false;
            },
            60));
        for (const auto& b : mgr()->shootingBalls())
            if (b->asyncGameObject())
                return b->asyncGameObject()->GetComponentInChildren<engine::Collider2D>();
        return nullptr;
    }
    std::map<BaseBlock*, int> NumbersWhere(const std::function<bool(BaseBlock*)>& pick) {
        std::map<BaseBlock*, int> out;
        for (BaseBlock* b : playScene()->blockMgr()->LiveBlocks())
            if (pick(b)) out[b] = b->number();
        return out;
    }
    // A row and a column that hold blocks and a free cell where they cross.
    bool FreeCrossing(int& row, int& column) {
        auto live = playScene()->blockMgr()->LiveBlocks();
        for (BaseBlock* a : live)
            for (BaseBlock* b : live) {
                if (a->row() == b->row() || a->column() == b->column()) continue;
                int r = a->row(), c = b->column();
                bool taken = std::any_of(live.begin(), live.end(),
                                         [&](BaseBlock* x) { return x->row() == r && x->column() == c; });
                for (const auto& p : playScene()->blockMgr()->allProps())
                    taken = taken || (p && !p->isDestroyed() && p->row() == r && p->column() == c);
                if (!taken) {
                    row = r;
                    column = c;
                    return true;
                }
            }
        return false;
    }
};

TEST_F(PropsTest, ARowRayDamagesItsRowOnEveryTouchUntilTheNextRowEntry) {
    int row = 0, column = 0;
    ASSERT_TRUE(FreeCrossing(row, column));
    BaseProp* ray = MakeProp(MyDefine::RaycastPropR, row, column);
    auto before = NumbersWhere([&](BaseBlock* b) { return b->row() == row; });
    ASSERT_FALSE(before.empty());
    engine::Collider2D* ball = BallCollider();
    ASSERT_TRUE(ball);
    for (int i = 0; i < 3; ++i) ray->OnTouch(ball);
    for (auto [block, number] : before) {
        if (number > 3)
            EXPECT_EQ(block->number(), number - 3);
        else
            EXPECT_TRUE(block->isDestroyed());
    }
    EXPECT_FALSE(ray->isDestroyed());
    ray->UpdateRowState();
    EXPECT_TRUE(ray->isDestroyed()) << "touched rays go at the next row entry";
}

TEST_F(PropsTest, ACrossRayTakesOneFromItsColumnAndItsRow) {
    int row = 0, column = 0;
    ASSERT_TRUE(FreeCrossing(row, column));
    BaseProp* ray = MakeProp(MyDefine::RaycastPropCR, row, column);
    auto before = NumbersWhere([&](BaseBlock* b) { return b->row() == row || b->column() == column; });
    ray->OnTouch(BallCollider());
    for (auto [block, number] : before) {
        if (number > 1)
            EXPECT_EQ(block->number(), number - 1);
        else
            EXPECT_TRUE(block->isDestroyed());
    }
}

// A touched ray shows its beams along the lines it hits: they shoot out from the prop and fade
// away over the clip, and a further touch starts them again.
TEST_F(PropsTest, ATouchedRayPlaysItsBeamsAlongTheLinesItHits) {
    // Touches come from a collider standing for a ball, so that no turn ends in between.
    auto ballObject = engine::GameObject::Create("ball");
    ballObject->setLayer(MyDefine::LayerBall);
    auto* ball = ballObject->AddComponent<engine::BoxCollider2D>();
    struct Case {
        int type;
        std::vector<std::string> beams;
    };
    for (const Case& c : {Case{MyDefine::RaycastPropR, {"row"}}, Case{MyDefine::RaycastPropC, {"column"}},
                          Case{MyDefine::RaycastPropCR, {"column", "row"}}}) {
        SCOPED_TRACE(c.type);
        int row = 0, column = 0;
        ASSERT_TRUE(FreeCrossing(row, column));
        BaseProp* ray = MakeProp(c.type, row, column);
        engine::Transform* shot = ray->asyncGameObject()->transform().Find(BaseRaycastProp::RAY_NAME);
        ASSERT_TRUE(shot);
        auto* animator = shot->gameObject()->GetComponent<engine::Animator>();
        ASSERT_TRUE(animator);
        EXPECT_FALSE(shot->gameObject()->activeSelf()) << "hidden until a ball touches the ray";
        std::vector<engine::SpriteRenderer*> beams;
        for (const std::string& name : c.beams) {
            engine::Transform* beam = shot->Find(name);
            ASSERT_TRUE(beam) << name;
            beams.push_back(beam->gameObject()->GetComponent<engine::SpriteRenderer>());
            ASSERT_TRUE(beams.back());
        }
        auto normalized = [&] { return animator->GetCurrentAnimatorStateInfo(0).normalizedTime; };
        ray->OnTouch(ball);
        EXPECT_TRUE(shot->gameObject()->activeInHierarchy());
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName(BaseRaycastProp::RAY_NAME));
        EXPECT_FLOAT_EQ(normalized(), 0);
        ASSERT_GT(animator->GetCurrentAnimatorStateInfo(0).length, 0);
        std::vector<float> startLength;
        for (auto* beam : beams) startLength.push_back(beam->transform().localScale().y);
        // Part way: the beams have grown out from the prop and begun to fade.
        ASSERT_TRUE(RunUntil([&] { return normalized() >= 0.6f; }, 120));
        for (size_t i = 0; i < beams.size(); ++i) {
            EXPECT_GT(beams[i]->transform().localScale().y, startLength[i] * 4) << c.beams[i];
            EXPECT_GT(beams[i]->color.a, 0) << c.beams[i];
            EXPECT_LT(beams[i]->color.a, 1) << c.beams[i];
        }
        // A second ball starts the beams again from the prop.
        ray->OnTouch(ball);
        EXPECT_FLOAT_EQ(normalized(), 0);
        for (size_t i = 0; i < beams.size(); ++i) EXPECT_FLOAT_EQ(beams[i]->color.a, 1) << c.beams[i];
        ASSERT_TRUE(RunUntil([&] { return normalized() >= 1; }, 120));
        for (size_t i = 0; i < beams.size(); ++i) EXPECT_FLOAT_EQ(beams[i]->color.a, 0) << c.beams[i];
        ray->UpdateRowState();
        ASSERT_TRUE(ray->isDestroyed());
        EXPECT_FALSE(shot->gameObject()->activeSelf()) << "the beams go with the ray";
    }
}

TEST_F(PropsTest, LifetimesInRowEntries) {
    struct Case {
        int type;
        int lifetime;
    };
    // Rays of the table have no lifetime (99); the scatter prop lasts five; the add-ball
    // prop never ages.
    for (Case c : {Case{MyDefine::RaycastPropC, 99}, Case{MyDefine::ScatterProp, 5},
                   Case{MyDefine::AddBallProp, -1}}) {
        SCOPED_TRACE(c.type);
        int row = 0, column = 0;
        ASSERT_TRUE(FreeCrossing(row, column));
        BaseProp* prop = MakeProp(c.type, row, column);
        const int entries = c.lifetime > 0 ? c.lifetime : 200;
        for (int i = 1; i < entries; ++i) prop->UpdateRowState();
        EXPECT_FALSE(prop->isDestroyed());
        prop->UpdateRowState();
        EXPECT_EQ(prop->isDestroyed(), c.lifetime > 0);
        if (!prop->isDestroyed()) prop->DoDestroy();
    }
}

TEST_F(PropsTest, TheAddBallPropGivesExactlyOneBallEvenToTwoTouchesInOneStep) {
    int row = 0, column = 0;
    ASSERT_TRUE(FreeCrossing(row, column));
    BaseProp* prop = MakeProp(MyDefine::AddBallProp, row, column);
    engine::Collider2D* ball = BallCollider();
    ASSERT_TRUE(ball);
    const size_t spawned = mgr()->additionalBalls().size();
    prop->OnTouch(ball);
    prop->OnTouch(ball);  // a second ball's contact of the same step
    EXPECT_TRUE(prop->isDestroyed());
    EXPECT_EQ(mgr()->additionalBalls().size(), spawned + 1);
    // Caught, it joins the launcher for good at the end of the turn.
    const int count = mgr()->ballsCount();
    ASSERT_TRUE(RunUntil([&] { return !mgr()->isShooting(); }, 600));
    int atAllBack = -1;
    int h = proxy()->onChangeBallPosition.Add([&](int c, int, Vec2) {
        if (atAllBack < 0 && mgr()->shootingBalls().empty() && mgr()->additionalBalls().empty())
            atAllBack = c;
    });
    playScene()->Deal2RecycleAllBalls();
    ASSERT_TRUE(RunUntil([&] { return atAllBack >= 0; }, 600));
    proxy()->onChangeBallPosition.Remove(h);
    EXPECT_EQ(atAllBack, count + 1);
}

TEST_F(PropsTest, TheFailLineRemovesPropsAndTheScatterPropChecksItsBall) {
    int row = 0, column = 0;
    ASSERT_TRUE(FreeCrossing(row, column));
    BaseProp* scatter = MakeProp(MyDefine::ScatterProp, row, column);
    auto stranger = engine::GameObject::Create("not a ball");
    stranger->setLayer(MyDefine::LayerBlock);
    auto* collider = stranger->AddComponent<engine::BoxCollider2D>();
    scatter->OnTouch(collider);
    EXPECT_TRUE(scatter->isTouch());
    EXPECT_FALSE(scatter->isDestroyed());

    // A ball is re-aimed: its speed comes back from the push at the next step.
    engine::Collider2D* ball = BallCollider();
    ASSERT_TRUE(ball);
    Frame(0.02f);
    scatter->OnTouch(ball);
    EXPECT_EQ(ball->attachedRigidbody()->velocity().x, 0);
    EXPECT_EQ(ball->attachedRigidbody()->velocity().y, 0);
    Frame(0.02f);
    Vec2 v = ball->attachedRigidbody()->velocity();
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 36, 0.01);

    auto line = engine::GameObject::Create("fail line");
    line->setLayer(MyDefine::LayerFailCheck);
    auto* lineCollider = line->AddComponent<engine::BoxCollider2D>();
    // Resting on the board, a prop only dips through the fail line with the row move's overshoot.
    ASSERT_TRUE(FreeCrossing(row, column));
    BaseProp* resting = MakeProp(MyDefine::RaycastPropR, row, column);
    resting->OnTouch(lineCollider);
    EXPECT_FALSE(resting->isDestroyed());
    // One below the lowest line is on the fail line: removed, without damage to its column.
    BaseProp* ray =
        MakeProp(MyDefine::RaycastPropCR, playScene()->blockMgr()->parentDownCounter() - 1, column);
    auto before = NumbersWhere([&](BaseBlock* b) { return b->column() == column; });
    ASSERT_FALSE(before.empty());
    ray->OnTouch(lineCollider);
    EXPECT_TRUE(ray->isDestroyed());
    for (auto [block, number] : before) EXPECT_EQ(block->number(), number) << "no damage from the fail line";
}

}  // namespace
