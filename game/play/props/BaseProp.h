#pragma once
#include <memory>

#include "framework/ui_data/TableRowData.h"
#include "game/play/BounceEntity.h"
#include "game/play/MyDefine.h"

class BaseBlockMgr;

// A non-block cell of a level: stands on the grid and moves with the rows; balls pass through
// it and trigger it. Ages by one per row entry and goes when its lifetime runs out.
class BaseProp : public BounceEntity {
    ENGINE_TYPE(BaseProp, BounceEntity)
  public:
    BaseProp(int key, int row, int column, int entityType, BaseBlockMgr* blockMgr, GameScene* scene);

    int entityType() const { return _entityType; }
    int propKey() const { return _key; }
    const std::shared_ptr<framework::BlockRowData>& rowData() const { return _rowData; }
    int propExist() const { return _propExist; }
    bool isTouch() const { return _isTouch; }

    void UpdateRowState() override;
    // Trigger contact with another collider.
    virtual void OnTouch(engine::Collider2D* other);
    virtual void ShowNormalDeadEffect() {}

    void DoUpdate() override;
    void DoDestroy() override;

  protected:
    void Init() override;
    void InitGameObject() override;

    std::shared_ptr<framework::BlockRowData> _rowData;
    int _entityType;
    BaseBlockMgr* _blockMgr;
    engine::Vec3 _normalSize{};
    int _scaleCount = -1;
    int _propExist = 99;
    bool _isTouch = false;
    int _key;
};

#define BOUNCE_PROP_CLASS(Name, Code, Key)                             \
    class Name : public BaseProp {                                     \
        ENGINE_TYPE(Name, BaseProp)                                    \
      public:                                                          \
        static constexpr int TYPE = Code;                              \
        static constexpr int KEY = Key;                                \
        Name(int row, int column, BaseBlockMgr* mgr, GameScene* scene) \
            : BaseProp(Key, row, column, Code, mgr, scene) {}          \
    };

BOUNCE_PROP_CLASS(RaycastPropR, MyDefine::RaycastPropR, 10012)
BOUNCE_PROP_CLASS(RaycastPropC, MyDefine::RaycastPropC, 10011)
BOUNCE_PROP_CLASS(RaycastPropCR, MyDefine::RaycastPropCR, 10016)
BOUNCE_PROP_CLASS(AddBallProp, MyDefine::AddBallProp, 10002)
BOUNCE_PROP_CLASS(ScatterProp, MyDefine::ScatterProp, 10013)
#undef BOUNCE_PROP_CLASS
