#include "game/screens/MPropBtnUtil.h"

#include "engine/runtime/Random.h"
#include "framework/core/V.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataPool.h"

int MPropBtnUtil::GetAnRandomPropKey() const {
    auto sheet = framework::V::SheetData<framework::PropbtnSheetData>();
    if (!sheet || sheet->rows().empty()) return 0;
    const auto& rows = sheet->rows();
    return rows[static_cast<size_t>(engine::Random::Range(0, static_cast<int>(rows.size()) - 1))]->key;
}
