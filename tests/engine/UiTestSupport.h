#pragma once
// Scene set-up shared by the UI tests: a headless display of a chosen size, canvases, elements
// and frames driven through the engine's frame loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/World.h"
#include "engine/render/Display.h"
#include "engine/runtime/Input.h"
#include "engine/runtime/Loop.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"

namespace uitest {

using namespace engine;

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        Display::Close();
    }
    void Reset() {
        World::Reset();
        Tweens::Reset();
        Input::Reset();
        Time::Reset();
    }

    // The design screen; pointer positions and screen rects are in its pixels.
    void OpenScreen(int w = 540, int h = 960) {
        DisplayConfig cfg;
        cfg.headless = true;
        cfg.width = w;
        cfg.height = h;
        ASSERT_TRUE(Display::Open(cfg));
    }

    // A screen-space canvas drawn over every camera (or after `camera`), hit-testable.
    Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0, Camera* camera = nullptr) {
        auto go = GameObject::Create(name);
        go->setLayer(kUiLayer);
        Canvas* c = go->AddComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        c->setWorldCamera(camera);
        go->AddComponent<GraphicRaycaster>();
        return c;
    }

    static GameObject* MakeElement(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                                   Vec2 pivot, Vec2 pos, Vec2 size) {
        auto go = GameObject::Create(name);
        go->setLayer(parent ? parent->layer() : kUiLayer);
        if (parent) go->transform().SetParent(&parent->transform(), false);
        RectTransform& rt = RequireRectTransform(*go);
        rt.setAnchorMin(anchorMin);
        rt.setAnchorMax(anchorMax);
        rt.setPivot(pivot);
        rt.setAnchoredPosition(pos);
        rt.setSizeDelta(size);
        return go.get();
    }

    // A centred element of `size` at canvas position `pos` (y up from the centre).
    static GameObject* MakeBox(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size) {
        return MakeElement(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    }

    static Image* MakeImage(GameObject* parent, const std::string& name, Vec2 pos, Vec2 size, Color c = {}) {
        Image* img = MakeBox(parent, name, pos, size)->AddComponent<Image>();
        img->color = c;
        return img;
    }

    EventSystem* MakeEventSystem() { return GameObject::Create("EventSystem")->AddComponent<EventSystem>(); }

    void Frame(float dt = 1.f / 60.f) { loop_.RunFrame(dt); }
    void Frames(int n, float dt = 1.f / 60.f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    void Down(Vec2 p) {
        Input::FeedPointerDown(p);
        Frame();
    }
    void Move(Vec2 p) {
        Input::FeedPointerMove(p);
        Frame();
    }
    void Up(Vec2 p) {
        Input::FeedPointerUp(p);
        Frame();
    }

    Loop loop_;
};

}  // namespace uitest
