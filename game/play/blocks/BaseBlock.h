/*
 * Defines the numbered block with its label and floating score text, and stamps out the concrete
 * block classes with two macros. Damage reaches a block through OnHit or straight through
 * setNumber, and setNumber calls the virtual death method. The concrete classes differ in type
 * code, sheet key and label offset, while booms also override the death to crash their
 * surroundings. A block shares ownership of its row data and label but only borrows its manager
 * and the asset module.
 */
#pragma once
#include <memory>

#include "engine/render/Renderer.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VPoolUIComponent.h"
#include "framework/ui_data/VUIView.h"
#include "game/play/BounceEntity.h"
#include "game/play/MyDefine.h"

class BaseBlockMgr;
class MDataAssetModule;

// Widgets of a block's number label.
class MBlockInfoCompView : public framework::VUIView {
    ENGINE_TYPE(MBlockInfoCompView, framework::VUIView)
  public:
    engine::TextRenderer* num_text() const { return GetField<engine::TextRenderer>("num_text"); }
    static void RegisterComponent();
};

// A block's number label: a pooled world text under the block.
class BlockUIComponent : public framework::VPoolUIComponent {
    ENGINE_TYPE(BlockUIComponent, framework::VPoolUIComponent)
  public:
    static constexpr const char* TEMPLATE = "block_info_component";
    BlockUIComponent(engine::Transform* parent, int number);
    // Null when neither the view nor the children hold a text, so callers must test it.
    engine::TextRenderer* num_text() const;
    void SetNumber(int number);
    void SetLocalPosition(engine::Vec2 offset);

  private:
    // Found once: a hit changes the number many times a second.
    mutable engine::Ref<engine::TextRenderer> _text;
};

// A numbered block: shows its number, loses one per ball contact, pulses, takes its colour
// from its number and dies once at zero.
class BaseBlock : public BounceEntity {
    ENGINE_TYPE(BaseBlock, BounceEntity)
  public:
    BaseBlock(int number, int row, int column, int entityType, BaseBlockMgr* blockMgr, GameScene* scene,
              int key);

    int number() const { return _number; }
    // May destroy the block before it returns, and with a boom other blocks too. Callers that go
    // on using the block should hold a shared pointer and check isDestroyed.
    void setNumber(int value);
    const std::shared_ptr<framework::BlockRowData>& rowData() const { return _rowData; }
    // Null before Init and again after DoDestroy.
    BlockUIComponent* uiInfo() const { return _uiInfo.get(); }
    int entityType() const { return _entityType; }
    int blockKey() const { return _key; }
    int scaleCount() const { return _scaleCount; }
    // True while the count is above minNum, which includes the frames after the sprite is back at
    // normal size.
    bool isPulsing() const;

    // Ball contact.
    virtual void OnHit(const engine::Collision2D& collision);
    // Called by setNumber at zero or below. An override has to reach the base version, which
    // scores and destroys the block.
    virtual void Deal2DeadAndCalScore();
    void ShowNormalDeadEffect();
    void UpdateBlockColor();

    void DoUpdate() override;
    void DoDestroy() override;

  protected:
    void Init() override;
    void InitGameObject() override;
    // Before Init this only stores the offset; Init applies it once the label exists.
    void SetLabelOffset(engine::Vec2 offset);
    // Effect at the block, handed to the owning scene.
    void ShowEffect(int key);

    // Set by the constructor and setNumber. DoDestroy writes 0 directly, so destroying a block
    // does not start its scored death.
    int _number;
    // Null when the sheet has no row for _key.
    std::shared_ptr<framework::BlockRowData> _rowData;
    std::shared_ptr<BlockUIComponent> _uiInfo;
    // Stays zero when no sprite was found; the pulse and DoDestroy then leave the scale alone
    // instead of shrinking the sprite to nothing.
    engine::Vec3 _normalSize{};
    int _entityType;
    // Not owned and may be null; the block then dies without scoring and a boom crashes nothing.
    BaseBlockMgr* _blockMgr;
    // Taken from a shared pointer in Init without keeping a share, so the module has to outlive
    // the block.
    MDataAssetModule* mDataAssetModule = nullptr;
    // Starts between minNum and maxNum, so a new block spends two updates counting from -1 to -3.
    // A hit in that time lowers the number but starts no pulse.
    int _scaleCount = -1;
    int minNum = -3;
    int maxNum = 3;
    int _key;
    engine::Vec2 _labelOffset{};
};

// TYPE is the code handed on as entityType and KEY picks the sheet row. The offset is assigned in
// the constructor body because the label is not made until Init.
#define BOUNCE_BLOCK_CLASS(Name, Code, Key, OffX, OffY)                            \
    class Name : public BaseBlock {                                                \
        ENGINE_TYPE(Name, BaseBlock)                                               \
      public:                                                                      \
        static constexpr int TYPE = Code;                                          \
        static constexpr int KEY = Key;                                            \
        Name(int number, int row, int column, BaseBlockMgr* mgr, GameScene* scene) \
            : BaseBlock(number, row, column, Code, mgr, scene, Key) {              \
            _labelOffset = {OffX, OffY};                                           \
        }                                                                          \
    };

// Triangles shift their label by 0.2 on both axes to keep it off the centre: TriangleBL uses
// (-0.2, -0.2), so left and down. The keys do not follow the order of this list, as TriangleTR has
// 10007 and TriangleTL 10006.
BOUNCE_BLOCK_CLASS(SquareBlock, MyDefine::SquareBlock, 10001, 0.f, 0.f)
BOUNCE_BLOCK_CLASS(TriangleBL, MyDefine::TriangleBlockBL, 10004, -0.2f, -0.2f)
BOUNCE_BLOCK_CLASS(TriangleBR, MyDefine::TriangleBlockBR, 10005, 0.2f, -0.2f)
BOUNCE_BLOCK_CLASS(TriangleTR, MyDefine::TriangleBlockTR, 10007, 0.2f, 0.2f)
BOUNCE_BLOCK_CLASS(TriangleTL, MyDefine::TriangleBlockTL, 10006, -0.2f, 0.2f)
#undef BOUNCE_BLOCK_CLASS

// Boom blocks crash an area around them when they die, so booms chain.
#define BOUNCE_BOOM_CLASS(Name, Code, Key)                                         \
    class Name : public BaseBlock {                                                \
        ENGINE_TYPE(Name, BaseBlock)                                               \
      public:                                                                      \
        static constexpr int TYPE = Code;                                          \
        static constexpr int KEY = Key;                                            \
        Name(int number, int row, int column, BaseBlockMgr* mgr, GameScene* scene) \
            : BaseBlock(number, row, column, Code, mgr, scene, Key) {}             \
        void Deal2DeadAndCalScore() override;                                      \
                                                                                   \
      private:                                                                     \
        void CrashArea();                                                          \
    };

BOUNCE_BOOM_CLASS(ColumnBoomBlock, MyDefine::ColumnBoomBlock, 10017)
BOUNCE_BOOM_CLASS(DoubleBoomBlock, MyDefine::DoubleBoomBlock, 10019)
BOUNCE_BOOM_CLASS(RoundBoomBlock, MyDefine::RoundBoomBlock, 10020)
BOUNCE_BOOM_CLASS(RowBoomBlock, MyDefine::RowBoomBlock, 10018)
#undef BOUNCE_BOOM_CLASS

// Widgets of a floating score label.
class MScoreCompView : public framework::VUIView {
    ENGINE_TYPE(MScoreCompView, framework::VUIView)
  public:
    engine::TextRenderer* score_text() const { return GetField<engine::TextRenderer>("score_text"); }
    static void RegisterComponent();
};

// "+points" floating up from a crashed block, then back to its pool.
class BlockScoreComponent : public framework::VPoolUIComponent {
    ENGINE_TYPE(BlockScoreComponent, framework::VPoolUIComponent)
  public:
    static constexpr const char* TEMPLATE = "score_component";
    // position is a world position, even when a parent is given.
    BlockScoreComponent(engine::Transform* parent, engine::Vec3 position, int score);
    void DoUpdate() override;
    engine::TextRenderer* score_text() const;

  private:
    // Fixed at construction, so the text does not follow a block or parent that moves later.
    engine::Vec3 _aimPos{};
};
