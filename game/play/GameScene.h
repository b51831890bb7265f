#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/VCamera.h"
#include "framework/core/VEffect.h"
#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VScene.h"
#include "framework/ui_data/VSceneLoader.h"

// Kinds of block manager; also the key of the block-manager geometry cache.
enum class BlockMgrType : int { stageBlockMgr = 0, classicBlockMgr = 1 };

// Loader of every game scene: the main atlases, panels and the button sound ahead.
class GameSceneLoader : public framework::VSceneLoader {
    ENGINE_TYPE(GameSceneLoader, framework::VSceneLoader)
  public:
    explicit GameSceneLoader(std::string sceneBundlePath)
        : framework::VSceneLoader(std::move(sceneBundlePath)) {}
    void LoadOther() override;
};

// The play scene's loader: block models, their hit effects and sounds, field effects and the
// pooled UI parts of play, so that nothing loads in the middle of a level.
class GamingSceneLoader : public GameSceneLoader {
    ENGINE_TYPE(GamingSceneLoader, GameSceneLoader)
  public:
    using GameSceneLoader::GameSceneLoader;
    void LoadOther() override;
};

// The game's scene base: cameras by type, the live effects, and its scene-table row.
class GameScene : public framework::VScene {
    ENGINE_TYPE(GameScene, framework::VScene)
  public:
    GameScene(framework::VSceneLoaderPtr loader, int sceneKey);

    int sceneKey() const { return _sceneKey; }
    // Null when the scene table lacks the key.
    const std::shared_ptr<framework::SceneRowData>& sceneRowData() const { return _sceneRowData; }
    const std::shared_ptr<framework::SceneRowData>& sceneRow() const { return _sceneRowData; }

    std::map<const engine::TypeInfo*, std::shared_ptr<framework::VCamera>>& ICameraDict() {
        return _type2LCameraDict;
    }
    template <class T>
    std::shared_ptr<T> GetCamera() const {
        for (const auto& [type, cam] : _type2LCameraDict)
            if (cam && cam->GetType()->IsOrDerivesFrom(T::StaticType()))
                return std::static_pointer_cast<T>(cam);
        return nullptr;
    }

    void AddEffect(const std::shared_ptr<framework::VEffect>& effect);
    void RemoveEffect(const std::shared_ptr<framework::VEffect>& effect);
    void DestroyAllEffect();
    const std::vector<std::shared_ptr<framework::VEffect>>& allEffectEntity() const {
        return _allEffectEntity;
    }

    void DoStart() override;
    void DoUpdate() override;
    void DoFixedUpdate() override;
    void DoLateUpdate() override;
    void DoOnGUI() override;

  protected:
    std::map<const engine::TypeInfo*, std::shared_ptr<framework::VCamera>> _type2LCameraDict;
    std::vector<std::shared_ptr<framework::VEffect>> _allEffectEntity;

  private:
    int _sceneKey;
    std::shared_ptr<framework::SceneRowData> _sceneRowData;
};

#include "game/play/GamingScene.h"
