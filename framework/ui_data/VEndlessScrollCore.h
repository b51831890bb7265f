#pragma once
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/runtime/Log.h"
#include "engine/ui/ScrollRect.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/IEndlessScroll.h"
#include "framework/ui_data/VUIComponent.h"

namespace framework {

// The machinery the four recycling lists share. A list lays its data out in lines (rows of a
// vertical list, columns of a horizontal one) of `_lineMax` equal cells, keeps the lines near
// the visible area live and reuses the items of lines that scroll away. Each list says where a
// cell sits, how the content is sized and placed, which line index a content position means and
// how to jump to an element.
template <class T, class M>
class VEndlessScrollCore : public IEndlessScroll {
    static_assert(std::is_base_of_v<VUIComponent, T>, "list items are UI components");
    static_assert(std::is_base_of_v<IEndlessScrollComp<M>, T>, "list items take the list's data");

  public:
    using ItemPtr = std::shared_ptr<T>;
    using DataList = std::shared_ptr<const std::vector<M>>;
    // Makes an item already bound to the element.
    using CreateItemFunc = std::function<ItemPtr(const M&)>;

    VEndlessScrollCore(const VEndlessScrollCore&) = delete;
    VEndlessScrollCore& operator=(const VEndlessScrollCore&) = delete;
    ~VEndlessScrollCore() override { StopListening(); }

    void ResetItemPostion() override {
        engine::ScrollRect* scroll = _scrollRect.get();
        engine::RectTransform* content = _content.get();
        if (!scroll || !content) return;
        scroll->StopMovement();
        content->setAnchoredPosition({0, 0});
    }

    void RefleshAllShowingItemsState() override {
        for (auto& [line, items] : _dictToShowingItem)
            for (auto& item : items)
                if (item && !item->isDestroyed()) item->RefleshMessageSelf();
    }

    void RemoveEndlessControll() override {
        StopListening();
        DoDestroyAllItemEntity();
    }

    // Live lines and the recycled items waiting, for the screens' checks.
    const std::map<int, std::vector<ItemPtr>>& dictToShowingItem() const { return _dictToShowingItem; }
    const std::vector<ItemPtr>& tempItemList() const { return _tempItemList; }
    int lastIndexOfLines() const { return lastIndex; }
    bool isListening() const { return _listenerId != 0; }

  protected:
    VEndlessScrollCore(engine::ScrollRect* scrollRect, float viewLength, int lineCount,
                       engine::Vec2 standSize, VItemPadding padding, DataList dataList, CreateItemFunc func,
                       bool sortType)
        : _scrollRect(scrollRect ? engine::Ref<engine::ScrollRect>(scrollRect)
                                 : engine::Ref<engine::ScrollRect>()),
          _createItemFunc(std::move(func)),
          _standSize(standSize),
          _viewLength(viewLength),
          _itemPadding(padding),
          _lineMax(lineCount > 0 ? lineCount : 1),
          _rankInfoDataList(dataList ? std::move(dataList) : std::make_shared<const std::vector<M>>()),
          _sortType(sortType) {
        if (scrollRect) {
            _content = engine::Ref<engine::RectTransform>(scrollRect->content());
            _viewRect = engine::Ref<engine::RectTransform>(scrollRect->viewRect());
        }
    }

    // Position of item `i` (from 0) of line `r` (from 1) in the content.
    virtual engine::Vec2 CellPosition(int i, int r) const = 0;
    // Sizes (and, for the reversed lists, places) the content once the line counts are known.
    virtual void SetUpContent() = 0;
    // Log of the data count at start.
    virtual void LogDataCount() const = 0;
    // Information log when a list asked to recycle has too few lines for it.
    virtual std::string RefusalMessage() const = 0;
    virtual void LogNotEndless() const {}
    // The line index of the content's position; false when the position is outside the content.
    virtual bool ScrollIndex(int& index) const = 0;
    // The scroll speed along the list's axis.
    virtual float AxisSpeed(engine::Vec2 velocity) const = 0;

    int itemCount() const { return static_cast<int>(_rankInfoDataList->size()); }

    void InitScrollRect(bool isEndless) {
        LogDataCount();
        const int count = itemCount();
        _itemAllLineCount = (count + _lineMax - 1) / _lineMax;
        _itemSize = {_standSize.x + float(_itemPadding.left + _itemPadding.right),
                     _standSize.y + float(_itemPadding.top + _itemPadding.bottom)};
        const float cell = AxisCell();
        _showLineCount = cell > 0 ? static_cast<int>(std::ceil(_viewLength / cell)) : 0;
        SetUpContent();
        if (isEndless) {
            const int wanted = _showLineCount + 2 * _hideLineCount;
            const int m = wanted < _itemAllLineCount ? wanted : _itemAllLineCount;
            for (int r = 1; r <= m; ++r) BuildLine(r);
            if (wanted < _itemAllLineCount) {
                StartListening();
            } else {
                LogInfo(RefusalMessage());
            }
        } else {
            for (int r = 1; r <= _itemAllLineCount; ++r) BuildLine(r);
            LogNotEndless();
        }
        lastIndex = 0;
    }

    // The cell length along the list's axis.
    virtual float AxisCell() const = 0;

    void OnScrollRectValueChange(engine::Vec2 /*normalizedPosition*/) {
        int index = 0;
        if (!ScrollIndex(index)) return;
        OnItemListChange(index);
        engine::ScrollRect* scroll = _scrollRect.get();
        if (scroll && std::fabs(AxisSpeed(scroll->velocity())) < 5) {
            LogInfo("停止滚动");
            scroll->StopMovement();
        }
    }

    void OnItemListChange(int index) {
        if (index == lastIndex) return;
        const int k = _hideLineCount, s = _showLineCount;
        const int first = index - k - 1, last = index + s + k;
        if (index > lastIndex) {
            if (first >= 1) RecycleLinesWhere([first](int r) { return r < first; });
            for (int r = first; r <= last - 1; ++r) {
                // Past an end the update stops unrecorded, so the next change runs it again.
                if (first < 1 || r > _itemAllLineCount) return;
                if (!_dictToShowingItem.count(r)) FillLine(r, false);
            }
        } else {
            RecycleLinesWhere([last](int r) { return r > last; });
            for (int r = last; r >= first; --r) {
                if (r < 1 || r > _itemAllLineCount) return;
                if (!_dictToShowingItem.count(r)) FillLine(r, true);
            }
        }
        lastIndex = index;
    }

    bool TryGetLineItem(int line, int item, ItemPtr& result) const {
        result = nullptr;
        auto it = _dictToShowingItem.find(line);
        if (it == _dictToShowingItem.end() || item < 0 || item >= static_cast<int>(it->second.size()))
            return false;
        result = it->second[item];
        return true;
    }

    void DoDestroyAllItemEntity() {
        for (auto& [line, items] : _dictToShowingItem)
            for (auto& item : items)
                if (item && !item->isDestroyed()) item->DoDestroy();
        for (auto& item : _tempItemList)
            if (item && !item->isDestroyed()) item->DoDestroy();
        _dictToShowingItem.clear();
        _tempItemList.clear();
    }

    void StopMotion() {
        if (engine::ScrollRect* scroll = _scrollRect.get()) scroll->StopMovement();
    }
    void PlaceContent(engine::Vec2 p) {
        if (engine::RectTransform* content = _content.get()) content->setAnchoredPosition(p);
    }
    float contentWidth() const { return _content ? _content->rect().width : 0.f; }
    float contentHeight() const { return _content ? _content->rect().height : 0.f; }
    float viewWidth() const { return _viewRect ? _viewRect->rect().width : 0.f; }
    float viewHeight() const { return _viewRect ? _viewRect->rect().height : 0.f; }
    // The scroll view's own rect (not its viewport's).
    engine::Vec2 scrollViewSize() const {
        engine::ScrollRect* scroll = _scrollRect.get();
        auto* rt = scroll ? scroll->gameObject()->template GetComponent<engine::RectTransform>() : nullptr;
        if (!rt) return {};
        engine::Rect r = rt->rect();
        return {r.width, r.height};
    }
    engine::Vec2 contentPosition() const { return _content ? _content->anchoredPosition() : engine::Vec2{}; }

    engine::Ref<engine::ScrollRect> _scrollRect;
    engine::Ref<engine::RectTransform> _content;
    engine::Ref<engine::RectTransform> _viewRect;
    CreateItemFunc _createItemFunc;
    engine::Vec2 _standSize;
    float _viewLength;
    VItemPadding _itemPadding;
    engine::Vec2 _itemSize{};
    int lastIndex = 0;
    // Items per line, lines in view, lines for all data, spare lines on each side.
    int _lineMax;
    int _showLineCount = 0;
    int _itemAllLineCount = 0;
    int _hideLineCount = 1;
    std::map<int, std::vector<ItemPtr>> _dictToShowingItem;
    std::vector<ItemPtr> _tempItemList;
    DataList _rankInfoDataList;
    bool _sortType;

  private:
    void StartListening() {
        engine::ScrollRect* scroll = _scrollRect.get();
        if (!scroll || _listenerId) return;
        _listenerId =
            scroll->onValueChanged.AddListener([this](engine::Vec2 p) { OnScrollRectValueChange(p); });
    }
    void StopListening() {
        if (!_listenerId) return;
        if (engine::ScrollRect* scroll = _scrollRect.get())
            scroll->onValueChanged.RemoveListener(_listenerId);
        _listenerId = 0;
    }

    void Place(const ItemPtr& item, int i, int r) {
        if (!item) return;
        if (engine::RectTransform* rt = item->recttransform()) rt->setAnchoredPosition(CellPosition(i, r));
    }

    // A start line: items straight from the factory.
    void BuildLine(int r) {
        if (_dictToShowingItem.count(r)) {
            engine::Log::Error(std::to_string(r) + "已经存在！");
            return;
        }
        std::vector<ItemPtr> items;
        for (int c = 0; c < _lineMax; ++c) {
            const int index = (r - 1) * _lineMax + c;
            if (index >= itemCount()) break;
            ItemPtr item = _createItemFunc ? _createItemFunc((*_rankInfoDataList)[index]) : nullptr;
            if (!item) continue;
            Place(item, c, r);
            items.push_back(item);
        }
        _dictToShowingItem[r] = std::move(items);
    }

    template <class Pred>
    void RecycleLinesWhere(Pred pred) {
        for (auto it = _dictToShowingItem.begin(); it != _dictToShowingItem.end();) {
            if (!pred(it->first)) {
                ++it;
                continue;
            }
            for (auto& item : it->second) {
                if (!item) continue;
                item->HideCompSelf();
                _tempItemList.push_back(item);
            }
            it = _dictToShowingItem.erase(it);
        }
    }

    void FillLine(int r, bool reportShortage) {
        std::vector<ItemPtr> items;
        for (int c = 0; c < _lineMax; ++c) {
            const int index = (r - 1) * _lineMax + c;
            if (index >= itemCount()) break;
            const M& element = (*_rankInfoDataList)[index];
            ItemPtr item;
            if (!_tempItemList.empty()) {
                item = _tempItemList.front();
                _tempItemList.erase(_tempItemList.begin());
            } else {
                if (reportShortage) LogInfo("实例化的Item不够用了！！");
                item = _createItemFunc ? _createItemFunc(element) : nullptr;
            }
            if (!item) continue;
            Place(item, c, r);
            item->RefleshCompMessage(element);
            items.push_back(item);
        }
        _dictToShowingItem[r] = std::move(items);
    }

    int _listenerId = 0;
};

}  // namespace framework
