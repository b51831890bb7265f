#pragma once
#include <memory>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "framework/core/VLogic.h"

namespace framework {

class VGameObjectMachine;

// A logic object owning one scene object, with an optional state machine of its own.
// Wrappers are made with Create: construction keeps the arguments, Init then does the work
// with every virtual operation answering for the most derived class.
class VGameObject : public VLogic {
    ENGINE_TYPE(VGameObject, VLogic)
public:
    using Type = const engine::TypeInfo*;

    template <class T, class... Args>
    static std::shared_ptr<T> Create(Args&&... args) {
        auto wrapper = std::make_shared<T>(std::forward<Args>(args)...);
        static_cast<VGameObject&>(*wrapper).Init();  // virtual: the most derived Init runs
        return wrapper;
    }

    engine::GameObject* gameobject() const { return _gameobject.get(); }
    const engine::Ref<engine::GameObject>& gameobjectHandle() const { return _gameobject; }
    // A deferred machine is made here on first use; null once the object is destroyed.
    const std::shared_ptr<VGameObjectMachine>& machine() const;
    // Null when there is no object or it was destroyed.
    engine::Transform* transform() const;

    // The wrapper's class name; setting it does nothing.
    virtual std::string name() const { return GetType()->name; }
    virtual void setName(const std::string& /*value*/) {}

    void DoUpdate() override;
    void DoFixedUpdate() override;
    void DoLateUpdate() override;
    void DoOnGUI() override;
    void DoDestroy() override;

protected:
    VGameObject() = default;
    // The second construction step; an override calls its base first.
    virtual void Init();
    virtual std::shared_ptr<VGameObjectMachine> CreateMachine() { return nullptr; }
    // True: the machine is made when machine() is first asked, not by Init. Until then the
    // passes have no machine to walk, which is the same as walking a new one with no states.
    virtual bool DefersMachine() const { return false; }
    virtual void OnEnterState(Type /*stateType*/) {}
    virtual void OnLeaverState(Type /*stateType*/) {}

    engine::Ref<engine::GameObject> _gameobject;
    std::shared_ptr<VGameObjectMachine> _machine;

private:
    void MakeMachine();

    int _enterHandle = 0;
    int _leaveHandle = 0;
    bool _machineDeferred = false;
};

}  // namespace framework
