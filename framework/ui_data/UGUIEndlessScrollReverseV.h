/*
 * Lays out a vertical list that grows upwards from the bottom, on top of the shared recycling
 * core. The content is anchored at its top edge, so rows, jumps and scroll offsets are converted
 * through the content's height. SetUpContent has to settle that height first, then it moves the
 * content to show the bottom end. The core's "line" is a row here, and columns are spread around
 * the centre.
 */
#pragma once
#include <string>

#include "framework/ui_data/VEndlessScrollCore.h"

namespace framework {

// Vertical recycling list whose first row sits at the bottom and is shown first.
template <class T, class M>
class UGUIEndlessScrollReverseV : public VEndlessScrollCore<T, M> {
    using Base = VEndlessScrollCore<T, M>;

  public:
    using typename Base::CreateItemFunc;
    using typename Base::DataList;
    using typename Base::ItemPtr;

    // The anchors keep the content at the parent's top edge and stretch it across the width.
    // InitScrollRect comes last, once virtual calls reach this class and the scroll axis is set.
    UGUIEndlessScrollReverseV(engine::ScrollRect* scrollRect, float viewLength, int columnCount,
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

    void GoToItemPosition(int index) {
        this->StopMotion();
        const int line = (index - 1) / this->_lineMax;
        const int s = this->_showLineCount;
        this->PlaceContent({0, this->contentHeight() - this->_itemSize.y * float(line + s) +
                                   float(this->_itemPadding.bottom)});
        this->OnItemListChange(line + static_cast<int>(std::floor(s * 0.5)));
    }

    bool TryToGetScrollItemByIndex(int row, int column, ItemPtr& result) const {
        return this->TryGetLineItem(row, column, result);
    }

    int columnMax() const { return this->_lineMax; }
    int showRowCount() const { return this->_showLineCount; }
    int itemAllRowCount() const { return this->_itemAllLineCount; }
    engine::Vec2 itemSize() const { return this->_itemSize; }

    engine::Vec2 GetPositionByIndex(int columnIndex, int rowIndex) const {
        return CellPosition(columnIndex, rowIndex);
    }

  protected:
    engine::Vec2 CellPosition(int c, int r) const override {
        const float w = this->_itemSize.x, h = this->_itemSize.y;
        const float half = float(this->_lineMax - 1) / 2.f;
        const bool leftToRight = this->_sortType || r % 2 == 1;
        // Row 1 sits at minus the content height and later rows step up from there, so at a height
        // of 2000 row 2 is at -1900 when rows are 100 high. Even rows run right to left unless
        // _sortType is set.
        return {leftToRight ? w * (float(c) - half) : w * (half - float(c)),
                float(r - 1) * h - this->contentHeight()};
    }
    float AxisCell() const override { return this->_itemSize.y; }
    void SetUpContent() override {
        engine::RectTransform* content = this->_content.get();
        if (!content) return;
        float height = this->_itemSize.y * float(this->_itemAllLineCount) + float(this->_itemPadding.bottom);
        const float viewHeight = this->scrollViewSize().y;
        // Raising short content to the view height keeps the first row at the bottom of the view,
        // since rows are measured from the content's lower end.
        if (height < viewHeight) {
            engine::Log::Warning("内容太少了");
            height = viewHeight;
        }
        content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, height);
        content->setAnchoredPosition({0, height - this->_viewLength});
    }
    void LogDataCount() const override {
        LogInfo("_levelInfoDataList = " + std::to_string(this->itemCount()));
    }
    std::string RefusalMessage() const override {
        return std::string(engine::TypeOf<T>()->name) +
               "的_itemAllRowCount 的总数量少于预计数量，不启用无限循环";
    }
    // Offsets outside the scroll range return false and leave index alone. With a height of 2000,
    // a view length of 500 and 100 high rows, y = 1500 gives 0 and y = 1250 gives 3.
    bool ScrollIndex(int& index) const override {
        const float y = this->contentPosition().y, height = this->contentHeight();
        if (y < 0 || y > height - this->viewHeight()) return false;
        index = static_cast<int>(std::ceil((height - y - this->_viewLength) / this->_itemSize.y));
        return true;
    }
    float AxisSpeed(engine::Vec2 velocity) const override { return velocity.y; }
};

}  // namespace framework
