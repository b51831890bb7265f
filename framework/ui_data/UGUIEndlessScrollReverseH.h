/*
 * Lays out a sideways list that starts at the right, on top of the shared recycling core. Since
 * the content is still anchored at its left edge, positions and indexes are worked out from the
 * content's width. SetUpContent must therefore fix that width before cells are placed or offsets
 * are turned into columns. Jumps, scrolling and placement all use this same mirrored measure.
 */
#pragma once
#include <string>

#include "framework/ui_data/VEndlessScrollCore.h"

namespace framework {

// Horizontal recycling list whose first column sits at the right end and is shown first.
template <class T, class M>
class UGUIEndlessScrollReverseH : public VEndlessScrollCore<T, M> {
    using Base = VEndlessScrollCore<T, M>;

  public:
    using typename Base::CreateItemFunc;
    using typename Base::DataList;
    using typename Base::ItemPtr;

    // Starts the core only after the anchors and the scroll axis are set, and from this body, so
    // that virtual calls resolve to the overrides of this class.
    UGUIEndlessScrollReverseH(engine::ScrollRect* scrollRect, float viewLength, int rowCount,
                              engine::Vec2 standSize, VItemPadding padding, DataList dataList, bool isEndless,
                              CreateItemFunc func, bool sortType)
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
        const int line = index / this->_lineMax;
        const int s = this->_showLineCount;
        this->PlaceContent(
            {this->_itemSize.x * float(line + s) - this->contentWidth() - float(this->_itemPadding.right),
             0});
        this->StopMotion();
        this->OnItemListChange(line + static_cast<int>(std::floor(s * 0.5)));
    }

    bool TryToGetScrollItemByIndex(int column, int row, ItemPtr& result) const {
        return this->TryGetLineItem(column, row, result);
    }

    int rowMax() const { return this->_lineMax; }
    int showColumnCount() const { return this->_showLineCount; }
    int itemAllColumnCount() const { return this->_itemAllLineCount; }
    engine::Vec2 itemSize() const { return this->_itemSize; }

    engine::Vec2 GetPositionByIndex(int rowIndex, int columnIndex) const {
        return CellPosition(rowIndex, columnIndex);
    }

  protected:
    engine::Vec2 CellPosition(int i, int r) const override {
        const float w = this->_itemSize.x, h = this->_itemSize.y;
        const float half = float(this->_lineMax - 1) / 2.f;
        const bool bottomUp = this->_sortType || r % 2 == 1;
        // Column 1 lands at the full width and later ones step left: with a width of 2000 and 100
        // wide cells, column 2 is at 1900.
        return {float(1 - r) * w + this->contentWidth(),
                bottomUp ? h * (float(i) - half) : h * (half - float(i))};
    }
    float AxisCell() const override { return this->_itemSize.x; }
    void SetUpContent() override {
        engine::RectTransform* content = this->_content.get();
        if (!content) return;
        float width = this->_itemSize.x * float(this->_itemAllLineCount);
        const float viewWidth = this->scrollViewSize().x;
        // Short content is widened to the view, because cells are measured from the right end and
        // would otherwise start somewhere inside the view.
        if (width < viewWidth) {
            engine::Log::Warning("内容太少了");
            width = viewWidth;
        }
        content->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, width);
        // Starts the list at its right end; a width of 2000 and a view length of 500 give x =
        // -1500.
        content->setAnchoredPosition({this->_viewLength - width, 0});
    }
    void LogDataCount() const override {
        engine::Log::Warning("_levelInfoDataList = " + std::to_string(this->itemCount()));
    }
    std::string RefusalMessage() const override {
        return "_itemAllColumnCount 的总数量少于预计数量，不启用无限循环";
    }
    bool ScrollIndex(int& index) const override {
        const float x = this->contentPosition().x, width = this->contentWidth();
        if (x > 0 || x < -(width - this->viewWidth())) {
            LogInfo("超出范围了，不变化！");
            return false;
        }
        // Measures the distance from that starting offset. At x = -1500 the index is 0, and at x =
        // -1250 it is 250 / 100 rounded up, so 3.
        index = static_cast<int>(std::ceil(std::fabs(width + x - this->_viewLength) / this->_itemSize.x));
        return true;
    }
    float AxisSpeed(engine::Vec2 velocity) const override { return velocity.x; }
};

}  // namespace framework
