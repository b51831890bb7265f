#pragma once
#include <map>
#include <string>

#include "framework/core/VNoneInstancePool.h"

namespace framework {

// Shaders by file name and by their own name. The 2D renderer has no shader objects, so any
// asset a shader bundle delivers stands for its shader.
class VShaderPool : public VNoneInstancePool {
    ENGINE_TYPE(VShaderPool, VNoneInstancePool)
public:
    VShaderPool() : VNoneInstancePool("Shader") {}

    AssetPtr GetShaderByName(const std::string& shaderName) const;
    bool isShaderLoaded(const std::string& shortPath) const;
    void OnAssetLoadBack(const std::string& shortPath, const AssetPtr& asset) override;

private:
    std::map<std::string, AssetPtr> _fileName2ShaderDict;
    std::map<std::string, AssetPtr> _name2ShaderDict;
};

}  // namespace framework
