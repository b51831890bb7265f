/*
 * Supplies the shared recycling core with the layout of an ordinary list that scrolls down from
 * the top. The constructor fixes the anchors and the scroll axis and then starts the core;
 * afterwards the overrides size the content, place cells and report which row the current offset
 * has reached. The core's "line" means a row here. Content moves up as the list scrolls, so
 * offsets are positive while cell positions are negative.
 */
#pragma once
#include <string>

#include "framework/ui_data/VEndlessScrollCore.h"

namespace framework {

// Vertical recycling list, first row at the top: rows of `columnCount` items in a scroll view.
template <class T, class M>
class UGUIEndlessScrollV : public VEndlessScrollCore<T, M> {
    using Base = VEndlessScrollCore<T, M>;

  public:
    using typename Base::CreateItemFunc;
    using typename Base::DataList;
    using typename Base::ItemPtr;

    // InitScrollRect has to stay the last step: the anchors and scroll direction are then in
    // place, and virtual calls made from this body reach the overrides below, which they would not
    // do from the base constructor.
    UGUIEndlessScrollV(engine::ScrollRect* scrollRect, float viewLength, int columnCount,
                       engine::Vec2 standSize, VItemPadding padding, DataList dataList, bool isEndless,
                       CreateItemFunc func, bool sortType)
        : Base(scrollRect, viewLength, columnCount, standSize, padding, std::move(dataList), std::move(func),
               sortType) {
        if (engine::RectTransform* content = this->_content.get()) {
            content->setAnchorMin({0, 1});
            content->setAnchorMax({1, 1});
        }
        if (scrollRect) {
            scrollRect->horizontal = false;
            scrollRect->vertical = true;
        }
        this->InitScrollRect(isEndless);
    }

    // Scrolls so that the row of data element `index` is in view.
    void GoToItemPosition(int index) {
        this->StopMotion();
        const int row = index / this->_lineMax;
        // Rows near the start simply show the top. With 5 rows shown, 100 high, row 6 gives y =
        // 400, so two rows remain above the target.
        if (row < this->_showLineCount / 2)
            this->PlaceContent({0, 0});
        else
            this->PlaceContent({0, float(row - 2) * this->_itemSize.y});
        this->OnItemListChange(row);
    }

    // The live item at `row` (from 1) and `column` (from 0).
    bool TryToGetScrollItemByIndex(int row, int column, ItemPtr& result) const {
        return this->TryGetLineItem(row, column, result);
    }

    int columnMax() const { return this->_lineMax; }
    int showRowCount() const { return this->_showLineCount; }
    int itemAllRowCount() const { return this->_itemAllLineCount; }
    int hideRowCount() const { return this->_hideLineCount; }
    engine::Vec2 itemSize() const { return this->_itemSize; }

    engine::Vec2 GetPositionByIndex(int columnIndex, int rowIndex) const {
        return CellPosition(columnIndex, rowIndex);
    }

  protected:
    engine::Vec2 CellPosition(int c, int r) const override {
        const float w = this->_itemSize.x, h = this->_itemSize.y;
        const float half = float(this->_lineMax - 1) / 2.f;
        const bool leftToRight = this->_sortType || r % 2 == 1;
        // Columns are centred on x = 0: three columns 100 wide stand at -100, 0 and 100. Without
        // _sortType, even rows reverse that order, giving a snake layout. Row 1 is at y = -100
        // when rows are 100 high.
        return {leftToRight ? w * (float(c) - half) : w * (half - float(c)), -float(r) * h};
    }
    float AxisCell() const override { return this->_itemSize.y; }
    void SetUpContent() override {
        engine::RectTransform* content = this->_content.get();
        if (!content) return;
        // Bottom padding is part of the scrollable height: 20 rows of 100 with a padding of 30
        // give 2030.
        const float height =
            this->_itemSize.y * float(this->_itemAllLineCount) + float(this->_itemPadding.bottom);
        content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
    }
    void LogDataCount() const override {
        LogInfo("_levelInfoDataList = " + std::to_string(this->itemCount()));
    }
    std::string RefusalMessage() const override {
        // Reads the type's name through TypeOf<T>(), so T has to be a type the engine can
        // describe.
        return std::string(engine::TypeOf<T>()->name) +
               "的_itemAllRowCount 的总数量少于预计数量，不启用无限循环";
    }
    void LogNotEndless() const override { LogInfo("不启用无限循环"); }
    // False means the offset is out of range and index was not written. Inside the range it rounds
    // up: y = 250 with 100 high rows gives 3, and y = 0 gives 0.
    bool ScrollIndex(int& index) const override {
        const float y = this->contentPosition().y;
        if (y < 0 || y > this->contentHeight() - this->viewHeight()) return false;
        index = static_cast<int>(std::ceil(y / this->_itemSize.y));
        return true;
    }
    float AxisSpeed(engine::Vec2 velocity) const override { return velocity.y; }
};

}  // namespace framework
