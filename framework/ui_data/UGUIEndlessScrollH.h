/*
 * Gives the shared recycling core the geometry of a list that scrolls sideways from the left. The
 * constructor pins the content and limits the scroll rect to one axis, then starts the core. From
 * there the overrides translate both ways: ScrollIndex turns the content's offset into a column,
 * and CellPosition turns a column and row into a place. A "line" in the core's terms is a column
 * here.
 */
#pragma once
#include <string>

#include "framework/ui_data/VEndlessScrollCore.h"

namespace framework {

// Horizontal recycling list, first column at the left: columns of `rowCount` items.
template <class T, class M>
class UGUIEndlessScrollH : public VEndlessScrollCore<T, M> {
    using Base = VEndlessScrollCore<T, M>;

  public:
    using typename Base::CreateItemFunc;
    using typename Base::DataList;
    using typename Base::ItemPtr;

    // InitScrollRect runs in this body and not in the base constructor, because only now do
    // virtual calls reach the overrides below. The anchors hold the content to the left edge and
    // stretch it over the parent's height.
    UGUIEndlessScrollH(engine::ScrollRect* scrollRect, float viewLength, int rowCount, engine::Vec2 standSize,
                       VItemPadding padding, DataList dataList, bool isEndless, CreateItemFunc func,
                       bool sortType)
        : Base(scrollRect, viewLength, rowCount, standSize, padding, std::move(dataList), std::move(func),
               sortType) {
        if (engine::RectTransform* content = this->_content.get()) {
            content->setAnchorMin({0, 0});
            content->setAnchorMax({0, 1});
        }
        if (scrollRect) {
            scrollRect->horizontal = true;
            scrollRect->vertical = false;
        }
        this->InitScrollRect(isEndless);
    }

    void GoToItemPosition(int index) {
        this->StopMotion();
        const int line = index / this->_lineMax;
        if (line < this->_showLineCount / 2)
            this->PlaceContent({0, 0});
        else
            this->PlaceContent({-float(line - 2) * this->_itemSize.x, 0});
        this->OnItemListChange(line);
    }

    // The live item at `column` (from 1) and `row` (from 0).
    bool TryToGetScrollItemByIndex(int column, int row, ItemPtr& result) const {
        return this->TryGetLineItem(column, row, result);
    }

    int rowMax() const { return this->_lineMax; }
    int showColumnCount() const { return this->_showLineCount; }
    int itemAllColumnCount() const { return this->_itemAllLineCount; }
    int hideColumnCount() const { return this->_hideLineCount; }
    engine::Vec2 itemSize() const { return this->_itemSize; }

    engine::Vec2 GetPositionByIndex(int rowIndex, int columnIndex) const {
        return CellPosition(rowIndex, columnIndex);
    }

  protected:
    engine::Vec2 CellPosition(int i, int r) const override {
        const float w = this->_itemSize.x, h = this->_itemSize.y;
        const float half = float(this->_lineMax - 1) / 2.f;
        // Without _sortType, even columns run bottom up, giving a snake order. Three rows 100 high
        // sit at 100, 0 and -100 when top down.
        const bool topDown = this->_sortType || r % 2 == 1;
        return {float(r) * w, topDown ? h * (half - float(i)) : h * (float(i) - half)};
    }
    float AxisCell() const override { return this->_itemSize.x; }
    void SetUpContent() override {
        if (engine::RectTransform* content = this->_content.get())
            content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                               this->_itemSize.x * float(this->_itemAllLineCount));
    }
    void LogDataCount() const override {
        engine::Log::Warning("_levelInfoDataList = " + std::to_string(this->itemCount()));
    }
    std::string RefusalMessage() const override {
        return "_itemAllColumnCount 的总数量少于预计数量，不启用无限循环";
    }
    // Leaves index untouched and returns false outside the scroll range; content narrower than the
    // view is always outside. Otherwise it rounds up, so x = -250 with 100 wide cells gives 3.
    bool ScrollIndex(int& index) const override {
        const float x = this->contentPosition().x;
        if (x > 0 || x < -(this->contentWidth() - this->viewWidth())) {
            LogInfo("超出范围了，不变化！");
            return false;
        }
        index = static_cast<int>(std::ceil(std::fabs(x) / this->_itemSize.x));
        return true;
    }
    float AxisSpeed(engine::Vec2 velocity) const override { return velocity.x; }
};

}  // namespace framework
