#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/runtime/Log.h"
#include "framework/core/VNoneInstancePool.h"
#include "framework/core/VPoolModule.h"
#include "framework/ui_data/VSheetData.h"

namespace framework {

// The loaded data tables. A table asset arrives as its CSV text and is filed as the table it
// holds, by exact type and by asset name; tables are read-only from then on.
class VSheetDataPool : public VNoneInstancePool {
    ENGINE_TYPE(VSheetDataPool, VNoneInstancePool)
public:
    static constexpr const char* POOL_NAME = "SheetData";
    VSheetDataPool();

    // The table of type T (or of the first loaded type derived from T) with that asset name;
    // with "" the first loaded table of the type. Null when none is loaded.
    template <class T>
    std::shared_ptr<T> GetSheet(const std::string& sheetName = "") const {
        auto sheet = FindSheet(T::StaticType(), sheetName);
        return (sheet && engine::TypeCast<T>(sheet.get())) ? std::static_pointer_cast<T>(sheet) : nullptr;
    }

    void OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) override;
    void UnLoadAsset(const std::string& shortPath) override;
    void UnLoadAsset(const AssetPtr& asset) override;

    // The loaded table of T from the running entry object's table pool, never null: without
    // one, an error and a new empty table (not kept) that answers every lookup with nothing.
    template <class T>
    static std::shared_ptr<T> SheetData(const std::string& xlsxName = "") {
        auto pool = VPoolModule::Find<VSheetDataPool>();
        std::shared_ptr<T> sheet = pool ? pool->GetSheet<T>(xlsxName) : nullptr;
        if (sheet) return sheet;
        engine::Log::Error(std::string("无法获取数据表 ") + T::StaticType()->name);
        return std::make_shared<T>();
    }

private:
    using SheetPtr = std::shared_ptr<VSheetDataBase>;
    using Type = const engine::TypeInfo*;

    SheetPtr FindSheet(Type type, const std::string& sheetName) const;
    void File(const SheetPtr& sheet);
    void Forget(const SheetPtr& sheet);

    // Both indexes keep types in the order their first table arrived.
    std::vector<std::pair<Type, std::map<std::string, SheetPtr>>> _allStaticAssetDict;
    std::vector<std::pair<Type, std::vector<SheetPtr>>> _allStaticAssetList;
};

using VSheetDataPoolPtr = std::shared_ptr<VSheetDataPool>;

}  // namespace framework
