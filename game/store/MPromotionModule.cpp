#include "game/store/MPromotionModule.h"

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"

void MPromotionModule::InitModule() {
    if (_isInited) {
        engine::Log::Warning("不要重复初始化");
        return;
    }
    if (_pending) {
        engine::Log::Warning("正在初始化");
        return;
    }
    TrySetUp();
}

void MPromotionModule::TrySetUp() {
    auto sheet = framework::V::SheetData<framework::PromotionSheetData>();
    if (sheet && sheet->rowCount() > 0) {
        _pending = false;
        _isInited = true;
        return;
    }
    auto callBacks = framework::V::CallBackModule();
    if (!callBacks) return;
    _pending = true;
    std::weak_ptr<framework::VLogic> weak = weak_from_this();
    callBacks->AddCallBack(3.0f, [weak](const framework::ObjectArray&) {
        auto self = framework::LogicCast<MPromotionModule>(weak.lock());
        if (self && !self->isDestroyed()) self->TrySetUp();
    });
}
