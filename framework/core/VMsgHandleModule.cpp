/*
 * Registers through the base first, and puts an object on the drive list only when the base
 * accepted it as new.
 */
#include "framework/core/VMsgHandleModule.h"

namespace framework {

bool VMsgHandleModule::AddLogic(const VLogicPtr& logic, bool replaceParent) {
    bool added = VModule::AddLogic(logic, replaceParent);
    if (added) AddToDirveList(logic);
    return added;
}

std::shared_ptr<VMsgHandle> VMsgHandleModule::GetMsgHandle(Type t) const { return LogicCast<VMsgHandle>(GetLogic(t)); }

}  // namespace framework
