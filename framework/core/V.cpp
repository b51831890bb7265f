#include "framework/core/V.h"

namespace framework {

std::shared_ptr<VGameMachine> V::GameMachine() {
    VEntry* entry = VEntry::instance();
    return entry ? entry->gameMachine() : nullptr;
}

VConfig* V::GameConfig() {
    VEntry* entry = VEntry::instance();
    return entry ? &entry->config() : nullptr;
}

std::shared_ptr<VCallBackModule> V::CallBackModule() { return Cached<VCallBackModule>(_callBackModule); }

std::shared_ptr<VMsgHandleModule> V::MsgHandleModule() { return Cached<VMsgHandleModule>(_msgHandleModule); }

std::shared_ptr<VMsgHandle> V::MsgHandle(const engine::TypeInfo* t) {
    auto module = MsgHandleModule();
    return module ? module->GetMsgHandle(t) : nullptr;
}

}  // namespace framework
