#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/runtime/Application.h"
#include "framework/ui_data/TableRowData.h"

namespace framework {

// The language texts of the text table.
class VSheetDataText {
public:
    // The row's text in `language`: the field named by the language in lower case; simplified
    // Chinese reads "chinese". A language without a field logs an error and gives "".
    static std::string GetText(const TextRowData& row, engine::SystemLanguage language);
    // Whether the text rows have a field for `language`.
    static bool HasLanguage(engine::SystemLanguage language);

    // Makes VTools' language texts come from the table that `table` answers at each lookup (null
    // before it is loaded: every text is then ""), in the configured current language.
    static void Connect(std::function<std::shared_ptr<TextSheetData>()> table);

    // The text of `key` in the language text table shipped in the package at `packAssetRoot`,
    // read from its bundle on the spot: for what must be said before the tables are loaded.
    // "" when the bundle or the row is missing.
    static std::string PackagedText(const std::string& packAssetRoot, int key,
                                    engine::SystemLanguage language);
};

}  // namespace framework
