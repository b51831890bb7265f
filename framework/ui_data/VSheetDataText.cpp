/*
 * Picks the text for a language out of a text table row by matching the language's lower-case name
 * against the row's field names. Connect plugs this into VTools with callbacks that fetch the
 * table and the current language at lookup time, so a table loaded or a language changed later
 * takes effect without connecting again. PackagedText takes a separate route: it opens the shipped
 * bundle, builds a temporary table through the registry and unloads the bundle again, without
 * touching the table pool.
 */
#include "framework/ui_data/VSheetDataText.h"

#include <cctype>
#include <optional>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VConfig.h"
#include "framework/core/VTools.h"
#include "framework/ui_data/VSheetDataRegistry.h"

namespace framework {
namespace {

std::string FieldName(engine::SystemLanguage language) {
    if (language == engine::SystemLanguage::ChineseSimplified) language = engine::SystemLanguage::Chinese;
    std::string name(SystemLanguageName(language));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The result points into `row` and is valid no longer than the row is. Null means that no string
// field has that name; an empty text still gives a pointer.
const std::string* TextField(const TextRowData& row, const std::string& field) {
    const std::string* out = nullptr;
    // The const_cast lets VisitFields take the row; the visitor just records an address and writes
    // nothing to it.
    VisitFields(
        [&](const char* name, auto& value) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
                if (field == name) out = &value;
            }
        },
        const_cast<TextRowData&>(row));
    return out;
}

}  // namespace

std::string VSheetDataText::GetText(const TextRowData& row, engine::SystemLanguage language) {
    const std::string field = FieldName(language);
    if (const std::string* text = TextField(row, field)) return *text;
    engine::Log::Error(std::string("TextRowData 不包含 ") + field + " 属性!");
    return "";
}

bool VSheetDataText::HasLanguage(engine::SystemLanguage language) {
    // The temporary row lives until the end of this full expression, long enough for the null
    // test; the pointer must not be kept.
    return TextField(TextRowData(), FieldName(language)) != nullptr;
}

void VSheetDataText::Connect(std::function<std::shared_ptr<TextSheetData>()> table) {
    VTools::LanguageTextSource source;
    source.currentLanguage = [] {
        VConfig* config = V::GameConfig();
        return config ? config->currentLanguage : engine::SystemLanguage::English;
    };
    source.text = [table = std::move(table)](int key, engine::SystemLanguage language) -> std::string {
        // Holding the shared pointer locally keeps the table alive while its row is read, even if
        // the pool drops it meanwhile.
        std::shared_ptr<TextSheetData> sheet = table ? table() : nullptr;
        if (!sheet) return "";
        auto row = sheet->GetRowData(key, false);
        return row ? GetText(*row, language) : std::string();
    };
    VTools::SetLanguageTextSource(std::move(source));
}

std::string VSheetDataText::PackagedText(const std::string& packAssetRoot, int key,
                                         engine::SystemLanguage language) {
    const std::string bundle = "assets/vxlsxassets/textsheetdata.asset";
    std::string error;
    auto file = engine::AssetBundle::LoadFromFile(
        packAssetRoot + VTools::GetAssetPathPrefix(EProject::Resources) + "/" + bundle, &error);
    if (!file) return "";
    // The name comes from the lower-case path; the registry still finds the type because it
    // ignores letter case.
    const std::string name = engine::AssetBundle::MainAssetName(bundle);
    std::shared_ptr<engine::Object> asset = file->LoadAsset(name);
    const std::string* csv = nullptr;
    if (auto* t = engine::TypeCast<engine::TextAsset>(asset.get())) csv = &t->text();
    if (auto* b = engine::TypeCast<engine::BinaryAsset>(asset.get())) csv = &b->bytes();
    std::string text;
    if (csv) {
        auto sheet = std::dynamic_pointer_cast<TextSheetData>(VSheetDataRegistry::MakeFromCsv(name, *csv));
        auto row = sheet ? sheet->GetRowData(key, true) : nullptr;
        // Copied into `text`, so the result does not depend on the row, the table or the bundle,
        // which is unloaded just below.
        if (row) text = GetText(*row, language);
    }
    file->Unload(true);
    return text;
}

}  // namespace framework
