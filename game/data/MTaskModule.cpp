#include "game/data/MTaskModule.h"

void MTaskModule::Initialize() {
    VModule::Initialize();
    AddLogic(std::make_shared<MAddStarsTask>(), true);
    AddLogic(std::make_shared<MPassLevelTask>(), true);
    AddLogic(std::make_shared<MUsePropTask>(), true);
    AddLogic(std::make_shared<MUnlockSkinTask>(), true);
    AddLogic(std::make_shared<MBreakBlockTask>(), true);
}

void MTaskModule::DoInitAllTask() {
    // A copy: initialising may not change the list, but the walk must not depend on that.
    const auto logics = allLogicList();
    for (const auto& logic : logics) {
        if (auto task = framework::LogicCast<MTask>(logic)) task->DoInitTask();
    }
}
