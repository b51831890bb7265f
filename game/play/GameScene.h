#pragma once
#include <memory>
#include <string>

#include "framework/ui_data/TableRowData.h"
#include "framework/ui_data/VScene.h"
#include "framework/ui_data/VSceneLoader.h"

// Kinds of block manager; also the key of the block-manager geometry cache.
enum class BlockMgrType : int { stageBlockMgr = 0, classicBlockMgr = 1 };

// The game's scene loader; least form: the pre-loads of atlases, panel templates and the
// scene's sound come with the screens that need them.
class GameSceneLoader : public framework::VSceneLoader {
    ENGINE_TYPE(GameSceneLoader, framework::VSceneLoader)
  public:
    explicit GameSceneLoader(std::string sceneBundlePath)
        : framework::VSceneLoader(std::move(sceneBundlePath)) {}
    void LoadOther() override;
};

// The play scene's loader.
class GamingSceneLoader : public GameSceneLoader {
    ENGINE_TYPE(GamingSceneLoader, GameSceneLoader)
  public:
    using GameSceneLoader::GameSceneLoader;
};

// The game's scene base: a scene with the row of the scene table it was made for.
class GameScene : public framework::VScene {
    ENGINE_TYPE(GameScene, framework::VScene)
  public:
    GameScene(framework::VSceneLoaderPtr loader, int sceneKey);
    int sceneKey() const { return _sceneKey; }
    // Null when the scene table lacks the key.
    const std::shared_ptr<framework::SceneRowData>& sceneRow() const { return _sceneRow; }

  private:
    int _sceneKey;
    std::shared_ptr<framework::SceneRowData> _sceneRow;
};

// Least form of the play scene: it takes the level operations the entry calls and remembers
// which level is on the board, but builds no field, balls or blocks yet; its scene asset
// draws the empty board.
class GamingScene : public GameScene {
    ENGINE_TYPE(GamingScene, GameScene)
  public:
    static constexpr int SCENE_KEY = 10001;
    explicit GamingScene(framework::VSceneLoaderPtr loader) : GameScene(std::move(loader), SCENE_KEY) {}

    // False when the level table lacks the key.
    bool StartGame(BlockMgrType type, int key);
    void RestoreGame(BlockMgrType type, int key);

    // 0 until a level is started or restored.
    int currentLevelKey() const { return _currentLevelKey; }
    bool restored() const { return _restored; }

    void DoStart() override;

  private:
    int _currentLevelKey = 0;
    bool _restored = false;
};
