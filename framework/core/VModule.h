/*
 * Declares a registry whose three containers describe the same set of objects, so changes have to
 * go through AddLogic and RemoveOneLogic to keep them in step.
 */
#pragma once
#include <map>
#include <vector>

#include "framework/core/VLogic.h"

namespace framework {

// A logic object that is also a registry of logic objects keyed by runtime type.
class VModule : public VLogic {
    ENGINE_TYPE(VModule, VLogic)
public:
    using Type = const engine::TypeInfo*;

    const std::vector<VLogicPtr>& allLogicList() const { return _allLogicList; }
    virtual void Initialize() {}
    void DoDestroy() override;

protected:
    // Virtual so that a subclass can do more with an accepted object, such as driving it.
    virtual bool AddLogic(const VLogicPtr& logic, bool replaceParent);
    virtual void RemoveOneLogic(const VLogicPtr& logic, bool destroy);
    virtual void RemoveOneLogic(Type targetType, bool destroy);

    VLogicPtr GetLogic(Type t) const;
    template <class T>
    std::shared_ptr<T> GetLogic() const {
        return LogicCast<T>(GetLogic(T::StaticType()));
    }

    const std::vector<Type>& logicTypeList() const { return _logicTypeList; }
    const std::map<Type, std::vector<VLogicPtr>>& type2LogicListDict() const { return _type2LogicListDict; }

private:
    void UnregisterType(Type t);

    // Order of registration; it decides which derived type answers a lookup by base type.
    std::vector<Type> _logicTypeList;
    std::map<Type, std::vector<VLogicPtr>> _type2LogicListDict;
    // Order of registration too, and the order in which DoDestroy works.
    std::vector<VLogicPtr> _allLogicList;
};

}  // namespace framework
