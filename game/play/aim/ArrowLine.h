#pragma once
#include <array>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "framework/ui_data/TableRowData.h"
#include "game/play/BounceEntity.h"

// The aim line: the predicted path traced with circle casts against walls and blocks, drawn
// as the arrow and up to three reflected segments (one without super aim), plus the drag line
// of drag aiming.
class ArrowLine : public BounceEntity {
    ENGINE_TYPE(ArrowLine, BounceEntity)
  public:
    static constexpr int ROW_KEY = 10021;
    static constexpr float circleRadius = 0.08f;
    static constexpr float CAST_DISTANCE = 100;
    static constexpr float SEGMENT_WIDTH = 0.05f;
    static constexpr int SPRITE_COUNT = 4;
    static constexpr const char* SPRITE_NAMES[SPRITE_COUNT] = {"arrow_sprite", "refraction_02", "refraction_03",
                                                              "refraction_04"};

    explicit ArrowLine(GameScene* scene);

    // Walls, bottom wall and blocks.
    static int CastMask();
    // The path's bounce points from origin along angle (degrees), at most maxTrack of them;
    // a bounce on the bottom wall after the first ends it.
    static std::vector<engine::Vec2> TracePath(engine::Vec2 origin, float angle, int maxTrack);

    void setLineRendererPos(int index, engine::Vec3 pos);
    void setLineRenderState(bool state);
    void ReSetMaxSuperAimState();
    void ShowMySelf(float angle, float height, float rate);

    void SetVisible(bool visible);
    bool visible() const;
    void PlaceAt(engine::Vec2 position);

    int maxTrack() const { return _maxTrack; }
    engine::SpriteRenderer* segment(int i) const { return _spriteRenderers[static_cast<size_t>(i)].get(); }
    engine::LineRenderer* dragLine() const { return _MLineRenderer.get(); }
    const std::vector<engine::Vec2>& pathPoints() const { return _pathPoints; }

    void DoDestroy() override;

  protected:
    void Init() override;
    void InitGameObject() override;

  private:
    std::shared_ptr<framework::BlockRowData> _rowData;
    std::array<engine::Ref<engine::SpriteRenderer>, SPRITE_COUNT> _spriteRenderers{};
    engine::Ref<engine::LineRenderer> _MLineRenderer;
    int _maxTrack = 2;
    std::vector<engine::Vec2> _pathPoints;
};
