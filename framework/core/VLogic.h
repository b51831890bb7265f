#pragma once
#include <memory>
#include <vector>

#include "engine/core/TypeInfo.h"

namespace framework {

class VLogic;
using VLogicPtr = std::shared_ptr<VLogic>;

// Base of every framework object: drives the children on its drive list in each pass and
// destroys them with itself. Destroyed objects stay in memory while anyone holds them.
class VLogic : public std::enable_shared_from_this<VLogic> {
    ENGINE_ROOT_TYPE(VLogic)
public:
    VLogic() = default;
    virtual ~VLogic() = default;
    VLogic(const VLogic&) = delete;
    VLogic& operator=(const VLogic&) = delete;

    bool isDestroyed() const { return _isDestroyed; }
    std::vector<VLogicPtr>& dirveList() { return _dirveList; }

    bool AddToDirveList(const VLogicPtr& logic);
    bool RemoveFromDirveList(const std::vector<VLogicPtr>& logicList, bool except, bool destroy);

    virtual void DoStart() {}
    virtual void DoUpdate();
    virtual void DoFixedUpdate();
    virtual void DoLateUpdate();
    virtual void DoOnGUI();
    virtual void DoDestroy();

protected:
    bool IsOnDirveList(const VLogic* logic) const;

private:
    enum class Pass { Fixed, Late, Gui };
    void WalkSkipping(Pass pass);
    bool PrepareSnapshot();

    bool _isDestroyed = false;
    int tempIndex = 0;
    int tempCount = 0;
    VLogic* tempLogic = nullptr;
    std::vector<VLogicPtr> _dirveList;
    bool _updateListDirty = true;
    std::vector<VLogicPtr> _updateDirveList;
    std::vector<VLogic*> _removedList;
};

// Shared-pointer cast through type descriptors.
template <class T>
std::shared_ptr<T> LogicCast(const VLogicPtr& p) {
    if (!p || !p->GetType()->IsOrDerivesFrom(T::StaticType())) return nullptr;
    return std::static_pointer_cast<T>(p);
}

}  // namespace framework
