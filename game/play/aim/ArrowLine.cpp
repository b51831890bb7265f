/*
 * Predicts a ball's bouncing path and lays tiled sprites along it. InitGameObject collects the
 * sprites from the loaded model, and ReSetMaxSuperAimState sets how many bounces to trace and the
 * colour. ShowMySelf then traces from the line's own position and fits one sprite to each stretch
 * between bounce points, so the line must be placed before it is called. Sprites that were not
 * found stay as empty references, which the drawing code skips.
 */
#include "game/play/aim/ArrowLine.h"

#include <cmath>

#include "engine/physics/Physics2D.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/MArchiveModule.h"
#include "game/data/MM.h"
#include "game/data/MTimeModule.h"
#include "game/play/MyDefine.h"

using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float DEG = 57.29578f;

// Mirrors d about the surface with normal n, which must have unit length: (0.6, 0.8) against a
// wall facing left, (-1, 0), gives k = -1.2 and the result (-0.6, 0.8).
Vec2 Reflect(Vec2 d, Vec2 n) {
    float k = 2 * (d.x * n.x + d.y * n.y);
    return {d.x - k * n.x, d.y - k * n.y};
}

float Distance(Vec2 a, Vec2 b) {
    Vec2 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Angle of a vector in degrees, a half turn added to the left; no clamping.
float AngleOf(Vec2 d) {
    // atan alone covers only the right half, so (-1, 1) yields -45 and the half turn below makes
    // it 135. A vertical vector is handled apart to avoid dividing by zero.
    float a = d.x == 0 ? (d.y >= 0 ? 90.f : -90.f) : std::atan(d.y / d.x) * DEG;
    return d.x < 0 ? a + 180 : a;
}

bool SuperAim() {
    // Either source is enough, and a module that is not there counts as no.
    if (auto time = MM::MTimeModule(); time && time->isInSuperAimState()) return true;
    auto archive = framework::V::ArchiveModule<MArchiveModule>();
    return archive && (archive->IsSuperAimPlayer() || archive->IsInSubscriptionState());
}

}  // namespace

ArrowLine::ArrowLine(GameScene* scene) : BounceEntity(0, 0, scene) {}

void ArrowLine::Init() {
    BounceEntity::Init();
    // Without the sheet or the row no model is requested, and the line stays without sprites.
    if (auto sheet = framework::V::SheetData<framework::BlockSheetData>()) _rowData = sheet->GetRowData(ROW_KEY, false);
    if (_rowData) LoadGameObject(_rowData->resPath, false);
}

int ArrowLine::CastMask() {
    return (1 << MyDefine::LayerWall) | (1 << MyDefine::LayerDownWall) | (1 << MyDefine::LayerBlock);
}

std::vector<Vec2> ArrowLine::TracePath(Vec2 origin, float angle, int maxTrack) {
    std::vector<Vec2> points;
    Vec2 dir{std::cos(angle / DEG), std::sin(angle / DEG)};
    for (int i = 0; i < maxTrack; ++i) {
        // A circle rather than a ray is cast, so the path bends where the rim of a body of that
        // radius would touch, not where its centre would.
        engine::RaycastHit2D hit = engine::Physics2D::CircleCast(origin, circleRadius, dir, CAST_DISTANCE, CastMask());
        if (!hit) break;
        dir = Reflect(dir, hit.normal);
        // The circle's centre where it touches the surface.
        Vec2 p = hit.point + hit.normal * circleRadius;
        // The next cast starts from the touching centre, with the direction already reflected.
        origin = p;
        points.push_back(p);
        engine::GameObject* go = hit.collider ? hit.collider->gameObject() : nullptr;
        // The first bounce is exempt, so a path whose first hit is the bottom wall still goes on.
        if (i >= 1 && go && go->layer() == MyDefine::LayerDownWall) break;
    }
    return points;
}

void ArrowLine::InitGameObject() {
    BounceEntity::InitGameObject();
    engine::GameObject* model = asyncGameObject();
    if (!model) return;
    model->transform().setLocalRotation(0);
    _MLineRenderer = engine::Ref<engine::LineRenderer>(model->GetComponentInChildren<engine::LineRenderer>(true));
    for (int i = 0; i < SPRITE_COUNT; ++i) {
        engine::Transform* t = model->transform().Find(SPRITE_NAMES[i]);
        engine::SpriteRenderer* sprite = t ? t->gameObject()->GetComponent<engine::SpriteRenderer>() : nullptr;
        _spriteRenderers[static_cast<size_t>(i)] = engine::Ref<engine::SpriteRenderer>(sprite);
        if (!sprite) {
            engine::Log::Info(std::to_string(ROW_KEY) + " ArrowLine 缺少线的精灵");
            continue;
        }
        // Tiling lets ShowMySelf lengthen a segment through its size by repeating the image
        // instead of stretching it.
        sprite->drawMode = engine::SpriteDrawMode::Tiled;
        t->setLocalPosition({0, 0, 0});
        t->setLocalRotation(0);
    }
}

void ArrowLine::setLineRendererPos(int index, Vec3 pos) {
    auto* line = _MLineRenderer.get();
    if (!line || index < 0 || index > 1) return;
    // Both ends start at the same point, so the line has no length until the other end is set.
    if (line->points.size() < 2) line->points.resize(2, pos);
    line->points[static_cast<size_t>(index)] = pos;
}

void ArrowLine::setLineRenderState(bool state) {
    if (auto* line = _MLineRenderer.get()) line->setEnabled(state);
}

void ArrowLine::ReSetMaxSuperAimState() {
    const bool super = SuperAim();
    // The count includes the arrow's own stretch: 4 draws the arrow and three reflections, 2 the
    // arrow and one.
    _maxTrack = super ? 4 : 2;
    const engine::Color c = super ? engine::Color{250 / 255.f, 193 / 255.f, 47 / 255.f, 1} : engine::Color{1, 1, 1, 1};
    for (int i = 0; i < SPRITE_COUNT; ++i) {
        engine::SpriteRenderer* s = segment(i);
        if (!s) continue;
        s->color = c;
        // ShowMySelf switches these two segments only when tracing four bounces, so with two they
        // have to be turned off here.
        if (!super && i >= 2) s->gameObject()->SetActive(false);
    }
}

void ArrowLine::ShowMySelf(float angle, float /*height*/, float /*rate*/) {
    engine::Transform* own = transform();
    if (!own) return;
    // The sprites run along their local y axis, so an aim of 90 degrees, straight up, is rotation
    // 0.
    own->setRotation(angle - 90);
    Vec3 o = own->position();
    Vec2 origin{o.x, o.y};
    _pathPoints = TracePath(origin, angle, _maxTrack);
    // With no hit the arrow keeps its former length.
    if (engine::SpriteRenderer* arrow = segment(0); arrow && !_pathPoints.empty())
        arrow->size = {SEGMENT_WIDTH, Distance(origin, _pathPoints[0])};
    // Segment j spans bounce j-1 to bounce j; the first stretch, from the origin, belongs to the
    // arrow.
    for (size_t j = 1; j < _pathPoints.size() && j < SPRITE_COUNT; ++j) {
        engine::SpriteRenderer* s = segment(static_cast<int>(j));
        if (!s) continue;
        Vec2 from = _pathPoints[j - 1], to = _pathPoints[j];
        engine::Transform& t = s->transform();
        t.setPosition({from.x, from.y, o.z});
        s->size = {SEGMENT_WIDTH, Distance(from, to) - circleRadius};
        t.setRotation(AngleOf(to - from) - 90);
    }
    // A path may end early: three points show segment 2 and hide segment 3.
    if (_maxTrack == 4)
        for (int i = 2; i < SPRITE_COUNT; ++i)
            if (engine::SpriteRenderer* s = segment(i)) s->gameObject()->SetActive(_pathPoints.size() > size_t(i));
}

void ArrowLine::SetVisible(bool visible) {
    if (engine::GameObject* go = gameobject()) go->SetActive(visible);
}

bool ArrowLine::visible() const {
    engine::GameObject* go = gameobject();
    return go && go->activeSelf();
}

void ArrowLine::PlaceAt(Vec2 position) {
    if (engine::Transform* t = transform()) t->setPosition({position.x, position.y, t->position().z});
}

void ArrowLine::DoDestroy() {
    // Undoes the hiding and turning done while aiming before the base teardown runs; an already
    // destroyed line skips this.
    if (!isDestroyed()) {
        if (engine::GameObject* go = gameobject()) {
            go->SetActive(true);
            go->transform().setRotation(0);
        }
        _rowData.reset();
        _MLineRenderer.reset();
        _spriteRenderers = {};
    }
    BounceEntity::DoDestroy();
}
