#include "game/play/props/BaseProp.h"

#include "framework/core/V.h"
#include "framework/ui_data/VSheetDataPool.h"

BaseProp::BaseProp(int key, int row, int column, int entityType, BaseBlockMgr* blockMgr, GameScene* scene)
    : BounceEntity(row, column, scene), _entityType(entityType), _blockMgr(blockMgr), _key(key) {}

void BaseProp::Init() {
    BounceEntity::Init();
    if (auto sheet = framework::V::SheetData<framework::BlockSheetData>())
        _rowData = sheet->GetRowData(_key, true);
    if (!_rowData) return;
    LoadGameObject(_rowData->resPath, false);
    _propExist = _rowData->deadLine > 0 ? _rowData->deadLine : 99;
}

void BaseProp::InitGameObject() {
    BounceEntity::InitGameObject();
    if (engine::GameObject* model = asyncGameObject()) model->SetLayerRecursively(MyDefine::LayerBallProp);
    if (engine::SpriteRenderer* sprite = spriteRenderer()) _normalSize = sprite->transform().localScale();
    AttachTriggerRelay(MyDefine::LayerBallProp, [this](engine::Collider2D* other) { OnTouch(other); });
}

void BaseProp::UpdateRowState() {
    if (_propExist <= 0 || _isTouch) DoDestroy();
}

void BaseProp::OnTouch(engine::Collider2D* other) {
    if (other && other->gameObject() && other->gameObject()->layer() == MyDefine::LayerFailCheck) DoDestroy();
}

void BaseProp::DoUpdate() { BounceEntity::DoUpdate(); }

void BaseProp::DoDestroy() {
    if (!isDestroyed()) DetachRelays();
    BounceEntity::DoDestroy();
}
