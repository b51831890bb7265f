#include "framework/ui_data/VSheetDataText.h"

#include <cctype>
#include <optional>

#include "engine/runtime/Log.h"
#include "framework/core/V.h"
#include "framework/core/VConfig.h"
#include "framework/core/VTools.h"

namespace framework {
namespace {

std::string FieldName(engine::SystemLanguage language) {
    if (language == engine::SystemLanguage::ChineseSimplified) language = engine::SystemLanguage::Chinese;
    std::string name(SystemLanguageName(language));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

const std::string* TextField(const TextRowData& row, const std::string& field) {
    const std::string* out = nullptr;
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
    return TextField(TextRowData(), FieldName(language)) != nullptr;
}

void VSheetDataText::Connect(std::function<std::shared_ptr<TextSheetData>()> table) {
    VTools::LanguageTextSource source;
    source.currentLanguage = [] {
        VConfig* config = V::GameConfig();
        return config ? config->currentLanguage : engine::SystemLanguage::English;
    };
    source.text = [table = std::move(table)](int key, engine::SystemLanguage language) -> std::string {
        std::shared_ptr<TextSheetData> sheet = table ? table() : nullptr;
        if (!sheet) return "";
        auto row = sheet->GetRowData(key, false);
        return row ? GetText(*row, language) : std::string();
    };
    VTools::SetLanguageTextSource(std::move(source));
}

}  // namespace framework
