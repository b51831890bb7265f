/*
 * Turns loaded table assets into typed tables and keeps them in two indexes: by type and name for
 * named lookups, and by type in arrival order for lookups without a name. OnAssetLoadBack converts
 * the text, hands the result to the base pool and then files it; both unload overloads take the
 * table out of the indexes before the base pool is told. FindSheet reads the indexes without
 * changing them. A type enters both indexes in the same step, and File relies on that when it
 * appends to the second.
 */
#include "framework/ui_data/VSheetDataPool.h"

#include <algorithm>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetTypes.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VSheetDataRegistry.h"
#include "framework/ui_data/VSheetDataText.h"

namespace framework {
namespace {

template <class Index>
auto FindType(Index& index, const engine::TypeInfo* type) {
    // Types are compared by address, so a derived type does not match here; FindSheet handles
    // derivation itself.
    return std::find_if(index.begin(), index.end(), [type](const auto& e) { return e.first == type; });
}

}  // namespace

VSheetDataPool::VSheetDataPool() : VNoneInstancePool(POOL_NAME) {}

void VSheetDataPool::OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) {
    // A table asset holds the table's source text; the pool keeps the table made from it.
    AssetPtr held = asset;
    // An asset that is already a table passes through unchanged. Text whose name is not registered
    // or that does not parse leaves `held` as the raw asset, which the cast at the end then keeps
    // out of the indexes.
    if (asset && !engine::TypeCast<VSheetDataBase>(asset.get())) {
        const std::string name = engine::AssetBundle::MainAssetName(shortPath);
        const std::string* text = nullptr;
        if (auto* t = engine::TypeCast<engine::TextAsset>(asset.get())) text = &t->text();
        if (auto* b = engine::TypeCast<engine::BinaryAsset>(asset.get())) text = &b->bytes();
        if (text && VSheetDataRegistry::Find(name)) {
            if (auto sheet = VSheetDataRegistry::MakeFromCsv(name, *text)) held = sheet;
        }
    }
    // Only a table the base pool took is filed: one that arrived after it was unloaded has
    // already had its bundle given back.
    const bool wanted = IsLoading(shortPath) && !HasEntry(shortPath);
    // The base pool gets the converted table, not the text asset, so that unloading can cast the
    // held asset back to a table and find it in the indexes by pointer.
    VNoneInstancePool::OnAssetLoadBack(shortPath, held);
    if (!wanted || !held) return;
    if (auto sheet = std::dynamic_pointer_cast<VSheetDataBase>(held)) File(sheet);
}

void VSheetDataPool::File(const SheetPtr& sheet) {
    const Type type = sheet->GetType();
    auto names = FindType(_allStaticAssetDict, type);
    if (names == _allStaticAssetDict.end()) {
        _allStaticAssetDict.emplace_back(type, std::map<std::string, SheetPtr>{});
        _allStaticAssetList.emplace_back(type, std::vector<SheetPtr>{});
        // The emplace_back may have moved the vector's storage, so the iterator is taken again;
        // the new type is the last element.
        names = _allStaticAssetDict.end() - 1;
    }
    // Lookups by name can tell only one table of a name apart: the first stays.
    if (!names->second.emplace(sheet->name(), sheet).second) {
        engine::Log::Error(std::string(type->name) + " 数据表重名 " + sheet->name() + ",后加载的被忽略");
        return;
    }
    FindType(_allStaticAssetList, type)->second.push_back(sheet);

    if (type == TextSheetData::StaticType()) {
        // The callback outlives this call, so it holds the pool weakly and does not keep it alive.
        // It looks the table up when asked, and thus gives null once the text table or the pool is
        // gone.
        std::weak_ptr<VLogic> weak = weak_from_this();
        VSheetDataText::Connect([weak] {
            auto self = std::static_pointer_cast<VSheetDataPool>(weak.lock());
            return self && !self->isDestroyed() ? self->GetSheet<TextSheetData>("") : nullptr;
        });
    }
}

void VSheetDataPool::Forget(const SheetPtr& sheet) {
    const Type type = sheet->GetType();
    if (auto names = FindType(_allStaticAssetDict, type); names != _allStaticAssetDict.end()) {
        auto it = names->second.find(sheet->name());
        // The pointer check matters for duplicates: a second table of the same name was never
        // filed, and unloading it must not remove the first.
        if (it != names->second.end() && it->second == sheet) names->second.erase(it);
    }
    if (auto list = FindType(_allStaticAssetList, type); list != _allStaticAssetList.end()) {
        auto& v = list->second;
        // The type's entry stays even when its list becomes empty, so its place in the order is
        // kept and FindSheet has to test for an empty list.
        v.erase(std::remove(v.begin(), v.end(), sheet), v.end());
    }
}

void VSheetDataPool::UnLoadAsset(const std::string& shortPath) {
    if (auto sheet = std::dynamic_pointer_cast<VSheetDataBase>(HeldAsset(shortPath))) Forget(sheet);
    VNoneInstancePool::UnLoadAsset(shortPath);
}

void VSheetDataPool::UnLoadAsset(const AssetPtr& asset) {
    if (auto sheet = std::dynamic_pointer_cast<VSheetDataBase>(asset)) Forget(sheet);
    VNoneInstancePool::UnLoadAsset(asset);
}

VSheetDataPool::SheetPtr VSheetDataPool::FindSheet(Type type, const std::string& sheetName) const {
    if (sheetName.empty()) {
        if (auto exact = FindType(_allStaticAssetList, type); exact != _allStaticAssetList.end()) {
            return exact->second.empty() ? nullptr : exact->second.front();
        }
        for (const auto& [t, list] : _allStaticAssetList) {
            if (t->IsOrDerivesFrom(type)) return list.empty() ? nullptr : list.front();
        }
        return nullptr;
    }
    // With an exact type entry a missing name is logged; the search through derived types below
    // gives null silently.
    if (auto exact = FindType(_allStaticAssetDict, type); exact != _allStaticAssetDict.end()) {
        auto it = exact->second.find(sheetName);
        if (it != exact->second.end()) return it->second;
        engine::Log::Error(std::string("无法获取 ") + type->name + " 类型的数据表 " + sheetName);
        return nullptr;
    }
    for (const auto& [t, names] : _allStaticAssetDict) {
        if (!t->IsOrDerivesFrom(type)) continue;
        auto it = names.find(sheetName);
        return it == names.end() ? nullptr : it->second;
    }
    return nullptr;
}

}  // namespace framework
