#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "framework/ui_data/VSheetData.h"

namespace framework {

// A table source: UTF-8 CSV, a header row of field names, one row per record. Cells that hold
// a separator, a quote or a line break are quoted ("" is a quote inside them).
struct VCsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> records;
    std::vector<int> recordLines;  // line of the file on which each record starts (header: 1)

    // False with the reason and its line in `error` when the text is not well-formed CSV.
    static bool Parse(std::string_view text, VCsvTable& out, std::string* error);
};

// A cell the importer could not read, or a shape problem of the source.
struct VCsvIssue {
    int line = 0;    // line of the file, 1 for the header
    int column = 0;  // 1-based; 0 when the issue concerns the whole row
    std::string field;
    std::string message;
};

// The separators with which the importer reads list cells: "1,2,3" for lists and vectors,
// "1,60;2,40" for lists of lists.
inline constexpr std::string_view kCsvListSeparator = ",";
inline constexpr std::string_view kCsvNestedSeparator = ";";

namespace csv_detail {

template <class T>
inline constexpr bool kNumericField = std::is_same_v<T, int32_t> || std::is_same_v<T, uint8_t> ||
                                      std::is_same_v<T, float> || std::is_same_v<T, bool>;

template <class T>
struct AlwaysFalse : std::false_type {};

// Parses one cell into a field with the parser of the field's type.
template <class T>
void ParseInto(VSheetDataBase& sheet, const VCell& cell, T& field) {
    constexpr std::string_view s1 = kCsvListSeparator;
    if constexpr (std::is_same_v<T, int32_t>) {
        field = sheet.GetInt32(cell);
    } else if constexpr (std::is_same_v<T, uint8_t>) {
        field = sheet.GetByte(cell);
    } else if constexpr (std::is_same_v<T, float>) {
        field = sheet.GetFloat(cell);
    } else if constexpr (std::is_same_v<T, bool>) {
        field = sheet.GetBoolean(cell);
    } else if constexpr (std::is_same_v<T, std::string>) {
        field = sheet.GetString(cell);
    } else if constexpr (std::is_same_v<T, engine::Vec2>) {
        field = sheet.GetVector2(cell, s1);
    } else if constexpr (std::is_same_v<T, engine::Vec3>) {
        field = sheet.GetVector3(cell, s1);
    } else if constexpr (std::is_same_v<T, Color32>) {
        field = sheet.GetColor32(cell, s1);
    } else if constexpr (std::is_same_v<T, engine::Color>) {
        field = sheet.GetColor(cell, s1);
    } else if constexpr (std::is_same_v<T, std::vector<int32_t>>) {
        field = sheet.GetIntList(cell, s1);
    } else if constexpr (std::is_same_v<T, std::vector<float>>) {
        field = sheet.GetFloatList(cell, s1);
    } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        field = sheet.GetStringList(cell, s1);
    } else if constexpr (std::is_same_v<T, std::vector<BaseIntList>>) {
        field = sheet.GetIntListList(cell, kCsvNestedSeparator, s1);
    } else {
        static_assert(AlwaysFalse<T>::value, "no parser for this field type");
    }
}

}  // namespace csv_detail

// Fills `sheet` with one row per record. Unreadable cells take the parser's default and are
// reported; so are unknown columns (a header starting with "#" is a comment column), missing
// field columns, surplus cells and rows without a key.
template <class Sheet>
void ImportCsv(Sheet& sheet, const VCsvTable& csv, std::vector<VCsvIssue>& issues) {
    using Row = typename Sheet::Row;
    std::map<std::string, size_t, std::less<>> columnOf;
    for (size_t c = 0; c < csv.header.size(); ++c) {
        const std::string& name = csv.header[c];
        if (name.empty() || name.front() == '#') continue;
        if (!columnOf.emplace(name, c).second) {
            issues.push_back({1, static_cast<int>(c + 1), name, "column named twice"});
        }
    }
    {
        Row probe;
        std::map<std::string, bool, std::less<>> known;
        VisitFields([&](const char* name, auto&) { known[name] = true; }, probe);
        for (const auto& [name, c] : columnOf) {
            if (!known.count(name)) issues.push_back({1, static_cast<int>(c + 1), name, "not a field of the row"});
        }
        for (const auto& [name, unused] : known) {
            if (!columnOf.count(name)) issues.push_back({1, 0, name, "field has no column"});
        }
    }
    for (size_t r = 0; r < csv.records.size(); ++r) {
        const std::vector<std::string>& record = csv.records[r];
        const int line = r < csv.recordLines.size() ? csv.recordLines[r] : 0;
        bool surplus = false;
        for (size_t c = csv.header.size(); c < record.size(); ++c) surplus = surplus || !record[c].empty();
        if (surplus) {
            issues.push_back({line, static_cast<int>(csv.header.size() + 1), "", "more cells than columns"});
        }
        auto row = std::make_shared<Row>();
        VisitFields(
            [&](const char* name, auto& field) {
                using T = std::remove_reference_t<decltype(field)>;
                auto it = columnOf.find(name);
                if (it == columnOf.end()) return;
                const size_t c = it->second;
                std::string text = c < record.size() ? record[c] : std::string();
                if (text.empty() && std::string_view(name) == "key") {
                    issues.push_back({line, static_cast<int>(c + 1), name, "row without key"});
                }
                VCell cell = VCell::FromSource(std::move(text), csv_detail::kNumericField<T>);
                sheet.SetCellFailureSink([&](std::string_view message) {
                    issues.push_back({line, static_cast<int>(c + 1), name, std::string(message)});
                });
                csv_detail::ParseInto(sheet, cell, field);
                sheet.SetCellFailureSink(nullptr);
            },
            *row);
        sheet.mutableRows().push_back(std::move(row));
    }
}

}  // namespace framework
