/*
 * Maps table type names to type-erased functions, so that code holding just a name or a base
 * pointer can build a table from CSV and read its rows. MakeEntry binds a concrete sheet type into
 * lambdas, All builds the list once, and both Find overloads scan it. MakeFromCsv finds the entry,
 * parses the text, has the entry fill a new table and names it after the asset; the shorter
 * overload adds the logging. The row readers downcast without a check, so a sheet must go to the
 * entry of its own type.
 */
#include "framework/ui_data/VSheetDataRegistry.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "engine/runtime/Log.h"
#include "framework/ui_data/TableRowData.h"

namespace framework {
namespace {

// The size test comes first because std::equal reads as many characters from `b` as `a` has.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a plain char
               // can hold for non-ASCII bytes, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

template <class Sheet>
VSheetDataRegistry::Entry MakeEntry() {
    VSheetDataRegistry::Entry e;
    e.type = Sheet::StaticType();
    e.name = Sheet::StaticType()->name;
    // Cell problems are appended to `issues` and do not stop the import, so this returns a table
    // even when some cells were unreadable.
    e.fromCsv = [](const VCsvTable& csv, std::vector<VCsvIssue>& issues) -> std::shared_ptr<VSheetDataBase> {
        auto sheet = std::make_shared<Sheet>();
        ImportCsv(*sheet, csv, issues);
        return sheet;
    };
    e.keys = [](const VSheetDataBase& base) {
        std::vector<int32_t> keys;
        // A null row yields 0 instead of being skipped, so position i here is also the `index` for
        // intField and textField: rows with keys 5, null, 7 give 5, 0, 7.
        for (const auto& row : static_cast<const Sheet&>(base).rows()) keys.push_back(row ? row->key : 0);
        return keys;
    };
    e.intField = [](const VSheetDataBase& base, size_t index, std::string_view field) -> std::optional<int64_t> {
        const auto& rows = static_cast<const Sheet&>(base).rows();
        if (index >= rows.size() || !rows[index]) return std::nullopt;
        std::optional<int64_t> out;
        VisitFields(
            [&](const char* name, auto& value) {
                using T = std::remove_cvref_t<decltype(value)>;
                // The compile-time test is needed because the visitor is instantiated for each
                // field type, and a string could not be assigned to `out`. Float and bool fields
                // are passed over as well, so asking for one gives nothing, just like an unknown
                // name. A byte of 200 is widened to 200.
                if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint8_t>) {
                    if (field == name) out = value;
                }
            },
            *rows[index]);
        return out;
    };
    e.textField = [](const VSheetDataBase& base, size_t index,
                     std::string_view field) -> std::optional<std::string> {
        const auto& rows = static_cast<const Sheet&>(base).rows();
        if (index >= rows.size() || !rows[index]) return std::nullopt;
        std::optional<std::string> out;
        VisitFields(
            [&](const char* name, auto& value) {
                using T = std::remove_cvref_t<decltype(value)>;
                // Here an existing but empty text gives an empty string, which callers can tell
                // apart from the nullopt of a field that is missing or not text.
                if constexpr (std::is_same_v<T, std::string>) {
                    if (field == name) out = value;
                }
            },
            *rows[index]);
        return out;
    };
    return e;
}

}  // namespace

const std::vector<VSheetDataRegistry::Entry>& VSheetDataRegistry::All() {
    // Built on the first call and constant afterwards, so the Entry pointers that Find returns
    // stay valid while the program runs.
    static const std::vector<Entry> all = {
        MakeEntry<AddBallSheetData>(),   MakeEntry<AdjustidsSheetData>(),     MakeEntry<AdvideoSheetData>(),
        MakeEntry<AudioSheetData>(),     MakeEntry<BallSheetData>(),          MakeEntry<BlockSheetData>(),
        MakeEntry<ColorSheetData>(),     MakeEntry<EffectSheetData>(),        MakeEntry<LevelInfoSheetData>(),
        MakeEntry<LoginFreeGiftSheetData>(), MakeEntry<ProductSheetData>(),   MakeEntry<PromotionSheetData>(),
        MakeEntry<PropbtnSheetData>(),   MakeEntry<SceneSheetData>(),         MakeEntry<StagesplitSheetData>(),
        MakeEntry<TaskSheetData>(),      MakeEntry<TextSheetData>(),          MakeEntry<DeliverySheetData>(),
    };
    return all;
}

const VSheetDataRegistry::Entry* VSheetDataRegistry::Find(std::string_view name) {
    for (const Entry& e : All()) {
        if (SameName(e.name, name)) return &e;
    }
    return nullptr;
}

const VSheetDataRegistry::Entry* VSheetDataRegistry::Find(const engine::TypeInfo* type) {
    for (const Entry& e : All()) {
        // Matches the exact type by address; a type derived from a registered one is not found.
        if (e.type == type) return &e;
    }
    return nullptr;
}

std::shared_ptr<VSheetDataBase> VSheetDataRegistry::MakeFromCsv(std::string_view assetName, std::string_view csvText,
                                                                 std::vector<VCsvIssue>& issues, std::string* error) {
    const Entry* entry = Find(assetName);
    if (!entry) {
        if (error) *error = std::string(assetName) + " names no table type";
        return nullptr;
    }
    VCsvTable csv;
    // Malformed text ends the load with no table, unlike a bad cell. `error` may be null here and
    // is passed on as it came.
    if (!VCsvTable::Parse(csvText, csv, error)) return nullptr;
    auto sheet = entry->fromCsv(csv, issues);
    // The table takes the asset's spelling, not the registry's: an asset "blocksheetdata" finds
    // BlockSheetData, but the table is named "blocksheetdata". The pool's name index compares case
    // exactly, so lookups there must use the same spelling.
    sheet->setName(std::string(assetName));
    return sheet;
}

std::shared_ptr<VSheetDataBase> VSheetDataRegistry::MakeFromCsv(std::string_view assetName,
                                                                 std::string_view csvText) {
    std::vector<VCsvIssue> issues;
    std::string error;
    auto sheet = MakeFromCsv(assetName, csvText, issues, &error);
    if (!sheet) {
        engine::Log::Error("数据表 " + std::string(assetName) + " 无法读取: " + error);
        return nullptr;
    }
    // The table is already complete at this point; the loop just reports cells that took a default
    // and shape problems. Column 0 marks an issue without a single column.
    for (const VCsvIssue& i : issues) {
        engine::Log::Warning("数据表 " + std::string(assetName) + " line " + std::to_string(i.line) + " column " +
                             std::to_string(i.column) + (i.field.empty() ? "" : " (" + i.field + ")") + ": " +
                             i.message);
    }
    return sheet;
}

}  // namespace framework
