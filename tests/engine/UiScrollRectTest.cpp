#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// A 200x200 viewport at the screen centre over a 1000 high content list, scrolling vertically.
class UiScrollRectTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        OpenScreen();
        MakeEventSystem();
        Canvas* c = MakeCanvas("c");
        Image* view = MakeImage(c->gameObject(), "view", {0, 0}, {200, 200});
        view->gameObject()->AddComponent<RectMask2D>();
        scroll_ = view->gameObject()->AddComponent<ScrollRect>();
        scroll_->horizontal = false;
        content_ = MakeElement(view->gameObject(), "content", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 1000})
                       ->GetComponent<RectTransform>();
        scroll_->setContent(content_);
        scroll_->onValueChanged.AddListener([this](Vec2 v) { changes_.push_back(v); });
    }
    float Y() const { return content_->anchoredPosition().y; }

    ScrollRect* scroll_ = nullptr;
    RectTransform* content_ = nullptr;
    std::vector<Vec2> changes_;
};

}  // namespace

TEST_F(UiScrollRectTest, InertiaSlowsTheContentToAStop) {
    scroll_->setVelocity({0, 500});
    float last = Y(), lastSpeed = 500;
    for (int i = 0; i < 120; ++i) {
        Frame();
        float speed = scroll_->velocity().y;
        EXPECT_GE(Y(), last);
        EXPECT_LE(speed, lastSpeed);
        last = Y();
        lastSpeed = speed;
    }
    Frames(300);
    EXPECT_EQ(scroll_->velocity().y, 0);
    float stopped = Y();
    Frame();
    EXPECT_EQ(Y(), stopped);
    // v0 / ln(1 / 0.135) is about 250 units of glide.
    EXPECT_NEAR(stopped, 250, 5);
    EXPECT_FALSE(changes_.empty());

    // Without inertia a release leaves the content where it is.
    scroll_->inertia = false;
    scroll_->setVelocity({0, 500});
    Frame();
    EXPECT_EQ(Y(), stopped);
    EXPECT_EQ(scroll_->velocity().y, 0);
}

TEST_F(UiScrollRectTest, ElasticityPullsTheContentBackWithoutOvershoot) {
    content_->setAnchoredPosition({0, -100});  // pulled down past the top
    float prev = Y();
    for (int i = 0; i < 60; ++i) {
        Frame();
        EXPECT_GE(Y(), prev);
        EXPECT_LE(Y(), 0.f);
        prev = Y();
    }
    EXPECT_NEAR(Y(), 0, 0.5f);
    // Past the bottom end: back to 800 (1000 content - 200 view).
    content_->setAnchoredPosition({0, 900});
    Frames(60);
    EXPECT_NEAR(Y(), 800, 0.5f);
    // Clamped content never leaves the range.
    scroll_->movementType = ScrollRect::MovementType::Clamped;
    scroll_->setVelocity({0, 3000});
    Frame();
    EXPECT_FLOAT_EQ(Y(), 800);
}

TEST_F(UiScrollRectTest, DraggingMovesTheContentAndRubberBandsAtTheEdge) {
    // Up by 100 pixels (the finger moves the list up, towards its end).
    Down({270, 500});
    Move({270, 480});
    Move({270, 400});
    EXPECT_NEAR(Y(), 80, 0.01f);  // follows the pointer from where the drag began
    Up({270, 400});
    Frames(600);
    EXPECT_GT(Y(), 80);  // glided on
    float rest = Y();

    // Down past the top: the content moves less than the pointer, then springs back.
    content_->setAnchoredPosition({0, 0});
    Frame();
    Down({270, 400});
    Move({270, 420});
    Move({270, 600});
    EXPECT_LT(Y(), 0);
    EXPECT_GT(Y(), -180);
    Up({270, 600});
    Frames(120);
    EXPECT_NEAR(Y(), 0, 0.5f);
    EXPECT_GT(rest, 80);
}

TEST_F(UiScrollRectTest, ValueChangedReportsMovesMadeByCode) {
    Frame();
    changes_.clear();
    Frames(3);
    EXPECT_TRUE(changes_.empty());  // nothing moved, nothing reported

    scroll_->setVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(Y(), 800);
    Frame();
    ASSERT_EQ(changes_.size(), 1u);
    EXPECT_NEAR(changes_[0].y, 0, 1e-4);

    content_->setAnchoredPosition({0, 400});
    Frame();
    ASSERT_EQ(changes_.size(), 2u);
    EXPECT_NEAR(changes_[1].y, 0.5f, 1e-4);
    EXPECT_NEAR(scroll_->verticalNormalizedPosition(), 0.5f, 1e-4);

    // A code move stops the motion on that axis.
    scroll_->setVelocity({0, 300});
    scroll_->setVerticalNormalizedPosition(1);
    EXPECT_EQ(scroll_->velocity().y, 0);
    EXPECT_FLOAT_EQ(Y(), 0);
}

TEST_F(UiScrollRectTest, DragOverAButtonScrollsInsteadOfClicking) {
    int clicks = 0;
    Image* cell = MakeImage(content_->gameObject(), "cell", {0, -50}, {180, 80});
    cell->rectTransform()->setAnchorMin({0.5f, 1});
    cell->rectTransform()->setAnchorMax({0.5f, 1});
    cell->gameObject()->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Vec2 onCell{270, 480 - 100 + 50};
    Down(onCell);
    Up(onCell);
    EXPECT_EQ(clicks, 1);
    Down(onCell);
    Move({onCell.x, onCell.y - 15});  // past the threshold: the drag begins here
    Move({onCell.x, onCell.y - 30});
    EXPECT_NEAR(Y(), 15, 0.01f);
    Up({onCell.x, onCell.y - 30});
    EXPECT_EQ(clicks, 1);
}
