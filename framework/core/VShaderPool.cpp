/*
 * Keeps two lookup tables over loaded shader assets, one by file name and one by the asset's own
 * name. Both are filled in OnAssetLoadBack and only read by the two lookups, so asking for a
 * shader here never starts a load.
 */
#include "framework/core/VShaderPool.h"

namespace framework {

namespace {
std::string LastComponent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

void VShaderPool::OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) {
    VNoneInstancePool::OnAssetLoadBack(shortPath, asset);
    if (!asset) return;
    _fileName2ShaderDict.try_emplace(LastComponent(shortPath), asset);  // the first one stays
    _name2ShaderDict.try_emplace(asset->name(), asset);
}

VNoneInstancePool::AssetPtr VShaderPool::GetShaderByName(const std::string& shaderName) const {
    auto it = _name2ShaderDict.find(shaderName);
    return it == _name2ShaderDict.end() ? nullptr : it->second;
}

bool VShaderPool::isShaderLoaded(const std::string& shortPath) const {
    // Directories are ignored: "a/x.shader" and "b/x.shader" both look up "x.shader", so loading
    // either one answers true for both.
    if (shortPath.find(".shader") == std::string::npos) return false;
    return _fileName2ShaderDict.count(LastComponent(shortPath)) > 0;
}

}  // namespace framework
