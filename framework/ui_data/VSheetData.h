#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/runtime/Log.h"
#include "framework/core/SlotMap.h"
#include "framework/ui_data/VRowData.h"

namespace framework {

// One cell as the importer hands it over: nothing, a number or a text.
struct VCell {
    enum class Kind { Nothing, Number, Text };
    Kind kind = Kind::Nothing;
    double number = 0;
    std::string text;

    static VCell Nothing() { return {}; }
    static VCell Number(double v);
    static VCell Text(std::string t) { return {Kind::Text, 0, std::move(t)}; }
    // A source text as a spreadsheet would hand it over: "" is nothing; with `numeric` a text
    // that reads wholly as a decimal number is that number.
    static VCell FromSource(std::string text, bool numeric);
    // The cell's standard text: the text, the shortest form of the number, or "".
    const std::string& Str() const { return text; }
};

// The part of every table that does not depend on the row type: it is the stored data asset
// and it carries the cell parsers with which the importer fills tables.
class VSheetDataBase : public engine::Object {
    ENGINE_TYPE(VSheetDataBase, engine::Object)
public:
    // Told of every cell a parser could not read; the value it gave is the default.
    using CellFailure = std::function<void(std::string_view message)>;

    ~VSheetDataBase() override = default;

    // Rows as stored; the importer fills them.
    virtual size_t rowCount() const = 0;

    // Parsers used inside lists go through these, so a table type may replace them.
    virtual uint8_t GetByte(const VCell& value, std::string_view separator1 = "", std::string_view separator2 = "");
    virtual int32_t GetInt32(const VCell& value, std::string_view separator1 = "", std::string_view separator2 = "");
    virtual float GetFloat(const VCell& value, std::string_view separator1 = "", std::string_view separator2 = "");
    virtual bool GetBoolean(const VCell& value, std::string_view separator1 = "", std::string_view separator2 = "");
    virtual std::string GetString(const VCell& value, std::string_view separator1 = "",
                                  std::string_view separator2 = "");
    virtual engine::Vec2 GetVector2(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    virtual engine::Vec3 GetVector3(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    virtual std::vector<BaseIntList> GetIntListList(const VCell& value, std::string_view separator1,
                                                    std::string_view separator2);

    Vec4 GetVector4(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    engine::Color GetColor(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    Color32 GetColor32(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    std::vector<uint8_t> GetByteList(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    std::vector<int32_t> GetIntList(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    std::vector<float> GetFloatList(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    std::vector<bool> GetBoolList(const VCell& value, std::string_view separator1, std::string_view separator2 = "");
    std::vector<std::string> GetStringList(const VCell& value, std::string_view separator1,
                                           std::string_view separator2 = "");
    std::vector<engine::Vec2> GetVector2List(const VCell& value, std::string_view separator1,
                                             std::string_view separator2);
    std::vector<engine::Vec3> GetVector3List(const VCell& value, std::string_view separator1,
                                             std::string_view separator2);
    std::vector<Vec4> GetVector4List(const VCell& value, std::string_view separator1, std::string_view separator2);
    std::vector<engine::Color> GetColorList(const VCell& value, std::string_view separator1,
                                            std::string_view separator2);
    std::vector<Color32> GetColor32List(const VCell& value, std::string_view separator1,
                                        std::string_view separator2);
    std::vector<BaseByteList> GetByteListList(const VCell& value, std::string_view separator1,
                                              std::string_view separator2);
    std::vector<BaseFloatList> GetFloatListList(const VCell& value, std::string_view separator1,
                                                std::string_view separator2);
    std::vector<BaseBoolList> GetBoolListList(const VCell& value, std::string_view separator1,
                                              std::string_view separator2);
    std::vector<BaseStringList> GetStringListList(const VCell& value, std::string_view separator1,
                                                  std::string_view separator2);

    // While set, every parser failure is reported to it (the importer and the build check).
    void SetCellFailureSink(CellFailure sink) { _cellFailure = std::move(sink); }

protected:
    VSheetDataBase() = default;
    void CellFailed(std::string_view message) const;

private:
    // Splits at every character of `separators`; with `keepEmpty` false empty pieces go.
    template <class F>
    void EachPiece(const VCell& value, std::string_view separators, bool keepEmpty, F&& f);
    template <class T, class F>
    std::vector<T> ListOf(const VCell& value, std::string_view separator1, F&& parse);
    // Fills the first components of a float vector from the pieces of the cell.
    void Components(const VCell& value, std::string_view separator1, float* out, int n, float lo, float hi,
                    bool clamp);

    CellFailure _cellFailure;
};

// Splits `text` at every character of `separators`, keeping empty pieces.
std::vector<std::string_view> SplitAny(std::string_view text, std::string_view separators);

// One table of rows of type T, with the key index built on first lookup.
template <class T>
class VSheetData : public VSheetDataBase {
    ENGINE_TYPE(VSheetData, VSheetDataBase)
public:
    using Row = T;
    using RowPtr = std::shared_ptr<T>;
    using RowList = std::vector<RowPtr>;
    using KeyIndex = SlotMap<int32_t, RowPtr>;

    const RowList& rows() const { return *_rows; }
    // The importer's access to the stored list.
    RowList& mutableRows() { return *_rows; }
    size_t rowCount() const override { return _rows->size(); }

    // Every distinct key once, with the first stored row of that key, in stored order.
    const KeyIndex& key2RowDataDict() const {
        if (!_key2RowDataDict.empty()) return _key2RowDataDict;
        for (const RowPtr& row : *_rows) {
            if (!row) continue;
            if (!_key2RowDataDict.Insert(row->key, row)) {
                engine::Log::Error(std::string(GetType()->name) + ",数据表包含重复ID项目,ID " +
                                   std::to_string(row->key));
            }
        }
        return _key2RowDataDict;
    }

    // Null for a missing key, with a warning unless the key is 0 or `tryGet` is set.
    RowPtr GetRowData(int32_t key, bool tryGet = false) const {
        const RowPtr* found = key2RowDataDict().Find(key);
        if (key == 0 || found || tryGet) return found ? *found : nullptr;
        Missing(std::to_string(key));
        return nullptr;
    }
    RowPtr GetRowData(uint32_t key, bool tryGet = false) const {
        const int32_t signedKey = static_cast<int32_t>(key);
        const RowPtr* found = key2RowDataDict().Find(signedKey);
        if (signedKey == 0 || found || tryGet) return found ? *found : nullptr;
        Missing(std::to_string(key));
        return nullptr;
    }

    // Shares the holder's row list; the index is rebuilt at the next lookup.
    void CopyDataFromOther(const VSheetData<T>& holder) {
        _key2RowDataDict.Clear();
        _rows = holder._rows;
    }

protected:
    VSheetData() = default;

private:
    void Missing(const std::string& key) const {
        engine::Log::Warning("can't fing id:" + key + " in staticdata:" + GetType()->name);
    }

    std::shared_ptr<RowList> _rows = std::make_shared<RowList>();
    mutable KeyIndex _key2RowDataDict;
};

}  // namespace framework
