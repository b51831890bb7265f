/*
 * Declares a builder whose canvas and walls come from two separate calls, Create3DCanvas and
 * CreateRebounceWall. Until the matching call has run, and again after Dodestroy, callers of the
 * getters must expect null.
 */
#pragma once
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/ui/Canvas.h"

class GamingScene;
namespace framework {
class VTrigger2DDivertor;
}

// Builds and owns the world canvas the field hangs under, the walls and the fail trigger.
class BaseZKQSceneBuilder {
  public:
    explicit BaseZKQSceneBuilder(GamingScene* gamingScene) : _gamingScene(gamingScene) {}
    ~BaseZKQSceneBuilder();

    bool isDodestroyed() const { return _isDodestroyed; }
    engine::Transform* TF3DCanvas() const;
    engine::Canvas* canvas() const { return _3DCanvas.get(); }

    void Create3DCanvas(engine::Camera* camera);
    void CreateRebounceWall(const engine::Rect& viewRect, float offsetY);
    // Can be called ahead of the destructor to remove the objects early; the destructor then does
    // nothing more.
    void Dodestroy();

    engine::BoxCollider2D* leftWall() const { return _leftWall.get(); }
    engine::BoxCollider2D* rightWall() const { return _rightWall.get(); }
    engine::BoxCollider2D* upWall() const { return _upWall.get(); }
    engine::BoxCollider2D* downWall() const { return _downWall.get(); }
    engine::BoxCollider2D* failCheckLine() const { return _failCheckLine.get(); }

  private:
    engine::BoxCollider2D* MakeBox(const char* name, engine::Vec2 size, engine::Vec2 position, int layer,
                                   bool trigger);
    // Set by Dodestroy and not cleared again, so a builder is not meant for reuse after teardown.
    bool _isDodestroyed = false;
    engine::Ref<engine::Canvas> _3DCanvas;
    engine::Ref<engine::BoxCollider2D> _leftWall, _rightWall, _upWall, _downWall, _failCheckLine;
    // Not owned, and may be null: the fail strip's handler then ignores contacts.
    GamingScene* _gamingScene;
    int _triggerHandle = 0;
};
