#include "framework/core/V.h"

#include "framework/ui_data/VUIModule.h"

#include "framework/ui_data/VArchiveModule.h"
#include "framework/ui_data/VAudioModule.h"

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

namespace {
std::weak_ptr<VUIModule> g_uiModule;
}

std::shared_ptr<VUIModule> V::UIModule() { return Cached<VUIModule>(g_uiModule); }

VLogicPtr V::UIModuleLogic() { return UIModule(); }

VLogicPtr V::PanelLogic(const engine::TypeInfo* t) {
    auto module = UIModule();
    return module ? module->GetPanel(t) : nullptr;
}

namespace {
std::weak_ptr<VArchiveModule> g_archiveModule;
std::weak_ptr<VAudioModule> g_audioModule;
}  // namespace

std::shared_ptr<VArchiveModule> V::ArchiveModule() { return Cached<VArchiveModule>(g_archiveModule); }

VLogicPtr V::ArchiveModuleLogic() { return ArchiveModule(); }

std::shared_ptr<VAudioModule> V::AudioModule() { return Cached<VAudioModule>(g_audioModule); }

std::shared_ptr<VMsgHandleModule> V::MsgHandleModule() { return Cached<VMsgHandleModule>(_msgHandleModule); }

std::shared_ptr<VMsgHandle> V::MsgHandle(const engine::TypeInfo* t) {
    auto module = MsgHandleModule();
    return module ? module->GetMsgHandle(t) : nullptr;
}

}  // namespace framework
