/*
 * Runs a block from loading to death. Init loads the model named by the sheet row and hangs the
 * number label under it. Ball contacts then arrive at OnHit through the collision relay and go on
 * to setNumber, which redraws label and colour and starts the death at zero or below. Death shows
 * effects and reports the score first and destroys the block last, since effects are refused once
 * it is destroyed. A boom then crashes its area through the manager, which leads back into
 * setNumber of the blocks it reaches.
 */
#include "game/play/blocks/BaseBlock.h"

#include <string>

#include "framework/core/V.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VAudioModule.h"
#include "framework/ui_data/VSheetDataPool.h"
#include "game/data/MDataAssetModule.h"
#include "game/data/MM.h"
#include "game/data/MTaskModule.h"
#include "game/play/GameScene.h"
#include "game/play/blocks/BaseBlockMgr.h"

namespace {
constexpr float PULSE_SCALE = 1.05f;
constexpr float LABEL_Z = -0.5f;

// Key 0 means no sound, so table rows may leave an audio column at 0.
void PlaySound(int key) {
    if (key == 0) return;
    if (auto audio = framework::V::AudioModule()) audio->Play(key);
}
}  // namespace

void MBlockInfoCompView::RegisterComponent() { RegisterViewType<MBlockInfoCompView>("MBlockInfoCompView"); }
void MScoreCompView::RegisterComponent() { RegisterViewType<MScoreCompView>("MScoreCompView"); }

BlockUIComponent::BlockUIComponent(engine::Transform* parent, int number)
    : framework::VPoolUIComponent(TEMPLATE, parent) {
    if (engine::GameObject* go = gameobject()) {
        if (parent) go->transform().SetParent(parent, false);
        go->transform().setLocalPosition({0, 0, LABEL_Z});
    }
    SetNumber(number);
}

// The registered view is asked first, and a search through the children is used when there is no
// view. A null result is not remembered in effect: the next call finds no live text and searches
// again.
engine::TextRenderer* BlockUIComponent::num_text() const {
    // The label object is set once and the text lives under it, so a live text found before
    // is still the answer.
    if (engine::TextRenderer* text = _text.get()) return text;
    engine::TextRenderer* text = nullptr;
    if (auto* view = GetView<MBlockInfoCompView>())
        text = view->num_text();
    else if (engine::GameObject* go = gameobject())
        text = go->GetComponentInChildren<engine::TextRenderer>(true);
    _text = engine::Ref<engine::TextRenderer>(text);
    return text;
}

void BlockUIComponent::SetNumber(int number) {
    if (engine::TextRenderer* text = num_text()) text->text = std::to_string(number);
}

void BlockUIComponent::SetLocalPosition(engine::Vec2 offset) {
    if (engine::GameObject* go = gameobject())
        go->transform().setLocalPosition({offset.x, offset.y, LABEL_Z});
}

// Only stores its arguments. Model, label and row data stay null until Init, so the methods below
// test for them.
BaseBlock::BaseBlock(int number, int row, int column, int entityType, BaseBlockMgr* blockMgr,
                     GameScene* scene, int key)
    : BounceEntity(row, column, scene),
      _number(number),
      _entityType(entityType),
      _blockMgr(blockMgr),
      _key(key) {}

// The model is loaded before the label is made, because the label is parented to the block's
// transform. A key without a sheet row leaves the block without a model and without row sounds or
// effects. The label offset was set before any label existed, so it is applied here.
void BaseBlock::Init() {
    BounceEntity::Init();
    if (auto sheet = framework::V::SheetData<framework::BlockSheetData>())
        _rowData = sheet->GetRowData(_key, true);
    if (_rowData) LoadGameObject(_rowData->resPath, false);
    if (auto data = MM::MDataAssetModule()) mDataAssetModule = data.get();
    _uiInfo = std::make_shared<BlockUIComponent>(transform(), _number);
    SetLabelOffset(_labelOffset);
}

void BaseBlock::SetLabelOffset(engine::Vec2 offset) {
    _labelOffset = offset;
    if (_uiInfo) _uiInfo->SetLocalPosition(offset);
}

// The sprite's scale is recorded here, before any pulse, and both the pulse and DoDestroy return
// to it. The relay's lambda holds a bare this pointer, which is why DoDestroy detaches the relays.
void BaseBlock::InitGameObject() {
    BounceEntity::InitGameObject();
    if (engine::SpriteRenderer* sprite = spriteRenderer()) {
        UpdateBlockColor();
        _normalSize = sprite->transform().localScale();
    }
    AttachCollisionRelay(MyDefine::LayerBlock, [this](const engine::Collision2D& c) { OnHit(c); });
}

bool BaseBlock::isPulsing() const { return _scaleCount > minNum; }

// Without a manager the block's own number is passed as the highest one too.
void BaseBlock::UpdateBlockColor() {
    engine::SpriteRenderer* sprite = spriteRenderer();
    if (!sprite || !mDataAssetModule) return;
    sprite->color = mDataAssetModule->GetColor(_number, _blockMgr ? _blockMgr->presentHighestNum() : _number);
}

// The one way into death by damage. Negative values are accepted: a block at 1 that takes 2
// arrives here with -1 and dies just as at 0. The isDestroyed test keeps a late call from scoring
// the block twice.
void BaseBlock::setNumber(int value) {
    _number = value;
    if (_uiInfo) _uiInfo->SetNumber(value);
    UpdateBlockColor();
    if (_number <= 0 && !isDestroyed()) Deal2DeadAndCalScore();
}

void BaseBlock::OnHit(const engine::Collision2D&) {
    if (isDestroyed()) return;
    if (_rowData) PlaySound(_rowData->hitaudio);
    setNumber(_number - 1);
    // A pulse already running is not restarted, so rapid hits cannot hold the block at its
    // enlarged size. The number still drops with each hit.
    if (_scaleCount <= minNum) _scaleCount = maxNum;
}

// Counts frames, not seconds. After a hit the count starts at 3: the frames that bring it to 2, 1
// and 0 show the sprite at 1.05 times its size, those at -1, -2 and -3 show it at normal size. At
// -3 the block rests and the next hit may pulse again.
void BaseBlock::DoUpdate() {
    BounceEntity::DoUpdate();
    engine::SpriteRenderer* sprite = spriteRenderer();
    if (_scaleCount <= minNum || !sprite) return;
    --_scaleCount;
    const bool sized = _normalSize.x != 0 || _normalSize.y != 0;
    if (sized) sprite->transform().setLocalScale(_normalSize * PULSE_SCALE);
    if (_scaleCount < 0) {
        if (sized) sprite->transform().setLocalScale(_normalSize);
        if (_scaleCount < minNum) _scaleCount = minNum;
    }
}

// Must run before DoDestroy, as a destroyed block shows nothing. The effect goes to the scene, so
// it outlives the block.
void BaseBlock::ShowEffect(int key) {
    if (key == 0 || isDestroyed()) return;
    auto effect = framework::VGameObject::Create<framework::VEffect>(key, true);
    if (engine::Transform* t = effect->transform()) t->setPosition(position());
    if (_ownerScene) _ownerScene->AddEffect(effect);
}

void BaseBlock::ShowNormalDeadEffect() {
    if (isDestroyed()) return;
    ShowEffect(_rowData ? _rowData->hiteffect : 0);
    PlaySound(MyDefine::BLOCKDIE_AUDIO);
}

// The order matters: the effect and the score need the live block and its position, so DoDestroy
// comes last. The score call gets 10 whatever number the block started with.
void BaseBlock::Deal2DeadAndCalScore() {
    ShowNormalDeadEffect();
    if (_blockMgr) _blockMgr->CalculateCrashedScore(10, position(), false);
    if (auto tasks = MM::MTaskModule())
        if (auto task = tasks->GetTask<MBreakBlockTask>()) task->AddTaskProcess(1);
    DoDestroy();
}

// The guarded part runs once, while the base is called on each call. Calling this directly removes
// a block with no score, effect or task progress.
void BaseBlock::DoDestroy() {
    if (!isDestroyed()) {
        _number = 0;
        _scaleCount = maxNum;
        if (_uiInfo) _uiInfo->DoDestroy();
        _uiInfo.reset();
        // The block may die in the middle of a pulse, so the sprite gets its normal scale back
        // while it can still be reached.
        if (engine::SpriteRenderer* sprite = spriteRenderer())
            if (_normalSize.x != 0 || _normalSize.y != 0) sprite->transform().setLocalScale(_normalSize);
        DetachRelays();
    }
    BounceEntity::DoDestroy();
}

// A boom's own effects and sound, then the plain death, then its area: the boom is already
// destroyed when the area is crashed, so it never counts twice and booms inside chain on.
#define BOOM_DEATH(Name, ...)                          \
    void Name::Deal2DeadAndCalScore() {                \
        if (isDestroyed()) return;                     \
        for (int key : {__VA_ARGS__}) ShowEffect(key); \
        PlaySound(MyDefine::BOOMBLOCK_AUDIO);          \
        BaseBlock::Deal2DeadAndCalScore();             \
        CrashArea();                                   \
    }

// The damage argument is 0 because the true flag sets the number to zero regardless.
void ColumnBoomBlock::CrashArea() {
    if (_blockMgr) _blockMgr->HitBlocksByColumn(_column, 0, true);
}
void RowBoomBlock::CrashArea() {
    if (_blockMgr) _blockMgr->HitBlocksByRow(_row, 0, true);
}
// Blocks killed by the row pass are already destroyed when the column pass comes, so it skips
// them.
void DoubleBoomBlock::CrashArea() {
    if (!_blockMgr) return;
    _blockMgr->HitBlocksByRow(_row, 0, true);
    _blockMgr->HitBlocksByColumn(_column, 0, true);
}
// Crashes the 3 by 3 square around the boom: at row 4, column 2 it covers columns 1 to 3 and rows
// 3 to 5. Columns past the edge of the grid match no block, so no bounds check is needed.
void RoundBoomBlock::CrashArea() {
    if (!_blockMgr) return;
    for (int c = _column - 1; c <= _column + 1; ++c)
        _blockMgr->HitBlocksByColumn(c, _row - 1, _row + 1, 0, true);
}

// The keys after the class name are the effects shown first. CrashArea runs on an already
// destroyed object and still reads its row and column, so the object must stay in memory; the
// manager keeps it listed until its next pruning pass.
BOOM_DEATH(ColumnBoomBlock, MyDefine::COLUMNBOOM_EFFECT)
BOOM_DEATH(RowBoomBlock, MyDefine::ROWBOOM_EFFECT)
BOOM_DEATH(DoubleBoomBlock, MyDefine::COLUMNBOOM_EFFECT, MyDefine::ROWBOOM_EFFECT)
BOOM_DEATH(RoundBoomBlock, MyDefine::ROUNDBOOM_EFFECT)
#undef BOOM_DEATH

BlockScoreComponent::BlockScoreComponent(engine::Transform* parent, engine::Vec3 position, int score)
    : framework::VPoolUIComponent(TEMPLATE, parent) {
    if (engine::TextRenderer* text = score_text()) {
        text->text = framework::VTools::Prefixed("+", score);
        text->color.a = 1;
    }
    // Works in world space: the text starts at the given point, moved by -0.5 in z, and heads for
    // a point one unit higher.
    const engine::Vec3 start = position + engine::Vec3(0, 0, LABEL_Z);
    if (engine::GameObject* go = gameobject()) go->transform().setPosition(start);
    _aimPos = start + engine::Vec3(0, 1, 0);
}

engine::TextRenderer* BlockScoreComponent::score_text() const {
    if (auto* view = GetView<MScoreCompView>()) return view->score_text();
    engine::GameObject* go = gameobject();
    return go ? go->GetComponentInChildren<engine::TextRenderer>(true) : nullptr;
}

// Covers a tenth of the remaining distance per frame, so it slows as it rises. From 1 unit the
// rest is 0.9 to the power n, which falls below 0.05 at frame 29. The step ignores frame time, so
// the duration follows the frame rate.
void BlockScoreComponent::DoUpdate() {
    framework::VPoolUIComponent::DoUpdate();
    engine::GameObject* go = gameobject();
    if (!go || isDestroyed()) return;
    engine::Transform& t = go->transform();
    const engine::Vec3 p = t.position();
    const engine::Vec3 next = p + (_aimPos - p) * 0.1f;
    t.setPosition(next);
    const engine::Vec3 d = _aimPos - next;
    if (d.x * d.x + d.y * d.y + d.z * d.z < 0.05f * 0.05f) {
        if (engine::TextRenderer* text = score_text()) text->color.a = 1;
        DoDestroy();
    }
}
