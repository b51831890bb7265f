#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "framework/ui_data/VSheetData.h"
#include "framework/ui_data/VSheetDataCsv.h"

namespace framework {

// The eighteen table types by name: how a stored table asset becomes a table, and generic
// reads of rows for the checks. A table asset is named by its table type ("BlockSheetData",
// in any letter case) and holds the table's CSV source.
class VSheetDataRegistry {
public:
    struct Entry {
        const engine::TypeInfo* type = nullptr;
        std::string name;  // the table type's name
        // A new table filled from `csv`, issues appended.
        std::function<std::shared_ptr<VSheetDataBase>(const VCsvTable& csv, std::vector<VCsvIssue>& issues)>
            fromCsv;
        // The keys of the stored rows, in stored order.
        std::function<std::vector<int32_t>(const VSheetDataBase& sheet)> keys;
        // A whole-number field of the stored row at `index` (nothing for a missing field or row).
        std::function<std::optional<int64_t>(const VSheetDataBase& sheet, size_t index, std::string_view field)>
            intField;
        // A text field of the stored row at `index`.
        std::function<std::optional<std::string>(const VSheetDataBase& sheet, size_t index, std::string_view field)>
            textField;
    };

    static const std::vector<Entry>& All();
    // By table type name or asset name, ignoring letter case; null when none.
    static const Entry* Find(std::string_view name);
    static const Entry* Find(const engine::TypeInfo* type);

    // The table that a stored table asset of that name holds; null, with the reason in `error`,
    // when the name is no table type or the text is not CSV. Cell issues go to `issues`.
    static std::shared_ptr<VSheetDataBase> MakeFromCsv(std::string_view assetName, std::string_view csvText,
                                                       std::vector<VCsvIssue>& issues, std::string* error);
    // The same, logging every issue as a warning (a bad cell never stops the game).
    static std::shared_ptr<VSheetDataBase> MakeFromCsv(std::string_view assetName, std::string_view csvText);
};

}  // namespace framework
