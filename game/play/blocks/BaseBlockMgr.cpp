/*
 * Keeps the blocks and props of a grid, damages them by row, column or area, and lowers the whole
 * grid between turns. Entities are children of one parent object and keep their row for life;
 * moving down shifts the parent and raises _parentDownCounter, so a block's height is its row
 * minus that counter. A death marks an entity destroyed but leaves it in its list until the next
 * update pass prunes it, which lets booms chain while a list is being walked. The update passes
 * drive the entities, and DoUpdate also advances the row move.
 */
#include "game/play/blocks/BaseBlockMgr.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Random.h"
#include "engine/runtime/Time.h"
#include "framework/core/VLogSwitch.h"
#include "game/data/MM.h"
#include "game/play/BlockMgrEventProxy.h"
#include "game/play/GamingScene.h"
#include "game/play/MyDefine.h"
#include "game/play/blocks/BaseBlock.h"
#include "game/play/blocks/BounceFactory.h"
#include "game/play/props/BaseProp.h"

namespace {
// The count is lowered before it is tested, so 15 calls wait and the 16th starts the drop.
constexpr int MOVE_WAIT_FRAMES = 15;
// Speeds are multiplied by the frame time to give the share of the remaining way covered in a
// frame. At 1/60 s the drop covers a third and the settling a quarter.
constexpr float DROP_SPEED = 20.f;
constexpr float SETTLE_SPEED = 15.f;
// A step by shares only comes closer and closer, so within this distance the parent is put exactly
// on its target.
constexpr float ARRIVED = 0.01f;

float Distance(engine::Vec3 a, engine::Vec3 b) {
    const engine::Vec3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
engine::Vec3 Lerp(engine::Vec3 a, engine::Vec3 b, float t) {
    // A long frame can push the share above 1, for example 20 * 0.1 = 2. Clamping makes it land on
    // the target instead of flying past.
    t = std::clamp(t, 0.f, 1.f);
    return a + (b - a) * t;
}
template <class T>
bool Live(const std::shared_ptr<T>& e) {
    return e && !e->isDestroyed();
}
}  // namespace

BaseBlockMgr::BaseBlockMgr(engine::Transform* parent, GamingScene* scene, int key, BlockMgrType type,
                           BlockMgrEventProxy* eventProxy)
    : _blockMgrType(type), _eventProxy(eventProxy), _key(key), _gamingScene(scene) {
    // Grid measures are shared per manager type through the data module: the first manager of a
    // type works them out and stores them, and later ones reuse them without reading the scene
    // row.
    auto data = MM::MDataAssetModule();
    if (data && data->Try2GetAttrInDic(type, mgrAttr)) {
        framework::LogInfo("享元成功");
    } else {
        framework::LogInfo("享元失败");
        const auto& row = scene ? scene->sceneRowData() : nullptr;
        mgrAttr.BlockSize = row ? row->blockSize : engine::Vec2{1, 1};
        mgrAttr.GridColumn = row ? row->maxContentColumn : 9;
        mgrAttr.GridRow = row ? row->maxContentRow : 11;
        const float offsetY = scene ? scene->offsetY() : 0.f;
        // Centres the grid on x = 0 and on offsetY. With the defaults of 9 columns, 11 rows and
        // blocks of 1 by 1, the parent sits at x = -4 and y = offsetY - 5, so column 4, row 5
        // falls on the centre.
        mgrAttr.ParentDefaultPos = {
            -(mgrAttr.BlockSize.x * static_cast<float>(mgrAttr.GridColumn - 1)) * 0.5f,
            offsetY - mgrAttr.BlockSize.y * static_cast<float>(mgrAttr.GridRow - 1) * 0.5f, 0};
        if (data) data->AddBlockMgrAttrInDic(type, mgrAttr);
    }
    _blockParent = engine::GameObject::Create("砖块们的爸爸");
    if (parent) _blockParent->transform().SetParent(parent, false);
    _blockParent->transform().setPosition(mgrAttr.ParentDefaultPos);
}

BaseBlockMgr::~BaseBlockMgr() = default;

// Null once the parent object is gone, whether destroyed here or from outside, so callers test it.
engine::Transform* BaseBlockMgr::blockParent() const {
    return _blockParent && !_blockParent->isDestroyed() ? &_blockParent->transform() : nullptr;
}

// The pointers are borrowed from the list; do not keep them past the next update pass, which may
// prune their blocks.
std::vector<BaseBlock*> BaseBlockMgr::LiveBlocks() const {
    std::vector<BaseBlock*> out;
    for (const auto& b : _allBlocksEntityList)
        if (Live(b)) out.push_back(b.get());
    return out;
}

// Type 0 is an empty cell. A number of zero or less asks for a prop, a positive one for a block.
// The scene parameter is ignored in favour of the manager's own scene. Nothing checks whether the
// cell is already taken.
void BaseBlockMgr::CreateEntityByInfo(int type, int number, int row, int column, GameScene*) {
    if (type == 0) return;
    std::shared_ptr<BounceEntity> entity;
    if (number <= 0) {
        auto prop = BounceFactory::CreateBasePropByType(type, row, column, this, _gamingScene);
        if (prop) _allPropsEntityList.push_back(prop);
        entity = prop;
    } else {
        auto block = BounceFactory::CreateBaseBlockByType(type, number, row, column, this, _gamingScene);
        if (block) _allBlocksEntityList.push_back(block);
        entity = block;
    }
    if (!entity) return;
    if (engine::Transform* t = entity->transform()) {
        t->SetParent(blockParent(), false);
        t->setLocalPosition({static_cast<float>(column) * mgrAttr.BlockSize.x,
                             static_cast<float>(row) * mgrAttr.BlockSize.y, 0});
    }
}

// True for an empty list as well. Props do not count, so a field with only props left is cleared.
bool BaseBlockMgr::IsAllBlockCrashed() const {
    return std::none_of(_allBlocksEntityList.begin(), _allBlocksEntityList.end(), Live<BaseBlock>);
}

// Looks for a live block at height 1. With the counter at 3 that is row 4.
bool BaseBlockMgr::IsBlocksWarningTips() const {
    for (const auto& b : _allBlocksEntityList)
        if (Live(b) && b->row() == _parentDownCounter + 1) return true;
    return false;
}

// During a move the counter is not yet raised, so the lines under way are subtracted here. With
// the counter at 3, row 3 gives 0 and false at rest, but -1 and true during a move of one line.
bool BaseBlockMgr::SettlesOnFailLine(int row) const {
    const int line = row - _parentDownCounter - (isMoving() ? _moveAnimLine : 0);
    return line < 0;
}

// Visits by index: a boom's death inside the walk may append new entries but never removes any.
#define FOR_LIVE_BLOCKS(b)                                      \
    for (size_t i_ = 0; i_ < _allBlocksEntityList.size(); ++i_) \
        if (std::shared_ptr<BaseBlock> b = _allBlocksEntityList[i_]; Live(b))

namespace {
// With isCrashed the damage is ignored and the block goes straight to zero. setNumber runs the
// death at once, including any boom chain, before the walk continues.
void Damage(BaseBlock& b, int damage, bool isCrashed) { b.setNumber(isCrashed ? 0 : b.number() - damage); }
}  // namespace

// A boom met here calls these methods again from inside the walk. That ends because destroyed
// blocks are skipped, so no block dies twice. The walk copies each shared pointer, which keeps the
// block valid even if an append reallocates the list.
void BaseBlockMgr::HitBlocksByRow(int row, int damage, bool isCrashed) {
    FOR_LIVE_BLOCKS(b) if (b->row() == row) Damage(*b, damage, isCrashed);
}

void BaseBlockMgr::HitBlocksByColumn(int column, int damage, bool isCrashed) {
    FOR_LIVE_BLOCKS(b) if (b->column() == column) Damage(*b, damage, isCrashed);
}

void BaseBlockMgr::HitBlocksByColumn(int column, int minRow, int maxRow, int damage, bool isCrashed) {
    // The two rows may come in either order, and both ends are included.
    const int lo = std::min(minRow, maxRow), hi = std::max(minRow, maxRow);
    FOR_LIVE_BLOCKS(b)
    if (b->column() == column && b->row() >= lo && b->row() <= hi) Damage(*b, damage, isCrashed);
}

void BaseBlockMgr::HitBlocksSmallerRow(int row, int damage, bool isCrashed) {
    FOR_LIVE_BLOCKS(b) if (b->row() <= row) Damage(*b, damage, isCrashed);
}

void BaseBlockMgr::MakeEffect(int key, engine::Vec3 position) {
    auto effect = framework::VGameObject::Create<framework::VEffect>(key, true);
    if (engine::Transform* t = effect->transform()) t->setPosition(position);
    if (_gamingScene) _gamingScene->AddEffect(effect);
}

// The effect needs a world position: with blocks 1 wide and the parent at x = -4, column 2 gives
// -2. It is shown even when the column holds no block.
void BaseBlockMgr::DestroyBlocksByColumn(int column) {
    const float parentX = blockParent() ? blockParent()->position().x : 0.f;
    MakeEffect(MyDefine::COLUMNBOOM_EFFECT,
               {static_cast<float>(column) * mgrAttr.BlockSize.x + parentX, 0, 0});
    HitBlocksByColumn(column, 0, true);
}

void BaseBlockMgr::DestroyHalfBlocks() {
    // Only live blocks are counted and picked; destroyed ones wait in the list for pruning.
    std::vector<std::shared_ptr<BaseBlock>> live;
    for (const auto& b : _allBlocksEntityList)
        if (Live(b)) live.push_back(b);
    std::vector<size_t> order;
    // Builds a random order by inserting each index at a random place in the list so far.
    for (size_t i = 0; i < live.size(); ++i)
        order.insert(order.begin() + engine::Random::Range(0, static_cast<int>(order.size())), i);
    // The half is rounded down: 5 blocks give 2 picks, a single block gives none. Each pick is
    // checked again because a boom among the earlier ones may have killed it, so more than half
    // can fall.
    for (size_t k = 0; k < live.size() / 2; ++k)
        if (Live(live[order[k]])) live[order[k]]->setNumber(0);
}

bool BaseBlockMgr::ChangeBlocksToBoomBlock() {
    static constexpr int BOOM_CODES[] = {MyDefine::DoubleBoomBlock, MyDefine::RowBoomBlock,
                                         MyDefine::ColumnBoomBlock};
    std::vector<std::shared_ptr<BaseBlock>> live;
    for (const auto& b : _allBlocksEntityList)
        if (Live(b)) live.push_back(b);
    const int n = static_cast<int>(live.size());
    if (n < 1) return false;
    std::vector<std::shared_ptr<BaseBlock>> chosen;
    // One or two blocks are all taken. From three on, three different ones are drawn, and repeats
    // are drawn again; that loop needs at least three candidates to end.
    if (n <= 2) {
        chosen = live;
    } else {
        std::vector<int> picks;
        while (picks.size() < 3) {
            const int i = engine::Random::Range(0, n - 1);
            if (std::find(picks.begin(), picks.end(), i) == picks.end()) picks.push_back(i);
        }
        for (int i : picks) chosen.push_back(live[static_cast<size_t>(i)]);
    }
    // The effects come first, while the chosen blocks are still live and can give their positions.
    for (const auto& b : chosen) MakeEffect(MyDefine::CHANGEBLOCKPROP_EFFECT, b->position());
    for (size_t j = 0; j < chosen.size(); ++j) {
        const int row = chosen[j]->row(), column = chosen[j]->column();
        // Destroyed directly, so the replaced block gives no score. Its cell gets a boom with
        // number 1, which the next hit sets off. The first pick becomes a double boom, the second
        // a row boom, the third a column boom.
        chosen[j]->DoDestroy();
        CreateEntityByInfo(BOOM_CODES[j], 1, row, column, _gamingScene);
    }
    return true;
}

// The flag is needed because 0 is a real row and cannot stand for nothing found.
void BaseBlockMgr::CrashLowestRowBlock(int count) {
    int lowest = 0;
    bool any = false;
    for (const auto& b : _allBlocksEntityList)
        if (Live(b) && (!any || b->row() < lowest)) {
            lowest = b->row();
            any = true;
        }
    if (!any) return;
    if (count > 1) {
        // Takes count rows from the lowest up, empty ones included: lowest 2 and count 3 crash
        // rows 2, 3 and 4. Unlike the single row below, this shows no row effect.
        HitBlocksSmallerRow(lowest + count - 1, 1, true);
        return;
    }
    const float parentY = blockParent() ? blockParent()->position().y : 0.f;
    MakeEffect(MyDefine::ROWBOOM_EFFECT, {0, static_cast<float>(lowest) * mgrAttr.BlockSize.y + parentY, 0});
    HitBlocksByRow(lowest, 0, true);
}

void BaseBlockMgr::MoveBlocksDownOneLine(int animLine) {
    _moveAnimLine = animLine;
    if (_needToMoveDown || _needToMoveCenter || !blockParent()) return;
    // The drop goes a third of the distance too far and then settles back. With blocks 1 high, one
    // line and the parent at y = -5, the drop aims for about -6.33 and the settling for -6.
    _moveCenterPos =
        blockParent()->position() + engine::Vec3(0, -static_cast<float>(animLine) * mgrAttr.BlockSize.y, 0);
    _moveDownPos =
        _moveCenterPos + engine::Vec3(0, -static_cast<float>(animLine) * mgrAttr.BlockSize.y / 3.f, 0);
    _needToMoveDown = true;
    _moveCountDown = MOVE_WAIT_FRAMES;
}

// Cancels the move but leaves the parent where it is and the counter unchanged.
void BaseBlockMgr::ResetBlocksParentTF() {
    _needToMoveDown = _needToMoveCenter = false;
    _moveCenterPos = _moveDownPos = {};
}

// Counts from the default position, not the present one, so repeated calls do not add up. It does
// not touch _parentDownCounter.
void BaseBlockMgr::PlaceParentAt(int downCount) {
    if (engine::Transform* t = blockParent())
        t->setPosition(mgrAttr.ParentDefaultPos +
                       engine::Vec3(0, -static_cast<float>(downCount) * mgrAttr.BlockSize.y, 0));
}

void BaseBlockMgr::RunRowMove() {
    engine::Transform* t = blockParent();
    if (!t) return;
    const float dt = engine::Time::deltaTime();
    if (_needToMoveDown) {
        if (--_moveCountDown >= 0) return;
        t->setPosition(Lerp(t->position(), _moveDownPos, DROP_SPEED * dt));
        if (Distance(t->position(), _moveDownPos) < ARRIVED) {
            t->setPosition(_moveDownPos);
            _needToMoveDown = false;
            _needToMoveCenter = true;
        }
    }
    // Not an else branch: settling starts in the same frame in which the drop arrives.
    if (_needToMoveCenter) {
        t->setPosition(Lerp(t->position(), _moveCenterPos, SETTLE_SPEED * dt));
        if (Distance(t->position(), _moveCenterPos) < ARRIVED) {
            t->setPosition(_moveCenterPos);
            // Clears the move before the warning can go out, as a new move is refused while either
            // flag is set.
            ResetBlocksParentTF();
            Deal2ParentTFMoved();
        }
    }
}

// Raises the counter before the warning test, which reads it: going from 3 to 4, a live block in
// row 5 now warns.
void BaseBlockMgr::Deal2ParentTFMoved() {
    _parentDownCounter += _moveAnimLine;
    if (IsBlocksWarningTips() && _eventProxy) _eventProxy->NotifyClosedDeadWarning();
    _isReady = true;
}

void BaseBlockMgr::DestoryAllBlocksEntity(bool showEffect) {
    // Walks a copy, so changes to the member list cannot disturb the loop. These deaths give no
    // score, and the entries stay listed until pruned.
    auto blocks = _allBlocksEntityList;
    for (auto& b : blocks) {
        if (!Live(b)) continue;
        if (showEffect) b->ShowNormalDeadEffect();
        b->DoDestroy();
    }
}

void BaseBlockMgr::DestoryAllPropsEntity(bool showEffect) {
    auto props = _allPropsEntityList;
    for (auto& p : props) {
        if (!Live(p)) continue;
        if (showEffect) p->ShowNormalDeadEffect();
        p->DoDestroy();
    }
}

// Blocks are searched before props, and destroyed entities are never returned.
BounceEntity* BaseBlockMgr::FindEntityByTransform(const engine::Transform* childTf) const {
    for (const auto& b : _allBlocksEntityList)
        if (Live(b) && b->OwnsTransform(childTf)) return b.get();
    for (const auto& p : _allPropsEntityList)
        if (Live(p) && p->OwnsTransform(childTf)) return p.get();
    return nullptr;
}

// The collider may sit on a child object, so this climbs the parents until one belongs to a block.
// A null transform gives null.
BaseBlock* BaseBlockMgr::BlockOfCollider(const engine::Transform* t) const {
    for (; t; t = t->parent())
        if (auto* block = GetEntityByTransform<BaseBlock>(t)) return block;
    return nullptr;
}

// After an erase the index stays, because the next entry has moved into its place. The copied
// pointer keeps the entity alive during its own call; one that dies there is removed by a later
// pass. Entries appended during the pass are still visited in it.
template <class List>
static void DriveList(List& list, void (framework::VLogic::*pass)()) {
    for (size_t i = 0; i < list.size();) {
        auto e = list[i];
        if (!Live(e)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ((*e).*pass)();
        ++i;
    }
}

void BaseBlockMgr::PruneAndDrive(void (framework::VLogic::*pass)()) {
    DriveList(_allBlocksEntityList, pass);
    DriveList(_allPropsEntityList, pass);
}

void BaseBlockMgr::DoUpdate() {
    framework::VLogic::DoUpdate();
    PruneAndDrive(&framework::VLogic::DoUpdate);
    // Runs after the entities, so they update against the parent position of the previous frame.
    RunRowMove();
}

void BaseBlockMgr::DoFixedUpdate() {
    framework::VLogic::DoFixedUpdate();
    PruneAndDrive(&framework::VLogic::DoFixedUpdate);
}

void BaseBlockMgr::DoLateUpdate() {
    framework::VLogic::DoLateUpdate();
    PruneAndDrive(&framework::VLogic::DoLateUpdate);
}

void BaseBlockMgr::DoDestroy() {
    if (!isDestroyed()) {
        // The entities go before their parent object, so each can still release its own things
        // while its transform exists. The base call below is made on repeated calls too.
        DestoryAllBlocksEntity(false);
        DestoryAllPropsEntity(false);
        _allBlocksEntityList.clear();
        _allPropsEntityList.clear();
        ResetBlocksParentTF();
        if (_blockParent) engine::World::DestroyImmediate(_blockParent.get());
        _blockParent.reset();
    }
    framework::VLogic::DoDestroy();
}
