#pragma once
#include <memory>

#include "engine/anim/Animator.h"
#include "framework/ui_data/TableRowData.h"
#include "game/play/BounceEntity.h"
#include "game/play/MyDefine.h"

class BaseBlockMgr;

// A non-block cell of a level: stands on the grid and moves with the rows; balls pass through
// it and trigger it. Ages by one per row entry and goes when its lifetime runs out or, touched,
// at the next row entry; the fail line removes it without consequence.
class BaseProp : public BounceEntity {
    ENGINE_TYPE(BaseProp, BounceEntity)
  public:
    static constexpr int DEFAULT_LIFETIME = 99;
    static constexpr int PULSE_FRAMES = 3;
    static constexpr float PULSE_SCALE = 1.1f;

    BaseProp(int key, int row, int column, int entityType, BaseBlockMgr* blockMgr, GameScene* scene);

    int entityType() const { return _entityType; }
    int propKey() const { return _key; }
    const std::shared_ptr<framework::BlockRowData>& rowData() const { return _rowData; }
    int propExist() const { return _propExist; }
    bool isTouch() const { return _isTouch; }
    int scaleCount() const { return _scaleCount; }

    void UpdateRowState() override;
    // A trigger contact; the fail line removes the prop, anything else is the prop's own touch.
    void OnTouch(engine::Collider2D* other);
    virtual void ShowNormalDeadEffect() {}

    void DoUpdate() override;
    void DoDestroy() override;

  protected:
    void Init() override;
    void InitGameObject() override;
    // What a ball's touch does; nothing in the base.
    virtual void OnTouchedBy(engine::Collider2D* /*other*/) {}
    // Ray and scatter props age; the add-ball prop stays until taken.
    virtual bool Ages() const { return true; }
    void StartPulse();
    void PlayHitAudio() const;
    void SetDrawnScale(float factor);

    std::shared_ptr<framework::BlockRowData> _rowData;
    int _entityType;
    BaseBlockMgr* _blockMgr;
    engine::Vec3 _normalSize{};
    int _scaleCount = -1;
    int _propExist = DEFAULT_LIFETIME;
    bool _isTouch = false;
    int _key;
};

// Ray props: every touch damages their row, their column or both by one, for the rest of the turn.
class BaseRaycastProp : public BaseProp {
    ENGINE_TYPE(BaseRaycastProp, BaseProp)
  public:
    static constexpr const char* RAY_NAME = "shexian";
    enum class Hits { Row, Column, ColumnThenRow };
    BaseRaycastProp(int key, int row, int column, int entityType, BaseBlockMgr* blockMgr, GameScene* scene,
                    Hits hits)
        : BaseProp(key, row, column, entityType, blockMgr, scene), _hits(hits) {}
    void DoDestroy() override;

  protected:
    void InitGameObject() override;
    void OnTouchedBy(engine::Collider2D* other) override;

    engine::Ref<engine::Animator> _animator;
    Hits _hits;
};

#define BOUNCE_RAY_PROP(Name, Key, HitsWhat)                                                                     \
    class Name : public BaseRaycastProp {                                                                        \
        ENGINE_TYPE(Name, BaseRaycastProp)                                                                       \
      public:                                                                                                    \
        static constexpr int TYPE = MyDefine::Name;                                                              \
        static constexpr int KEY = Key;                                                                          \
        Name(int row, int column, BaseBlockMgr* mgr, GameScene* scene)                                           \
            : BaseRaycastProp(KEY, row, column, TYPE, mgr, scene, Hits::HitsWhat) {}                             \
    };
BOUNCE_RAY_PROP(RaycastPropR, 10012, Row)
BOUNCE_RAY_PROP(RaycastPropC, 10011, Column)
BOUNCE_RAY_PROP(RaycastPropCR, 10016, ColumnThenRow)
#undef BOUNCE_RAY_PROP

// One more ball where the ball touched; taken once, it vanishes.
class AddBallProp : public BaseProp {
    ENGINE_TYPE(AddBallProp, BaseProp)
  public:
    static constexpr int TYPE = MyDefine::AddBallProp;
    static constexpr int KEY = 10002;
    AddBallProp(int row, int column, BaseBlockMgr* mgr, GameScene* scene)
        : BaseProp(KEY, row, column, TYPE, mgr, scene) {}
    void ShowNormalDeadEffect() override;

  protected:
    void OnTouchedBy(engine::Collider2D* other) override;
    bool Ages() const override { return false; }
};

// Re-aims the touching ball: a falling ball goes back up mirrored, turned by up to 5 degrees;
// a rising one leaves at a random angle upward.
class ScatterProp : public BaseProp {
    ENGINE_TYPE(ScatterProp, BaseProp)
  public:
    static constexpr int TYPE = MyDefine::ScatterProp;
    static constexpr int KEY = 10013;
    static constexpr float FALLING_SPREAD = 5;
    ScatterProp(int row, int column, BaseBlockMgr* mgr, GameScene* scene)
        : BaseProp(KEY, row, column, TYPE, mgr, scene) {}

    // The push for a ball of that velocity and speed; random is uniform in [0, 1).
    static engine::Vec2 ScatterPush(engine::Vec2 velocity, float speed, float random);

  protected:
    void OnTouchedBy(engine::Collider2D* other) override;
};
