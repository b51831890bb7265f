/*
 * Drives an endless paging view by moving one content strip and recycling the items on it. Drag
 * callbacks move the strip directly and may turn pages on the way; releasing it, or asking for a
 * page by code, sets a target and a non-zero speed, and DoLateUpdate glides the strip there. Page
 * index, strip offset and item order change together, so the centre item matches the current page.
 * Input is switched off during a page glide when the object has a CanvasGroup. The owner must call
 * DoLateUpdate regularly and DoDestroySliderController at the end.
 */
#pragma once
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/anim/Easing.h"
#include "engine/core/World.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Time.h"
#include "engine/ui/Canvas.h"
#include "framework/core/VLogSwitch.h"
#include "framework/ui_data/MDragEventTriggerListener.h"
#include "framework/ui_data/VDelegate.h"
#include "framework/ui_data/VUIComponent.h"

namespace framework {

// A page of a carousel, shown from one record M at a time.
template <class M>
class ISliderScrollComp {
  public:
    virtual ~ISliderScrollComp() = default;
    virtual void RefleshCompMessage(int key, const M& message) = 0;
    virtual void RefleshMessageSelf() = 0;
    // Releases what the item holds.
    virtual void DoRecycleItems() = 0;
};

// Direction of one drag step: Left while the finger moves right, Right while it moves left.
enum class MoveDirection { None = 0, Left = 1, Right = 2 };

// A horizontal paging carousel over any number of pages shown through three recycled items
// (left, centre, right). The user drags the content sideways; past half an item, or after a
// quick swipe, the page turns and the item that left the view moves to the other side with the
// page that is coming; the content then glides to its resting place in the owner's late pass.
template <class T, class M>
class UISliderViewController {
    static_assert(std::is_base_of_v<VUIComponent, T>, "carousel items are UI components");
    static_assert(std::is_base_of_v<ISliderScrollComp<M>, T>, "carousel items take the page records");

  public:
    using ItemPtr = std::shared_ptr<T>;

    // Receives the page index counted from 0, whereas GoToAimPosition counts from 1. During a drag
    // it fires while _isDraging is still set, so a handler that asks for another page then is
    // refused.
    VDelegate<int> onPageChange;
    int messageKey = 0;

    // Stores the items without placing or filling them, so they should arrive ordered left,
    // centre, right and already showing their first records. The records are held in the
    // controller's own map, so later changes to the caller's map are not seen.
    UISliderViewController(engine::GameObject* sliderGameObj, std::vector<int> keys,
                           std::map<int, M> messages, engine::Vec2 itemBound, std::vector<ItemPtr> items,
                           engine::RectTransform* content, float basePositionY)
        : _sliderGameObj(sliderGameObj ? engine::Ref<engine::GameObject>(sliderGameObj)
                                       : engine::Ref<engine::GameObject>()),
          _ItemBound(itemBound),
          _basePositionY(basePositionY),
          _itemList(std::move(items)),
          _ScrollRectTransform(content ? engine::Ref<engine::RectTransform>(content)
                                       : engine::Ref<engine::RectTransform>()),
          _messageDict(std::move(messages)),
          _key2Dict(std::move(keys)) {
        if (auto* listener = MDragEventTriggerListener::Get(sliderGameObj)) {
            _listener = engine::Ref<MDragEventTriggerListener>(listener);
            // The callbacks capture this, which is why the ids are kept for removal and why
            // copying the controller is disabled.
            _beginId = listener->onBeginDrag.Add([this](engine::PointerEventData& e) { OnBeginDrag(e); });
            _dragId = listener->onDrag.Add([this](engine::PointerEventData& e) { OnDrag(e); });
            _endId = listener->onEndDrag.Add([this](engine::PointerEventData& e) { OnEndDrag(e); });
        }
        if (sliderGameObj)
            if (auto* group = sliderGameObj->GetComponent<engine::CanvasGroup>())
                _canvasGroup = engine::Ref<engine::CanvasGroup>(group);
        _aimPosition = content ? content->anchoredPosition() : engine::Vec2{};
        const float b = _ItemBound.x;
        _itemsVector2[0] = {-b, _basePositionY};
        _itemsVector2[1] = {0, _basePositionY};
        _itemsVector2[2] = {b, _basePositionY};
    }
    UISliderViewController(const UISliderViewController&) = delete;
    UISliderViewController& operator=(const UISliderViewController&) = delete;
    ~UISliderViewController() { Unsubscribe(); }

    int PreItemIndex() const { return _preItemIndex; }
    // Wraps only to the opposite end, not by remainder: with 5 pages, -1 becomes 4 and both 5 and
    // 7 become 0. It changes the number alone; moving items and raising onPageChange are left to
    // the callers.
    void PreItemIndex(int value) {
        const int count = pageCount();
        if (value < 0)
            value = count - 1;
        else if (value >= count)
            value = 0;
        _preItemIndex = value;
    }

    // Shows page `page` (1 to the page count).
    void GoToAimPosition(unsigned page) {
        if (page == 0 || page > static_cast<unsigned>(pageCount())) {
            engine::Log::Error("这里传值错误了");
            return;
        }
        if (_isDraging) return;
        const int target = static_cast<int>(page) - 1;
        // The current page is a no-op, so asking for page 1 right after construction fills
        // nothing.
        if (target == _preItemIndex) return;
        PreItemIndex(target);
        // Any whole offset would do here, because the items are then placed relative to it. The
        // strip glides to page index times item width.
        _sliderIndex = _preItemIndex;
        RefleshItemsFromPreItemIndex();
        ResetSliderDataForAutoSlider();
        onPageChange(_preItemIndex);
    }

    // The previous page by code; false while dragging or while the content still settles.
    bool GoToLeftAimPosition() { return StepByCode(-1); }
    // The next page by code.
    bool GoToRightAimPosition() { return StepByCode(+1); }

    // Unscaled time keeps the glide running at normal pace when the game's time scale changes. A
    // drag suspends it, and a frame with no elapsed time leaves it as it was.
    void DoLateUpdate() {
        engine::RectTransform* content = _ScrollRectTransform.get();
        if (!content || _isDraging || _speed == 0) return;
        const float dt = engine::Time::unscaledDeltaTime();
        if (dt <= 0) return;
        const float x = content->anchoredPosition().x;
        float newX = engine::SmoothDamp(x, _aimPosition.x, _speed, 0.135f, dt);
        // Input returns once a frame moves the strip less than 5 units, a little before the glide
        // ends, so the next swipe need not wait for the final creep.
        if (std::fabs(newX - x) < 5) SetInput(true);
        // Snaps to the exact target, as damping only approaches it. Speed 0 then marks the glide
        // as finished.
        if (std::fabs(_speed) < 2) {
            _speed = 0;
            newX = _aimPosition.x;
        }
        content->setAnchoredPosition({newX, 0});
    }

    // Removes the callbacks before destroying the listener component, which also ends it for
    // anyone else using it. Call this once: the items stay in the list, so a second call would
    // recycle them again. The destructor only unsubscribes.
    void DoDestroySliderController() {
        Unsubscribe();
        if (MDragEventTriggerListener* listener = _listener.get()) engine::World::Destroy(listener);
        _listener.reset();
        for (auto& item : _itemList)
            if (item) item->DoRecycleItems();
    }

    // State the owner's screen and tests read.
    bool isDraging() const { return _isDraging; }
    // Without a CanvasGroup this is always true, and then only a drag holds back steps made by
    // code.
    bool inputOn() const { return !_canvasGroup || _canvasGroup->blocksRaycasts; }
    int sliderIndex() const { return _sliderIndex; }
    const std::vector<ItemPtr>& itemList() const { return _itemList; }
    engine::Vec2 restingPosition() const { return _itemsVector2[1]; }
    int pageCount() const { return static_cast<int>(_key2Dict.size()); }

  private:
    bool IsSlider(const engine::PointerEventData& e) const {
        engine::GameObject* slider = _sliderGameObj.get();
        return slider && e.pointerDrag.get() == slider;
    }

    void OnBeginDrag(engine::PointerEventData& e) {
        if (!IsSlider(e)) return;
        _lastDragPosition = _beginDragPosition = e.position;
        _isDraging = true;
        _beginTime = static_cast<float>(engine::Time::unscaledTime());
    }

    void OnDrag(engine::PointerEventData& e) {
        if (!IsSlider(e)) return;
        engine::RectTransform* content = _ScrollRectTransform.get();
        _currentDragPosition = e.position;
        const engine::Vec2 step = _currentDragPosition - _lastDragPosition;
        if (content) content->setAnchoredPosition(content->anchoredPosition() + engine::Vec2{step.x, 0});
        _lastDragPosition = _currentDragPosition;
        const MoveDirection direction =
            step.x > 0 ? MoveDirection::Left : (step.x < 0 ? MoveDirection::Right : MoveDirection::None);
        if (!content) return;
        // The thresholds move with the resting place. For items 700 wide and centre 0, dragging
        // below -350 turns the page and makes the centre -700, so the next turn comes below -1050.
        // One long drag can thus turn several pages, at most one per event.
        const float x = content->anchoredPosition().x, centre = _itemsVector2[1].x, half = _ItemBound.x / 2;
        if (direction == MoveDirection::Right && x < centre - half) {
            TurnToNext();
            _isHasMoveState = true;
        } else if (direction == MoveDirection::Left && x > centre + half) {
            TurnToPrevious();
            _isHasMoveState = true;
        }
    }

    void OnEndDrag(engine::PointerEventData& e) {
        if (!IsSlider(e)) return;
        LogInfo(std::string("dragging = ") + (e.dragging ? "True" : "False"));
        // A quick swipe counts only if the drag has not turned a page yet, lasted under 0.2
        // seconds and covered more than 20 units. It must be judged before the lines below clear
        // the drag position, and before the target is read, since a turn moves the centre.
        if (!_isHasMoveState && engine::Time::unscaledTime() - _beginTime < 0.2) {
            const float dx = _currentDragPosition.x - _beginDragPosition.x;
            if (dx < -20) {
                TurnToNext();
                _isHasMoveState = true;
            } else if (dx > 20) {
                TurnToPrevious();
                _isHasMoveState = true;
            }
        }
        _aimPosition = _itemsVector2[1];
        _lastDragPosition = _currentDragPosition = {};
        _speed = 100;
        _isDraging = false;
        // A drag that turned no page springs back with input left on; the flag is cleared only
        // after this test has used it.
        if (_isHasMoveState) SetInput(false);
        _isHasMoveState = false;
    }

    bool StepByCode(int step) {
        if (_isDraging || !inputOn()) return false;
        PreItemIndex(_preItemIndex + step);
        // The strip moves against the page order: the next page lies to the right, so its resting
        // offset is one item width further left.
        _sliderIndex -= step;
        RefleshItemsFromPreItemIndex();
        ResetSliderDataForAutoSlider();
        onPageChange(_preItemIndex);
        return true;
    }

    int Wrap(int page) const {
        const int count = pageCount();
        if (count == 0) return 0;
        // The remainder of a negative number is negative in C++, so the count is added and the
        // remainder taken again: with 5 pages, -1 gives 4.
        return ((page % count) + count) % count;
    }

    void Show(const ItemPtr& item, int page) {
        if (!item || _key2Dict.empty()) return;
        auto it = _messageDict.find(_key2Dict[Wrap(page)]);
        // A key without a record leaves the item showing what it had before.
        if (it == _messageDict.end()) return;
        item->RefleshCompMessage(messageKey, it->second);
    }

    void PlaceItem(const ItemPtr& item, float x) {
        if (!item) return;
        if (engine::RectTransform* rt = item->recttransform()) rt->setAnchoredPosition({x, _basePositionY});
    }

    // Starting from offsets -700, 0 and 700, the centre becomes -700 and the left item moves to
    // 700 + 700 = 1400 on the strip. With the strip resting at -700 it appears at 700, just right
    // of the view, and is filled with the page after the new current one.
    void TurnToNext() {
        const float b = _ItemBound.x;
        _itemsVector2[2] = _itemsVector2[1];
        _itemsVector2[1] = _itemsVector2[0];
        _itemsVector2[0] = {_itemsVector2[1].x - b, _itemsVector2[1].y - _basePositionY};
        if (!_itemList.empty()) {
            ItemPtr item = _itemList.front();
            PlaceItem(item, b - _itemsVector2[1].x);
            _itemList.erase(_itemList.begin());
            _itemList.push_back(item);
            PreItemIndex(_preItemIndex + 1);
            --_sliderIndex;
            Show(item, _preItemIndex + 1);
        } else {
            PreItemIndex(_preItemIndex + 1);
            --_sliderIndex;
        }
        onPageChange(_preItemIndex);
    }

    // Mirror of TurnToNext: the last item goes to the front, both in the list and on the strip,
    // and takes the page before the new current one. With items 700 wide and centre 0, the centre
    // becomes 700 and the item goes to -1400.
    void TurnToPrevious() {
        const float b = _ItemBound.x;
        _itemsVector2[0] = _itemsVector2[1];
        _itemsVector2[1] = _itemsVector2[2];
        _itemsVector2[2] = {_itemsVector2[1].x + b, _itemsVector2[1].y + _basePositionY};
        if (!_itemList.empty()) {
            ItemPtr item = _itemList.back();
            PlaceItem(item, -b - _itemsVector2[1].x);
            _itemList.pop_back();
            _itemList.insert(_itemList.begin(), item);
            PreItemIndex(_preItemIndex - 1);
            ++_sliderIndex;
            Show(item, _preItemIndex - 1);
        } else {
            PreItemIndex(_preItemIndex - 1);
            ++_sliderIndex;
        }
        onPageChange(_preItemIndex);
    }

    // Rebuilds everything from the two indexes instead of shifting by one. With fewer than three
    // pages, wrapping makes several items show the same page.
    void RefleshItemsFromPreItemIndex() {
        const float b = _ItemBound.x;
        for (int i = 0; i < 3; ++i) _itemsVector2[i] = {b * float(i + _sliderIndex - 1), _basePositionY};
        for (int i = 0; i < static_cast<int>(_itemList.size()) && i < _itemShowCount; ++i) {
            PlaceItem(_itemList[i], float(i - 1) * b - _itemsVector2[1].x);
            Show(_itemList[i], _preItemIndex + i - 1);
        }
    }

    void ResetSliderDataForAutoSlider() {
        _aimPosition = _itemsVector2[1];
        _lastDragPosition = _currentDragPosition = {};
        // A non-zero value is what starts the glide in DoLateUpdate; it also serves as the initial
        // velocity of the damping.
        _speed = 100;
        _isDraging = false;
        SetInput(false);
        _isHasMoveState = false;
    }

    void SetInput(bool on) {
        if (engine::CanvasGroup* group = _canvasGroup.get()) group->blocksRaycasts = on;
    }

    // Ids remove just the callbacks added here, so other subscribers on a shared listener stay.
    // With no listener left there is nothing to do, which lets the destructor follow
    // DoDestroySliderController.
    void Unsubscribe() {
        MDragEventTriggerListener* listener = _listener.get();
        if (!listener) return;
        listener->onBeginDrag.Remove(_beginId);
        listener->onDrag.Remove(_dragId);
        listener->onEndDrag.Remove(_endId);
        _beginId = _dragId = _endId = 0;
    }

    engine::Ref<engine::GameObject> _sliderGameObj;
    engine::Ref<engine::CanvasGroup> _canvasGroup;
    static constexpr int _itemShowCount = 3;
    engine::Vec2 _ItemBound;
    float _basePositionY;
    std::vector<ItemPtr> _itemList;
    int _preItemIndex = 0;
    // Resting offset in item widths. Unlike _preItemIndex it is not wrapped, so it keeps falling
    // as the user pages onward.
    int _sliderIndex = 0;
    // Offsets of the strip, not of items: [1] is the rest for the current page, [0] for the next
    // and [2] for the previous.
    engine::Vec2 _itemsVector2[3];
    engine::Ref<engine::RectTransform> _ScrollRectTransform;
    bool _isDraging = false;
    bool _isHasMoveState = false;
    engine::Vec2 _aimPosition{};
    float _speed = 0;
    std::map<int, M> _messageDict;
    std::vector<int> _key2Dict;
    engine::Vec2 _beginDragPosition{}, _lastDragPosition{}, _currentDragPosition{};
    float _beginTime = 0;

    engine::Ref<MDragEventTriggerListener> _listener;
    int _beginId = 0, _dragId = 0, _endId = 0;
};

}  // namespace framework
