#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;
    // Played time over the clip length: 1 is one full play (a clip of no length is at 1 at
    // once); the integer part counts loops.
    float normalizedTime = 0;
    float length = 0;
    bool loop = false;
    float speed = 1;
    bool IsName(const std::string& n) const { return !name.empty() && name == n; }
};

// Plays the states of its controller on its object and the objects below, on layer 0. Values
// are applied in its update; Play and CrossFade switch the state at once.
class Animator : public Behaviour {
    ENGINE_TYPE(Animator, Behaviour)
public:
    enum class UpdateMode { Normal, UnscaledTime };

    UpdateMode updateMode = UpdateMode::Normal;
    float speed = 1;

    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
    // Starts the controller's default state.
    void setRuntimeAnimatorController(std::shared_ptr<AnimatorController> c);

    bool HasState(int layer, const std::string& name) const;
    // Jumps to the state at `normalizedTime`; a missing state logs a warning and changes nothing.
    void Play(const std::string& state, int layer = 0, float normalizedTime = 0);
    // Blends from the current state to `state` over `duration` seconds; 0 is Play.
    void CrossFade(const std::string& state, float duration, int layer = 0, float normalizedTime = 0);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // The state being faded to; empty when not in a transition.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer = 0) const;
    bool IsInTransition(int layer = 0) const;

    // Moves time on by `dt` seconds (times speed) and applies the values.
    void Advance(float dt);

    void OnEnable() override;
    void Update() override;

private:
    struct Playing {
        const AnimatorState* state = nullptr;
        float time = 0;
    };
    struct Held {
        std::string path;
        AnimProperty property;
        float value;
    };
    AnimatorStateInfo Info(const Playing& p) const;
    void StartDefault();
    void Apply();
    GameObject* Target(const std::string& path) const;

    std::shared_ptr<AnimatorController> controller_;
    Playing current_, next_;
    float fadeDuration_ = 0, fadeTime_ = 0;
    bool inTransition_ = false;
    // Values the fade starts from, for properties only the next state animates.
    std::vector<Held> fadeFrom_;
};

// Reads and writes the values curves drive.
bool ReadAnimProperty(GameObject& go, AnimProperty p, float& out);
void WriteAnimProperty(GameObject& go, AnimProperty p, float value);

}  // namespace engine
