/*
 * Builds the world-space canvas and the boxes that frame the play field, and destroys them again.
 * Four solid walls surround the view, and a trigger strip at the bottom passes whatever enters it
 * to the scene. The objects are held through references that are tested before use, because they
 * can be gone before the builder is. Teardown runs once, either by an explicit Dodestroy or from
 * the destructor.
 */
#include "game/play/BaseZKQSceneBuilder.h"

#include "engine/core/World.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/runtime/Log.h"
#include "framework/core/VGameObjectDivertors.h"
#include "game/play/GamingScene.h"
#include "game/play/MyDefine.h"

// Dodestroy logs an error on a second call, so the flag is tested first.
BaseZKQSceneBuilder::~BaseZKQSceneBuilder() {
    if (!_isDodestroyed) Dodestroy();
}

engine::Transform* BaseZKQSceneBuilder::TF3DCanvas() const {
    engine::Canvas* c = _3DCanvas.get();
    return c ? &c->transform() : nullptr;
}

// Call once per builder: only the canvas made last is remembered, and Dodestroy destroys that one.
void BaseZKQSceneBuilder::Create3DCanvas(engine::Camera* camera) {
    auto go = engine::GameObject::Create("3DWorldCanvas");
    engine::Canvas* canvas = go->AddComponent<engine::Canvas>();
    canvas->renderMode = engine::RenderMode::WorldSpace;
    canvas->setWorldCamera(camera);
    engine::CanvasScaler* scaler = go->AddComponent<engine::CanvasScaler>();
    scaler->scaleFactor = 1;
    _3DCanvas = engine::Ref<engine::Canvas>(canvas);
}

engine::BoxCollider2D* BaseZKQSceneBuilder::MakeBox(const char* name, engine::Vec2 size,
                                                    engine::Vec2 position, int layer, bool trigger) {
    auto go = engine::GameObject::Create(name);
    go->setLayer(layer);
    go->transform().setPosition({position.x, position.y, 0});
    // The trigger box gets a kinematic body without gravity, so it stays where it is placed; the
    // walls get a collider alone.
    if (trigger) {
        auto* body = go->AddComponent<engine::Rigidbody2D>();
        body->setBodyType(engine::RigidbodyType2D::Kinematic);
        body->setGravityScale(0);
        body->setCollisionDetectionMode(engine::CollisionDetectionMode2D::Continuous);
    }
    auto* box = go->AddComponent<engine::BoxCollider2D>();
    box->setSize(size);
    box->setIsTrigger(trigger);
    return box;
}

// Uses only the size of viewRect; the frame is centred on x = 0 and y = offsetY. With a width of
// 10 the left wall covers x from -5.15 to -4.95, so it reaches 0.05 into the view. Side walls are
// 1 longer than the view is high, which closes the corners.
void BaseZKQSceneBuilder::CreateRebounceWall(const engine::Rect& viewRect, float offsetY) {
    const float w = viewRect.width, h = viewRect.height;
    // With a height of 16 and no offset, the strip covers y from -9.05 to -8.05 and the lower wall
    // from -8.2 to -8. Its top therefore lies just below the wall's upper face.
    _failCheckLine = engine::Ref<engine::BoxCollider2D>(
        MakeBox("DontHitMe", {w, 1}, {0, offsetY - (h * 0.5f + 0.55f)}, MyDefine::LayerFailCheck, true));
    if (engine::BoxCollider2D* fail = _failCheckLine.get()) {
        auto* relay = fail->gameObject()->AddComponent<framework::VTrigger2DDivertor>();
        GamingScene* scene = _gamingScene;
        // Captures the scene pointer, not the builder, so the handler does not depend on the
        // builder's lifetime. The scene's memory must still be valid for the isDestroyed test to
        // work.
        _triggerHandle = relay->onTriggerEnter2D.Add([scene](engine::Collider2D* other) {
            if (scene && !scene->isDestroyed()) scene->EntityContactFailLine(other);
        });
    }
    _leftWall = engine::Ref<engine::BoxCollider2D>(
        MakeBox("LeftWall", {0.2f, h + 1}, {-(w * 0.5f + 0.05f), offsetY}, MyDefine::LayerWall, false));
    _rightWall = engine::Ref<engine::BoxCollider2D>(
        MakeBox("RightWall", {0.2f, h + 1}, {w * 0.5f + 0.05f, offsetY}, MyDefine::LayerWall, false));
    _upWall = engine::Ref<engine::BoxCollider2D>(
        MakeBox("UpWall", {w + 1, 0.2f}, {0, h * 0.5f + 0.05f + offsetY}, MyDefine::LayerWall, false));
    _downWall = engine::Ref<engine::BoxCollider2D>(
        MakeBox("DownWall", {w + 1, 0.2f}, {0, offsetY - (h * 0.5f + 0.1f)}, MyDefine::LayerDownWall, false));
}

void BaseZKQSceneBuilder::Dodestroy() {
    if (_isDodestroyed) {
        engine::Log::Error("墙壁已经调用过销毁逻辑了");
        return;
    }
    _isDodestroyed = true;
    if (engine::Canvas* c = _3DCanvas.get()) engine::World::Destroy(c->gameObject());
    _3DCanvas.reset();
    // A box already destroyed elsewhere gives null and is skipped. The trigger handler needs no
    // separate removal, as its relay sits on the fail strip's own object.
    for (auto* wall : {&_failCheckLine, &_leftWall, &_rightWall, &_upWall, &_downWall}) {
        if (engine::BoxCollider2D* box = wall->get()) engine::World::Destroy(box->gameObject());
        wall->reset();
    }
}
